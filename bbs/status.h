// How the host reports a failure, from the data side to the front ends:
// one value, a code that callers branch on and a message a sysop can act on.
// The code is set where the failure is known (from the engine's own result,
// or the check that refused), so nobody above reads it out of the message's
// words.
#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

namespace bbs {

enum class Code : std::uint8_t {
    Ok,
    Busy,      // another session holds the write lock; the same request may work later
    NotFound,  // the record, entry, file or account named is not there
    Invalid,   // the request or a value in it is refused as it stands
    Conflict,  // what it would change changed since, or is there already
    Lost,      // the connection to the server went away; the server rolled the transaction back
    Internal,  // the database or the system failed (disk, damage, an engine error)
};

struct [[nodiscard]] Status {
    Code code = Code::Ok;
    // The failure in words; on success empty, or a note of what was done.
    std::string message;

    static Status success() { return {}; }
    static Status success(std::string note) { return {Code::Ok, std::move(note)}; }
    static Status failure(Code code, std::string message) { return {code, std::move(message)}; }

    bool ok() const { return code == Code::Ok; }
    explicit operator bool() const { return ok(); }
    // The same failure, its message led by where it happened ("the target: ");
    // success as it is.
    Status within(const std::string& where) const { return ok() ? *this : Status{code, where + message}; }
};

namespace detail {
template <class T, class = void>
constexpr bool kStreamable = false;
template <class T>
constexpr bool kStreamable<T, std::void_t<decltype(std::declval<std::ostream&>() << std::declval<const T&>())>> = true;
}  // namespace detail

// A value, or the Status of why there is none.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts, as a Status does
    Result(Status failure) : status_(std::move(failure)) {  // NOLINT
        if (status_.ok()) status_ = Status::failure(Code::Internal, "no value");
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Status& status() const { return status_; }
    Code code() const { return status_.code; }
    const std::string& message() const { return status_.message; }

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    T& value() { return *value_; }
    // The value, or fallback when there is none.
    T value_or(T fallback) const { return value_ ? *value_ : std::move(fallback); }
    // Takes the value out (a handle that moves, a store).
    T take() { return std::move(*value_); }

    // Equal to a value when it holds that value.
    friend bool operator==(const Result& r, const T& v) { return r.value_ && *r.value_ == v; }
    // Two results: the same value, or both without one for the same reason.
    friend bool operator==(const Result& a, const Result& b) {
        return a.value_ && b.value_ ? *a.value_ == *b.value_ : !a.value_ && !b.value_ && a.code() == b.code();
    }
    // How a failed comparison in a test shows it: the value (where it can be
    // written out), or the failure's words.
    friend void PrintTo(const Result& r, std::ostream* os) {
        if (!r.value_) *os << "(failed: " << r.message() << ")";
        else if constexpr (detail::kStreamable<T>) *os << *r.value_;
        else *os << "(a value)";
    }

private:
    std::optional<T> value_;
    Status status_;
};

}  // namespace bbs

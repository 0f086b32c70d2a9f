// Login attempts, counted per address and per account name. The first few
// failures cost nothing; after them each failure doubles the wait before
// the next attempt is even looked at (1 s, 2 s, 4 s, ... up to 15 minutes).
// An attempt counts as a failure from the moment it is let through, so
// guesses sent all at once are held as if sent one after another; a success
// clears the count. Thread-safe: worker threads share it.
#pragma once
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace bbs::web {

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFreeFailures = 3;
    static constexpr std::chrono::seconds kLongestWait{15 * 60};
    static constexpr std::size_t kMaxTracked = 10000;

    // Zero when an attempt from this address for this account may be
    // checked now; otherwise how long to wait.
    std::chrono::seconds wait(const std::string& address, const std::string& account, Clock::time_point now);
    // wait(), and when it is zero the attempt is let through and counted as
    // failed, in one step: until it succeeds, or is taken back, it holds
    // back the attempts that come after it.
    std::chrono::seconds begin(const std::string& address, const std::string& account, Clock::time_point now);
    void succeeded(const std::string& address, const std::string& account);
    // An attempt let through that could not be judged (the accounts could
    // not be read): it no longer counts against either.
    void takeBack(const std::string& address, const std::string& account);

private:
    struct Count {
        int failures = 0;
        Clock::time_point last{};  // of the last failure
    };
    void fail(std::map<std::string, Count>& counts, const std::string& key, Clock::time_point now);
    void unfail(std::map<std::string, Count>& counts, const std::string& key);
    std::chrono::seconds waitFor(const std::map<std::string, Count>& counts, const std::string& key,
                                 Clock::time_point now) const;
    std::chrono::seconds waitLocked(const std::string& address, const std::string& account, Clock::time_point now) const;

    std::mutex mutex_;
    std::map<std::string, Count> byAddress_, byAccount_;
};

}  // namespace bbs::web

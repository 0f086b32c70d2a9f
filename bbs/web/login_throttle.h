// Login attempts, counted per address and per account name. The first few
// failures cost nothing; after them each failure doubles the wait before
// the next attempt is even looked at (1 s, 2 s, 4 s, ... up to 15 minutes).
// A success clears the count. Thread-safe: worker threads share it.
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
    void failed(const std::string& address, const std::string& account, Clock::time_point now);
    void succeeded(const std::string& address, const std::string& account);

private:
    struct Count {
        int failures = 0;
        Clock::time_point until{};
    };
    void fail(std::map<std::string, Count>& counts, const std::string& key, Clock::time_point now);
    std::chrono::seconds waitFor(const std::map<std::string, Count>& counts, const std::string& key,
                                 Clock::time_point now) const;

    std::mutex mutex_;
    std::map<std::string, Count> byAddress_, byAccount_;
};

}  // namespace bbs::web

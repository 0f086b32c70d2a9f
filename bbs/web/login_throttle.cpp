/*
 * Makes login attempts wait after repeated failures, counted both by address and by account name.
 * begin checks the waits and counts the attempt as failed in advance. The caller then reports a
 * success with succeeded, or withdraws the attempt with takeBack; a failed one needs no further
 * call. One mutex guards both tables.
 */
#include "bbs/web/login_throttle.h"

#include <algorithm>

namespace bbs::web {

namespace {
// Account names compare without letter case, as the accounts do.
std::string folded(std::string s) {
    // Only A to Z are folded, whatever the locale; other bytes stay as they are.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// When the next attempt may be looked at after this many failures, the last at `last`.
LoginThrottle::Clock::time_point heldUntil(int failures, LoginThrottle::Clock::time_point last) {
    if (failures <= LoginThrottle::kFreeFailures) return {};
    // The first failure past the free ones waits 1 second, the fourth 8, up to kLongestWait. The
    // limit of 20 keeps the shift in range however high the count.
    const int doublings = std::min(failures - LoginThrottle::kFreeFailures - 1, 20);
    return last + std::min<std::chrono::seconds>(std::chrono::seconds{1} * (1LL << doublings), LoginThrottle::kLongestWait);
}
}  // namespace

std::chrono::seconds LoginThrottle::waitFor(const std::map<std::string, Count>& counts, const std::string& key,
                                            Clock::time_point now) const {
    auto it = counts.find(key);
    if (it == counts.end()) return std::chrono::seconds{0};
    const Clock::time_point until = heldUntil(it->second.failures, it->second.last);
    if (until <= now) return std::chrono::seconds{0};
    // Rounded up, so 200 ms left counts as 1 second and not as no wait.
    return std::chrono::ceil<std::chrono::seconds>(until - now);
}

// The caller must hold mutex_. The longer of the two waits applies.
std::chrono::seconds LoginThrottle::waitLocked(const std::string& address, const std::string& account,
                                               Clock::time_point now) const {
    return std::max(waitFor(byAddress_, address, now), waitFor(byAccount_, folded(account), now));
}

std::chrono::seconds LoginThrottle::wait(const std::string& address, const std::string& account,
                                         Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    return waitLocked(address, account, now);
}

// Check and count happen under one lock, so parallel attempts cannot all pass before the first is
// counted. A refused attempt is not counted and does not lengthen the wait.
std::chrono::seconds LoginThrottle::begin(const std::string& address, const std::string& account,
                                          Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::chrono::seconds w = waitLocked(address, account, now);
    if (w.count() > 0) return w;
    fail(byAddress_, address, now);
    fail(byAccount_, folded(account), now);
    return w;
}

void LoginThrottle::fail(std::map<std::string, Count>& counts, const std::string& key, Clock::time_point now) {
    if (counts.size() >= kMaxTracked && !counts.count(key)) {
        // Forget counts whose wait is over, so a flood of names cannot grow the table without bound.
        for (auto it = counts.begin(); it != counts.end();)
            it = heldUntil(it->second.failures, it->second.last) <= now ? counts.erase(it) : std::next(it);
        if (counts.size() >= kMaxTracked) counts.erase(counts.begin());
    }
    Count& c = counts[key];
    ++c.failures;
    c.last = now;
}

// A count that reaches 0 is removed, and an unknown key is ignored.
void LoginThrottle::unfail(std::map<std::string, Count>& counts, const std::string& key) {
    auto it = counts.find(key);
    if (it != counts.end() && --it->second.failures <= 0) counts.erase(it);
}

void LoginThrottle::succeeded(const std::string& address, const std::string& account) {
    std::lock_guard<std::mutex> lock(mutex_);
    byAddress_.erase(address);
    byAccount_.erase(folded(account));
}

void LoginThrottle::takeBack(const std::string& address, const std::string& account) {
    std::lock_guard<std::mutex> lock(mutex_);
    unfail(byAddress_, address);
    unfail(byAccount_, folded(account));
}

}  // namespace bbs::web

#include "bbs/web/login_throttle.h"

#include <algorithm>

namespace bbs::web {

namespace {
// Account names compare without letter case, as the accounts do.
std::string folded(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
}  // namespace

std::chrono::seconds LoginThrottle::waitFor(const std::map<std::string, Count>& counts, const std::string& key,
                                            Clock::time_point now) const {
    auto it = counts.find(key);
    if (it == counts.end() || it->second.until <= now) return std::chrono::seconds{0};
    return std::chrono::ceil<std::chrono::seconds>(it->second.until - now);
}

std::chrono::seconds LoginThrottle::wait(const std::string& address, const std::string& account,
                                         Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::max(waitFor(byAddress_, address, now), waitFor(byAccount_, folded(account), now));
}

void LoginThrottle::fail(std::map<std::string, Count>& counts, const std::string& key, Clock::time_point now) {
    if (counts.size() >= kMaxTracked && !counts.count(key)) {
        // Forget counts whose wait is over, so a flood of names cannot grow the table without bound.
        for (auto it = counts.begin(); it != counts.end();)
            it = it->second.until <= now ? counts.erase(it) : std::next(it);
        if (counts.size() >= kMaxTracked) counts.erase(counts.begin());
    }
    Count& c = counts[key];
    ++c.failures;
    if (c.failures <= kFreeFailures) return;
    const int doublings = std::min(c.failures - kFreeFailures - 1, 20);
    c.until = now + std::min<std::chrono::seconds>(std::chrono::seconds{1} * (1LL << doublings), kLongestWait);
}

void LoginThrottle::failed(const std::string& address, const std::string& account, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    fail(byAddress_, address, now);
    fail(byAccount_, folded(account), now);
}

void LoginThrottle::succeeded(const std::string& address, const std::string& account) {
    std::lock_guard<std::mutex> lock(mutex_);
    byAddress_.erase(address);
    byAccount_.erase(folded(account));
}

}  // namespace bbs::web

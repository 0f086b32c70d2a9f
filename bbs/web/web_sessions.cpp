/*
 * Keeps the signed-in sessions in one table and lets event streams sleep until a session's view
 * changes or it ends. One mutex guards the table and the changing fields of its sessions, while
 * each session has its own condition variable, so a change wakes only that session's streams.
 * Ending a session marks it, takes it out of the table and hands it back, so the caller can close
 * what belongs to it.
 */
#include "bbs/web/web_sessions.h"

#include <sodium.h>

#include <algorithm>

namespace bbs::web {

std::string randomToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char hex[2 * sizeof bytes + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

// Sizes are compared first because sodium_memcmp reads the same number of bytes from both. Two
// empty strings do not match.
bool sameToken(const std::string& a, const std::string& b) {
    return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {
// The table is keyed by a digest of the token: a lookup's comparisons, which
// stop at the first byte that differs, then tell nothing of the tokens kept.
std::string keyOf(const std::string& token) {
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    // The digest is raw bytes and may hold zeros, so its length is given.
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}
}  // namespace

std::shared_ptr<WebSession> SessionTable::create(const std::string& sysop, const std::string& credential,
                                                 Clock::time_point now) {
    auto s = std::make_shared<WebSession>();
    s->token = randomToken();
    s->csrf = randomToken();
    s->sysop = sysop;
    s->credential = credential;
    s->signedIn = s->lastSeen = now;
    // The session is filled in before the lock, as no other thread can see it yet; only the id
    // counter and the map need it.
    std::lock_guard<std::mutex> lock(mutex_);
    s->id = nextId_++;
    sessions_[keyOf(s->token)] = s;
    return s;
}

std::shared_ptr<WebSession> SessionTable::find(const std::string& token, Clock::time_point now, bool touch) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(keyOf(token));
    if (it == sessions_.end()) return nullptr;
    WebSession& s = *it->second;
    if (s.ended || over(s, now)) return nullptr;  // expire() closes it
    // Only lastSeen moves; signedIn stays, so use cannot stretch the lifetime.
    if (touch) s.lastSeen = now;
    return it->second;
}

std::shared_ptr<WebSession> SessionTable::end(const std::string& token) {
    std::shared_ptr<WebSession> s;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = sessions_.find(keyOf(token));
        if (it == sessions_.end()) return nullptr;
        s = it->second;
        s->ended = true;
        sessions_.erase(it);
    }
    s->changed.notify_all();
    return s;
}

// Ends, under the lock, every session the test picks; their streams are woken
// after it is released.
std::vector<std::shared_ptr<WebSession>> SessionTable::endWhere(
    const std::function<bool(const WebSession&)>& ends) {
    // The test runs with mutex_ held, so it must not call a method that locks the table.
    std::vector<std::shared_ptr<WebSession>> gone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            if (ends(*it->second)) {
                it->second->ended = true;
                gone.push_back(it->second);
                it = sessions_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& s : gone) s->changed.notify_all();
    return gone;
}

std::vector<std::shared_ptr<WebSession>> SessionTable::expire(Clock::time_point now) {
    return endWhere([&](const WebSession& s) { return over(s, now); });
}

std::vector<std::shared_ptr<WebSession>> SessionTable::endAll() {
    return endWhere([](const WebSession&) { return true; });
}

std::vector<std::shared_ptr<WebSession>> SessionTable::endAllBut(const std::vector<SysopCredential>& accounts) {
    // Name and hash must both match one account; an empty list ends every session.
    return endWhere([&](const WebSession& s) {
        return std::none_of(accounts.begin(), accounts.end(), [&](const SysopCredential& a) {
            return a.sysop == s.sysop && a.credential == s.credential;
        });
    });
}

Published SessionTable::publish(WebSession& s, std::string view) {
    Published p;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        s.view = std::move(view);
        p = {++s.version, s.view, s.ended};
    }
    s.changed.notify_all();
    return p;
}

Published SessionTable::current(WebSession& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    return {s.version, s.view, s.ended};
}

Published SessionTable::waitForChange(WebSession& s, std::uint64_t seen, std::chrono::milliseconds most) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns at once if the version already differs: with seen 4 and two views published since,
    // the caller gets version 6 and skips 5. When time runs out, the version still equals seen.
    s.changed.wait_for(lock, most, [&] { return s.ended || s.version != seen; });
    return {s.version, s.view, s.ended};
}

std::size_t SessionTable::size() {
    // Counts timed-out sessions too, until expire() removes them.
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_.size();
}

}  // namespace bbs::web

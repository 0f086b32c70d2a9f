// Signed-in browser sessions. A session is known by a random token kept in
// an HttpOnly cookie; it carries its own CSRF token, the sysop's name and
// the plug-in instance it works. It ends at sign-out, when idle too long,
// or at the end of its lifetime, however busy. Each has a version that goes
// up whenever its screen or messages change, so the event stream knows when
// to send.
// Thread-safe: worker threads share the table.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>


namespace bbs::web {

using Clock = std::chrono::steady_clock;

struct WebSession {
    std::uint64_t id = 0;   // names the session's desk; not secret
    std::string token;      // the cookie's value
    std::string csrf;       // sent back in a header on every changing request
    std::string sysop;
    std::string credential;  // the account's password hash at sign-in: a new password ends the session
    Clock::time_point signedIn;
    Clock::time_point lastSeen;
    std::uint64_t version = 0;
    std::string view;       // the page's view at this version (desks.h)
    bool ended = false;     // logged out or timed out: the stream says so and ends
    // Wakes this session's event streams only (waited on with the table's lock).
    std::condition_variable changed;
};

// What the page gets: a version and the view at it, or the word that the session ended.
// An account as it stands now: its name and its password hash.
struct SysopCredential {
    std::string sysop, credential;
};

struct Published {
    std::uint64_t version = 0;
    std::string view;
    bool ended = false;
};

// A token of 32 random bytes (libsodium), as hex.
std::string randomToken();
// Compares without leaking where they differ.
bool sameToken(const std::string& a, const std::string& b);

// How long a session lasts from its sign-in, however busy: a token that
// leaked, or a browser left open at work, does not stay good for ever.
constexpr std::chrono::hours kSessionLifetime{12};

class SessionTable {
public:
    explicit SessionTable(std::chrono::seconds idleTimeout) : idle_(idleTimeout) {}

    std::shared_ptr<WebSession> create(const std::string& sysop, const std::string& credential, Clock::time_point now);
    // The live session of a token, its idle time renewed when touch is set;
    // null when there is none, it has been idle too long or its lifetime is over.
    std::shared_ptr<WebSession> find(const std::string& token, Clock::time_point now, bool touch);
    // Ends the session (logout); returns it, or null.
    std::shared_ptr<WebSession> end(const std::string& token);
    // Ends every session idle too long or past its lifetime and returns them
    // (their instances are to close).
    std::vector<std::shared_ptr<WebSession>> expire(Clock::time_point now);
    // Ends them all (the server stops).
    std::vector<std::shared_ptr<WebSession>> endAll();
    // Ends the sessions of sysops not in this list (their accounts were
    // removed) and of those whose password changed since they signed in.
    std::vector<std::shared_ptr<WebSession>> endAllBut(const std::vector<SysopCredential>& accounts);

    // A new view of the session: its version goes up and waiting streams wake.
    Published publish(WebSession& s, std::string view);
    Published current(WebSession& s);
    // Waits until the session's version passes seen, it ends, or the time is up.
    Published waitForChange(WebSession& s, std::uint64_t seen, std::chrono::milliseconds most);

    std::chrono::seconds idleTimeout() const { return idle_; }
    std::size_t size();

private:
    std::vector<std::shared_ptr<WebSession>> endWhere(const std::function<bool(const WebSession&)>& ends);
    // Idle too long, or signed in longer ago than the lifetime.
    bool over(const WebSession& s, Clock::time_point now) const {
        return now - s.lastSeen > idle_ || now - s.signedIn > kSessionLifetime;
    }
    std::chrono::seconds idle_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<WebSession>> sessions_;  // by a digest of the token
    std::uint64_t nextId_ = 1;
};

}  // namespace bbs::web

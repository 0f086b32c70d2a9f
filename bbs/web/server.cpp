#include "bbs/web/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>

#include "bbs/session/runtime.h"
#include "bbs/store/store.h"
#include "bbs/store/sysops.h"
#include "bbs/web/desks.h"
#include "bbs/web/login_throttle.h"
#include "bbs/web/page_assets.h"
#include "bbs/web/page_text.h"
#include "bbs/web/plugin_thread.h"
#include "bbs/web/web_sessions.h"

namespace bbs::web {

namespace {

// "ADDR:PORT", "[v6]:PORT"; false when it is neither.
bool splitListen(const std::string& text, std::string& host, int& port) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    char* end = nullptr;
    const long p = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || p < 0 || p > 65535 || host.empty()) return false;
    port = static_cast<int>(p);
    return true;
}

// The HTTP library listens with a queue of 5 connections, so a burst of
// sysops connecting at once overflows it: the kernel falls back to SYN
// cookies and drops requests. Linux lets listen() be called again on the
// listening socket to make its queue longer; the socket is found by its port.
void widenBacklog(int port) {
    for (int fd = 3; fd < 1024; ++fd) {
        int listening = 0;
        socklen_t size = sizeof listening;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) continue;
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
        int bound = -1;
        if (address.ss_family == AF_INET) bound = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        if (address.ss_family == AF_INET6) bound = ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
        if (bound == port) ::listen(fd, SOMAXCONN);
    }
}

bool isLoopback(const std::string& host) {
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

std::string cookieValue(const httplib::Request& req, const std::string& name) {
    const std::string all = req.get_header_value("Cookie");
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = all.find(';', at);
        if (end == std::string::npos) end = all.size();
        std::string part = all.substr(at, end - at);
        const std::size_t first = part.find_first_not_of(' ');
        part = first == std::string::npos ? "" : part.substr(first);
        if (part.compare(0, name.size() + 1, name + "=") == 0) return part.substr(name.size() + 1);
        at = end + 1;
    }
    return "";
}

void sendJson(httplib::Response& res, int status, const std::string& json) {
    res.status = status;
    res.set_content(json, "application/json; charset=utf-8");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
    sendJson(res, status, "{\"error\":" + jsonString(toPage(message, false)) + "}");
}

// A mouse hit: action (click, double, wheelup, wheeldown), control index
// (-1: the dialog's face), part (body, lineup, linedown, pageup, pagedown),
// row, offset (-1: the end of the text), shift.
bool readMouse(const httplib::Request& req, dialogs::MouseEvent& m) {
    const std::string action = req.get_param_value("action");
    const std::string part = req.get_param_value("part");
    if (action == "click") m.action = dialogs::MouseAction::Click;
    else if (action == "double") m.action = dialogs::MouseAction::DoubleClick;
    else if (action == "wheelup") m.action = dialogs::MouseAction::WheelUp;
    else if (action == "wheeldown") m.action = dialogs::MouseAction::WheelDown;
    else return false;
    if (part.empty() || part == "body") m.part = dialogs::HitPart::Body;
    else if (part == "lineup") m.part = dialogs::HitPart::ScrollLineUp;
    else if (part == "linedown") m.part = dialogs::HitPart::ScrollLineDown;
    else if (part == "pageup") m.part = dialogs::HitPart::ScrollPageUp;
    else if (part == "pagedown") m.part = dialogs::HitPart::ScrollPageDown;
    else return false;
    const long long control = std::atoll(req.get_param_value("i").c_str());
    m.control = control < 0 ? dialogs::kNoControl : static_cast<std::size_t>(control);
    m.row = req.has_param("row") ? std::atoi(req.get_param_value("row").c_str()) : -1;
    const long long offset = req.has_param("offset") ? std::atoll(req.get_param_value("offset").c_str()) : -1;
    m.offset = offset < 0 ? std::string::npos : static_cast<std::size_t>(offset);
    m.shift = req.get_param_value("shift") == "1";
    return true;
}

// At most a few password checks at once: each argon2id check takes its memory.
class CheckGate {
public:
    explicit CheckGate(int n) : free_(n) {}
    void enter() {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return free_ > 0; });
        --free_;
    }
    void leave() {
        {
            std::lock_guard<std::mutex> lock(m_);
            ++free_;
        }
        cv_.notify_one();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int free_;
};

// The running server: the plug-in side on its thread, sessions and logins on the workers.
class WebConsole {
public:
    WebConsole(const ServeOptions& o, int idleSeconds, bool tls)
        : options_(o), idleSeconds_(idleSeconds), tls_(tls), sessions_(std::chrono::seconds(idleSeconds)) {}

    // Opens the database and the plug-in on the plug-in thread; false, with
    // why said on the error stream, when either cannot be had.
    bool start() {
        return plugin_.call([&] {
            session::StartOptions start;
            start.db = options_.db;
            start.plugin = options_.plugin;
            if (!options_.today.empty()) start.host.today = session::todayAtNoon(options_.today);
            start.program = "bbshost serve";
            start.mustWrite = true;  // sign-ins and saves
            auto started = session::Runtime::start(start);
            if (!started) {
                std::fprintf(stderr, "bbshost serve: %s\n", started.message().c_str());
                return false;
            }
            runtime_ = started.take();
            store::Store& db = runtime_->store();
            // Said at the start, not first at a sign-in that fails.
            const auto accounts = store::SysopAccounts(db).list();
            if (!accounts)
                std::fprintf(stderr, "bbshost serve: the sysop accounts cannot be read (%s); nobody can sign in until they can\n",
                             accounts.message().c_str());
            else if (accounts->empty())
                std::fprintf(stderr,
                             "bbshost serve: %s has no sysop account yet; nobody can sign in until one is made with\n"
                             "  bbshost --db %s sysop add NAME\n",
                             options_.db.c_str(), options_.db.c_str());
            desks_ = std::make_unique<Desks>(runtime_->scheduler());
            // A hash to check wrong names against, so an unknown name takes as long as a wrong password.
            decoy_ = store::hashPassword(randomToken(), db.passwordCost()).value_or("");
            return true;
        });
    }

    void stop() {
        for (auto& s : sessions_.endAll()) closeDesk(*s);
        plugin_.call([this] {
            desks_.reset();
            runtime_.reset();
        });
    }

    void routes(httplib::Server& svr) {
        svr.set_post_routing_handler([this](const httplib::Request&, httplib::Response& res) { secure(res); });
        svr.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (hostAllowed(req.get_header_value("Host"))) return httplib::Server::HandlerResponse::Unhandled;
            secure(res);
            sendError(res, 421, "Refused: this server answers to its loopback address only.");
            return httplib::Server::HandlerResponse::Handled;
        });
        svr.Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(page::kIndexHtml, "text/html; charset=utf-8");
        });
        svr.Get("/app.js", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(page::kAppJs, "text/javascript; charset=utf-8");
        });
        svr.Get("/app.css", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(page::kAppCss, "text/css; charset=utf-8");
        });
        svr.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        svr.Post("/api/login", [this](const httplib::Request& req, httplib::Response& res) { login(req, res); });
        svr.Get("/api/session", [this](const httplib::Request& req, httplib::Response& res) {
            if (auto s = signedIn(req, res, false))
                sendJson(res, 200, "{\"sysop\":" + jsonString(toPage(s->sysop, false)) + ",\"csrf\":\"" + s->csrf +
                                       "\",\"idle\":" + std::to_string(idleSeconds_) + "}");
        });
        svr.Get("/api/view", [this](const httplib::Request& req, httplib::Response& res) {
            if (auto s = signedIn(req, res, false)) sendJson(res, 200, envelope(sessions_.current(*s)));
        });
        svr.Get("/api/history", [this](const httplib::Request& req, httplib::Response& res) {
            if (!signedIn(req, res, false)) return;
            const Result<std::string> history = plugin_.call([this] { return desks_->history(500); });
            if (history) sendJson(res, 200, *history);
            else sendError(res, 503, "The history cannot be read just now: " + history.message());
        });
        svr.Get("/api/events", [this](const httplib::Request& req, httplib::Response& res) { events(req, res); });
        svr.Post("/api/act", [this](const httplib::Request& req, httplib::Response& res) { act(req, res); });
        svr.Post("/api/logout", [this](const httplib::Request& req, httplib::Response& res) {
            auto s = signedIn(req, res, true);
            if (!s) return;
            if (auto gone = sessions_.end(s->token)) closeDesk(*gone);
            res.set_header("Set-Cookie", cookieName() + "=; Max-Age=0" + cookieFlags());
            sendJson(res, 200, "{\"ok\":true}");
        });
    }

    // Closes the instances of sessions idle too long or past their lifetime;
    // called about four times a second. Every few seconds it also ends the
    // sessions of sysops whose accounts were removed or whose passwords were
    // changed (by `bbshost sysop remove` or `passwd`, another process): a
    // password changed because it leaked leaves no session opened with it.
    void expireIdle() {
        for (auto& s : sessions_.expire(Clock::now())) closeDesk(*s);
        if (++ticks_ % 16 != 0 || sessions_.size() == 0) return;
        // Accounts that cannot be read just now end nobody's session.
        const std::optional<std::vector<SysopCredential>> accounts = plugin_.call([this] {
            std::optional<std::vector<SysopCredential>> out;
            const auto listed = store::SysopAccounts(runtime_->store()).list();
            if (!listed) return out;
            out.emplace();
            for (const store::SysopAccount& a : *listed) out->push_back({a.name, a.hash});
            return out;
        });
        if (accounts)
            for (auto& s : sessions_.endAllBut(*accounts)) closeDesk(*s);
    }

    SessionTable& sessions() { return sessions_; }

private:
    std::string cookieName() const { return tls_ ? "__Host-velloran" : "velloran"; }
    // Behind a TLS proxy the browser is on HTTPS too: the cookie never goes out in the clear.
    std::string cookieFlags() const {
        return std::string("; Path=/; HttpOnly; SameSite=Strict") + (tls_ || options_.insecureHttp ? "; Secure" : "");
    }

    void secure(httplib::Response& res) const {
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
                       "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("Cross-Origin-Opener-Policy", "same-origin");
        res.set_header("Cache-Control", "no-store");
        if (tls_) res.set_header("Strict-Transport-Security", "max-age=31536000");
    }

    // The session of the cookie, or null after answering 401 (403 for a
    // changing request without the session's CSRF token).
    std::shared_ptr<WebSession> signedIn(const httplib::Request& req, httplib::Response& res, bool changing) {
        auto s = sessions_.find(cookieValue(req, cookieName()), Clock::now(), true);
        if (!s) {
            sendError(res, 401, "Not signed in (or the session ended); sign in again.");
            return nullptr;
        }
        if (changing && !sameToken(req.get_header_value("X-CSRF-Token"), s->csrf)) {
            sendError(res, 403, "Refused: the request did not carry this session's CSRF token.");
            return nullptr;
        }
        return s;
    }

    // On loopback plain HTTP, a page of another site whose name was made to
    // point at 127.0.0.1 (DNS rebinding) would be same-origin with us; the Host
    // header it sends names that site, so only loopback names are answered.
    // Behind TLS or a proxy the name is the operator's to choose.
    bool hostAllowed(const std::string& hostHeader) const {
        if (tls_ || options_.insecureHttp) return true;
        std::string name = hostHeader;
        if (!name.empty() && name.front() == '[') name = name.substr(1, name.find(']') == std::string::npos ? 0 : name.find(']') - 1);
        else name = name.substr(0, name.rfind(':') == std::string::npos ? name.size() : name.rfind(':'));
        return isLoopback(name);
    }

    // Behind a TLS proxy (--insecure-http) the browser's origin is https, and
    // the proxy may send its own name as Host and the page's in X-Forwarded-Host.
    bool sameOrigin(const httplib::Request& req) const {
        if (!req.has_header("Origin")) return true;  // not a browser's cross-site request
        const std::string origin = req.get_header_value("Origin");
        if (!options_.insecureHttp) return origin == std::string(tls_ ? "https://" : "http://") + req.get_header_value("Host");
        for (const char* header : {"Host", "X-Forwarded-Host"}) {
            const std::string host = req.get_header_value(header);
            if (!host.empty() && (origin == "https://" + host || origin == "http://" + host)) return true;
        }
        return false;
    }

    void login(const httplib::Request& req, httplib::Response& res) {
        // A custom header cannot be sent cross-site without our consent, so no other site can sign a browser in.
        if (!req.has_header("X-Velloran-Login") || !sameOrigin(req)) {
            sendError(res, 403, "Refused: sign in from the sign-in page.");
            return;
        }
        // Names are at most 32 characters: a longer one matches no account, and
        // cut to 33 it cannot fill the throttle's table with megabyte keys.
        const std::string name = req.get_param_value("name").substr(0, 33);
        const std::string password = req.get_param_value("password");
        const std::string address = req.remote_addr;
        // Counted as failed from here on, so guesses sent at once wait their turn.
        if (const auto wait = throttle_.begin(address, name, LoginThrottle::Clock::now()); wait.count() > 0) {
            res.set_header("Retry-After", std::to_string(wait.count()));
            sendError(res, 429, "Too many failed sign-ins; try again in " + std::to_string(wait.count()) + " s.");
            return;
        }
        auto account = plugin_.call([&] { return store::SysopAccounts(runtime_->store()).credentials(name); });
        // Accounts that cannot be read are the server's fault, not a wrong
        // password: said so, and not counted against the sysop.
        if (!account && account.code() != Code::NotFound) {
            throttle_.takeBack(address, name);
            std::fprintf(stderr, "bbshost serve: sign-in: %s\n", account.message().c_str());
            sendError(res, 503, "The sysop accounts cannot be read just now; try again later.");
            return;
        }
        gate_.enter();
        const bool good = password.size() <= 1024 &&
                          store::verifyPassword(account ? account->second : decoy_, password) && account;
        gate_.leave();
        if (!good) {
            std::fprintf(stderr, "bbshost serve: failed sign-in from %s\n", address.c_str());
            sendError(res, 401, "Wrong name or password.");
            return;
        }
        throttle_.succeeded(address, name);
        auto s = sessions_.create(account->first, account->second, Clock::now());
        const std::string key = std::to_string(s->id);
        std::string view;
        const Status opened = plugin_.call([&] {
            Status made = desks_->open(key, s->sysop);
            if (made) view = desks_->view(key);
            return made;
        });
        if (!opened) {
            sessions_.end(s->token);
            sendError(res, 500, "The plug-in could not open a screen: " + opened.message);
            return;
        }
        sessions_.publish(*s, view);
        res.set_header("Set-Cookie", cookieName() + "=" + s->token + cookieFlags());
        sendJson(res, 200, "{\"sysop\":" + jsonString(toPage(s->sysop, false)) + ",\"csrf\":\"" + s->csrf +
                               "\",\"idle\":" + std::to_string(idleSeconds_) + "}");
    }

    static std::string envelope(const Published& p) {
        if (p.ended) return "{\"ended\":true}";
        return "{\"version\":" + std::to_string(p.version) + ",\"view\":" + (p.view.empty() ? "null" : p.view) + "}";
    }

    void act(const httplib::Request& req, httplib::Response& res) {
        auto s = signedIn(req, res, true);
        if (!s) return;
        Action a;
        a.op = req.get_param_value("op");
        a.keys = req.get_param_value("keys");
        a.text = req.get_param_value("text");
        a.entry = std::atoll(req.get_param_value("entry").c_str());
        if (a.op == "mouse" && !readMouse(req, a.mouse)) {
            sendError(res, 400, "the page sent a mouse event the host cannot read");
            return;
        }
        const std::string key = std::to_string(s->id);
        std::string view;
        const Status done = plugin_.call([&] {
            Status acted = desks_->act(key, a);
            view = desks_->view(key);
            return acted;
        });
        const Published p = sessions_.publish(*s, view);
        if (!done) {
            sendError(res, 400, done.message);
            return;
        }
        sendJson(res, 200, envelope(p));
    }

    void events(const httplib::Request& req, httplib::Response& res) {
        // The stream itself is no sign of the sysop at work: it does not renew the idle time.
        auto s = sessions_.find(cookieValue(req, cookieName()), Clock::now(), false);
        if (!s) {
            sendError(res, 401, "Not signed in (or the session ended); sign in again.");
            return;
        }
        res.set_header("X-Accel-Buffering", "no");
        auto seen = std::make_shared<std::uint64_t>(0);
        res.set_chunked_content_provider("text/event-stream", [this, s, seen](std::size_t, httplib::DataSink& sink) {
            const Published p = sessions_.waitForChange(*s, *seen, std::chrono::seconds(15));
            std::string out;
            if (p.ended) {
                out = "event: ended\ndata: {}\n\n";
            } else if (p.version != *seen) {
                *seen = p.version;
                out = "data: " + envelope(p) + "\n\n";
            } else {
                out = ": still here\n\n";
            }
            if (!sink.write(out.data(), out.size())) return false;
            if (p.ended) sink.done();
            return true;
        });
    }

    void closeDesk(const WebSession& s) {
        const std::string key = std::to_string(s.id);
        plugin_.call([&] {
            if (desks_) desks_->close(key);
        });
    }

    ServeOptions options_;
    int idleSeconds_;
    bool tls_;
    SessionTable sessions_;
    LoginThrottle throttle_;
    CheckGate gate_{4};
    unsigned ticks_ = 0;  // the reaper's, on its thread only
    std::string decoy_;
    PluginThread plugin_;
    // Owned by the plug-in thread: made, used and destroyed there only.
    std::unique_ptr<session::Runtime> runtime_;
    std::unique_ptr<Desks> desks_;
};

// Checks the options; the idle timeout in seconds, or a usage error.
Result<int> checkServe(const ServeOptions& o) {
    auto usage = [](std::string message) { return Status::failure(Code::Invalid, std::move(message)); };
    if (o.db.empty()) return usage("which database? (--db FILE)\nTry 'bbshost --help'.");
    if (o.tlsCert.empty() != o.tlsKey.empty()) return usage("--tls-cert and --tls-key go together\nTry 'bbshost --help'.");
    if (!o.today.empty() && !session::todayAtNoon(o.today)) return usage("--today: '" + o.today + "' is not a date (m/d/yyyy)");
    if (o.idleTimeout.empty()) return 15 * 60;
    char* end = nullptr;
    const long n = std::strtol(o.idleTimeout.c_str(), &end, 10);
    if (*end != '\0' || n < 1 || n > 7 * 24 * 3600)
        return usage("--idle-timeout: '" + o.idleTimeout + "' is not a number of seconds (1 to 604800)");
    return static_cast<int>(n);
}

}  // namespace

int runServe(const ServeOptions& o) {
    const Result<int> idle = checkServe(o);
    if (!idle) {
        std::fprintf(stderr, "bbshost serve: %s\n", idle.message().c_str());
        return 2;
    }
    const int idleSeconds = *idle;
    std::string host;
    int port = 0;
    if (!splitListen(o.listen, host, port)) {
        std::fprintf(stderr, "bbshost serve: --listen: '%s' is not ADDRESS:PORT (for example 127.0.0.1:8080)\n"
                             "Try 'bbshost --help'.\n", o.listen.c_str());
        return 2;
    }
    const bool tls = !o.tlsCert.empty();
    if (!tls && !isLoopback(host) && !o.insecureHttp) {
        std::fprintf(stderr,
                     "bbshost serve: refusing plain HTTP on %s, which is not a loopback address: passwords and session\n"
                     "cookies would cross the network in the clear. Give --tls-cert FILE --tls-key FILE, or\n"
                     "--insecure-http when a TLS proxy in front of this server does the encryption.\n",
                     host.c_str());
        return 2;
    }
    std::unique_ptr<httplib::Server> svr;
    if (tls) {
        auto ssl = std::make_unique<httplib::SSLServer>(o.tlsCert.c_str(), o.tlsKey.c_str());
        if (!ssl->is_valid()) {
            std::fprintf(stderr, "bbshost serve: cannot use the certificate %s with the key %s\n", o.tlsCert.c_str(),
                         o.tlsKey.c_str());
            return 1;
        }
        svr = std::move(ssl);
    } else {
        svr = std::make_unique<httplib::Server>();
    }

    // SIGINT and SIGTERM stop the server cleanly; they are taken by a thread of their own.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    WebConsole console(o, idleSeconds, tls);
    if (!console.start()) {
        console.stop();
        return 1;
    }
    // Each open event stream holds a worker, so there are enough for many sysops and their requests.
    svr->new_task_queue = [] { return new httplib::ThreadPool(160); };
    svr->set_payload_max_length(1 << 20);
    svr->set_keep_alive_max_count(1000);
    console.routes(*svr);

    const int bound = port == 0 ? svr->bind_to_any_port(host) : (svr->bind_to_port(host, port) ? port : -1);
    if (bound < 0) {
        std::fprintf(stderr, "bbshost serve: cannot listen on %s\n", o.listen.c_str());
        console.stop();
        return 1;
    }
    widenBacklog(bound);
    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::printf("bbshost serve: %s://%s:%d/\n", tls ? "https" : "http", shownHost.c_str(), bound);
    std::fflush(stdout);

    std::atomic<bool> stopping{false}, listenEnded{false};
    std::thread signals([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        stopping = true;
        console.sessions().endAll();  // open event streams end, so the workers can stop
        // A server not yet listening has nothing to stop, and would then listen
        // on: a signal that comes just after the start waits for it.
        while (!svr->is_running() && !listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        svr->stop();
    });
    std::thread reaper([&] {
        while (!stopping) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            console.expireIdle();
        }
    });
    svr->listen_after_bind();
    listenEnded = true;
    // The server failed on its own: wake the signal thread, and say it was no stop that was asked for.
    const bool failed = !stopping;
    if (failed) {
        stopping = true;
        kill(getpid(), SIGTERM);
    }
    signals.join();
    reaper.join();
    console.stop();
    if (failed) {
        std::fprintf(stderr, "bbshost serve: stopped: the server could no longer take connections on %s\n",
                     o.listen.c_str());
        return 1;
    }
    std::fprintf(stderr, "bbshost serve: stopped\n");
    return 0;
}

}  // namespace bbs::web

// web_bench: many sysops at once on `bbshost serve` over loopback, each with
// its page's event stream open, beside one scripted session doing the same.
// Not a test: run it with bench/web/run.
//
//   web_bench --bbshost PATH --plugin PATH [--sessions 50] [--rounds 20] [--users 2000] [--dir DIR]
//
// Every session signs in, then goes round: main menu -> user search -> user
// listing -> limits -> a field typed -> saved -> main menu, each step one
// request of keys as the page sends them, timed from send to answer (the
// plug-in's work, the view and HTTP). The scripted session runs the same
// steps through the host runtime with no HTTP, one sysop alone.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bbs/loader/plugin_library.h"
#include "bbs/scheduler/scheduler.h"
#include "bbs/services/host.h"
#include "bbs/session/session.h"
#include "bbs/store/store.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string bbshost, plugin, dir = "/tmp/velloran-web-bench";
    int sessions = 50, rounds = 20, users = 2000;
};

// One step of the round: what the page sends and the screen it must end on.
struct Step {
    const char* name;
    const char* keys;   // nullptr: a click into the DayTime edit, then keys
    int screen;
    const char* script; // the same step as script lines ('\n' between)
};

const Step kSteps[] = {
    {"open user search", "key Tab 0 0 0\nkey Enter 0 0 0", 2, "press \"Execute\""},
    {"list users (letter S)", "char 83 0 0 0\nkey Enter 0 0 0", 3, "select 101 18\npress \"Search\""},
    // Alt+L is shared with Users Log: it moves the focus to Limits, and Enter presses it.
    {"open limits", "char 108 0 0 1\nkey Enter 0 0 0", 5, "press \"Limits\""},
    {"type a limit", nullptr, 5, "type 203 90"},
    {"save limits", "char 117 0 0 1", 6, "press \"UPDATE\""},
    {"back to main menu", "char 109 0 0 1", 1, "press \"Main\""},
};
constexpr int kStepCount = sizeof kSteps / sizeof kSteps[0];

struct Latencies {
    std::mutex m;
    std::vector<double> ms[kStepCount];
    std::atomic<int> errors{0};
    std::string firstError;
    void add(int step, double v) {
        std::lock_guard<std::mutex> lock(m);
        ms[step].push_back(v);
    }
    void fail(const std::string& why) {
        std::lock_guard<std::mutex> lock(m);
        if (errors++ == 0) firstError = why;
    }
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
    return v[k];
}

int run(const std::string& command) { return std::system(command.c_str()); }

// Starts bbshost serve; its pid, and the port it printed.
pid_t startServer(const Options& o, const std::string& db, int& port) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(o.bbshost.c_str(), o.bbshost.c_str(), "serve", "--db", db.c_str(), "--plugin", o.plugin.c_str(),
              "--listen", "127.0.0.1:0", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    std::smatch m;
    if (!std::regex_search(line, m, std::regex(":(\\d+)/$"))) return -1;
    port = std::stoi(m[1]);
    return pid;
}

std::string field(const std::string& json, const std::string& name) {
    std::smatch m;
    if (std::regex_search(json, m, std::regex("\"" + name + "\":\"([^\"]*)\""))) return m[1];
    return "";
}

int screenOf(const std::string& json) {
    std::smatch m;
    if (std::regex_search(json, m, std::regex("\"number\":(\\d+)"))) return std::stoi(m[1]);
    return 0;
}

// One sysop's browser: signs in, keeps an event stream open, goes round.
void sysop(int port, int index, int rounds, Latencies& out, std::atomic<bool>& stop, std::atomic<int>& ready,
           int everyone) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(30, 0);
    const auto started = Clock::now();
    auto login = cli.Post("/api/login", {{"X-Velloran-Login", "1"}}, "name=bench&password=bench-password",
                          "application/x-www-form-urlencoded");
    if (!login || login->status != 200) {
        out.fail("sign-in " + std::to_string(index) + ": " +
                 (login ? std::to_string(login->status) : httplib::to_string(login.error())) + " after " +
                 std::to_string(std::chrono::duration<double>(Clock::now() - started).count()) + " s");
        ++ready;
        return;
    }
    // The rounds start when every sysop is signed in, so sign-ins (argon2id) are not timed into them.
    ++ready;
    while (ready < everyone && out.errors == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::string cookie = login->get_header_value("Set-Cookie");
    cookie = cookie.substr(0, cookie.find(';'));
    const std::string csrf = field(login->body, "csrf");
    const httplib::Headers headers = {{"Cookie", cookie}, {"X-CSRF-Token", csrf}};

    std::thread stream([&] {
        httplib::Client events("127.0.0.1", port);
        events.set_read_timeout(60, 0);
        events.Get("/api/events", {{"Cookie", cookie}},
                   [&](const char*, std::size_t) { return !stop.load(); });
    });

    auto act = [&](const httplib::Params& params, int step, int screen) {
        const auto t0 = Clock::now();
        auto r = cli.Post("/api/act", headers, params);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!r || r->status != 200 || screenOf(r->body) != screen) {
            out.fail(std::string(kSteps[step].name) + ": " + (r ? std::to_string(r->status) + " " + r->body.substr(0, 200) : httplib::to_string(r.error())));
            return std::string();
        }
        if (step >= 0) out.add(step, ms);
        return r->body;
    };
    std::string dayTimeIndex;
    for (int round = 0; round < rounds && out.errors == 0; ++round) {
        for (int s = 0; s < kStepCount; ++s) {
            if (kSteps[s].keys) {
                const std::string body = act({{"op", "keys"}, {"keys", kSteps[s].keys}}, s, kSteps[s].screen);
                std::smatch m;
                if (s == 2 && std::regex_search(body, m, std::regex("\"i\":(\\d+),\"id\":203,"))) dayTimeIndex = m[1];
            } else {
                // A click into the edit, then Ctrl+A and the digits: one request each, as the page sends them.
                const auto t0 = Clock::now();
                act({{"op", "mouse"}, {"action", "click"}, {"i", dayTimeIndex}, {"part", "body"}}, -1, kSteps[s].screen);
                const std::string digits = std::to_string(60 + (index + round) % 300);
                std::string keys = "char 97 0 1 0";
                for (char d : digits) keys += "\nchar " + std::to_string(static_cast<int>(d)) + " 0 0 0";
                act({{"op", "keys"}, {"keys", keys}}, -1, kSteps[s].screen);
                out.add(s, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            if (out.errors) break;
        }
    }
    cli.Post("/api/logout", headers, "", "application/x-www-form-urlencoded");
    stream.join();
}

// The same round through the host runtime alone: one scripted session.
void scripted(const Options& o, const std::string& db, Latencies& out) {
    auto opened = bbs::store::Store::open(db);
    if (!opened) {
        out.fail("scripted session: " + opened.message());
        return;
    }
    std::unique_ptr<bbs::store::Store> store = opened.take();
    auto loaded = bbs::loader::PluginLibrary::load(o.plugin);
    if (!loaded) {
        out.fail("scripted session: " + loaded.message());
        return;
    }
    const std::unique_ptr<bbs::loader::PluginLibrary> library = loaded.take();
    bbs::services::Host host(*library, *store);
    bbs::scheduler::Scheduler scheduler(host);
    std::ostringstream quiet;
    bbs::session::Session session(scheduler, quiet);
    if (const bbs::Status started = session.start(); !started) {
        out.fail("scripted session: " + started.message);
        return;
    }
    for (int round = 0; round < o.rounds * 5; ++round)
        for (int s = 0; s < kStepCount; ++s) {
            const auto t0 = Clock::now();
            std::istringstream lines(kSteps[s].script);
            std::string line;
            while (std::getline(lines, line))
                if (const bbs::Status done = session.runLine(line); !done) {
                    out.fail(std::string("scripted ") + kSteps[s].name + ": " + done.message);
                    return;
                }
            out.add(s, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--bbshost") o.bbshost = v;
        else if (a == "--plugin") o.plugin = v;
        else if (a == "--sessions") o.sessions = std::atoi(v.c_str());
        else if (a == "--rounds") o.rounds = std::atoi(v.c_str());
        else if (a == "--users") o.users = std::atoi(v.c_str());
        else if (a == "--dir") o.dir = v;
        else {
            std::fprintf(stderr, "web_bench: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (o.bbshost.empty() || o.plugin.empty()) {
        std::fprintf(stderr, "usage: web_bench --bbshost PATH --plugin PATH [--sessions N] [--rounds N] [--users N]\n");
        return 2;
    }
    run("mkdir -p '" + o.dir + "'");
    const std::string db = o.dir + "/bench.db";
    run("rm -f '" + db + "'*");
    if (run("'" + o.bbshost + "' demo '" + db + "' --users " + std::to_string(o.users) + " >/dev/null") != 0 ||
        run("echo bench-password | '" + o.bbshost + "' --db '" + db + "' sysop add bench >/dev/null") != 0) {
        std::fprintf(stderr, "web_bench: could not make the database\n");
        return 1;
    }

    Latencies alone;
    scripted(o, db, alone);

    int port = 0;
    const pid_t server = startServer(o, db, port);
    if (server < 0) {
        std::fprintf(stderr, "web_bench: bbshost serve did not start\n");
        return 1;
    }
    Latencies web;
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    Clock::time_point t0;
    {
        std::vector<std::thread> sysops;
        for (int i = 0; i < o.sessions; ++i)
            sysops.emplace_back([&, i] { sysop(port, i, o.rounds, web, stop, ready, o.sessions); });
        while (ready < o.sessions) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        t0 = Clock::now();
        // The streams end with their sessions (logout), and then their threads.
        for (auto& t : sysops) t.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    stop = true;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);

    if (web.errors || alone.errors) {
        std::fprintf(stderr, "web_bench: %d failures; the first: %s\n", web.errors + alone.errors,
                     (web.errors ? web.firstError : alone.firstError).c_str());
        return 1;
    }
    std::size_t requests = 0;
    std::printf("%d sessions at once on loopback, %d rounds each, %d users; one scripted session beside them (ms)\n\n",
                o.sessions, o.rounds, o.users);
    std::printf("| step | web p50 | web p99 | scripted p50 | scripted p99 | web samples |\n|---|---:|---:|---:|---:|---:|\n");
    for (int s = 0; s < kStepCount; ++s) {
        requests += web.ms[s].size();
        std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %zu |\n", kSteps[s].name, percentile(web.ms[s], 0.5),
                    percentile(web.ms[s], 0.99), percentile(alone.ms[s], 0.5), percentile(alone.ms[s], 0.99),
                    web.ms[s].size());
    }
    std::printf("\n%zu steps in %.1f s of load: %.0f steps/s\n", requests, seconds, requests / seconds);
    return 0;
}

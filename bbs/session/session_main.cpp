// bbshost --db DB --script FILE|- : a scripted session against a database.
// Store and loader messages name their file already; these lines add none.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "bbs/session/runtime.h"
#include "bbs/session/session.h"

namespace bbs::session {

// Runs one scripted session from start to finish: it checks the options, opens the script, starts
// the runtime, attaches a session to its scheduler and feeds it the script. The session writes to
// standard output, failures go to standard error. The result is 2 for options that cannot be used
// as given, 1 when opening, starting or running fails, and 0 on success.
int runScriptedSession(const SessionOptions& options) {
    const std::string& scriptPath = options.script;
    if (options.db.empty()) {
        std::fprintf(stderr, "bbshost: a scripted session needs the database: --db FILE --script %s\nTry 'bbshost --help'.\n", scriptPath.c_str());
        return 2;
    }
    StartOptions start;
    start.db = options.db;
    start.plugin = options.plugin;
    if (!options.today.empty()) {
        start.host.today = todayAtNoon(options.today);
        if (!start.host.today) {
            std::fprintf(stderr, "bbshost: --today: '%s' is not a date (M/D/YYYY)\nTry 'bbshost --help'.\n", options.today.c_str());
            return 2;
        }
    }

    // Declared at this level because script may point to it until the run ends.
    std::ifstream file;
    std::istream* script = &std::cin;
    if (scriptPath != "-") {
        file.open(scriptPath);
        if (!file) {
            std::fprintf(stderr, "bbshost: %s: cannot read the script: %s\n", scriptPath.c_str(), std::strerror(errno));
            return 1;
        }
        script = &file;
    }

    auto started = Runtime::start(start);
    if (!started) {
        std::fprintf(stderr, "bbshost: %s\n", started.message().c_str());
        return 1;
    }
    const std::unique_ptr<Runtime> runtime = started.take();
    // Declared after runtime, so it is destroyed first, while the scheduler it was given still
    // exists.
    Session session(runtime->scheduler(), std::cout);
    if (const Status s = session.start(); !s) {
        std::fprintf(stderr, "bbshost: attaching the plug-in: %s\n", s.message.c_str());
        return 1;
    }
    if (const Status s = session.runScript(*script); !s) {
        // Standard error is not buffered; without the flush the message could appear ahead of the
        // session's earlier output.
        std::cout.flush();
        std::fprintf(stderr, "bbshost: %s: %s\n", scriptPath == "-" ? "standard input" : scriptPath.c_str(), s.message.c_str());
        return 1;
    }
    return 0;
}

}  // namespace bbs::session

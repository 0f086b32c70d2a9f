// bbshost --db DB --script FILE|- : a scripted session against a database.
// Store and loader messages name their file already; these lines add none.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>

#include "bbs/loader/plugin_library.h"
#include "bbs/services/host.h"
#include "bbs/session/session.h"
#include "bbs/store/journal.h"
#include "bbs/store/store.h"
#include "bbs/values/values.h"

namespace bbs::session {
namespace {

bool readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

}  // namespace

int runScriptedSession(const SessionOptions& options) {
    const std::string& db = options.db;
    const std::string& scriptPath = options.script;
    const std::string& todayText = options.today;
    if (db.empty()) {
        std::fprintf(stderr, "bbshost: a scripted session needs the database: --db FILE --script %s\nTry 'bbshost --help'.\n", scriptPath.c_str());
        return 2;
    }
    services::Host::Options hostOptions;
    if (!todayText.empty()) {
        auto d = values::parseDate(todayText);
        if (!d) {
            std::fprintf(stderr, "bbshost: --today: '%s' is not a date (M/D/YYYY)\nTry 'bbshost --help'.\n", todayText.c_str());
            return 2;
        }
        // Noon, so that the day's entries up to midday fall inside "today".
        hostOptions.today = *d + 12 * 60;
    }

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

    std::string error;
    if (store::isPostgresTarget(db) ? false : !readable(db)) {
        std::fprintf(stderr, "bbshost: %s: no such database (make one with: bbshost demo %s)\n", db.c_str(), db.c_str());
        return 1;
    }
    auto store = store::Store::open(db, error);
    if (!store) {
        std::fprintf(stderr, "bbshost: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& m : store->startMessages()) std::fprintf(stderr, "bbshost: %s\n", m.c_str());
    // History older than the kept days goes at every start.
    if (const store::Status pruned = store::pruneHistory(*store, std::time(nullptr)); !pruned.ok())
        std::fprintf(stderr, "bbshost: keeping history: %s\n", pruned.message.c_str());
    auto library = loader::PluginLibrary::load(loader::findPlugin(options.plugin), error);
    if (!library) {
        std::fprintf(stderr, "bbshost: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    {
        services::Host host(*library, *store, hostOptions);
        scheduler::Scheduler scheduler(host);
        Session session(scheduler, std::cout);
        if (!session.start(error)) {
            std::fprintf(stderr, "bbshost: attaching the plug-in: %s\n", error.c_str());
            status = 1;
        } else if (!session.runScript(*script, error)) {
            std::cout.flush();
            std::fprintf(stderr, "bbshost: %s: %s\n", scriptPath == "-" ? "standard input" : scriptPath.c_str(),
                         error.c_str());
            status = 1;
        }
    }
    return status;
}

}  // namespace bbs::session

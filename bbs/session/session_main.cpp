// bbshost --db DB --script FILE|- : a scripted session against a database.
#include <unistd.h>

#include <cstdio>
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

std::string programDirectory() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The plug-in: --plugin, else $VELLORAN_PLUGIN, else libvelloran.so next to
// the program or one directory up (the build tree).
std::string findPlugin(const std::string& given) {
    if (!given.empty()) return given;
    if (const char* env = std::getenv("VELLORAN_PLUGIN"); env && *env) return env;
    std::string dir = programDirectory();
    for (const std::string& p : {dir + "/libvelloran.so", dir + "/../libvelloran.so"})
        if (readable(p)) return p;
    return dir + "/libvelloran.so";
}

}  // namespace

int runScriptedSession(const std::vector<std::string>& args) {
    const char* usage = "usage: bbshost --db DB --script FILE|- [--plugin PATH] [--today M/D/YYYY]";
    if (args.empty()) {
        std::fprintf(stderr, "bbshost: which database?\n%s\n", usage);
        return 2;
    }
    std::string db = args[0], scriptPath, pluginPath, todayText;
    for (std::size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "bbshost: %s needs a value\n%s\n", args[i].c_str(), usage);
            return 2;
        }
        if (args[i] == "--script") scriptPath = args[i + 1];
        else if (args[i] == "--plugin") pluginPath = args[i + 1];
        else if (args[i] == "--today") todayText = args[i + 1];
        else {
            std::fprintf(stderr, "bbshost: unknown option '%s'\n%s\n", args[i].c_str(), usage);
            return 2;
        }
    }
    if (scriptPath.empty()) {
        std::fprintf(stderr, "bbshost: which script? (--script FILE, or - for standard input)\n%s\n", usage);
        return 2;
    }
    services::Host::Options hostOptions;
    if (!todayText.empty()) {
        auto d = values::parseDate(todayText);
        if (!d) {
            std::fprintf(stderr, "bbshost: --today: '%s' is not a date (m/d/yyyy)\n", todayText.c_str());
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
            std::fprintf(stderr, "bbshost: cannot read the script %s\n", scriptPath.c_str());
            return 1;
        }
        script = &file;
    }

    std::string error;
    if (!readable(db)) {
        std::fprintf(stderr, "bbshost: %s: no such database (make one with: bbshost demo %s)\n", db.c_str(), db.c_str());
        return 1;
    }
    auto store = store::Store::open(db, error);
    if (!store) {
        std::fprintf(stderr, "bbshost: %s\n", error.c_str());
        return 1;
    }
    // History older than the kept days goes at every start.
    if (const store::Status pruned = store::pruneHistory(*store, std::time(nullptr)); !pruned.ok)
        std::fprintf(stderr, "bbshost: keeping history: %s\n", pruned.message.c_str());
    auto library = loader::PluginLibrary::load(findPlugin(pluginPath), error);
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

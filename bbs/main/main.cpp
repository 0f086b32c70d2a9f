// bbshost: the host program. Each subcommand is one row of the table below;
// a subcommand gets the words after its name and returns the exit status.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bbs/demo/demo.h"
#include "bbs/script/history.h"
#include "bbs/store/journal.h"
#include "bbs/store/store.h"
#include "host/ordinals.h"
#ifdef BBS_HAVE_TUI
#include "bbs/tui/console_command.h"
#endif
#ifdef BBS_HAVE_RUNTIME
#include "bbs/session/session.h"
#endif

namespace {

using Args = std::vector<std::string>;

struct Subcommand {
    const char* name;
    const char* usage;
    int (*run)(const Args& args);
};

// Reads "--name N" pairs into the listed counters; false with a message on anything else.
struct CountOption {
    const char* name;
    std::int64_t* value;
};

bool readCounts(const Args& args, std::size_t from, const std::vector<CountOption>& options, std::string& error) {
    for (std::size_t i = from; i < args.size(); i += 2) {
        const CountOption* match = nullptr;
        for (const CountOption& o : options)
            if (args[i] == o.name) match = &o;
        if (!match) {
            error = "unknown option '" + args[i] + "'";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = args[i] + " needs a number";
            return false;
        }
        char* end = nullptr;
        const long long n = std::strtoll(args[i + 1].c_str(), &end, 10);
        if (args[i + 1].empty() || *end != '\0' || n < 0 || n > 100000000) {
            error = args[i] + ": '" + args[i + 1] + "' is not a count from 0 to 100000000";
            return false;
        }
        *match->value = n;
    }
    return true;
}

// The plug-in interface's ordinal numbers, from the one table both sides use.
int runOrdinals(const Args&) {
    std::printf("Entry points of the plug-in\n");
    for (const OrdinalEntry& e : kEntryPointOrdinals) std::printf("  %3u  %s\n", e.ordinal, e.name);
    std::printf("Host services it imports\n");
    for (const OrdinalEntry& e : kHostServiceOrdinals) std::printf("  %3u  %s\n", e.ordinal, e.name);
    return 0;
}

int runDemo(const Args& args) {
    if (args.empty()) {
        std::fprintf(stderr, "bbshost demo: which database file?\n");
        return 2;
    }
    bbs::demo::DemoOptions options;
    std::string error;
    if (!readCounts(args, 1,
                    {{"--users", &options.users}, {"--credits", &options.credits}, {"--log", &options.log},
                     {"--mail", &options.mail}},
                    error)) {
        std::fprintf(stderr, "bbshost demo: %s\n", error.c_str());
        return 2;
    }
    auto store = bbs::store::Store::open(args[0], error);
    if (!store) {
        std::fprintf(stderr, "bbshost demo: %s\n", error.c_str());
        return 1;
    }
    const bbs::store::Status s = bbs::demo::fillDemo(*store, options);
    if (!s) {
        std::fprintf(stderr, "bbshost demo: %s: %s\n", args[0].c_str(), s.message.c_str());
        return 1;
    }
    std::printf("%s: %lld users, %lld credits, %lld call-log entries, %lld mails\n", args[0].c_str(),
                static_cast<long long>(store->count(bbs::store::userTable())),
                static_cast<long long>(store->count(bbs::store::creditTable())),
                static_cast<long long>(store->count(bbs::store::logTable())),
                static_cast<long long>(store->count(bbs::store::mailTable())));
    return 0;
}

// The database a history command names; it must exist. Prunes old history
// first, as every start of the host does.
std::unique_ptr<bbs::store::Store> openForHistory(const char* command, const std::string& path) {
    if (access(path.c_str(), R_OK | W_OK) != 0) {
        std::fprintf(stderr, "bbshost %s: %s: no such database\n", command, path.c_str());
        return nullptr;
    }
    std::string error;
    auto store = bbs::store::Store::open(path, error);
    if (!store) {
        std::fprintf(stderr, "bbshost %s: %s\n", command, error.c_str());
        return nullptr;
    }
    const bbs::store::Status pruned = bbs::store::pruneHistory(*store, std::time(nullptr));
    if (!pruned) std::fprintf(stderr, "bbshost %s: %s\n", command, pruned.message.c_str());
    return store;
}

// args: DB, then --user ID, --since DATE, --limit N.
int runHistory(const Args& args) {
    if (args.empty()) {
        std::fprintf(stderr, "bbshost history: which database? (--db DB history)\n");
        return 2;
    }
    bbs::store::HistoryFilter filter;
    Args counts;
    for (std::size_t i = 1; i < args.size(); i += 2) {
        if (args[i] == "--since") {
            const auto since = i + 1 < args.size() ? bbs::script::parseHistoryDate(args[i + 1]) : std::nullopt;
            if (!since) {
                std::fprintf(stderr, "bbshost history: --since needs a date (YYYY-MM-DD or M/D/YYYY)\n");
                return 2;
            }
            filter.since = *since;
        } else {
            counts.push_back(args[i]);
            if (i + 1 < args.size()) counts.push_back(args[i + 1]);
        }
    }
    std::string error;
    if (!readCounts(counts, 0, {{"--user", &filter.user}, {"--limit", &filter.limit}}, error)) {
        std::fprintf(stderr, "bbshost history: %s\n", error.c_str());
        return 2;
    }
    auto store = openForHistory("history", args[0]);
    if (!store) return 1;
    const std::vector<std::string> lines = bbs::script::historyLines(*store, filter);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    if (lines.empty()) std::fprintf(stderr, "bbshost history: no entries\n");
    return 0;
}

// args: DB ENTRY ("12" or "#12").
int runUndo(const Args& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bbshost --db DB undo ENTRY\n");
        return 2;
    }
    const std::string number = !args[1].empty() && args[1][0] == '#' ? args[1].substr(1) : args[1];
    char* end = nullptr;
    const long long id = std::strtoll(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || id <= 0) {
        std::fprintf(stderr, "bbshost undo: '%s' is not a history entry number\n", args[1].c_str());
        return 2;
    }
    auto store = openForHistory("undo", args[0]);
    if (!store) return 1;
    const bbs::store::Status s = bbs::script::undoEntry(*store, bbs::store::Session::ofThisProcess(0), id);
    std::fprintf(s ? stdout : stderr, "%s%s\n", s ? "" : "bbshost undo: ", s.message.c_str());
    return s ? 0 : 1;
}

#ifdef BBS_HAVE_RUNTIME
int runSession(const Args& args) { return bbs::session::runScriptedSession(args); }
#endif

const Subcommand kSubcommands[] = {
#ifdef BBS_HAVE_RUNTIME
    {"--db", "--db DB --script FILE|- [--plugin PATH] [--today M/D/YYYY]   run a scripted session", runSession},
#endif
    {"demo", "demo FILE [--users N] [--credits N] [--log N] [--mail N]   fill a new database with demo data", runDemo},
    // Named after "--db DB": bbshost --db DB history ...
    {"history", "--db DB history [--user ID] [--since DATE] [--limit N]   list changes, newest first", runHistory},
    {"undo", "--db DB undo ENTRY   take back one change of the history", runUndo},
    {"ordinals", "ordinals   list the ordinal numbers of the entry points and host services", runOrdinals},
};

void usage(FILE* to) {
    std::fprintf(to, "usage: bbshost COMMAND ...\n");
    for (const Subcommand& c : kSubcommands) std::fprintf(to, "  bbshost %s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef BBS_HAVE_TUI
    // No command, or only a database and a plug-in named: the sysop's console.
    if (const Args words(argv + 1, argv + argc); bbs::tui::wantsConsole(words))
        return bbs::tui::consoleMain(argv[0], words);
#endif
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // "--db DB NAME ...": the row NAME with the database first.
    if (argc >= 4 && std::strcmp(argv[1], "--db") == 0 && argv[3][0] != '-')
        for (const Subcommand& c : kSubcommands)
            if (std::strcmp(argv[3], c.name) == 0) {
                Args dbArgs{argv[2]};
                dbArgs.insert(dbArgs.end(), argv + 4, argv + argc);
                return c.run(dbArgs);
            }
    const Args args(argv + 2, argv + argc);
    for (const Subcommand& c : kSubcommands)
        if (std::strcmp(argv[1], c.name) == 0) return c.run(args);
    std::fprintf(stderr, "bbshost: unknown command '%s'\n", argv[1]);
    usage(stderr);
    return 2;
}

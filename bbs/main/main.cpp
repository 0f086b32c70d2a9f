// bbshost: the host program. Each subcommand is one row of the table below;
// a subcommand gets the words after its name and returns the exit status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bbs/demo/demo.h"
#include "bbs/store/store.h"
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

#ifdef BBS_HAVE_RUNTIME
int runSession(const Args& args) { return bbs::session::runScriptedSession(args); }
#endif

const Subcommand kSubcommands[] = {
#ifdef BBS_HAVE_RUNTIME
    {"--db", "--db DB --script FILE|- [--plugin PATH] [--today M/D/YYYY]   run a scripted session", runSession},
#endif
    {"demo", "demo FILE [--users N] [--credits N] [--log N] [--mail N]   fill a new database with demo data", runDemo},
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
    const Args args(argv + 2, argv + argc);
    for (const Subcommand& c : kSubcommands)
        if (std::strcmp(argv[1], c.name) == 0) return c.run(args);
    std::fprintf(stderr, "bbshost: unknown command '%s'\n", argv[1]);
    usage(stderr);
    return 2;
}

// bbshost: the host program. Every option and command is a row of the tables
// at the end of this file, which --help prints; a new command is one row there.
// Exit status: 0 done, 1 it failed, 2 the command line was wrong.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bbs/demo/demo.h"
#include "bbs/main/command_line.h"
#include "bbs/script/history.h"
#include "bbs/session/runtime.h"
#include "bbs/store/journal.h"
#include "bbs/store/store.h"
#include "bbs/store/tables.h"
#include "bbs/store/card_cipher.h"
#include "bbs/session/session.h"
#include "bbs/tui/console_command.h"
#include "bbs/web/server.h"
#include "host/ordinals.h"

namespace {

using bbs::cli::Invocation;

// A usage error of one command: its message, a pointer to --help, status 2.
int usageError(const Invocation& in, const std::string& message) {
    const std::string name = in.command && *in.command->name ? std::string(" ") + in.command->name : "";
    std::fprintf(stderr, "bbshost%s: %s\nTry 'bbshost --help'.\n", name.c_str(), message.c_str());
    return 2;
}

using bbs::Code;
using bbs::Result;
using bbs::Status;

Status usage(std::string message) { return Status::failure(Code::Invalid, std::move(message)); }

// Reads the count given with option `name` into `value` when it is given.
Status readCount(const Invocation& in, const char* name, std::int64_t& value) {
    if (!in.has(name)) return Status::success();
    const std::string text = in.value(name);
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < 0 || n > 100000000)
        return usage(std::string(name) + ": '" + text + "' is not a count from 0 to 100000000");
    value = n;
    return Status::success();
}

// Reads every count option given, as readCount does; the first refused says why.
Status readCounts(const Invocation& in, std::initializer_list<std::pair<const char*, std::int64_t*>> counts) {
    for (const auto& [name, value] : counts)
        if (const Status s = readCount(in, name, *value); !s) return s;
    return Status::success();
}

// The one database of a command: --db, or a FILE operand where the command takes one.
Result<std::string> databaseOf(const Invocation& in, std::size_t fileOperands) {
    if (in.operands.size() > fileOperands) return usage("unexpected '" + in.operands[fileOperands] + "'");
    std::string db = in.value("--db");
    if (fileOperands && !in.operands.empty()) {
        if (!db.empty() && db != in.operands[0]) return usage("two databases named: " + db + " and " + in.operands[0]);
        db = in.operands[0];
    }
    if (db.empty())
        return usage(fileOperands ? "which database? (" + std::string(in.command->name) + " FILE)" : "which database? (--db FILE)");
    return db;
}

// The plug-in interface's ordinal numbers, from the one table both sides use.
int runOrdinals(const Invocation& in) {
    if (!in.operands.empty()) return usageError(in, "unexpected '" + in.operands[0] + "'");
    std::printf("Entry points of the plug-in\n");
    for (const OrdinalEntry& e : kEntryPointOrdinals) std::printf("  %3u  %s\n", e.ordinal, e.name);
    std::printf("Host services it imports\n");
    for (const OrdinalEntry& e : kHostServiceOrdinals) std::printf("  %3u  %s\n", e.ordinal, e.name);
    return 0;
}

int runDemo(const Invocation& in) {
    const Result<std::string> db = databaseOf(in, 1);
    if (!db) return usageError(in, db.message());
    bbs::demo::DemoOptions options;
    if (const Status s = readCounts(in, {{"--users", &options.users}, {"--credits", &options.credits},
                                         {"--log", &options.log}, {"--mail", &options.mail}});
        !s)
        return usageError(in, s.message);
    // Refused before the file is made, so a refusal leaves nothing behind.
    if (const Status s = bbs::demo::checkSizes(options); !s)
        return usageError(in, "--users " + std::to_string(options.users) + ": " + s.message);
    std::string counts;
    const Status s = bbs::store::buildDatabase(*db, {}, [&](bbs::store::Store& store) {
        Status filled = bbs::demo::fillDemo(store, options);
        if (!filled) return filled;
        const std::pair<const bbs::store::TableDef*, const char*> tables[] = {
            {&bbs::store::userTable(), " users"}, {&bbs::store::creditTable(), " credits"},
            {&bbs::store::logTable(), " call-log entries"}, {&bbs::store::mailTable(), " mails"}};
        for (const auto& [table, what] : tables) {
            const Result<std::int64_t> n = store.count(*table);
            if (!n) return n.status();
            counts += (counts.empty() ? "" : ", ") + std::to_string(*n) + what;
        }
        return filled;
    });
    if (!s) {
        std::fprintf(stderr, "bbshost demo: %s\n", s.message.c_str());
        return 1;
    }
    std::printf("%s: %s\n", bbs::store::describeTarget(*db).c_str(), counts.c_str());
    return 0;
}

// An empty database: the schema and the default settings.
int runInit(const Invocation& in) {
    const Result<std::string> db = databaseOf(in, 1);
    if (!db) return usageError(in, db.message());
    const Status s = bbs::store::buildDatabase(*db, {}, [](bbs::store::Store&) { return Status::success(); });
    if (!s) {
        std::fprintf(stderr, "bbshost init: %s\n", s.message.c_str());
        return 1;
    }
    std::printf("%s: a new, empty Velloran database\n", bbs::store::describeTarget(*db).c_str());
    return 0;
}

// The database a history command names; it must exist. It is opened as
// every start opens it, old history pruned first; null when it cannot be,
// after saying why.
std::unique_ptr<bbs::store::Store> openForHistory(const char* command, const std::string& path) {
    const std::string program = std::string("bbshost ") + command;
    auto opened = bbs::session::openDatabase(path, program);
    if (!opened) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), opened.message().c_str());
        return nullptr;
    }
    return opened.take();
}

int runHistory(const Invocation& in) {
    const Result<std::string> db = databaseOf(in, 0);
    if (!db) return usageError(in, db.message());
    bbs::store::HistoryFilter filter;
    if (in.has("--since")) {
        const auto since = bbs::script::parseHistoryDate(in.value("--since"));
        if (!since) return usageError(in, "--since: '" + in.value("--since") + "' is not a date (YYYY-MM-DD or M/D/YYYY)");
        filter.since = *since;
    }
    if (const Status s = readCounts(in, {{"--user", &filter.user}, {"--limit", &filter.limit}}); !s)
        return usageError(in, s.message);
    // The filter's 0 means "no filter"; given on the command line it would list everything.
    if (in.has("--user") && filter.user < 1)
        return usageError(in, "--user: '" + in.value("--user") + "' is no user ID (user IDs start at 1)");
    if (in.has("--limit") && filter.limit < 1)
        return usageError(in, "--limit: '" + in.value("--limit") + "' lists nothing (give at least 1)");
    auto store = openForHistory("history", *db);
    if (!store) return 1;
    const auto lines = bbs::script::historyLines(*store, filter);
    if (!lines) {
        std::fprintf(stderr, "bbshost history: %s\n", lines.message().c_str());
        return 1;
    }
    for (const std::string& line : *lines) std::printf("%s\n", line.c_str());
    if (lines->empty()) std::fprintf(stderr, "bbshost history: no entries\n");
    return 0;
}

// ENTRY is "12" or "#12", as history prints it.
int runUndo(const Invocation& in) {
    if (in.operands.size() != 1) return usageError(in, in.operands.empty() ? "which entry? (undo ENTRY)" : "one entry at a time");
    Invocation rest = in;
    rest.operands.clear();
    const Result<std::string> db = databaseOf(rest, 0);
    if (!db) return usageError(in, db.message());
    const std::string& entry = in.operands[0];
    const std::string number = !entry.empty() && entry[0] == '#' ? entry.substr(1) : entry;
    char* end = nullptr;
    errno = 0;
    const long long id = std::strtoll(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || id <= 0 || errno == ERANGE)
        return usageError(in, "'" + entry + "' is not a history entry number (bbshost --db " + *db + " history lists them)");
    auto store = openForHistory("undo", *db);
    if (!store) return 1;
    const Status s = bbs::script::undoEntry(*store, bbs::store::Session::ofThisProcess(0), id);
    std::fprintf(s ? stdout : stderr, "%s%s\n", s ? "" : "bbshost undo: ", s.message.c_str());
    return s ? 0 : 1;
}

// A new key for the card numbers: every number sealed again in one transaction.
int runRekey(const Invocation& in) {
    const Result<std::string> db = databaseOf(in, 0);
    if (!db) return usageError(in, db.message());
    auto store = openForHistory("rekey", *db);
    if (!store) return 1;
    const Status s = store->rekey();
    std::fprintf(s ? stdout : stderr, "%s%s\n", s ? "" : "bbshost rekey: ", s.message.c_str());
    return s ? 0 : 1;
}

// --from SRC --to DST: a whole BBS from one database to another, either
// engine to either. The target is new (an SQLite file that is not there
// yet) or holds no BBS (an empty PostgreSQL database).
int runCopy(const Invocation& in) {
    if (!in.operands.empty()) return usageError(in, "unexpected '" + in.operands[0] + "'");
    const std::string from = in.value("--from"), to = in.value("--to");
    if (from.empty() || to.empty()) return usageError(in, "which databases? (copy --from SRC --to DST)");
    if (from == to) return usageError(in, "--from and --to name the same database");
    auto opened = bbs::store::Store::open(from);
    if (!opened) {
        std::fprintf(stderr, "bbshost copy: %s\n", opened.message().c_str());
        return 1;
    }
    std::unique_ptr<bbs::store::Store> source = opened.take();
    // The card numbers go over sealed as they are, so only the source's key
    // opens them: the copy takes it, under its own name (FILE.key beside an
    // SQLite file, or --key), written before the copy and gone again if the
    // copy fails. Without that key a copy's numbers could never be read.
    const bbs::store::CardKey* key = source->cardKey();
    if (!key && source->cardNumbersSealed()) {
        std::fprintf(stderr, "bbshost copy: %s: %s; a copy's card numbers could not be opened either, so nothing was copied\n",
                     bbs::store::describeTarget(from).c_str(), source->cardKeyStatus().message.c_str());
        return 1;
    }
    const std::string sourceKey = source->keyFile(), targetKey = bbs::store::keyFileFor(to);
    struct stat st {};
    const bool keyMade = key && !targetKey.empty() && ::lstat(targetKey.c_str(), &st) != 0;
    bbs::store::Store::Options options;
    options.keyFile = key && targetKey.empty() ? sourceKey : targetKey;
    std::vector<bbs::store::CopiedTable> copied;
    const Status s = bbs::store::buildDatabase(
        to, options, [&](bbs::store::Store& target) { return bbs::store::copyBbs(*source, target, copied); }, key);
    if (!s) {
        std::fprintf(stderr, "bbshost copy: %s: %s\n", bbs::store::describeTarget(to).c_str(), s.message.c_str());
        return 1;
    }
    for (const bbs::store::CopiedTable& t : copied)
        std::printf("  %-12s %9lld rows  %s\n", t.table.c_str(), static_cast<long long>(t.rows), t.checksum.c_str());
    std::printf("%s: copied from %s; every table's rows and checksum read back alike\n",
                bbs::store::describeTarget(to).c_str(), bbs::store::describeTarget(from).c_str());
    if (keyMade) std::printf("the card key %s is copied to %s\n", sourceKey.c_str(), targetKey.c_str());
    else if (key && targetKey.empty())
        std::printf("its card numbers are sealed under the key %s: name it with --key for the new database\n",
                    sourceKey.c_str());
    return 0;
}

// USER FLAG: a flag the screens cannot name in a command (another program
// wrote it), cleared and journalled like any change.
int runClearFlag(const Invocation& in) {
    if (in.operands.size() != 2) return usageError(in, "which user and flag? (clearflag USER FLAG)");
    Invocation rest = in;
    rest.operands.clear();
    const Result<std::string> db = databaseOf(rest, 0);
    if (!db) return usageError(in, db.message());
    const std::string& userText = in.operands[0];
    const std::string& flag = in.operands[1];
    char* end = nullptr;
    errno = 0;
    const long long user = std::strtoll(userText.c_str(), &end, 10);
    if (userText.empty() || *end != '\0' || user <= 0 || errno == ERANGE)
        return usageError(in, "'" + userText + "' is not a user id");
    auto store = openForHistory("clearflag", *db);
    if (!store) return 1;
    auto tx = store->begin();
    Status s = tx.status();
    if (s && !store->hasFlag(user, flag))
        s = Status::failure(Code::NotFound,
                                        "user " + std::to_string(user) + " has no such flag; nothing changed");
    if (s) {
        bbs::store::Journal journal(*store, bbs::store::Session::ofThisProcess(0));
        bbs::script::Change change;
        change.kind = bbs::script::Change::Kind::RemoveFlag;
        change.id = user;
        change.name = flag;
        s = bbs::script::journalChange(journal, change);
    }
    if (s) s = store->removeFlag(user, flag);
    if (s) s = tx->commit();
    if (!s) {
        std::fprintf(stderr, "bbshost clearflag: %s\n", s.message.c_str());
        return 1;
    }
    std::printf("user %lld: flag cleared\n", user);
    return 0;
}

// No command: the console, or with --script a session without a terminal.
int runConsoleOrScript(const Invocation& in) {
    if (!in.operands.empty()) return usageError(in, "unexpected '" + in.operands[0] + "'");
    if (in.has("--script"))
        return bbs::session::runScriptedSession(
            {in.value("--db"), in.value("--script"), in.value("--plugin"), in.value("--today")});
    if (in.has("--today")) return usageError(in, "--today goes with --script");
    return bbs::tui::consoleMain("bbshost", in.value("--db"), in.value("--plugin"));
}

int runServe(const Invocation& in) {
    if (!in.operands.empty()) return usageError(in, "unexpected '" + in.operands[0] + "'");
    bbs::web::ServeOptions o;
    o.db = in.value("--db");
    o.plugin = in.value("--plugin");
    if (in.has("--listen")) o.listen = in.value("--listen");
    o.tlsCert = in.value("--tls-cert");
    o.tlsKey = in.value("--tls-key");
    o.insecureHttp = in.has("--insecure-http");
    o.idleTimeout = in.value("--idle-timeout");
    o.today = in.value("--today");
    return bbs::web::runServe(o);
}
int runSysop(const Invocation& in) { return bbs::web::runSysop(in.value("--db"), in.operands); }

int runHelp();
int runVersion() {
    std::printf("bbshost (Velloran) %s\n", VELLORAN_VERSION);
    return 0;
}

// Options that go with every command.
const std::vector<bbs::cli::Option> kCommonOptions = {
    {"--db", "FILE", "the BBS database: an SQLite file, or postgresql://... or 'host=... dbname=...'"},
    {"--key", "FILE", "the card key file (else $VELLORAN_KEY_FILE, else the database's name and .key)"},
    {"--plugin", "PATH", "the plug-in library (else $VELLORAN_PLUGIN, else the one installed with the program, else one beside it)"},
    {"--help", nullptr, "print this help and exit"},
    {"--version", nullptr, "print the version and exit"},
};

// The commands, in the order of the help. The row without a name runs when
// no command is given.
const std::vector<bbs::cli::Command> kCommands = {
    {"", "", "open the sysop console on --db, or without it on the demo database (made the first time)",
     {{"--script", "SCRIPT", "run the sysop session in the file SCRIPT (- reads standard input) without a terminal"},
      {"--today", "M/D/YYYY", "with --script: the host's date, for repeatable runs"}},
     runConsoleOrScript},
    {"demo", "FILE", "make FILE, a new database filled with demo data",
     {{"--users", "N", "users, the sysop among them (default 300, at least 1)"},
      {"--credits", "N", "credit entries (default 600)"},
      {"--log", "N", "call-log entries (default 3000)"},
      {"--mail", "N", "mails (default 500)"}},
     runDemo},
    {"init", "FILE", "make FILE, a new, empty database", {}, runInit},
    {"history", "", "list the changes to --db, newest first",
     {{"--user", "ID", "only the changes to that user's records"},
      {"--since", "DATE", "only changes from that day on (YYYY-MM-DD or M/D/YYYY)"},
      {"--limit", "N", "at most N entries (N at least 1); without it, all"}},
     runHistory},
    {"undo", "ENTRY", "take back one change of the history of --db", {}, runUndo},
    {"rekey", "", "encrypt the card numbers of --db again under a new key", {}, runRekey},
    {"copy", "", "copy the whole BBS of SRC into DST (SQLite file or PostgreSQL), checked table by table",
     {{"--from", "SRC", "the database copied"}, {"--to", "DST", "a new SQLite file or an empty PostgreSQL database"}},
     runCopy},
    {"clearflag", "USER FLAG", "clear a flag of --db that the screens cannot delete", {}, runClearFlag},
    {"serve", "", "serve the sysop console to browsers; each sysop signs in with an account of 'sysop'",
     {{"--listen", "ADDR:PORT", "where to listen (default 127.0.0.1:8080; port 0 picks a free one and prints it)"},
      {"--tls-cert", "FILE", "serve HTTPS with this certificate (PEM; with --tls-key)"},
      {"--tls-key", "FILE", "the certificate's private key (PEM)"},
      {"--insecure-http", nullptr, "allow plain HTTP on a non-loopback address (only behind a TLS proxy)"},
      {"--idle-timeout", "SECONDS", "sign a sysop out after this long without a request (default 900)"},
      {"--today", "M/D/YYYY", "the host's date, for repeatable runs"}},
     runServe},
    {"sysop", "add NAME | list | remove NAME | passwd NAME",
     "manage the sysop accounts of --db for serve (the password is asked without echo, or read from standard input)",
     {}, runSysop},
    {"ordinals", "", "print the ordinal numbers of the entry points and host services", {}, runOrdinals},
};

int runHelp() {
    std::printf(
        "Usage: bbshost [--db FILE] [--plugin PATH]\n"
        "       bbshost --db FILE --script SCRIPT [--today M/D/YYYY]\n"
        "       bbshost [--db FILE] COMMAND [OPERAND]... [OPTION]...\n"
        "\n"
        "The BBS host of Velloran Remote Sysop Software. Without a command it opens the\n"
        "sysop console in the terminal; with --script it runs a sysop session from a\n"
        "script instead. The manual: man bbshost.\n"
        "\n%s"
        "\nExit status: 0 done, 1 failed, 2 the command line was wrong.\n",
        bbs::cli::helpText(kCommonOptions, kCommands).c_str());
    return 0;
}

// What a command printed and could not write (a full disk, a closed pipe)
// was not done: a command that went well otherwise fails, and says so.
int withOutputWritten(int status) {
    const bool unflushed = std::fflush(stdout) != 0;
    const int error = errno;
    std::cout.flush();
    if (!unflushed && !std::ferror(stdout) && std::cout.good()) return status;
    std::fprintf(stderr, "bbshost: standard output: %s\n", unflushed ? std::strerror(error) : "some of it could not be written");
    return status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
    const Result<bbs::cli::Invocation> parsed =
        bbs::cli::parse(std::vector<std::string>(argv + 1, argv + argc), kCommonOptions, kCommands);
    if (!parsed) {
        std::fprintf(stderr, "bbshost: %s\nTry 'bbshost --help'.\n", parsed.message().c_str());
        return 2;
    }
    const bbs::cli::Invocation& in = *parsed;
    if (in.has("--help")) return withOutputWritten(runHelp());
    if (in.has("--version")) return withOutputWritten(runVersion());
    // Every store the command opens finds its card key by this.
    if (in.has("--key")) ::setenv("VELLORAN_KEY_FILE", in.value("--key").c_str(), 1);
    return withOutputWritten(in.command->run(in));
}

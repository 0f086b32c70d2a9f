// velloran_bench: the sysop's slow paths at BBS scale, end to end through the
// host runtime and the built plug-in, on SQLite and on PostgreSQL, each
// beside its floor on the same engine.
//
//   velloran_bench [--max N] [--only TEXT] [--dbdir DIR] [--out FILE] [--reps N]
//                  [--pg CONNINFO] [--pg-max N] [--engines sqlite|postgresql|both]
//                  [--size N]
//
// --size runs every operation at that one size instead of its own sizes
// (with --reps 1 and a size of a few hundred rows: a smoke run that only
// checks that every press ends where it should).
//
// Each operation at each size on each engine runs in a child process of its
// own, so its peak resident memory (VmHWM) is the host's for that size alone. The child
// drives a scripted session to the screen before the operation (not timed),
// times the one press that runs it (query, deliveries, fill, screen ready),
// goes back, and repeats, each run paired with one of the floor on its own
// connection. Figures are medians; ratios are medians of the pairs' ratios.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <tuple>
#include <vector>

#include "bbs/loader/plugin_library.h"
#include "bbs/query/query.h"
#include "bbs/scheduler/scheduler.h"
#include "bbs/services/host.h"
#include "bbs/session/session.h"
#include "bbs/store/store.h"
#include "bench/databases.h"
#include "bench/floor.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- the operations

// What the floor reads or writes for an operation.
enum class FloorKind {
    Scan,         // the rows of the screen's query
    ScanForUser,  // the same, filtered on the bench user
    MailBody,     // the bench user's big mail, body included, and its body wrapped into the reader's rows
    LimitsSets,   // the three command texts of the limits save, as plain UPDATEs
    CreditDelete, // the DELETE, then the rows of the rebuilt list
};

struct Operation {
    const char* key;
    const char* title;
    Family family;
    std::vector<std::int64_t> sizes;
    std::vector<std::string> setup;  // from the main menu to the screen before the press
    std::string timed;               // the press that runs the operation
    int screen;                      // the screen it must end on
    int list;                        // the list whose rows are counted (0: none)
    std::vector<std::string> back;   // to the main menu again
    FloorKind floor;
    const char* table;
    const char* fields;
    const char* filterField;         // ScanForUser / MailBody
};

const char* kCreditFields = "ID,UserID,First,Last,Amount,Date,Processed,Approval,Item";
const char* kLogFields = "ID,UserID,First,Middle,Last,Handle,Date,Second,Code";
const char* kMailFields = "ID,first,middle,last,handle,sent,sendfirst,sendlast,received,subject";
const char* kMailReadFields = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";

const std::vector<std::string> kToBenchUser = {"press \"Execute\"", std::string("type 12 ") + kBenchPrefix,
                                               "press \"Search\"", "expect-screen 3", "select 101 0"};
const std::vector<std::string> kToCreditRange = {"check 135", "press \"Execute\"", "expect-screen 13"};
// Every kind of entry ticked (New Users starts ticked).
const std::vector<std::string> kToLogFilter = {"check 148",  "press \"Execute\"", "expect-screen 14", "check 106",
                                               "check 107", "check 108",         "check 109",        "check 110"};

// Every edit of the limits screen with one of two values, so that each save
// changes all its fields (and writes and syncs) whichever it follows.
std::vector<std::string> limitsTyping(int parity) {
    struct Edit {
        int id;
        const char* values[2];
    };
    static const Edit edits[] = {
        {201, {"11", "12"}},     {200, {"1001", "1002"}}, {203, {"21", "22"}},     {202, {"2001", "2002"}},
        {209, {"31", "32"}},     {208, {"3001", "3002"}}, {207, {"41", "42"}},     {206, {"4001", "4002"}},
        {205, {"51", "52"}},     {204, {"5001", "5002"}}, {211, {"6", "7"}},       {210, {"601", "602"}},
        {215, {"8", "9"}},       {214, {"801", "802"}},   {213, {"10", "11"}},     {212, {"901", "902"}},
        {235, {"3", "4"}},       {231, {"1/1/30", "1/2/30"}}, {230, {"1.00", "2.00"}}, {240, {"loc1", "loc2"}},
        {241, {"net1", "net2"}},
    };
    std::vector<std::string> lines;
    for (const Edit& e : edits) lines.push_back("type " + std::to_string(e.id) + " " + e.values[parity & 1]);
    return lines;
}

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Operation>& operations() {
    const std::vector<std::int64_t> users = {10000, 100000, 1000000};
    const std::vector<std::int64_t> credits = {100000, 1000000};
    const std::vector<std::int64_t> log = {100000, 1000000, 10000000};
    static const std::vector<Operation> ops = {
        {"user-letter", "user search, letter S", Family::Users, users,
         {"press \"Execute\"", "select 101 18"}, "press \"Search\"", 3, 101, {"press \"Main\""},
         FloorKind::Scan, "user", "id,last,first,handle", nullptr},
        {"user-prefix", "user search, prefix SMI", Family::Users, users,
         {"press \"Execute\"", "type 12 SMI"}, "press \"Search\"", 3, 101, {"press \"Main\""},
         FloorKind::Scan, "user", "id,last,first,handle", nullptr},
        {"credit-new", "credit list, new credits", Family::Credits, credits, kToCreditRange, "press \"Execute\"", 9,
         114, {"press \"Main\""}, FloorKind::Scan, "Credit", kCreditFields, nullptr},
        {"credit-range", "credit list, processed, date range", Family::Credits, credits,
         plus(kToCreditRange, {"check 104", "type 101 5/15/25", "type 102 6/15/25"}), "press \"Execute\"", 9, 114,
         {"press \"Main\""}, FloorKind::Scan, "Credit", kCreditFields, nullptr},
        {"credit-item", "credit list, item text DONATION", Family::Credits, credits,
         plus(kToCreditRange, {"type 105 donation"}), "press \"Execute\"", 9, 114, {"press \"Main\""},
         FloorKind::Scan, "Credit", kCreditFields, nullptr},
        {"credit-user", "credit list, one user", Family::Credits, credits, kToBenchUser, "press \"Credits\"", 9, 114,
         {"press \"Main\""}, FloorKind::ScanForUser, "Credit", kCreditFields, "UserID"},
        {"credit-delete", "credit delete + rebuilt list", Family::Credits, credits,
         plus(kToCreditRange, {"press \"Execute\"", "expect-screen 9", "select 114 0", "press \"DELETE\"",
                               "expect-screen 11"}),
         "press 6", 9, 114, {"press \"Main\""}, FloorKind::CreditDelete, "Credit", kCreditFields, nullptr},
        {"log-today", "call log, today's calls", Family::Log, log, kToLogFilter, "press \"Execute\"", 15, 114,
         {"press \"Main\""}, FloorKind::Scan, "Log", kLogFields, nullptr},
        {"log-range", "call log, date range", Family::Log, log,
         plus(kToLogFilter, {"type 101 6/8/25", "type 102 6/9/25"}), "press \"Execute\"", 15, 114,
         {"press \"Main\""}, FloorKind::Scan, "Log", kLogFields, nullptr},
        {"mail-list", "a user's mail list", Family::Users, users, kToBenchUser, "press \"Users Mail\"", 19, 104,
         {"press \"Main\""}, FloorKind::ScanForUser, "mail", kMailFields, "userid"},
        {"mail-read", "mail reader, 1 MB body", Family::Users, users,
         plus(kToBenchUser, {"press \"Users Mail\"", "expect-screen 19", "select 104 0"}), "press \"Read Mail\"", 21,
         109, {"press \"Main\""}, FloorKind::MailBody, "mail", kMailReadFields, "ID"},
        {"limits-update", "limits UPDATE, three command texts", Family::Users, users,
         plus(kToBenchUser, {"press \"Limits\"", "expect-screen 5"}), "press \"UPDATE\"", 6, 0, {"press \"Main\""},
         FloorKind::LimitsSets, "user", "", nullptr},
    };
    return ops;
}

const Operation* findOperation(const std::string& key) {
    for (const Operation& op : operations())
        if (key == op.key) return &op;
    return nullptr;
}

// ---------------------------------------------------------------- measuring

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

// A field of /proc/self/status in kB (VmRSS, VmHWM).
long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
    return -1;
}

// Sets the peak resident size back to the present one (Linux).
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

const char* scaledTable(const Operation& op) {
    switch (op.family) {
    case Family::Users: return op.floor == FloorKind::Scan || op.floor == FloorKind::LimitsSets ? "\"user\"" : "mail";
    case Family::Credits: return "credit";
    case Family::Log: return "log";
    }
    return "\"user\"";
}

// The most runs a measurement grows to while its runs are short.
constexpr int kMostReps = 51;

// One operation at one size, in this process: at least reps runs, and more
// while they have taken less than budgetMs in all. Prints one RESULT line.
// dbPath is an SQLite file or a PostgreSQL connection string; keyFile its card key.
int runChild(const std::string& key, const std::string& dbPath, int reps, const std::string& keyFile,
             double budgetMs) {
    const Operation* op = findOperation(key);
    if (!op) {
        std::fprintf(stderr, "no operation %s\n", key.c_str());
        return 2;
    }
    std::string error;
    bbs::store::Store::Options storeOptions;
    storeOptions.keyFile = keyFile;
    auto opened = bbs::store::Store::open(dbPath, storeOptions);
    if (!opened) return std::fprintf(stderr, "%s\n", opened.message().c_str()), 1;
    std::unique_ptr<bbs::store::Store> store = opened.take();
    auto raw = Floor::open(dbPath, error);
    if (!raw) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    auto loaded = bbs::loader::PluginLibrary::load(VELLORAN_PLUGIN_PATH);
    if (!loaded) return std::fprintf(stderr, "%s\n", loaded.message().c_str()), 1;
    const std::unique_ptr<bbs::loader::PluginLibrary> library = loaded.take();

    const std::int64_t benchUser = raw->number("SELECT id FROM \"user\" WHERE last = ?1", {std::string(kBenchLast)}, 0);
    const std::int64_t bigMail = raw->number("SELECT min(\"ID\") FROM mail WHERE userid = ?1", {benchUser}, 0);
    const std::int64_t tableRows = raw->number(std::string("SELECT count(*) FROM ") + scaledTable(*op), {}, 0);

    bbs::services::Host::Options ho;
    ho.today = benchToday();
    ho.pivotYear = 2025;
    bbs::services::Host host(*library, *store, ho);
    bbs::scheduler::Scheduler scheduler(host);
    NullBuffer nothing;
    std::ostream quiet(&nothing);
    bbs::session::Session session(scheduler, quiet);
    if (const bbs::Status s = session.start(); !s) return std::fprintf(stderr, "start: %s\n", s.message.c_str()), 1;

    auto run = [&](const std::string& line) {
        if (const bbs::Status s = session.runLine(line); !s) {
            std::fprintf(stderr, "%s: '%s': %s\n", key.c_str(), line.c_str(), s.message.c_str());
            std::exit(1);
        }
    };
    const bbs::store::TableDef& table = *bbs::store::findTable(op->table);

    // The credit the delete takes: row 0 of the new-credit list, the oldest new
    // credit. It is set aside first and put back after, so every run deletes one.
    auto oldestNew = [&] {
        return raw->number("SELECT min(\"ID\") FROM credit WHERE \"Processed\" = ?1", {std::int64_t{kEmpty32}}, 0);
    };
    auto setAside = [&](std::int64_t id) {
        if (!raw->run("CREATE TEMP TABLE IF NOT EXISTS saved AS SELECT * FROM credit WHERE false") ||
            !raw->run("DELETE FROM saved") ||
            !raw->run("INSERT INTO saved SELECT * FROM credit WHERE \"ID\" = ?1", {id})) {
            std::fprintf(stderr, "%s: %s\n", key.c_str(), raw->error().c_str());
            std::exit(1);
        }
    };
    auto putBack = [&] {
        if (!raw->run("INSERT INTO credit SELECT * FROM saved")) {
            std::fprintf(stderr, "%s: %s\n", key.c_str(), raw->error().c_str());
            std::exit(1);
        }
    };
    std::int64_t victim = 0;
    // The limits save's texts of this run and of the one before: the floor
    // writes the earlier ones back first (not timed), so its own writes change
    // every field as ours did.
    std::vector<std::string> lastSets, previousSets;
    // One run of the floor; ms gets the time of the measured part alone.
    auto floorOnce = [&](double& ms) -> std::int64_t {
        const auto t = Clock::now();
        std::int64_t rows = -1;
        switch (op->floor) {
        case FloorKind::Scan: rows = raw->scan(table, op->fields, nullptr, 0); break;
        case FloorKind::ScanForUser: rows = raw->scan(table, op->fields, op->filterField, benchUser); break;
        case FloorKind::MailBody: rows = raw->mailRows(table, op->fields, bigMail); break;
        case FloorKind::LimitsSets: {
            if (lastSets.empty() || previousSets.empty()) return 0;
            if (raw->applySets(previousSets) < 0) return -1;
            const auto t = Clock::now();
            rows = raw->applySets(lastSets);
            ms = msSince(t);
            return rows;
        }
        case FloorKind::CreditDelete: {
            const std::int64_t id = oldestNew();
            setAside(id);
            const auto t = Clock::now();
            if (!raw->run("DELETE FROM credit WHERE \"ID\" = ?1", {id})) return -1;
            rows = raw->scan(table, op->fields, nullptr, 0);
            ms = msSince(t);
            putBack();
            return rows;
        }
        }
        ms = msSince(t);
        return rows;
    };

    // Warm the file cache, so neither side pays the first read from disk.
    double warm = 0;
    if (op->floor != FloorKind::LimitsSets && op->floor != FloorKind::CreditDelete) floorOnce(warm);
    const long baseline = statusKb("VmRSS");

    // One end-to-end run: setup, the timed press, its checks, the way back.
    // Peak memory is taken over the press alone: the peak is reset to the
    // present resident size before it and read after it.
    std::size_t rows = 0;
    long peak = 0;
    int parity = 0;
    auto oursOnce = [&]() -> double {
        for (const std::string& line : op->setup) run(line);
        if (op->floor == FloorKind::LimitsSets)
            for (const std::string& line : limitsTyping(parity++)) run(line);
        if (op->floor == FloorKind::CreditDelete) {
            victim = oldestNew();
            setAside(victim);
        }
        const std::size_t commandsBefore = session.instance()->commands.size();
        resetPeak();
        const auto t = Clock::now();
        run(op->timed);
        const double ms = msSince(t);
        peak = std::max(peak, statusKb("VmHWM"));

        bbs::services::Instance& inst = *session.instance();
        if (!inst.screenUp() || inst.dialog->number() != op->screen) {
            std::fprintf(stderr, "%s: ended on screen %d, not %d\n", key.c_str(),
                         inst.screenUp() ? inst.dialog->number() : 0, op->screen);
            std::exit(1);
        }
        if (op->list) rows = inst.dialog->find(op->list)->rows.size();
        previousSets = std::move(lastSets);
        lastSets.clear();
        std::size_t written = 0;
        for (std::size_t c = commandsBefore; c < inst.commands.size(); ++c) {
            if (!inst.commands[c].result.committed) {
                std::fprintf(stderr, "%s: not saved: %s\n", key.c_str(), inst.commands[c].result.failure.message.c_str());
                std::exit(1);
            }
            written += static_cast<std::size_t>(inst.commands[c].result.applied());
            lastSets.push_back(inst.commands[c].text);
        }
        if (op->floor == FloorKind::LimitsSets) rows = written;
        if (op->floor == FloorKind::CreditDelete) {
            const std::string want = "[delete(credit," + std::to_string(victim) + ")]";
            if (lastSets.size() != 1 || lastSets[0] != want) {
                std::fprintf(stderr, "%s: deleted %s, expected %s\n", key.c_str(),
                             lastSets.empty() ? "nothing" : lastSets[0].c_str(), want.c_str());
                std::exit(1);
            }
            putBack();
        }
        for (const std::string& line : op->back) run(line);
        return ms;
    };

    // The host's query engine alone on the same query: SQLite, paging and
    // record packing, without the plug-in and the screen.
    const bool hasEngine = op->floor != FloorKind::LimitsSets;
    const std::int64_t filterValue = op->floor == FloorKind::MailBody ? bigMail : benchUser;
    const std::string filter = op->filterField ? std::string(op->filterField) + "==" + std::to_string(filterValue) : "";
    // The host's own engine, so its name cache is the one the press uses and is counted once.
    bbs::query::QueryEngine& queries = host.data().queries();
    auto engineOnce = [&]() -> double {
        const auto t = Clock::now();
        bbs::query::QueryRun q = queries.run(op->table, op->fields, op->filterField ? filter.c_str() : nullptr);
        bbs::query::Delivery d;
        std::size_t bytes = 0;
        while (q.next(d)) bytes += d.bytes.size();
        const double ms = msSince(t);
        if (bytes == 0) {
            std::fprintf(stderr, "%s: the query engine delivered nothing: %s\n", key.c_str(), q.message().c_str());
            std::exit(1);
        }
        return ms;
    };

    // The same rows without the user-name join: the table's own columns alone.
    const bool hasBare = (op->floor == FloorKind::Scan || op->floor == FloorKind::ScanForUser) && hasNameJoin(table);
    auto bareOnce = [&]() -> double {
        const auto t = Clock::now();
        const bool forUser = op->floor == FloorKind::ScanForUser;
        if (raw->scan(table, op->fields, forUser ? op->filterField : nullptr, benchUser, Floor::Join::Without) < 0) {
            std::fprintf(stderr, "%s: no-join floor: %s\n", key.c_str(), raw->error().c_str());
            std::exit(1);
        }
        return msSince(t);
    };

    // One untimed press first, as the floor had its warm read: the press
    // after it finds the host's statements prepared and the plug-in's code
    // paged in, as every later press does. A save's floor then has the
    // values of two saves to write back and forth from its first run on.
    oursOnce();

    // Interleaved and paired: each run of ours beside one of each reference,
    // in turn forwards and backwards (ours, floor, no-join, query alone; then
    // the other way round), so a busy moment or a slow drift of the machine
    // falls on both sides of a pair alike. The ratios are the medians of the
    // pairs' own ratios. Past the runs asked for, more are made while they
    // take less than the time given (a short operation is measured many
    // times, so one slow run weighs little), always an odd number of them.
    std::vector<double> ours, floor, engine, bare, toFloor, toBare;
    std::int64_t floorRows = 0;
    auto floorRun = [&]() -> bool {
        double ms = 0;
        floorRows = floorOnce(ms);
        if (floorRows < 0) {
            std::fprintf(stderr, "%s: floor: %s\n", key.c_str(), raw->error().c_str());
            return false;
        }
        if (op->floor == FloorKind::MailBody && static_cast<std::size_t>(floorRows) != rows) {
            std::fprintf(stderr, "%s: the floor wrapped %lld rows, the reader lists %zu\n", key.c_str(),
                         static_cast<long long>(floorRows), rows);
            return false;
        }
        floor.push_back(ms);
        return true;
    };
    const auto started = Clock::now();
    auto another = [&](int done) {
        if (done < reps) return true;
        if (budgetMs <= 0 || done >= kMostReps) return false;
        return done % 2 == 0 || msSince(started) < budgetMs;
    };
    for (int i = 0; another(i); ++i) {
        if (i % 2 == 0) {
            ours.push_back(oursOnce());
            if (!floorRun()) return 1;
            if (hasBare) bare.push_back(bareOnce());
            if (hasEngine) engine.push_back(engineOnce());
        } else {
            if (hasEngine) engine.push_back(engineOnce());
            if (hasBare) bare.push_back(bareOnce());
            if (!floorRun()) return 1;
            ours.push_back(oursOnce());
        }
        toFloor.push_back(floor.back() > 0 ? ours.back() / floor.back() : 0);
        if (hasBare) toBare.push_back(bare.back() > 0 ? ours.back() / bare.back() : 0);
    }
    std::printf("RESULT %s %lld %.3f %.3f %zu %lld %ld %ld %.3f %.3f %.4f %.4f %zu\n", key.c_str(),
                static_cast<long long>(tableRows), median(ours), median(floor), rows,
                static_cast<long long>(floorRows), peak, baseline, engine.empty() ? -1.0 : median(engine),
                bare.empty() ? -1.0 : median(bare), median(toFloor), toBare.empty() ? -1.0 : median(toBare),
                ours.size());
    return 0;
}

// ---------------------------------------------------------------- the parent

// This very program, even when a build has replaced its file since it started
// (the kernel keeps the running one), so a rebuild does not break a long run.
std::string programPath() { return "/proc/" + std::to_string(getpid()) + "/exe"; }

std::string human(std::int64_t n) {
    if (n >= 1000000 && n % 1000000 == 0) return std::to_string(n / 1000000) + "M";
    if (n >= 1000 && n % 1000 == 0) return std::to_string(n / 1000) + "k";
    return std::to_string(n);
}

std::string fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

struct Options {
    std::int64_t max = 10000000;
    // The PostgreSQL side: a connection string to a server's maintenance
    // database (bench/run starts a throwaway cluster and gives it); its
    // sizes stop at pgMax, since each run loads its databases afresh.
    std::string pg;
    std::int64_t pgMax = 10000000;
    bool sqlite = true, postgres = true;
    std::string only, dbdir = "dbs", out;
    int reps = 0;
    std::int64_t size = 0;  // every operation at this size alone; 0: at its own sizes
};

int usage() {
    std::fprintf(stderr,
                 "usage: velloran_bench [--max ROWS] [--only TEXT] [--dbdir DIR] [--out FILE] [--reps N]\n"
                 "                      [--pg CONNINFO] [--pg-max ROWS] [--engines sqlite|postgresql|both]\n"
                 "                      [--size ROWS]\n"
                 "operations:");
    for (const Operation& op : operations()) std::fprintf(stderr, " %s", op.key);
    std::fprintf(stderr, "\n");
    return 2;
}

// One operation at one size on one database, in a child process: its table
// row, or empty when it failed. budgetMs: see runChild.
std::string measure(const Operation& op, std::int64_t size, const std::string& target, const std::string& keyFile,
                    int reps, double budgetMs) {
    const std::string cmd = "'" + programPath() + "' --child " + op.key + " '" + target + "' " +
                            std::to_string(reps) + " '" + keyFile + "' " + fixed(budgetMs, 0);
    FILE* p = popen(cmd.c_str(), "r");
    char line[512];
    std::string result;
    while (p && std::fgets(line, sizeof line, p))
        if (std::strncmp(line, "RESULT ", 7) == 0) result = line;
    const int status = p ? pclose(p) : -1;
    char name[64];
    long long rows = 0, floorRows = 0;
    double ours = 0, floor = 0;
    std::size_t listed = 0, runs = 0;
    long peak = 0, baseline = 0;
    double engine = -1, bare = -1, toFloor = 0, toBare = -1;
    if (status != 0 || std::sscanf(result.c_str(), "RESULT %63s %lld %lf %lf %zu %lld %ld %ld %lf %lf %lf %lf %zu", name,
                                   &rows, &ours, &floor, &listed, &floorRows, &peak, &baseline, &engine, &bare,
                                   &toFloor, &toBare, &runs) != 13) {
        std::fprintf(stderr, "%s at %s failed\n", op.key, human(size).c_str());
        return "";
    }
    // The ratios are the child's medians of paired runs, not the quotient of the two medians.
    return "| " + std::string(op.title) + " | " + human(rows) + " | " + std::to_string(listed) + " | " +
           fixed(ours, ours < 10 ? 2 : 1) + " | " + fixed(floor, floor < 10 ? 2 : 1) + " | " + fixed(toFloor, 2) +
           " | " + (bare < 0 ? std::string("") : fixed(bare, bare < 10 ? 2 : 1)) + " | " +
           (toBare <= 0 ? std::string("") : fixed(toBare, 2)) + " | " +
           (engine < 0 ? std::string("") : fixed(engine, engine < 10 ? 2 : 1)) + " | " + fixed(peak / 1024.0, 1) +
           " | " + std::to_string(runs) + " |";
}

int runParent(const Options& o) {
    const bool postgres = o.postgres && !o.pg.empty();
    if (o.postgres && !o.sqlite && o.pg.empty()) {
        std::fprintf(stderr,
                     "velloran_bench: PostgreSQL needs --pg CONNINFO (bench/run starts a server and gives it)\n");
        return 2;
    }
    // Each size of each operation on both engines in turn, so a busy moment
    // of the machine falls on both alike. Rows go to standard error as they
    // come, the two tables to standard output at the end.
    std::vector<std::string> sqliteRows, postgresRows;
    int failures = 0;
    for (const Operation& op : operations()) {
        if (!o.only.empty() && std::string(op.key).find(o.only) == std::string::npos) continue;
        for (std::int64_t size : o.size > 0 ? std::vector<std::int64_t>{o.size} : op.sizes) {
            const bool onSqlite = o.sqlite && size <= o.max, onPostgres = postgres && size <= o.max && size <= o.pgMax;
            if (!onSqlite && !onPostgres) continue;
            std::string error;
            const DbSizes sizes = sizesFor(op.family, size);
            const std::string db = ensureDatabase(o.dbdir, sizes, error);
            const std::string pg = db.empty() || !onPostgres ? "" : ensurePostgres(o.pg, db, sizes, error);
            if (db.empty() || (onPostgres && pg.empty())) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            // Asked for a number of runs, the child makes that many; else at
            // least 5 (3 at 10M rows), and more while they take under two seconds.
            const int reps = o.reps > 0 ? o.reps : size >= 10000000 ? 3 : 5;
            const double budgetMs = o.reps > 0 ? 0 : 2000;
            const std::string key = bbs::store::keyFileFor(db);
            for (const auto& [on, target, rows, engine] : {std::tuple{onSqlite, db, &sqliteRows, "sqlite"},
                                                           std::tuple{onPostgres, pg, &postgresRows, "postgresql"}}) {
                if (!on) continue;
                const std::string row = measure(op, size, target, key, reps, budgetMs);
                if (row.empty()) {
                    ++failures;
                    continue;
                }
                rows->push_back(row);
                std::fprintf(stderr, "%-10s %s\n", engine, row.c_str());
            }
        }
    }
    const std::string header =
        "| operation | table rows | listed | ours ms | floor ms | ratio | no-join ms | ratio to no-join | query alone ms "
        "| peak RSS MB | runs |\n|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n";
    std::string tables;
    for (const auto& [on, title, rows] : {std::tuple{o.sqlite, "SQLite", &sqliteRows},
                                          std::tuple{postgres, "PostgreSQL", &postgresRows}}) {
        if (!on) continue;
        tables += std::string(tables.empty() ? "" : "\n") + "### " + title + "\n\n" + header;
        for (const std::string& r : *rows) tables += r + "\n";
    }
    std::fputs(tables.c_str(), stdout);
    if (!o.out.empty()) std::ofstream(o.out) << tables;
    return failures ? 1 : 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if ((args.size() == 5 || args.size() == 6) && args[0] == "--child")
        return bench::runChild(args[1], args[2], std::atoi(args[3].c_str()), args[4],
                               args.size() == 6 ? std::atof(args[5].c_str()) : 0.0);
    bench::Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) return bench::usage();
        const std::string& v = args[++i];
        if (a == "--max") o.max = std::atoll(v.c_str());
        else if (a == "--only") o.only = v;
        else if (a == "--dbdir") o.dbdir = v;
        else if (a == "--out") o.out = v;
        else if (a == "--reps") o.reps = std::atoi(v.c_str());
        else if (a == "--pg") o.pg = v;
        else if (a == "--pg-max") o.pgMax = std::atoll(v.c_str());
        else if (a == "--size") o.size = std::atoll(v.c_str());
        else if (a == "--engines" && (v == "sqlite" || v == "postgresql" || v == "both")) {
            o.sqlite = v != "postgresql";
            o.postgres = v != "sqlite";
        } else return bench::usage();
    }
    return bench::runParent(o);
}

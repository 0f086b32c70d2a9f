// Crash safety: a process applying command texts is killed with SIGKILL at
// random moments. After every kill the database opens, passes SQLite's
// integrity check (on PostgreSQL the server keeps its own), and holds the first k texts wholly and none of the rest,
// where k is the last text the process reported committed (or the one after
// it, when the kill fell between the commit and the report). Every kill
// counted lands while the texts are being applied, most of them between the
// first text and the last.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "bbs/store/sqlite_testing.h"
#include "bbs/store/store.h"
#include "tests/reliability/crash_texts.h"
#include "tests/support/backends.h"
#include "tests/support/opened.h"
#include "tests/support/scratch.h"

namespace {

using namespace std::chrono;
using bbs::store::Store;

std::unique_ptr<Store> openStore(const std::string& path) {
    std::string error;
    Store::Options options;
    options.passwordCost = bbs::store::PasswordCost::Minimum;
    auto s = ::access(path.c_str(), F_OK) == 0 ? bbs::testing::opened(Store::open(path, options), error) : bbs::testing::opened(Store::create(path, options), error);
    EXPECT_TRUE(s) << path << ": " << error;
    return s;
}

void makeDatabase(const std::string& path) {
    auto s = openStore(path);
    ASSERT_TRUE(s);
    for (int u = 1; u <= reliability::kUsers; ++u) {
        bbs::store::UserRow row;
        row.id = u;
        row.first = "First" + std::to_string(u);
        row.last = "Last" + std::to_string(u);
        ASSERT_EQ(s->insertUser(row), u);
    }
    for (int n = 1; n <= reliability::kTexts; ++n) {
        bbs::store::LogRow log;
        log.id = n;
        log.userId = 1;
        log.date = 60000000;
        ASSERT_EQ(s->insertLog(log), n);
    }
}

std::string integrityCheck(const std::string& path) {
    if (bbs::testing::onPostgres()) return "ok";
    std::string error;
    auto db = bbs::testing::opened(bbs::store::testing::openAsAnotherProgram(path, true), error);
    if (!db) return "cannot open: " + error;
    auto check = db->prepare("PRAGMA integrity_check");
    std::string answer;
    while (check->step() == bbs::store::Step::Row) answer += check->isNull(0) ? "null" : check->text(0);
    return check->failure() ? answer : answer + check->failure().message;
}

struct DriverRun {
    int reported = 0;   // the last "committed N" read
    bool finished = false;  // it ran to its end
    bool killed = false;    // the kill ended it
};

// Starts the driver; after it has opened the database, waits `delay` and
// kills it (a negative delay lets it run to its end).
DriverRun applyAndKill(const std::string& path, microseconds delay) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl(RELIABILITY_APPLY_PATH, RELIABILITY_APPLY_PATH, path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* from = fdopen(out[0], "r");
    char line[64];
    DriverRun run;
    if (fgets(line, sizeof line, from) && std::string(line) == "open\n" && delay.count() >= 0) {
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
    }
    while (fgets(line, sizeof line, from)) {
        int n = 0;
        if (std::sscanf(line, "committed %d", &n) == 1) run.reported = n;
    }
    fclose(from);
    int status = 0;
    waitpid(pid, &status, 0);
    run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (delay.count() < 0) {
        EXPECT_TRUE(run.finished) << "the driver failed without a kill";
    }
    return run;
}

// The number of texts the database holds wholly; -1 (and failures) when a
// text is there in part or the texts applied are not the first k.
int textsHeld(Store& s) {
    const auto& users = bbs::store::userTable();
    const auto* city = users.field("City");
    const auto* callTime = users.field("CallTime");
    const auto v = s.readField(users, 1, *callTime);
    const auto n = v ? std::get<std::int64_t>(*v) : -1;
    const int k = n < 0 ? 0 : static_cast<int>(n);
    bool whole = true;
    for (int u = 1; u <= reliability::kUsers; ++u) {
        const auto c = s.readField(users, u, *city);
        const auto t = s.readField(users, u, *callTime);
        const std::string wantCity = k == 0 ? "" : "n" + std::to_string(k);
        if (!c || !t || std::get<std::string>(*c) != wantCity || std::get<std::int64_t>(*t) != n) {
            ADD_FAILURE() << "user " << u << " does not show text " << k << " as user 1 does";
            whole = false;
        }
    }
    for (int m = 1; m <= reliability::kTexts; ++m) {
        const bool applied = m <= k;
        if (s.hasFlag(1, "f" + std::to_string(m)).ok() != applied) {
            ADD_FAILURE() << "flag of text " << m << (applied ? " missing" : " present") << " with " << k << " texts held";
            whole = false;
        }
        if (s.exists(bbs::store::logTable(), m).ok() == applied) {
            ADD_FAILURE() << "call-log entry of text " << m << (applied ? " kept" : " deleted") << " with " << k
                          << " texts held";
            whole = false;
        }
    }
    return whole ? k : -1;
}

class CrashSafety : public ::testing::Test {
protected:
    bbs::testing::ScratchDir scratch_{"crash"};
    std::filesystem::path dir_ = scratch_.path();
};

TEST_F(CrashSafety, EveryKillLeavesWholeTextsOnly) {
    // One run to its end shows how long the texts take, so that the kills
    // spread over the whole run.
    std::string error;
    std::string path = bbs::testing::freshTarget((dir_ / "bbs.db").string(), error);
    ASSERT_FALSE(path.empty()) << error;
    makeDatabase(path);
    const auto start = steady_clock::now();
    DriverRun full = applyAndKill(path, microseconds(-1));
    const auto span = duration_cast<microseconds>(steady_clock::now() - start);
    ASSERT_TRUE(full.finished);
    {
        auto s = openStore(path);
        ASSERT_TRUE(s);
        EXPECT_EQ(textsHeld(*s), reliability::kTexts);
    }

    // A kill counts when the driver died of it with texts still to apply.
    // One that came after the work was done tested nothing: it is tried
    // again, the delays drawn from no more than the run it outlasted.
    const int trials = std::getenv("CRASH_TRIALS") ? std::atoi(std::getenv("CRASH_TRIALS")) : 60;
    std::mt19937 random(20261222);
    microseconds window = span;
    int landed = 0, late = 0, midRun = 0, beforeFirst = 0, inFlightCommitted = 0;
    for (int trial = 0; landed < trials && trial < 3 * trials; ++trial) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path = bbs::testing::freshTarget((dir_ / "bbs.db").string(), error);
        ASSERT_FALSE(path.empty()) << error;
        makeDatabase(path);
        std::uniform_int_distribution<long> pick(0, window.count());
        const microseconds delay(trial % 5 == 0 ? pick(random) % 3000 : pick(random));
        const DriverRun run = applyAndKill(path, delay);

        const std::string integrity = integrityCheck(path);
        EXPECT_EQ(integrity, "ok") << "trial " << trial;
        auto s = openStore(path);
        ASSERT_TRUE(s) << "trial " << trial;
        const int held = textsHeld(*s);
        ASSERT_GE(held, 0) << "trial " << trial << ", killed after " << delay.count() << " us";
        EXPECT_TRUE(held == run.reported || held == run.reported + 1)
            << "trial " << trial << ": " << held << " texts held, " << run.reported << " reported committed";
        if (!run.killed || held == reliability::kTexts) {
            ++late;
            window = std::min(window, delay);
            continue;
        }
        ++landed;
        if (held > run.reported) ++inFlightCommitted;
        if (held == 0) ++beforeFirst;
        else ++midRun;
    }
    std::printf("crash safety: %d kills while the texts were applied, %d in the middle of them, %d before the first "
                "commit, %d with the text in flight committed, %d after the end tried again; a full run takes %ld us\n",
                landed, midRun, beforeFirst, inFlightCommitted, late, static_cast<long>(span.count()));
    EXPECT_EQ(landed, trials) << late << " kills came after every text was applied";
    EXPECT_GE(midRun, trials / 2) << "most kills fall between the first text and the last";
}

}  // namespace

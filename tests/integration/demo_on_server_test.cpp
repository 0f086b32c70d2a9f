// `bbshost demo` into a PostgreSQL database is one transaction: cut off
// midway, however, it leaves the database as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "shell.h"
#include "tests/support/backends.h"
#include "tests/support/database_dump.h"
#include "tests/support/scratch.h"

namespace {

using bbs::testing::Outcome;
using bbs::testing::shell;

// A file that cannot be opened reads as an empty text, so the failure messages below can quote the
// child's output without testing for it first.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BbshostServer, ADemoCutOffMidwayLeavesTheDatabaseAsItWas) {
    if (!bbs::testing::onPostgres()) GTEST_SKIP() << "about a database server";
    // Kill sends SIGKILL, which the demo cannot catch; Interrupt sends SIGINT;
    // ServerEndsConnection leaves the process alone and ends its PostgreSQL backend instead, so
    // the demo itself has to notice.
    enum class Cut { Kill, Interrupt, ServerEndsConnection };
    const struct {
        const char* what;
        Cut cut;
        bool initialised;  // the database holds a BBS without users (bbshost init)
    } cases[] = {
        {"killed", Cut::Kill, false},
        {"interrupted", Cut::Interrupt, false},
        {"its connection ended by the server", Cut::ServerEndsConnection, false},
        {"killed, over a BBS without users", Cut::Kill, true},
    };
    bbs::testing::ScratchDir dir("demo-cut");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // Each case gets a new database, so nothing left by one cut can hide or cause a difference
        // in the next.
        const std::string target = bbs::testing::newPostgresDatabase(error);
        ASSERT_FALSE(target.empty()) << error;
        const std::string database = bbs::testing::databaseOf(target);
        if (c.initialised) {
            const Outcome init = shell(std::string(BBSHOST_PATH) + " init " + target);
            ASSERT_EQ(init.status, 0) << init.out;
        }
        // The state to come back to is taken before the demo starts. Rows are compared only where
        // init has run; in the other cases the list of schema objects is the whole check.
        const std::vector<std::string> objects = bbs::testing::schemaObjects(database, error);
        ASSERT_EQ(error, "");
        const std::string rows = c.initialised ? bbs::testing::dumpDatabase(target) : "";

        const std::string said = dir / (std::string(database) + ".out");
        // Forked and executed directly, not through shell(), so that child is the demo's own pid:
        // the signals reach it and waitpid gives its own status.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Both output streams go to the file, because the parent later looks there for the
            // message about the lost connection.
            dup2(out, 1);
            dup2(out, 2);
            execl(BBSHOST_PATH, BBSHOST_PATH, "demo", target.c_str(), "--users", "20000", "--log", "2000000", nullptr);
            // Reached only if execl fails. _exit ends the forked copy of the test program without
            // running its exit handlers or flushing buffers it shares in content with the parent.
            _exit(127);
        }
        // Until its first rows have gone to the server (or it ends); the bound only stops a hang.
        const std::string copying = "SELECT pid FROM pg_stat_activity WHERE datname = '" + database +
                                    "' AND query LIKE 'COPY%'";
        // The query polls from another database. Its own text starts with SELECT, so it cannot
        // match the COPY pattern and find itself.
        std::vector<std::string> backend;
        int status = 0;
        bool ended = false;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        // The order matters: once a COPY is seen the loop stops without calling waitpid, so ended
        // stays false and the child is still to be reaped. If the child ends first, waitpid reaps
        // it here and ended becomes true.
        while ((backend = bbs::testing::clusterValues(copying, "postgres", error)).empty() &&
               !(ended = waitpid(child, &status, WNOHANG) == child) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A child already reaped must not be signalled or waited for again, as its pid may belong
        // to another process by then.
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // somewhere in the middle
            // If the wait gave up without seeing a backend, this case falls through to SIGINT as
            // well, so the child is told to stop before the blocking waitpid.
            if (c.cut == Cut::ServerEndsConnection && !backend.empty())
                EXPECT_EQ(bbs::testing::clusterCommand("SELECT pg_terminate_backend(" + backend[0] + ")"), "");
            else
                kill(child, c.cut == Cut::Kill ? SIGKILL : SIGINT);
            waitpid(child, &status, 0);
        }
        ASSERT_FALSE(backend.empty()) << "the demo sent no rows: " << error << fileText(said);
        // An exit status of 0 means the demo committed before the cut, and the comparison below
        // would prove nothing. Death by a signal and a non-zero exit both pass.
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the demo finished first; make it bigger";
        if (c.cut == Cut::ServerEndsConnection) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
            EXPECT_NE(fileText(said).find("the database went away"), std::string::npos) << fileText(said);
        }
        // PostgreSQL does not show other connections what an uncommitted transaction wrote, so
        // this holds even if the server is still undoing the work.
        EXPECT_EQ(bbs::testing::schemaObjects(database, error), objects) << error;
        if (c.initialised) {
            EXPECT_EQ(bbs::testing::dumpDatabase(target), rows);
        }
    }
}

// Credits need the card key to seal their numbers, and a server's database
// has no key file of its own: the demo says so before it writes anything.
TEST(BbshostServer, ADemoWithoutACardKeySaysSoAndWritesNothing) {
    if (!bbs::testing::onPostgres()) GTEST_SKIP() << "about a database server";
    std::string error;
    const std::string target = bbs::testing::newPostgresDatabase(error);
    ASSERT_FALSE(target.empty()) << error;
    // env -u takes the variable out of the child's environment, so a key file set for the test run
    // cannot stand in for the missing one.
    const Outcome r = shell("env -u VELLORAN_KEY_FILE " + std::string(BBSHOST_PATH) + " demo " + target);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("the demo's credits have card numbers: no card key file is named for this database "
                         "(give --key FILE or VELLORAN_KEY_FILE)"),
              std::string::npos)
        << r.out;
    // The database was new, so an empty list of schema objects shows that not even the tables were
    // created.
    EXPECT_EQ(bbs::testing::schemaObjects(bbs::testing::databaseOf(target), error), std::vector<std::string>{})
        << error;
    // With no credits there is no card number to seal, so the same database, still without a key,
    // now takes the demo.
    const Outcome without = shell("env -u VELLORAN_KEY_FILE " + std::string(BBSHOST_PATH) + " demo " + target +
                                  " --credits 0");
    EXPECT_EQ(without.status, 0) << without.out;
}

}  // namespace

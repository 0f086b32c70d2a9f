// The bbshost program itself: a scripted tour of every screen against a demo
// database, the exit status of a script that fails, and the command line's
// habits (help, version, usage errors with status 2, each path named once).
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "shell.h"
#include "tests/support/backends.h"
#include "tests/support/scratch.h"

namespace {

using bbs::testing::Outcome;
using bbs::testing::shell;

// Each test gets its own scratch folder and its own demo database, since gtest builds a new
// fixture object per test; a test may therefore alter db_ or add files without disturbing the
// next. Tests drive the real program through the shell and judge it only by exit status and
// captured text.
class BbshostProgram : public ::testing::Test {
protected:
    // Creates the demo with the program under test, so a broken demo command fails every test of
    // this fixture here, before its body runs.
    void SetUp() override {
        // An empty folder name would turn the path below into /demo.db at the root of the file
        // system.
        ASSERT_FALSE(dir_.empty());
        std::string error;
        // On PostgreSQL the answer is no file path but a server target, whose last part after a
        // slash is the database name; the string goes to bbshost unchanged either way. Empty means
        // none could be made, and error then holds the reason.
        db_ = bbs::testing::freshTarget(dir_ + "/demo.db", error);
        ASSERT_FALSE(db_.empty()) << error;
        Outcome demo = shell(std::string(BBSHOST_PATH) + " demo " + db_);
        ASSERT_EQ(demo.status, 0) << demo.out;
    }
    // Runs a script file against the demo database with the plug-in loaded. The plug-in path must
    // be a string literal macro, as the compiler joins it to its neighbours. Nothing is quoted for
    // the shell, so paths may hold no spaces.
    Outcome session(const std::string& scriptPath) {
        return shell(std::string(BBSHOST_PATH) + " --db " + db_ + " --plugin " VELLORAN_PLUGIN_PATH " --script " + scriptPath);
    }
    // The temporary stream is closed at the end of its own statement, so the text is on disk
    // before the path is handed to bbshost. Using a name again replaces the earlier file.
    std::string write(const std::string& name, const std::string& text) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // Must stay declared ahead of dir_: members are initialised in declaration order, and dir_
    // takes its value from scratch_.path().
    bbs::testing::ScratchDir scratch_{"bbshost"};
    std::string dir_ = scratch_.path(), db_;
};

TEST_F(BbshostProgram, TourOfEveryScreenPrintsEachOne) {
    Outcome r = session(std::string(VELLORAN_SOURCE_DIR) + "/tests/integration/tour.bbs");
    ASSERT_EQ(r.status, 0) << r.out;
    // The blank after the number keeps dialog 1 from being found in "--- dialog 10 ". The list
    // skips 12 and 17, so the tour is not held to showing those.
    for (int dialog : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19, 20, 21})
        EXPECT_NE(r.out.find("--- dialog " + std::to_string(dialog) + " "), std::string::npos) << "dialog " << dialog;
    EXPECT_EQ(r.out.find("\n? "), std::string::npos) << "a service call missed:\n" << r.out;
}

TEST_F(BbshostProgram, AFailingStepStopsTheScriptWithItsLine) {
    Outcome r = session(write("bad.bbs", "show\n\npress 4242\nshow\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("line 3: dialog 1 has no control 4242"), std::string::npos) << r.out;
}

TEST_F(BbshostProgram, ReadsTheScriptFromStandardInput) {
    // C++ turns each \\n into \n, which printf then makes a line break. A pipeline ends with the
    // status of its last command, so the status checked is bbshost's and not printf's.
    Outcome r = shell("printf 'press \"Execute\"\\nexpect-screen 2\\n' | " + std::string(BBSHOST_PATH) + " --db " + db_ +
                  " --plugin " VELLORAN_PLUGIN_PATH " --script -");
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(BbshostProgram, AMissingPluginOrDatabaseIsAClearError) {
    Outcome r = shell(std::string(BBSHOST_PATH) + " --db " + db_ + " --plugin " + dir_ + "/none.so --script -");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cannot load the plug-in"), std::string::npos) << r.out;
    r = shell(std::string(BBSHOST_PATH) + " --db " + dir_ + "/nothing.db --script -");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no such database"), std::string::npos) << r.out;
    // A folder opens like a file, and then cannot be read: no script ran.
    r = session(dir_);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("bbshost: " + dir_ + ": cannot read the script: "), std::string::npos) << r.out;
}

// serve and sysop open the database every other command opens, on either
// engine: serve says where it listens, and stops cleanly on SIGTERM.
TEST_F(BbshostProgram, ServeAndSysopOpenTheDatabaseOfTheOtherCommands) {
    Outcome r = shell(std::string(BBSHOST_PATH) + " --db " + db_ + " sysop list </dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    // The shell says its process id, then becomes the server.
    FILE* p = popen(("echo $$; exec " + std::string(BBSHOST_PATH) + " --db " + db_ + " --plugin " VELLORAN_PLUGIN_PATH
                     " serve --listen 127.0.0.1:0 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256] = "";
    // The first line is the process id. Because exec keeps that id, the signal sent later reaches
    // bbshost itself rather than a shell in front of it.
    ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
    const pid_t server = static_cast<pid_t>(std::atol(line));
    // atol gives 0 for text that is no number, and kill with 0 would signal the whole process
    // group, this test included.
    ASSERT_GT(server, 0);
    // Waits until the server prints a line or closes its output. The result is only kept here;
    // asserting at once would leave the test with a running server and an open pipe.
    const bool listening = std::fgets(line, sizeof line, p) != nullptr;
    // Has to come before pclose, which waits for the process to end and would hang on a live
    // server. If the server has ended already, its id is still reserved until pclose collects it,
    // so no other process is hit.
    kill(server, SIGTERM);
    const int status = pclose(p);
    ASSERT_TRUE(listening) << "serve ended without listening";
    // A match at position 0 means the line starts with these words. The check stops before the
    // port, because port 0 lets the system pick a free one that differs from run to run.
    EXPECT_EQ(std::string(line).rfind("bbshost serve: http://127.0.0.1:", 0), 0u) << line;
    // A server killed by the signal itself fails WIFEXITED; only one that catches SIGTERM and
    // exits with 0 passes.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// serve says before it listens when nobody can sign in: no account made yet,
// or accounts that cannot be read (another program took their table away).
TEST_F(BbshostProgram, ServeSaysWhenNobodyCanSignIn) {
    // Its words up to the line that says where it listens.
    auto startWords = [&] {
        FILE* p = popen(("echo $$; exec " + std::string(BBSHOST_PATH) + " --db " + db_ + " --plugin " VELLORAN_PLUGIN_PATH
                         " serve --listen 127.0.0.1:0 2>&1").c_str(), "r");
        std::string words;
        if (!p) return words;
        char line[512] = "";
        const pid_t server = std::fgets(line, sizeof line, p) ? static_cast<pid_t>(std::atol(line)) : 0;
        // Stops at the address line, since a listening server keeps the pipe open and a further
        // read would block. A server that ends early closes the pipe, and the words gathered so
        // far are returned.
        while (std::fgets(line, sizeof line, p)) {
            words += line;
            if (words.find("http://") != std::string::npos) break;
        }
        if (server > 0) kill(server, SIGTERM);
        pclose(p);
        return words;
    };
    std::string words = startWords();
    EXPECT_NE(words.find("has no sysop account yet; nobody can sign in until one is made with"), std::string::npos)
        << words;
    // Renaming makes reading the accounts fail outright, where emptying the table would only
    // repeat the first case of no accounts.
    const std::string rename = "ALTER TABLE sysop RENAME TO sysop_elsewhere";
    if (bbs::testing::onPostgres()) {
        const std::string failed = bbs::testing::clusterCommand(rename, db_.substr(db_.rfind('/') + 1));
        ASSERT_TRUE(failed.empty()) << failed;
    } else {
        // Needs the sqlite3 command-line tool on the PATH. The single quotes work because the
        // statement contains none.
        ASSERT_EQ(shell("sqlite3 " + db_ + " '" + rename + "'").status, 0);
    }
    words = startWords();
    EXPECT_NE(words.find("bbshost serve: the sysop accounts cannot be read ("), std::string::npos) << words;
    EXPECT_EQ(words.find("no sysop account yet"), std::string::npos) << "unreadable is not none:\n" << words;
}

TEST_F(BbshostProgram, UnknownScriptCommandsAndUnquotedRowTexts) {
    // Three scripts pick the same row in three ways: by bare text with a comma and a blank, by
    // quoted text, and by row number 2. 'Press' fails where 'press' works, so command words are
    // case-sensitive.
    struct Case {
        const char* script;
        int status;
        const char* says;
    } cases[] = {
        {"frobnicate 12\n", 1, "line 1: unknown command 'frobnicate'"},
        {"show\nPress \"Execute\"\n", 1, "line 2: unknown command 'Press'"},
        {"press \"Execute\"\ntype 12 smith\npress \"Search\"\nselect 101 Smith, Ivan\nexpect-row 101 Smith, Ivan\n", 0, ""},
        {"press \"Execute\"\ntype 12 smith\npress \"Search\"\nselect 101 \"Smith, Ivan\"\nexpect-row 101 Smith, Ivan\n", 0, ""},
        {"press \"Execute\"\ntype 12 smith\npress \"Search\"\nselect 101 2\nexpect-row 101 Smith, Ivan\n", 0, ""},
        {"press \"Execute\"\ntype 12 smith\npress \"Search\"\nselect 101 Nobody\n", 1,
         "line 4: list 101 has no row starting with \"Nobody\""},
        {"press \"Execute\"\ntype 12 smith\npress \"Search\"\nselect 101\n", 1,
         "line 4: select needs a row number or the text a row starts with"},
    };
    for (const Case& c : cases) {
        // case.bbs is overwritten on each round, while the database is shared by all rounds; a
        // script added here should not save changes that a later one would notice.
        Outcome r = session(write("case.bbs", c.script));
        EXPECT_EQ(r.status, c.status) << c.script << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.script << r.out;
    }
}

TEST_F(BbshostProgram, CommandLineMistakesAreUsageErrorsNamingTheWord) {
    // words is a std::string because many rows splice in db_, which is known only at run time.
    // Near neighbours have separate messages: --limit 0 is a count but lists nothing, while
    // --limit -1 is not a count at all.
    struct Case {
        std::string words;
        int status;
        const char* says;
    } cases[] = {
        {"--frob", 2, "bbshost: unknown option '--frob'"},
        {"--db " + db_ + " --frob", 2, "bbshost: unknown option '--frob'"},
        {"--db " + db_ + " --script - --frob=1", 2, "bbshost: unknown option '--frob'"},
        {"-x", 2, "bbshost: unknown option '-x'"},
        {"frobnicate 12", 2, "bbshost: unknown command 'frobnicate'"},
        {"--db", 2, "--db needs a value (FILE)"},
        {"--db= --script -", 2, "--db needs a value (FILE)"},
        {"--db " + db_ + " --script", 2, "--script needs a value (SCRIPT)"},
        {"--db " + db_ + " --db " + db_, 2, "--db is given twice"},
        {"--version=2", 2, "--version takes no value"},
        {"--db " + db_ + " history --script x", 2, "history has no option '--script'"},
        {"--users 3", 2, "'--users' belongs to demo"},
        {"--db " + db_ + " --today 1/2/2026", 2, "--today goes with --script"},
        {"--db " + db_ + " --today 13/40/2026 --script -", 2, "--today: '13/40/2026' is not a date"},
        {"demo", 2, "bbshost demo: which database? (demo FILE)"},
        {"demo a.db b.db", 2, "bbshost demo: unexpected 'b.db'"},
        {"demo --db a.db b.db", 2, "two databases named: a.db and b.db"},
        {"demo new.db --users x", 2, "--users: 'x' is not a count"},
        {"history", 2, "bbshost history: which database? (--db FILE)"},
        {"--db " + db_ + " history --since soon", 2, "--since: 'soon' is not a date"},
        {"--db " + db_ + " history --limit 0", 2, "--limit: '0' lists nothing (give at least 1)"},
        {"--db " + db_ + " history --limit -1", 2, "--limit: '-1' is not a count"},
        {"--db " + db_ + " history --user 0", 2, "--user: '0' is no user ID (user IDs start at 1)"},
        {"--db " + db_ + " undo", 2, "bbshost undo: which entry?"},
        {"--db " + db_ + " undo 1 2", 2, "bbshost undo: one entry at a time"},
        {"--db " + db_ + " undo x", 2, "'x' is not a history entry number"},
        {"ordinals extra", 2, "bbshost ordinals: unexpected 'extra'"},
        {"serve", 2, "bbshost serve: which database? (--db FILE)"},
        {"--db " + db_ + " serve --tls-cert c.pem", 2, "bbshost serve: --tls-cert and --tls-key go together"},
        {"--db " + db_ + " serve --listen 8080", 2, "bbshost serve: --listen: '8080' is not ADDRESS:PORT"},
        {"sysop list", 2, "bbshost sysop: which database? (--db FILE)"},
    };
    for (const Case& c : cases) {
        // Runs inside the scratch folder, so bare names such as a.db or new.db could never land in
        // the caller's folder. BBSHOST_PATH must be absolute for this to work. Input from
        // /dev/null keeps a command that wrongly goes on from waiting for typing.
        Outcome r = shell("cd " + dir_ + " && " + BBSHOST_PATH + " " + c.words + " </dev/null");
        EXPECT_EQ(r.status, c.status) << c.words << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.words << "\n" << r.out;
        if (c.status == 2) {
            EXPECT_NE(r.out.find("Try 'bbshost --help'."), std::string::npos) << c.words;
        }
    }
}

TEST_F(BbshostProgram, DemoRefusesSizesItCannotHonourAndLeavesNoFile) {
    const std::string fresh = dir_ + "/fresh.db";
    // All four sizes are 0, yet the complaint is about users alone: the run further down accepts 0
    // for the other three.
    Outcome r = shell(std::string(BBSHOST_PATH) + " demo " + fresh + " --users 0 --credits 0 --log 0 --mail 0");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("--users 0: a demo has at least 1 user, the sysop"), std::string::npos) << r.out;
    // Also clears the way for the next run, which uses the same path and expects to create it.
    EXPECT_NE(access(fresh.c_str(), F_OK), 0) << "a refused demo made its file";
    // Options after the operand, and in the --name=VALUE form.
    r = shell(std::string(BBSHOST_PATH) + " demo " + fresh + " --users=1 --credits 0 --log=0 --mail 0");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(": 1 users, 0 credits, 0 call-log entries, 0 mails"), std::string::npos) << r.out;
}

TEST_F(BbshostProgram, HelpShowsTheConsoleFirstThenEveryCommand) {
    Outcome r = shell(std::string(BBSHOST_PATH) + " --help");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::size_t console = r.out.find("Without a command:"), commands = r.out.find("Commands:");
    ASSERT_NE(console, std::string::npos) << r.out;
    ASSERT_NE(commands, std::string::npos) << r.out;
    EXPECT_LT(console, commands);
    for (const char* word : {"  demo FILE", "  history", "  undo ENTRY", "  ordinals", "--script SCRIPT", "--users N"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    // from is where the current line starts and end is its line break, so end - from is the length
    // without the break: "ab\n" at 0 gives 2. The limit of 79 fits an 80-column terminal.
    std::size_t from = 0;
    for (std::size_t end; (end = r.out.find('\n', from)) != std::string::npos; from = end + 1)
        EXPECT_LE(end - from, 79u) << r.out.substr(from, end - from);
    EXPECT_EQ(shell(std::string(BBSHOST_PATH) + " -h").out, r.out);

    r = shell(std::string(BBSHOST_PATH) + " --version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("bbshost (Velloran) ", 0), 0u) << r.out;
}

// Output that could not be written was not delivered: status 1 and the
// reason, whatever the command did otherwise.
TEST_F(BbshostProgram, OutputThatCannotBeWrittenFailsTheCommand) {
    const std::string tour = std::string(VELLORAN_SOURCE_DIR) + "/tests/integration/tour.bbs";
    // The words run from fixed text to a whole scripted session, so each way of producing output
    // has to notice the failed write. The demo gets a new file, full.db, leaving db_ for the
    // session after it.
    for (const std::string& words : {std::string("--help"), std::string("--version"), std::string("ordinals"),
                                     "demo " + dir_ + "/full.db --users 5 --credits 1 --log 1 --mail 1",
                                     "--db " + db_ + " --plugin " VELLORAN_PLUGIN_PATH " --script " + tour}) {
        SCOPED_TRACE(words);
        // Only standard output goes to the full device; the shell's stderr is read.
        Outcome r = shell("{ " + std::string(BBSHOST_PATH) + " " + words + " </dev/null >/dev/full; }");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("bbshost: standard output: "), std::string::npos) << r.out;
    }
}

TEST_F(BbshostProgram, AFailureNamesEachPathOnce) {
    const std::string missingFolder = dir_ + "/no/such/folder/x.db";
    const std::string plugin = dir_ + "/none.so";
    // A folder with a database's name: the path exists, so the failure is of another kind than the
    // missing nothing.db below.
    mkdir((dir_ + "/a-folder.db").c_str(), 0700);
    struct Case {
        std::string words, path;
    } cases[] = {
        {"demo " + missingFolder, missingFolder},
        {"--db " + dir_ + "/a-folder.db --script -", dir_ + "/a-folder.db"},
        {"--db " + db_ + " --plugin " + plugin + " --script -", plugin},
        {"--db " + db_ + " --script " + dir_ + "/none.bbs", dir_ + "/none.bbs"},
        {"--db " + dir_ + "/nothing.db history", dir_ + "/nothing.db"},
    };
    for (const Case& c : cases) {
        Outcome r = shell(std::string(BBSHOST_PATH) + " " + c.words + " </dev/null");
        EXPECT_EQ(r.status, 1) << c.words << "\n" << r.out;
        std::size_t times = 0;
        // Counts the path wherever it occurs in the output. A message like "x: cannot open x"
        // would give 2, and one that leaves the path out gives 0; both fail.
        for (std::size_t at = r.out.find(c.path); at != std::string::npos; at = r.out.find(c.path, at + 1)) ++times;
        EXPECT_EQ(times, 1u) << c.words << "\n" << r.out;
    }
}

}  // namespace

namespace {

// A server that will not have us: plain words, status 1, and never the password.
TEST(BbshostServer, AWrongPasswordOrAMissingDatabaseIsSaidAndExitsOne) {
    // SQLite has no server to refuse a sign-in, so the test is skipped there. It uses no fixture,
    // as no demo database is needed.
    if (!bbs::testing::onPostgres()) GTEST_SKIP() << "about a database server";
    const struct {
        std::string target;
        const char* says;
    } cases[] = {
        {bbs::testing::clusterTarget("postgres", "bbs_password", "Wr0ngPass"), "password authentication failed"},
        {bbs::testing::clusterTarget("no_such_bbs"), "database \"no_such_bbs\" does not exist"},
    };
    // Two targets with three commands each make six runs, as the refusal must read the same
    // whichever command opens the database. The words begin with a blank because they are appended
    // straight to the target.
    for (const auto& c : cases)
        for (const std::string words : {" history", " --script -", " demo"}) {
            const std::string line = std::string(BBSHOST_PATH) + " --db " + c.target + words + " </dev/null";
            Outcome r = shell(line);
            EXPECT_EQ(r.status, 1) << line << "\n" << r.out;
            EXPECT_NE(r.out.find(c.says), std::string::npos) << line << "\n" << r.out;
            // Checked for the missing database too, where it holds trivially, since that target
            // was not given this password.
            EXPECT_EQ(r.out.find("Wr0ngPass"), std::string::npos) << r.out;
        }
}

}  // namespace

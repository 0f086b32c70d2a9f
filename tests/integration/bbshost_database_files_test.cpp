// Which files bbshost writes: a new database only from `demo` or `init`,
// built beside its name and renamed when whole; another program's file never;
// a read-only one browsed.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "shell.h"
#include "tests/support/scratch.h"

namespace {

using bbs::testing::Outcome;
using bbs::testing::shell;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

class DatabaseFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }
    void TearDown() override {
        ::chmod(dir_.c_str(), 0700);  // a test may have taken its write bit
    }
    Outcome bbshost(const std::string& args) { return shell(std::string(BBSHOST_PATH) + " " + args); }

    // How to run bbshost as a user who may read the database and the files
    // named but not write the folder, nor the database unless fileWritable.
    struct Reader {
        std::string as;  // what the command line begins with
        std::string program = BBSHOST_PATH;
        std::string plugin = VELLORAN_PLUGIN_PATH;
    };
    void becomeReader(const std::string& db, bool fileWritable, std::initializer_list<std::string> alsoRead,
                      Reader& reader) {
        if (geteuid() != 0) {
            ASSERT_EQ(::chmod(db.c_str(), fileWritable ? 0600 : 0400), 0);
            ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
            return;
        }
        // root writes any file: run as nobody, for whom the file is someone else's
        // (or nobody's own, when it is to be writable). The build tree may sit in
        // a folder only root can enter, so nobody runs copies.
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
        if (fileWritable) {
            ASSERT_EQ(::chown(db.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(db.c_str(), fileWritable ? 0600 : 0644), 0);
        for (const std::string& f : alsoRead) ASSERT_EQ(::chmod(f.c_str(), 0644), 0);
        reader.program = path("bbshost");
        reader.plugin = path("libvelloran.so");
        for (const auto& [from, to] : {std::pair{std::string(BBSHOST_PATH), reader.program},
                                       std::pair{std::string(VELLORAN_PLUGIN_PATH), reader.plugin}}) {
            std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
            ASSERT_EQ(::chmod(to.c_str(), 0755), 0);
        }
        reader.as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    // Files in the folder other than those named.
    std::vector<std::string> others(std::initializer_list<std::string> known) const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
        }
        return out;
    }
    bbs::testing::ScratchDir scratch_{"files"};
    std::string dir_ = scratch_.path();
};

TEST_F(DatabaseFiles, DemoAndInitMakeNewFilesOnlyAndNeverReplaceOne) {
    const std::string db = path("bbs.db");
    Outcome r = bbshost("init " + db);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, db + ": a new, empty Velloran database\n");
    r = bbshost("--db " + db + " history");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "bbshost history: no entries\n");
    EXPECT_EQ(others({"bbs.db", "bbs.db.key"}), std::vector<std::string>{}) << "nothing but its key beside it";

    const std::string before = fileBytes(db);
    for (const std::string& again : {"init " + db, "demo " + db}) {
        r = bbshost(again);
        EXPECT_EQ(r.status, 1) << again;
        EXPECT_NE(r.out.find(db + ": the file exists already; a new database needs a new name"), std::string::npos)
            << r.out;
    }
    EXPECT_EQ(fileBytes(db), before);

    r = bbshost("demo " + path("demo.db") + " --users 20 --credits 5 --log 5 --mail 5");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, path("demo.db") + ": 20 users, 5 credits, 5 call-log entries, 5 mails\n");
    EXPECT_EQ(others({"bbs.db", "bbs.db.key", "demo.db", "demo.db.key"}), std::vector<std::string>{});
    for (const char* name : {"demo.db", "demo.db.key", "bbs.db.key"}) {
        struct stat st {};
        ASSERT_EQ(::stat(path(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}

// A demo killed while it builds leaves no database under its name; one
// interrupted (Ctrl-C, its terminal closed, a TERM) leaves no file at all.
TEST_F(DatabaseFiles, AKilledDemoLeavesNoHalfMadeDatabase) {
    const std::string db = path("demo.db");
    for (const int signal : {SIGINT, SIGHUP, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            execl(BBSHOST_PATH, BBSHOST_PATH, "demo", db.c_str(), "--users", "20000", "--log", "3000000", nullptr);
            _exit(127);
        }
        const std::string partial = db + ".partial-" + std::to_string(child);
        // Until the demo writes rows (or ends); the bound only stops a hang.
        int status = 0;
        bool ended = false;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!exists(partial + "-wal") && !(ended = waitpid(child, &status, WNOHANG) == child) &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const bool building = exists(partial);
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // somewhere in the middle
            kill(child, signal);
            waitpid(child, &status, 0);
        }
        ASSERT_TRUE(building) << "the demo is built beside its name";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "the demo finished before it was stopped; make it bigger";
        EXPECT_FALSE(exists(db));
        if (signal != SIGKILL) {
            EXPECT_EQ(others({}), std::vector<std::string>{}) << "nothing left beside it";
        }
        std::remove((db + ".key").c_str());
        Outcome r = bbshost("--db " + db + " history");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("no such database"), std::string::npos) << r.out;
    }
    Outcome r = bbshost("demo " + db + " --users 10 --credits 1 --log 1 --mail 1");
    EXPECT_EQ(r.status, 0) << "a later demo is not in the way of the killed one's leftovers: " << r.out;
}

TEST_F(DatabaseFiles, AnotherProgramsDatabaseIsRefusedUnchanged) {
    const std::string db = path("other.db");
    ASSERT_EQ(shell("sqlite3 " + db + " 'CREATE TABLE user(id INTEGER PRIMARY KEY, last TEXT); "
                    "INSERT INTO user VALUES (11, \"Smith\")'").status, 0);
    const std::string before = fileBytes(db);
    std::ofstream(path("tour.bbs")) << "press \"Execute\"\n";
    for (const std::string& args : {"--db " + db + " history", "--db " + db + " undo 1",
                                    "--db " + db + " --plugin " VELLORAN_PLUGIN_PATH " --script " + path("tour.bbs")}) {
        SCOPED_TRACE(args);
        Outcome r = bbshost(args);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("not a Velloran database"), std::string::npos) << r.out;
        EXPECT_EQ(fileBytes(db), before);
        EXPECT_EQ(others({"other.db", "tour.bbs"}), std::vector<std::string>{}) << "no -wal, no -shm";
    }
}

// As a user who may read but not write the file and its folder: browsing
// works, a save says why it cannot be, and the start does not fail on pruning.
TEST_F(DatabaseFiles, AReadOnlyDatabaseIsBrowsed) {
    const std::string db = path("bbs.db");
    ASSERT_EQ(bbshost("demo " + db + " --users 20 --credits 5 --log 5 --mail 5").status, 0);
    std::ofstream(path("save.bbs")) << "press \"Execute\"\npress \"Search\"\nselect 101 0\npress \"Limits\"\nshow\n"
                                       "type 203 77\npress \"UPDATE\"\n";
    Reader reader;
    becomeReader(db, false, {path("save.bbs")}, reader);
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = fileBytes(db);
    Outcome r = shell(reader.as + reader.program + " --db " + db + " --plugin " + reader.plugin + " --script " +
                      path("save.bbs"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("is read-only here: browsing works, nothing can be saved"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--- dialog 5 "), std::string::npos) << "the limits screen was shown: " << r.out;
    EXPECT_NE(r.out.find("the database is read-only here, so nothing can be saved"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("attempt to write"), std::string::npos) << r.out;
    EXPECT_EQ(fileBytes(db), before);
}

// serve and sysop save (sign-ins, accounts): a database this user may only
// read, the file itself or only its folder, is refused as what it is, not
// as a missing one, and left as it was.
TEST_F(DatabaseFiles, ServeAndSysopRefuseADatabaseTheyCannotWrite) {
    for (const bool fileWritable : {false, true}) {
        SCOPED_TRACE(fileWritable ? "only the folder is read-only" : "the file is read-only");
        const std::string db = path(fileWritable ? "folder.db" : "file.db");
        ::chmod(dir_.c_str(), 0700);
        ASSERT_EQ(bbshost("demo " + db + " --users 5 --credits 1 --log 1 --mail 1").status, 0);
        Reader reader;
        becomeReader(db, fileWritable, {}, reader);
        ASSERT_FALSE(HasFatalFailure());
        const std::string before = fileBytes(db);
        // The time limit only keeps a server that wrongly started from holding up the run.
        for (const auto& [command, program] : {std::pair{"sysop list", "bbshost sysop"},
                                               std::pair{"sysop add ann", "bbshost sysop"},
                                               std::pair{"serve --listen 127.0.0.1:0", "bbshost serve"}}) {
            SCOPED_TRACE(command);
            Outcome r = shell(reader.as + "timeout 60 " + reader.program + " --db " + db + " --plugin " +
                              reader.plugin + " " + command + " </dev/null");
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_EQ(r.out, std::string(program) + ": " + db + " is read-only here, and " + program +
                                 " needs to write it (the user running bbshost needs write access to the file and "
                                 "its folder)\n");
        }
        EXPECT_EQ(fileBytes(db), before);
    }
}

// A flag another program wrote that no command can name: the flags screen
// says so, and `clearflag` clears it, journalled.
TEST_F(DatabaseFiles, AFlagTheScreensCannotDeleteIsNamedWithTheWayToDeleteIt) {
    const std::string db = path("bbs.db");
    ASSERT_EQ(bbshost("demo " + db + " --users 20 --credits 5 --log 5 --mail 5").status, 0);
    ASSERT_EQ(shell("sqlite3 " + db + " \"INSERT INTO userflag(userid, flag) SELECT id, 'a(b' FROM user\"").status, 0);
    std::ofstream(path("flags.bbs")) << "press \"Execute\"\npress \"Search\"\nselect 101 0\npress \"Security\"\n";
    Outcome r = bbshost("--db " + db + " --plugin " VELLORAN_PLUGIN_PATH " --script " + path("flags.bbs"));
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string start = "! Flag 'a(b' of user ";
    const auto at = r.out.find(start);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string user = r.out.substr(at + start.size(), r.out.find(' ', at + start.size()) - at - start.size());
    EXPECT_EQ(r.out.substr(at, r.out.find('\n', at) - at),
              start + user + " cannot be deleted on this screen (it holds one of \" ( ) [ ] , or is longer than 10 "
              "characters); delete it with: bbshost --db " + db + " clearflag " + user + " 'a(b'");
    r = bbshost("--db " + db + " clearflag " + user + " 'a(b'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "user " + user + ": flag cleared\n");
    r = bbshost("--db " + db + " history --limit 1");
    EXPECT_NE(r.out.find("clearflag user " + user + ": a(b"), std::string::npos) << r.out;
    r = bbshost("--db " + db + " clearflag " + user + " 'a(b'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "bbshost clearflag: user " + user + " has no such flag; nothing changed\n");
}

// The card numbers' key beside the database: a copy without it opens with
// the numbers empty and says why; --key names another; rekey changes it.
TEST_F(DatabaseFiles, TheCardKeyIsFoundNamedAndChanged) {
    const std::string db = path("bbs.db");
    ASSERT_EQ(bbshost("demo " + db + " --users 20 --credits 40 --log 5 --mail 5").status, 0);
    std::ofstream(path("credit.bbs")) << "press \"Execute\"\nselect 101 3\npress \"Search\"\npress \"Security\"\n"
                                         "press \"Credits\"\nselect 114 0\npress \"EDIT\"\nshow\n";
    const std::string script = " --plugin " VELLORAN_PLUGIN_PATH " --script " + path("credit.bbs");
    Outcome withKey = bbshost("--db " + db + script);
    ASSERT_EQ(withKey.status, 0) << withKey.out;
    EXPECT_EQ(withKey.out.find("card key"), std::string::npos) << withKey.out;

    std::filesystem::rename(db + ".key", path("elsewhere.key"));
    Outcome r = bbshost("--db " + db + script);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string missing = "the card key " + db + ".key is missing: card numbers are shown empty and cannot be "
                                "saved; put the database's key file there, or name it with --key FILE";
    EXPECT_NE(r.out.find("bbshost: " + missing), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("! " + missing), std::string::npos) << "said on the credit screen too: " << r.out;

    Outcome named = bbshost("--db " + db + " --key " + path("elsewhere.key") + script);
    EXPECT_EQ(named.out, withKey.out) << "--key names the key file";
    Outcome env = shell("VELLORAN_KEY_FILE=" + path("elsewhere.key") + " " + BBSHOST_PATH + " --db " + db + script);
    EXPECT_EQ(env.out, withKey.out);

    r = bbshost("--db " + db + " --key " + path("elsewhere.key") + " rekey");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("40 card numbers encrypted with a new key in " + path("elsewhere.key")), std::string::npos)
        << r.out;
    named = bbshost("--db " + db + " --key " + path("elsewhere.key") + script);
    EXPECT_EQ(named.out, withKey.out) << "the same numbers under the new key";
    named = bbshost("--db " + db + " --key " + path("elsewhere.key.old") + script);
    EXPECT_NE(named.out.find("is not this database's key"), std::string::npos) << named.out;
}

}  // namespace

// copy hands the copy its source's card key under the copy's own name, or
// copies nothing: a copy whose numbers no key beside it opens is a failure,
// and a failed copy leaves every file as it was, a key written for it gone.
TEST_F(DatabaseFiles, ACopyTakesItsCardKeyAlongOrIsNotMade) {
    std::ofstream(path("credit.bbs")) << "press \"Execute\"\nselect 101 3\npress \"Search\"\npress \"Security\"\n"
                                         "press \"Credits\"\nselect 114 0\npress \"EDIT\"\nshow\n";
    const std::string script = " --plugin " VELLORAN_PLUGIN_PATH " --script " + path("credit.bbs");
    ASSERT_EQ(bbshost("init " + path("other.db")).status, 0);
    const std::string otherKey = path("other.db.key");

    {
        SCOPED_TRACE("a copy that works");
        const std::string db = path("ok.db"), copy = path("ok-copy.db");
        ASSERT_EQ(bbshost("demo " + db + " --users 5 --credits 5 --log 5 --mail 5").status, 0);
        Outcome r = bbshost("copy --from " + db + " --to " + copy);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("the card key " + db + ".key is copied to " + copy + ".key\n"), std::string::npos) << r.out;
        EXPECT_EQ(fileBytes(copy + ".key"), fileBytes(db + ".key"));
        const Outcome original = bbshost("--db " + db + script), copied = bbshost("--db " + copy + script);
        EXPECT_EQ(copied.out, original.out) << "its card numbers open under its own key";
        EXPECT_EQ(copied.out.find("card key"), std::string::npos) << copied.out;
    }

    // What is in the folder, a link as where it points.
    const auto files = [](const std::string& dir) {
        std::map<std::string, std::string> seen;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            seen[e.path().filename().string()] =
                e.is_symlink() ? "-> " + std::filesystem::read_symlink(e.path()).string() : fileBytes(e.path().string());
        return seen;
    };
    const struct {
        const char* name;
        std::string setUp;  // a shell command in the case's folder, which holds bbs.db and its key
        std::string said;
    } cases[] = {
        {"another key where the copy's goes", "cp " + otherKey + " copy.db.key",
         "copy.db.key holds another card key, which would not open the new database's card numbers: move it away, "
         "or name another key file with --key FILE"},
        {"a link to nowhere where the copy's key goes", "ln -s nowhere.key copy.db.key", "copy.db.key: No such file"},
        {"the source's key missing", "mv bbs.db.key kept.key",
         "bbs.db.key is missing: card numbers are shown empty and cannot be saved; put the database's key file there, "
         "or name it with --key FILE; a copy's card numbers could not be opened either, so nothing was copied"},
        {"another key as the source's", "cp " + otherKey + " bbs.db.key", "bbs.db.key is not this database's key"},
        {"a copy that fails after its key was written", "sqlite3 bbs.db 'ALTER TABLE mail ADD COLUMN extra TEXT'",
         "the table mail differs between the two databases"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = dir_ + "/case-" + std::to_string(&c - cases);
        ASSERT_TRUE(std::filesystem::create_directory(dir));
        ASSERT_EQ(bbshost("demo " + dir + "/bbs.db --users 5 --credits 5 --log 5 --mail 5").status, 0);
        ASSERT_EQ(shell("cd " + dir + " && " + c.setUp).status, 0);
        const auto before = files(dir);
        Outcome r = bbshost("copy --from " + dir + "/bbs.db --to " + dir + "/copy.db");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("copied from"), std::string::npos) << r.out;
        EXPECT_TRUE(files(dir) == before) << "a failed copy changed the folder";
    }
}

// The database file, its schema and settings, and the demo data answering
// every query and command text the screens use.
#include <gtest/gtest.h>
#include <sys/stat.h>


#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <cstdlib>
#include <unistd.h>

#include "bbs/demo/demo.h"
#include "bbs/query/query.h"
#include "bbs/script/executor.h"
#include "bbs/store/journal.h"
#include "bbs/store/sqlite.h"
#include "bbs/store/tables.h"
#include "bbs/values/values.h"
#include "fixture.h"
#include "screens/calllog/log_layout.h"
#include "screens/credits/credit_layouts.h"
#include "screens/flags/flag_layout.h"
#include "screens/limits/user_layout.h"
#include "screens/mail/mail_layouts.h"
#include "screens/users/user_layouts.h"
#include "tests/support/database_dump.h"
#include "tests/support/opened.h"
#include "tests/support/scratch.h"

namespace bbs::testing {
namespace {

// The process id in the name keeps test processes running side by side off each other's files. A
// second call with the same name in one process gives the same path, so the old database files are
// removed first.
std::string tempPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    std::string p = std::string(dir ? dir : "/tmp") + "/bbs_" + std::to_string(getpid()) + "_" + name;
    bbs::testing::removeDatabaseFiles(p);
    return p;
}

TEST(StoreFile, CreatedPrivateInWalModeWithItsSchema) {
    const std::string path = tempPath("file.db");
    std::string error;
    {
        // The store lives in its own scope because SQLite deletes the write-ahead log when the
        // last connection closes cleanly. The check of the -wal file must therefore run while db
        // is still open, and the reopening further down must come after it has closed.
        auto db = bbs::testing::opened(store::Store::create(path), error);
        ASSERT_TRUE(db) << error;
        EXPECT_EQ(db->schemaVersion(), store::Store::latestSchemaVersion());
        EXPECT_EQ(db->setting("SystemName"), "Velloran BBS");
        // No id is set, so the store numbers the row itself, and the first row of a new file gets
        // 1.
        store::UserRow u;
        u.last = "Kept";
        EXPECT_EQ(db->insertUser(u), 1);
        struct stat wal{};
        EXPECT_EQ(::stat((path + "-wal").c_str(), &wal), 0) << "write-ahead log in use";
        // The mask drops the file type bits of st_mode and leaves the permissions. 0600 is read
        // and write for the owner alone, and the log needs it as much as the database because it
        // holds the same rows.
        EXPECT_EQ(wal.st_mode & 0777, 0600u);
    }
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto again = bbs::testing::opened(store::Store::open(path), error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->count(store::userTable()), 1) << "reopening keeps the data and runs no migration twice";
    // A failed lookup turns into "-" here, so the line passes when there is no setting of that
    // name.
    EXPECT_EQ(again->setting("journal").value_or("-"), "-");
    bbs::testing::removeDatabaseFiles(path);
}


// F_OK asks only whether the path can be found, not whether it may be read or written.
bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A database as the version before the mark wrote it: schema 2, no application id.
std::string earlierDatabase(const char* name) {
    // Works backwards from a current file: create it, put in one user, close it, then take away
    // what later schemas added and set the version number back. Callers can count on exactly one
    // user, with id 1.
    const std::string path = tempPath(name);
    std::string error;
    {
        auto db = bbs::testing::opened(store::Store::create(path), error);
        EXPECT_TRUE(db) << error;
        store::UserRow u;
        u.last = "Kept";
        EXPECT_EQ(db->insertUser(u), 1);
    }
    // The store above must be closed by now, since SQLite leaves write-ahead mode only when no
    // other connection has the file open. Ending in DELETE mode also puts the whole database in
    // one file, so that comparing its bytes is meaningful.
    rawSql(path, "ALTER TABLE journal DROP COLUMN pid; ALTER TABLE journal DROP COLUMN sysop; DROP TABLE sysop; "
                 "PRAGMA user_version = 2; PRAGMA application_id = 0; PRAGMA journal_mode = DELETE");
    return path;
}

// Another program's file is refused and left byte for byte as it was: not
// migrated, not switched to the write-ahead log.
TEST(StoreFile, AFileThatIsNotOursIsRefusedUnchanged) {
    // Exactly one way of making the file applies to each case: the SQL when there is some,
    // otherwise the text. The message is a fragment searched for in the error, so it may stop
    // short of the full wording.
    struct Case {
        const char* name;
        std::string sql;  // run by SQLite alone; empty: the file is written as text
        const char* text;
        const char* message;
    };
    // The cases go from plainly foreign to nearly ours. The third has the expected table names,
    // yet with version 0 and no application id the names alone do not make it ours.
    const Case cases[] = {
        {"a user table", "CREATE TABLE user(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO user VALUES (1, 'x')", "",
         "not a Velloran database (another program's SQLite file, though it has a user table); it was left unchanged"},
        {"no user table", "CREATE TABLE t(a); INSERT INTO t VALUES (1)", "",
         "not a Velloran database (another program's SQLite file); it was left unchanged"},
        {"our tables, version 0", "CREATE TABLE user(id, PasswordHash); CREATE TABLE userflag(a); CREATE TABLE credit(a);"
         "CREATE TABLE log(a); CREATE TABLE mail(a); CREATE TABLE settings(a)", "",
         "not a Velloran database (another program's SQLite file, though it has a user table)"},
        {"another application id", "PRAGMA application_id = 1234; CREATE TABLE user(id)", "",
         "not a Velloran database (it belongs to another program, application id 1234); it was left unchanged"},
        {"an empty file", "", "", "an empty file, not a Velloran database"},
        {"text", "", "this is not a database, just some text that is long enough to look like a header",
         "not a database file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("foreign.db");
        // With both strings empty, as for the empty file, this still creates a file of zero bytes.
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before the bytes are read back.
        if (c.sql.empty()) {
            std::ofstream(path, std::ios::binary) << c.text;
        } else {
            rawSql(path, c.sql);
        }
        // SQLite records the write-ahead mode in the file's header, so comparing the bytes catches
        // a switch of the journal mode as well as a change of schema or rows.
        const std::string before = fileBytes(path);
        std::string error;
        EXPECT_FALSE(bbs::testing::opened(store::Store::open(path), error));
        EXPECT_NE(error.find(path + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Each refusal, whatever its cause, must also name the command that makes a proper
        // database.
        EXPECT_NE(error.find("bbshost init FILE"), std::string::npos) << "says what to do: " << error;
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_FALSE(fileExists(path + "-wal"));
        removeDatabaseFiles(path);
    }
    // The directory itself is absent here, and the whole message is compared rather than a
    // fragment. The second path below lies in a directory that exists, where an open that allowed
    // creation would have left a new file behind.
    std::string error;
    EXPECT_FALSE(bbs::testing::opened(store::Store::open("/nonexistent/dir/x.db"), error));
    EXPECT_EQ(error, "/nonexistent/dir/x.db: no such database; make a Velloran database with: bbshost init FILE "
                     "(empty) or bbshost demo FILE");
    const std::string missing = tempPath("missing.db");
    EXPECT_FALSE(bbs::testing::opened(store::Store::open(missing), error));
    EXPECT_FALSE(fileExists(missing)) << "opening never creates";
}

TEST(StoreFile, ADatabaseOfTheEarlierVersionIsMarkedAndMigrated) {
    const std::string path = earlierDatabase("earlier.db");
    std::string error;
    {
        // Opening is what runs the migration, so the version is already the latest when it is
        // first asked for, and the user from before is still counted.
        auto db = bbs::testing::opened(store::Store::open(path), error);
        ASSERT_TRUE(db) << error;
        EXPECT_EQ(db->schemaVersion(), store::Store::latestSchemaVersion());
        EXPECT_EQ(db->count(store::userTable()), 1);
    }
    {
        // The mark is read through a separate connection after the store has closed, which shows
        // it was written to the file and not merely held by the store object.
        auto raw = bbs::testing::opened(store::testing::openAsAnotherProgram(path, true), error);
        ASSERT_TRUE(raw) << error;
        // The statement is declared after its connection, so it is destroyed first, as SQLite
        // wants statements finalised before the connection closes.
        auto mark = raw->prepare("PRAGMA application_id");
        ASSERT_EQ(mark->step(), store::Step::Row) << mark->failure().message;
        EXPECT_EQ(mark->integer(0), store::kApplicationId);
    }
    removeDatabaseFiles(path);
}

// A database the version before wrote (schema 4, whose numbering triggers
// looked at every row inserted) is brought up to date, and numbers its rows
// as before: a row without its id gets the largest plus one, a given id is
// kept, and the journal's entries follow on.
TEST(SchemaUpgrade, ADatabaseOfTheVersionBeforeNumbersItsRowsAsBefore) {
    ScratchDir dir("upgrade");
    std::string error;
    // The target depends on the engine under test: a file in the scratch directory for SQLite, a
    // database in the cluster for PostgreSQL. An empty string means it could not be had, with the
    // reason in error.
    const std::string target = freshTarget(dir / "bbs.db", error);
    ASSERT_FALSE(target.empty()) << error;
    store::Store::Options options;
    options.passwordCost = store::PasswordCost::Minimum;
    {
        auto db = opened(store::Store::create(target, options), error);
        ASSERT_TRUE(db) << error;
        store::UserRow u;
        // Starting at 5 and not 1 tells "largest plus one" apart from a counter that starts
        // afresh: the next row without an id must get 6.
        u.id = 5;
        u.last = "Kept";
        ASSERT_EQ(db->insertUser(u), 5);
    }
    // One numbering trigger for each table, with the column it fills. The name user is quoted
    // because it is a reserved word in PostgreSQL.
    struct Trigger {
        const char* name;
        const char* table;
        const char* column;
    };
    const Trigger triggers[] = {{"user_next_id", "\"user\"", "id"},  {"userflag_next_id", "userflag", "seq"},
                                {"credit_next_id", "credit", "ID"},  {"log_next_id", "log", "ID"},
                                {"mail_next_id", "mail", "ID"},      {"journal_next_id", "journal", "id"}};
    // The way back to version 4 differs by engine. PostgreSQL gets its triggers again without a
    // WHEN condition, so they fire for each inserted row, and the version is a row in a table. For
    // SQLite only the version number in the file is lowered.
    if (onPostgres()) {
        std::string older;
        for (const Trigger& t : triggers)
            older += std::string("DROP TRIGGER ") + t.name + " ON " + t.table + "; CREATE TRIGGER " + t.name +
                     " BEFORE INSERT ON " + t.table + " FOR EACH ROW EXECUTE FUNCTION next_row_id('" + t.column + "'); ";
        ASSERT_EQ(clusterCommand(older + "UPDATE schema_version SET version = 4", databaseOf(target)), "");
    } else {
        rawSql(target, "PRAGMA user_version = 4");
    }

    auto db = opened(store::Store::open(target, options), error);
    ASSERT_TRUE(db) << error;
    EXPECT_EQ(db->schemaVersion(), store::Store::latestSchemaVersion());
    if (onPostgres()) {
        // Asks the catalogue for the trigger definitions after the upgrade. The count must match
        // the list above, so a trigger that was dropped and not made again is noticed too.
        const std::vector<std::string> defs = clusterValues(
            "SELECT pg_get_triggerdef(oid) FROM pg_trigger WHERE tgname LIKE '%next_id' ORDER BY tgname",
            databaseOf(target), error);
        ASSERT_EQ(defs.size(), std::size(triggers)) << error;
        // A WHEN condition on the new row is what the older triggers lacked, so finding it in each
        // definition proves that the upgrade replaced them.
        for (const std::string& d : defs) EXPECT_NE(d.find(" WHEN ((new."), std::string::npos) << d;
    }

    store::UserRow next;
    next.last = "Next";
    EXPECT_EQ(db->insertUser(next), 6);
    // An explicit id may leave a gap: 40 is kept although the largest so far is 6.
    store::UserRow given;
    given.id = 40;
    given.last = "Given";
    EXPECT_EQ(db->insertUser(given), 40);
    struct Case {
        const char* what;
        std::int64_t id;  // 0: none given
        std::int64_t expected;
    };
    // The order matters, because each case builds on the rows of the one before: an empty table
    // gives 1, the given 9 is kept, and the next row without an id gets 9 + 1 = 10. Credits, log
    // and mail are numbered separately, so all three tables expect the same ids.
    const Case cases[] = {{"the first without an id", 0, 1}, {"one given", 9, 9}, {"the next without", 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store::CreditRow credit;
        credit.id = c.id;
        credit.userId = 5;
        EXPECT_EQ(db->insertCredit(credit), c.expected);
        store::LogRow log;
        log.id = c.id;
        log.userId = 5;
        EXPECT_EQ(db->insertLog(log), c.expected);
        store::MailRow mail;
        mail.id = c.id;
        mail.userId = 5;
        EXPECT_EQ(db->insertMail(mail), c.expected);
    }
    // Three commands run here and one more below, which accounts for the four journal ids expected
    // at the end. User 6 is the row inserted without an id above. The two flags go in by separate
    // runs, so the second has to be numbered after the first.
    const auto r = script::Executor(*db).execute("[setflag(5,vip)][set(user,5,City=\"Rome\")][set(user,6,City=\"Oslo\")]");
    ASSERT_TRUE(r.committed) << r.failure.message;
    const auto again = script::Executor(*db).execute("[setflag(6,vip)]");
    ASSERT_TRUE(again.committed) << again.failure.message;
    EXPECT_EQ(db->flags(5), (std::vector<std::string>{"vip"}));
    EXPECT_EQ(db->flags(6), (std::vector<std::string>{"vip"}));
    // The journal is found by name in the list of tables, and the iterator must be checked against
    // the end before it is dereferenced.
    const auto journal = std::find_if(store::bbsTables().begin(), store::bbsTables().end(),
                                      [](const store::SqlTable& t) { return std::string(t.name) == "journal"; });
    ASSERT_NE(journal, store::bbsTables().end());
    std::vector<std::int64_t> ids;
    // An id that is null or not an integer is recorded as -1, so it shows up as a difference in
    // the comparison below instead of throwing inside the callback.
    const bbs::Status read = store::readTable(*db, *journal, {"id"}, [&](const store::TableRow& row) {
        ids.push_back(row[0] && std::holds_alternative<std::int64_t>(*row[0]) ? std::get<std::int64_t>(*row[0]) : -1);
    });
    ASSERT_TRUE(read) << read.message;
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3, 4}));
}

// Damage another program did to our file is named, with what to do about it.
TEST(StoreFile, DamageByAnotherProgramIsNamedInWords) {
    struct Case {
        const char* name;
        const char* sql;
        const char* message;
    };
    // Each case starts from a fresh, valid database and applies one change. Two remove a column
    // the store relies on, and two set a version outside the known range, one below and one above
    // it.
    const Case cases[] = {
        {"a dropped column", "ALTER TABLE user DROP COLUMN City",
         "table user has no column City (another program removed it?); restore the database from a backup"},
        {"a dropped credit column", "ALTER TABLE credit DROP COLUMN Holder", "table credit has no column Holder"},
        {"schema version -1", "PRAGMA user_version = -1",
         "the schema version is -1, which Velloran never writes: another program has changed this database; "
         "restore it from a backup"},
        {"a newer version", "PRAGMA user_version = 99", "newer than this program knows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("damaged.db");
        std::string error;
        // The store returned here is a temporary and closes at the end of the statement, so the
        // SQL that follows has the file to itself.
        ASSERT_TRUE(bbs::testing::opened(store::Store::create(path), error)) << error;
        rawSql(path, c.sql);
        EXPECT_FALSE(bbs::testing::opened(store::Store::open(path), error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        removeDatabaseFiles(path);
    }
}

TEST(StoreFile, AReadOnlyDatabaseIsBrowsedAndSaysWhyNothingSaves) {
    const std::string path = earlierDatabase("readonly.db");
    std::string error;
    ASSERT_TRUE(bbs::testing::opened(store::Store::open(path), error)) << error;  // brought up to date once
    store::Store::Options options;
    options.readOnly = true;
    // This second open works only because the one before, with write access, has already migrated
    // the file. The older file at the end of the test skips that step and is refused with the same
    // options.
    auto db = bbs::testing::opened(store::Store::open(path, options), error);
    ASSERT_TRUE(db) << error;
    EXPECT_TRUE(db->readOnly());
    EXPECT_EQ(db->count(store::userTable()), 1);
    // Pruning would normally delete old rows. On a read-only store it must report success, or a
    // start that prunes would fail for a database that can still be browsed.
    EXPECT_TRUE(store::pruneHistory(*db, std::time(nullptr))) << "pruning does not fail the start";
    // User 1 exists in this file, so the refusal comes from the store being read-only and not from
    // a missing row.
    const auto r = script::Executor(*db).execute("[set(user,1,City=\"Rome\")]");
    EXPECT_FALSE(r.committed);
    EXPECT_NE(r.failure.message.find("the database is read-only here, so nothing can be saved"), std::string::npos)
        << r.failure.message;
    removeDatabaseFiles(path);

    // Read-only and older than this program: it cannot be brought up to date.
    const std::string older = earlierDatabase("older.db");
    EXPECT_FALSE(bbs::testing::opened(store::Store::open(older, options), error));
    EXPECT_NE(error.find("open it once with write access"), std::string::npos) << error;
    removeDatabaseFiles(older);
}

TEST(StoreFile, AFullDiskAtOpenSaysSo) {
    // A file of the earlier schema is used on purpose: opening it has to write the migration,
    // which is what runs into the full disk.
    const std::string path = earlierDatabase("full.db");
    const std::string before = fileBytes(path);
    std::string error;
    {
        // The simulated disk must outlive the open that uses its file system, and it is confined
        // to this scope so that the raw open further down works on the ordinary one.
        const store::testing::FullDisk full;
        ASSERT_TRUE(full.ok());
        store::Store::Options options;
        options.vfs = full.vfs();
        EXPECT_FALSE(bbs::testing::opened(store::Store::open(path, options), error));
        EXPECT_NE(error.find("the disk is full; free some space and try again"), std::string::npos) << error;
        // Equal bytes show that a migration which ran out of space left no half-done change in the
        // file.
        EXPECT_EQ(fileBytes(path), before);
    }
    // Nothing of the failed open holds the file any more.
    auto raw = bbs::testing::opened(store::testing::openAsAnotherProgram(path), error);
    ASSERT_TRUE(raw) << error;
    // BEGIN IMMEDIATE takes the write lock at once instead of at the first write, so it would fail
    // here if the failed open had left a connection holding a lock.
    const bbs::Status s = raw->exec("BEGIN IMMEDIATE; COMMIT");
    EXPECT_TRUE(s) << s.message;
    // Closes the connection before the files are removed.
    raw.reset();
    removeDatabaseFiles(path);
}

// An existing database, or the file a symlink names, ends owner-only; bits are only taken away.
TEST(StoreFile, AnExistingFileEndsOwnerOnly) {
    const std::string path = tempPath("modes.db");
    const std::string link = tempPath("modes-link.db");
    std::string error;
    ASSERT_TRUE(bbs::testing::opened(store::Store::create(path), error)) << error;
    struct Case { mode_t given; mode_t after; bool viaLink; };
    // The result is the given mode with everything but the owner's bits removed: 0644, 0666 and
    // 0640 all become 0600, while 0444 becomes 0400 and does not gain the write bit. The mode is
    // set anew for each case, so the cases do not depend on one another.
    for (const Case& c : {Case{0644, 0600, false}, Case{0666, 0600, true}, Case{0640, 0600, true}, Case{0444, 0400, false}}) {
        ASSERT_EQ(::chmod(path.c_str(), c.given), 0);
        // The link of the previous round has to go first, because symlink fails when the name
        // already exists.
        std::remove(link.c_str());
        ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
        store::Store::Options options;
        // 0200 is the owner's write bit. Of the given modes only 0444 lacks it, so only that case
        // is opened read-only.
        options.readOnly = (c.given & 0200) == 0;
        EXPECT_TRUE(bbs::testing::opened(store::Store::open(c.viaLink ? link : path, options), error)) << error;
        struct stat st {};
        // The mode is read from the database's own path also when it was opened through the link,
        // which shows that the file itself was changed.
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after) << std::oct << c.given;
    }
    std::remove(link.c_str());
    removeDatabaseFiles(path);
}

// The wait for another writer's lock, as $VELLORAN_BUSY_TIMEOUT gives it:
// milliseconds in range, and anything else keeps the default.
TEST(StoreSettings, TheBusyTimeoutComesFromTheEnvironment) {
    // Both ends of the range, 0 and 600000, are accepted. One step outside either end, an empty
    // value, trailing letters and a number too large to hold all give 5000.
    const struct {
        const char* given;  // null: not set
        int ms;
    } cases[] = {
        {nullptr, 5000}, {"", 5000}, {"200", 200}, {"0", 0}, {"600000", 600000},
        {"600001", 5000}, {"-1", 5000}, {"5s", 5000}, {"abc", 5000}, {"99999999999999999999", 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(not set)");
        // The last argument of setenv replaces the value left by the previous case. A null cannot
        // be passed as a value, so the unset case removes the variable.
        if (c.given)
            setenv("VELLORAN_BUSY_TIMEOUT", c.given, 1);
        else
            unsetenv("VELLORAN_BUSY_TIMEOUT");
        EXPECT_EQ(store::defaultBusyTimeoutMs(), c.ms);
        // The default of the option is worked out whenever an Options is made, not once at program
        // start, so it follows the change of the environment within the loop.
        EXPECT_EQ(store::Store::Options{}.busyTimeoutMs, c.ms);
    }
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // run after this one.
    unsetenv("VELLORAN_BUSY_TIMEOUT");
}

TEST(StoreSettings, TheValuesBehindThePreferencesScreen) {
    auto db = memoryStore();
    const std::pair<const char*, const char*> defaults[] = {
        {"CreditCards", "VISA,MasterCard,Discover"},
        {"SysopMailTopic", "Sysop"},
        {"ScreenDirectory", "screens"},
        {"UserDirectory", "users"},
        {"PreviewCharge", "10"},
        {"AdultAge", "18"},
        {"MinimumTime", "5"},
        {"ChargePartial", "0"},
        {"StopClockUpload", "1"},
        {"CreditUploadsNow", "0"},
        {"NoAttachments", "0"},
        {"AllowHandles", "1"},
    };
    // Settings are compared as text, the numeric ones too, so a default of 10 must read back as
    // "10" exactly.
    for (const auto& [name, value] : defaults) EXPECT_EQ(db->setting(name), value) << name;
    ASSERT_TRUE(db->setSetting("AllowHandles", std::int64_t{2}));
    EXPECT_EQ(db->setting("AllowHandles"), "2") << "a number is read back as its digits";
    // An unknown name is a failure with its own code, which callers can tell apart from a setting
    // that is present but empty.
    EXPECT_EQ(db->setting("NoSuchSetting").code(), bbs::Code::NotFound);
}

// Each test gets its own memory store filled with the demo data, so the commands and deletions of
// one test do not reach another.
class DemoTest : public ::testing::Test {
protected:
    // The generator takes its "today" from here and not from the clock. That makes the rows the
    // same on each run, which the pinned sums and the checks for entries of today depend on.
    static constexpr HostDate kToday = 65000000 + 600;  // 10:00 on a fixed day
    void SetUp() override {
        db = memoryStore();
        demo::DemoOptions o;
        o.today = kToday;
        ASSERT_TRUE(demo::fillDemo(*db, o));
    }
    // Runs one query to its end and keeps a copy of each delivery, since the same Delivery object
    // is filled again by each call of next. A refusal is only recorded as a failure, because the
    // asserting macros cannot be used in a function that returns a value.
    std::vector<query::Delivery> all(const char* table, const char* fields, const char* filter) {
        query::QueryEngine engine(*db);
        query::QueryRun run = engine.run(table, fields, filter);
        EXPECT_FALSE(run.refused()) << table << " " << fields << ": " << run.message();
        std::vector<query::Delivery> out;
        query::Delivery d;
        while (run.next(d)) out.push_back(d);
        return out;
    }
    std::unique_ptr<store::Store> db;
};

TEST_F(DemoTest, SameSeedSameDatabase) {
    auto other = memoryStore();
    // Only the date is set, as in SetUp. The remaining options, the seed among them, keep their
    // defaults, so both stores are filled from equal input.
    demo::DemoOptions o;
    o.today = kToday;
    ASSERT_TRUE(demo::fillDemo(*other, o));
    query::QueryEngine a(*db), b(*other);
    for (const char* table : {"user", "Credit", "Log"}) {
        query::QueryRun ra = a.run(table, "all", nullptr);
        query::QueryRun rb = b.run(table, "all", nullptr);
        query::Delivery da, dbb;
        while (ra.next(da)) {
            // The two runs advance in step and must deliver the same bytes in the same portions,
            // so a difference in row order or in how rows are grouped fails as well.
            ASSERT_TRUE(rb.next(dbb));
            ASSERT_EQ(da.bytes, dbb.bytes) << table;
        }
    }
    EXPECT_FALSE(demo::fillDemo(*db, o)) << "a database with users is not filled again";
}

// The generator's rows, pinned: the screens' tests and tours, and every sysop
// who learnt the demo, rely on them. A change to the generator that is meant
// changes these sums. The password hashes are salted afresh and the card
// numbers sealed afresh each time, so the numbers are summed opened and the
// hashes are checked to be the demo password's.
TEST_F(DemoTest, HoldsTheRowsTheGeneratorHasAlwaysMade) {
    const std::pair<const char*, const char*> expected[] = {
        {"user", "206d5672e7b4a331c04618b8faa0381c28c72ac54e4a78bf8e5e2e2098634f15"},
        {"userflag", "644e46bd0416ae1ff79255ca32c9cb3ebee13561eb14f6859915996161dbf7e4"},
        {"credit", "b4cb56b8fc40c5fd0886abfe7a99c15893ad44fb32664c54c0fb7fe2866d4ff9"},
        {"log", "76f42ff9922c2762e510772c0779f350ebd65f8190eaac961b9aa70c67744325"},
        {"mail", "4c0bf9f1bb323131773f13d1d3384959c7258c4e160bed2b3e0ff8ee32f80411"},
    };
    for (const auto& [name, sum] : expected) {
        const store::SqlTable* table = nullptr;
        for (const store::SqlTable& t : store::bbsTables())
            if (std::string(t.name) == name) table = &t;
        ASSERT_TRUE(table) << name;
        auto columns = store::tableColumns(*db, *table);
        ASSERT_TRUE(columns) << columns.message();
        std::vector<std::string> read;
        for (const std::string& c : *columns)
            if (c != "PasswordHash") read.push_back(c);
        // This is the position of the card number among the columns read. For a table without such
        // a column it equals the size of the list, which is no valid index, so it is used for
        // credits only.
        const auto number = std::find(read.begin(), read.end(), "Number") - read.begin();
        store::TableChecksum checksum;
        const bbs::Status s = store::readTable(*db, *table, read, [&](const store::TableRow& row) {
            // The row handed to the callback is const, so a copy is made in which the sealed
            // number can be replaced by the opened one before summing.
            store::TableRow r = row;
            if (std::string(name) == "credit") {
                // A card number is opened with the id of its own row, which is the first column
                // read, so the column order matters here.
                const auto opened = db->openCardNumber(std::get<std::string>(*r[number]), std::get<std::int64_t>(*r[0]));
                // A failed assertion in the lambda leaves only the lambda. The row is then missing
                // from the sum, the reading goes on, and the test is still marked as failed.
                ASSERT_TRUE(opened) << opened.message();
                r[number] = store::FieldValue(*opened);
            }
            checksum.add(r);
        });
        ASSERT_TRUE(s) << s.message;
        EXPECT_EQ(checksum.hex(), sum) << name << ", " << checksum.rows() << " rows";
    }
    // The first two users and the last of the 300 stand for the rest.
    for (std::int64_t user : {1, 2, 300}) EXPECT_TRUE(db->checkPassword(user, demo::kDemoPassword)) << user;
}

TEST_F(DemoTest, HoldsWhatTheScreensNeed) {
    EXPECT_EQ(db->count(store::userTable()), 300);
    EXPECT_EQ(db->count(store::creditTable()), 600);
    EXPECT_EQ(db->count(store::logTable()), 3000);
    EXPECT_EQ(db->count(store::mailTable()), 500);
    const std::string today = values::formatDate(kToday);
    // Scan the list records for the variety the screens are tested with.
    bool letters[26] = {}, lower = false, digit = false, blank = false;
    // A list delivery begins with a 32-bit count, followed by that many records of fixed size with
    // no gaps. Record i therefore starts at 4 + kSize * i, and a field lies at its offset from
    // there.
    for (const auto& d : all("user", user_index_record::kFields, nullptr)) {
        std::int32_t n;
        // The count is copied out byte by byte because the buffer promises no alignment for a
        // 32-bit read. The dates below are read the same way.
        std::memcpy(&n, d.bytes.data(), 4);
        for (std::int32_t i = 0; i < n; ++i) {
            const std::uint8_t* r = d.bytes.data() + 4 + user_index_record::kSize * i;
            // Only the first character of the last name counts: the test wants names under each
            // capital letter, and also some that start with a small letter, a digit or a blank.
            const char c = static_cast<char>(r[user_index_record::kLast.offset]);
            if (c >= 'A' && c <= 'Z') letters[c - 'A'] = true;
            // Once set, these flags stay set, so one matching name anywhere in the deliveries is
            // enough.
            lower |= c >= 'a' && c <= 'z';
            digit |= c >= '0' && c <= '9';
            blank |= c == ' ';
        }
    }
    for (int k = 0; k < 26; ++k) EXPECT_TRUE(letters[k]) << static_cast<char>('A' + k);
    EXPECT_TRUE(lower && digit && blank);
    std::set<int> codes;
    bool logToday = false;
    for (const auto& d : all("Log", log_list_record::kFields, nullptr)) {
        std::int32_t n;
        std::memcpy(&n, d.bytes.data(), 4);
        for (std::int32_t i = 0; i < n; ++i) {
            const std::uint8_t* r = d.bytes.data() + 4 + log_list_record::kSize * i;
            // The code takes a single byte in the record, so it is read directly without a copy.
            codes.insert(r[log_list_record::kCode.offset]);
            std::int32_t when;
            std::memcpy(&when, r + log_list_record::kDate.offset, 4);
            logToday |= values::formatDate(when) == today;
        }
    }
    for (int code : {1, 7, 8, 14, 15, 17}) EXPECT_TRUE(codes.count(code)) << code;
    // Six codes are asked for by number above, so this demands at least one more kind of entry
    // besides them.
    EXPECT_GT(codes.size(), 6u);
    EXPECT_TRUE(logToday);
    bool creditToday = false, isNew = false, processed = false;
    for (const auto& d : all("Credit", credit_list_record::kFields, nullptr)) {
        std::int32_t n;
        std::memcpy(&n, d.bytes.data(), 4);
        for (std::int32_t i = 0; i < n; ++i) {
            const std::uint8_t* r = d.bytes.data() + 4 + credit_list_record::kSize * i;
            std::int32_t when, done;
            std::memcpy(&when, r + credit_list_record::kDate.offset, 4);
            // A credit whose processed date is kEmpty32 counts as new, any other value as
            // processed. The demo must hold both kinds.
            std::memcpy(&done, r + credit_list_record::kProcessed.offset, 4);
            creditToday |= values::formatDate(when) == today;
            (done == kEmpty32 ? isNew : processed) = true;
        }
    }
    EXPECT_TRUE(creditToday && isNew && processed);
}

// Every query of the screens, and every command text they build, on demo data.
TEST_F(DemoTest, AnswersTheScreensQueriesAndCommands) {
    // A bare answer is one record and nothing else, so its size is compared directly. The others
    // are lists with a count in front, and size is then that of one record.
    struct Q { const char* table; const char* fields; const char* filter; bool bare; std::size_t size; };
    const Q queries[] = {
        {"user", user_index_record::kFields, nullptr, false, user_index_record::kSize},
        {"user", user_brief_record::kFields, "id==17", true, user_brief_record::kSize},
        {"user", user_name_record::kFields, "id==17", true, user_name_record::kSize},
        {"user", user_record::kFields, "id==17", true, user_record::kSize},
        {"userflag", user_flag_record::kFields, "id==1", true, user_flag_record::SizeFor(3)},
        {"Credit", credit_list_record::kFields, nullptr, false, credit_list_record::kSize},
        {"Credit", credit_list_record::kFields, "UserID==17", false, credit_list_record::kSize},
        {"Credit", credit_record::kFields, "ID==5", true, credit_record::kSize},
        {"Log", log_list_record::kFields, nullptr, false, log_list_record::kSize},
        {"Log", log_list_record::kFields, "UserID==17", false, log_list_record::kSize},
        {"mail", mail_list_record::kFields, "userid==17", false, mail_list_record::kSize},
    };
    // The queries run before the commands below, which change user 17 and credit 5 and delete
    // rows, so they see the demo data as generated.
    for (const Q& q : queries) {
        const auto ds = all(q.table, q.fields, q.filter);
        ASSERT_FALSE(ds.empty()) << q.table << " " << q.fields;
        for (const auto& d : ds) {
            if (q.bare) {
                EXPECT_EQ(d.bytes.size(), q.size) << q.table << " " << q.fields;
            } else {
                std::int32_t n;
                std::memcpy(&n, d.bytes.data(), 4);
                // The delivery must hold exactly the count and its records: with n = 3 that is 4 +
                // 3 * size bytes, with no padding or partial record at the end.
                EXPECT_EQ(d.bytes.size(), 4 + q.size * static_cast<std::size_t>(n)) << q.table << " " << q.fields;
            }
        }
    }
    // A mail record has no fixed size, because the body starts at kBody and runs to a closing zero
    // byte. The least size is therefore kBody + 1, which is an empty body.
    const auto mail = all("mail", mail_record::kFields, "ID==1");
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_GE(mail[0].bytes.size(), mail_record::kBody + 1);
    EXPECT_EQ(mail[0].bytes.back(), 0);

    script::Executor ex(*db);
    // The texts cover the hard spots of the syntax: brackets inside quoted values, which must not
    // end the command, empty strings, a line break within a value, the lowest 16-bit and 32-bit
    // numbers, and long strings. They run in order on one store, so the flag is set before it is
    // cleared.
    const std::string texts[] = {
        "[set(user,17,CallTime=30)][set(user,17,DayTime=60)][set(user,17,WeekTime=-32768)][set(user,17,MonthTime=600)]"
        "[set(user,17,PermTime=-2147483648)][set(user,17,DayTimeLeft=0)][set(user,17,WeekTimeLeft=-32768)][set(user,17,MonthTimeLeft=15)]",
        "[set(user,17,CallByte=100000)][set(user,17,DayByte=-2147483648)][set(user,17,WeekByte=5000000)][set(user,17,MonthByte=9)]"
        "[set(user,17,PermByte=0)][set(user,17,DayByteLeft=-2147483648)][set(user,17,WeekByteLeft=0)][set(user,17,MonthByteLeft=1)]",
        "[set(user,17,OtherMail=5)][set(user,17,LocalNet=\"js\")][set(user,17,NetID=\"" + std::string(59, 'n') +
            "\")][set(user,17,Balance=125050)][set(user,17,expiration=65001440)]",
        "[set(user,17,Title=\"Dr.\")][set(user,17,Company=\"Acme [East]\")][set(user,17,Position=\"\")]"
        "[set(user,17,Address1=\"1 Main\")][set(user,17,Address2=\"\")][set(user,17,City=\"Salem\")][set(user,17,State=\"OR\")]",
        "[set(user,17,Postal=\"97301\")][set(user,17,Country=\"USA\")][set(user,17,Password=\"********\")][set(user,17,birth=-2147483648)]"
        "[set(user,17,PhoneHome=\"" + std::string(20, '5') + "\")][set(user,17,PhoneWork=\"\")][set(user,17,PhoneFax=\"\")][set(user,17,PhoneBBS=\"\")]",
        "[set(credit,5,Expire=-2147483648)][set(credit,5,Amount=1999)][set(credit,5,Processed=65000000)]"
        "[set(credit,5,Card=\"VISA\")][set(credit,5,Number=\"4111\")][set(credit,5,Approval=\"A1\")]",
        "[set(credit,5,Item=\"Gold [1 yr]\")][set(credit,5,Holder=\"J Smith\")][set(credit,5,\"Address= 1 Oak\r\nTown \")]",
        "[setflag(17,abc)]",
        "[clearflag(17,abc)]",
        "[delete(credit,6)]",
        "[delete(Log,7)]",
        "[delete(mail,9)]",
        "[set(settings,SystemName=\"The [Board]\")]",
    };
    for (const std::string& t : texts) {
        const auto r = ex.execute(t);
        EXPECT_TRUE(r.committed) << r.failure.message;
        // A committed run alone does not show that each command was accepted, so the number of
        // rejected ones is checked as well.
        EXPECT_EQ(r.rejected(), 0) << t << "\n" << r.messages();
    }
    // Reading the name back shows that the brackets were stored as part of the value.
    EXPECT_EQ(db->setting("SystemName"), "The [Board]");
}

}  // namespace
}  // namespace bbs::testing

namespace bbs::testing {
namespace {

// The run named for PostgreSQL is on PostgreSQL: no test of it falls back to SQLite.
// A new database is made whole or not at all: a fill that fails after the
// demo's rows are in leaves the target as it was, with no key made for it.
TEST(BuildDatabase, AFillThatFailsMidwayLeavesTheTargetAsItWas) {
    struct Start {
        const char* what;
        bool initialised;  // holds a BBS without users (bbshost init)
    };
    const Start starts[] = {{"nothing", false}, {"a BBS without users", true}};
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        if (start.initialised && !onPostgres()) continue;  // an SQLite file that is there is refused (DatabaseFiles)
        ScratchDir dir("build");
        std::string error;
        const std::string target = freshTarget(dir / "demo.db", error);
        ASSERT_FALSE(target.empty()) << error;
        store::Store::Options options;
        options.passwordCost = store::PasswordCost::Minimum;
        // On PostgreSQL there is no database file to put the key beside, so its place is given.
        // For SQLite the key is looked for below at the target's path with .key added.
        if (onPostgres()) options.keyFile = dir / "demo.key";
        if (start.initialised) {
            // A fill that does nothing and succeeds leaves a complete database without users, and
            // the key that goes with it.
            ASSERT_TRUE(store::buildDatabase(target, options, [](store::Store&) { return bbs::Status::success(); }));
        }
        const std::string database = onPostgres() ? databaseOf(target) : "";
        // The objects and rows are noted before the failing build, so that afterwards they can be
        // compared with what was there and not merely with nothing.
        const std::vector<std::string> objects = onPostgres() ? schemaObjects(database, error) : std::vector<std::string>{};
        ASSERT_EQ(error, "");
        const std::string rows = start.initialised ? dumpDatabase(target) : "";

        demo::DemoOptions o;
        o.users = 2000;
        o.credits = 100;
        o.log = 60000;  // past a slice of the demo's
        o.mail = 100;
        std::int64_t users = 0;
        // The callback fills the database and then reports failure itself. The count goes to a
        // variable outside, because the rows can no longer be counted once the build has been
        // undone.
        const bbs::Status s = store::buildDatabase(target, options, [&](store::Store& db) {
            bbs::Status filled = demo::fillDemo(db, o);
            // A genuine failure of the fill is passed on with its own message, so the check for
            // "stopped on purpose" below would show it and not hide it.
            if (!filled) return filled;
            users = db.count(store::userTable()).value_or(0);
            return bbs::Status::failure(bbs::Code::Internal, "stopped on purpose");
        });
        EXPECT_EQ(s.message, "stopped on purpose");
        EXPECT_EQ(users, 2000) << "the demo's rows were in before the failure";
        if (onPostgres()) {
            EXPECT_EQ(schemaObjects(database, error), objects) << error;
            if (start.initialised) {
                EXPECT_EQ(dumpDatabase(target), rows);
            }
        } else {
            // Counting the directory's entries also catches leftovers under other names, such as a
            // temporary file, a write-ahead log or a key.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0) << "no file at all";
        }
        const std::string key = onPostgres() ? options.keyFile : target + ".key";
        // The key must exist exactly when the target was initialised beforehand: a failed build
        // neither removes a key that was there nor leaves a new one.
        EXPECT_EQ(::access(key.c_str(), F_OK) == 0, start.initialised) << "the key it had, and none made for it";
    }
}

TEST(StoreEngine, TheTestsRunOnTheEngineTheyAreNamedFor) {
    auto db = memoryStore();
    ASSERT_TRUE(db);
    // Compares the text of the two names: the one the opened store reports and the one this test
    // run is set up for. A store that came up on the other engine would fail here even if all
    // other tests passed on it.
    EXPECT_STREQ(db->backendName(), backendName());
}

}  // namespace
}  // namespace bbs::testing

// Failures carry their code from where they are known: the engine's own
// result (a lock another session holds, a row that is there already), not
// the words of its message, so callers act alike on every engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "bbs/query/query.h"
#include "bbs/script/executor.h"
#include "bbs/script/history.h"
#include "bbs/store/journal.h"
#include "fixture.h"
#include "tests/support/opened.h"
#include "tests/support/scratch.h"

namespace bbs::testing {
namespace {


// Two connections to one database of the engine under test.
class TwoConnections : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = scratch_ / "codes.db";
        std::string error;
        target_ = freshTarget(path_, error);
        ASSERT_FALSE(target_.empty()) << error;
        store::Store::Options options;
        options.passwordCost = store::PasswordCost::Minimum;
        options.busyTimeoutMs = 50;  // the other session's lock is held throughout: no need to wait long
        first_ = onPostgres() ? bbs::testing::opened(store::Store::open(target_, options), error) : bbs::testing::opened(store::Store::create(target_, options), error);
        ASSERT_TRUE(first_) << error;
        second_ = bbs::testing::opened(store::Store::open(target_, options), error);
        ASSERT_TRUE(second_) << error;
        store::UserRow u;
        u.id = 17;
        u.last = "Quill";
        u.fields["CallTime"] = std::int64_t{30};
        ASSERT_EQ(first_->insertUser(u), 17);
    }
    void TearDown() override {
        second_.reset();
        first_.reset();
    }

    ScratchDir scratch_{"codes"};
    std::string path_, target_;
    std::unique_ptr<store::Store> first_, second_;
};

TEST_F(TwoConnections, AWriteLockHeldElsewhereIsBusyForTheStoreAndTheExecutor) {
    auto held = first_->begin();
    ASSERT_TRUE(held) << held.message();

    const auto refused = second_->begin();
    EXPECT_EQ(refused.code(), Code::Busy);
    EXPECT_EQ(refused.message(), store::kBusyMessage);

    const script::ExecuteResult r = script::Executor(*second_).execute("[set(user,17,CallTime=45)][setflag(17,vip)]");
    EXPECT_FALSE(r.committed);
    EXPECT_EQ(r.failure.code, Code::Busy);
    EXPECT_EQ(r.failure.message, store::kBusyMessage);
    ASSERT_EQ(r.outcomes.size(), 2u);
    for (const script::Outcome& o : r.outcomes) EXPECT_EQ(o.result, script::Outcome::Result::NotSaved) << o.command;
    EXPECT_EQ(r.rejected(), 2);

    ASSERT_TRUE(held->commit());
    const script::ExecuteResult again = script::Executor(*second_).execute("[set(user,17,CallTime=45)]");
    EXPECT_TRUE(again.committed) << again.messages();
    EXPECT_TRUE(again.failure.ok());
}

// A row whose key is taken: the engine's constraint says so, on either engine.
TEST_F(TwoConnections, ARecordPutBackOverOneThatIsThereIsAConflict) {
    store::Journal journal(*first_);
    const auto kept = journal.keepRecord(store::userTable(), 17);
    ASSERT_TRUE(kept) << kept.message();
    auto tx = first_->begin();
    ASSERT_TRUE(tx) << tx.message();
    const bbs::Status s = journal.restoreRecord(store::userTable(), *kept);
    EXPECT_EQ(s.code, Code::Conflict) << s.message;
}

// The inserts that fill a database answer the new id or why there is none,
// coded like every other write.
TEST_F(TwoConnections, AFillingInsertThatIsRefusedSaysWhyWithACode) {
    store::CreditRow credit;
    credit.id = 5;
    credit.userId = 17;
    store::LogRow log;
    log.id = 7;
    log.userId = 17;
    store::MailRow mail;
    mail.id = 9;
    mail.userId = 17;
    ASSERT_EQ(first_->insertCredit(credit), 5);
    ASSERT_EQ(first_->insertLog(log), 7);
    ASSERT_EQ(first_->insertMail(mail), 9);
    store::UserRow taken;
    taken.id = 17;
    store::UserRow unknown;
    unknown.fields["Bogus"] = std::int64_t{1};
    store::UserRow password;
    password.fields["Password"] = std::string("secret");
    struct Case {
        const char* what;
        std::function<bbs::Result<std::int64_t>()> insert;
        Code code;
        const char* message;  // empty: the engine's own words
    };
    const Case cases[] = {
        {"a user id that is taken", [&] { return first_->insertUser(taken); }, Code::Conflict, ""},
        {"a field the user table has not", [&] { return first_->insertUser(unknown); }, Code::Invalid, "user: no field Bogus"},
        {"a password in the clear", [&] { return first_->insertUser(password); }, Code::Invalid, "user: no field Password"},
        {"a credit id that is taken", [&] { return first_->insertCredit(credit); }, Code::Conflict, ""},
        {"a call-log id that is taken", [&] { return first_->insertLog(log); }, Code::Conflict, ""},
        {"a mail id that is taken", [&] { return first_->insertMail(mail); }, Code::Conflict, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bbs::Result<std::int64_t> id = c.insert();
        EXPECT_FALSE(id);
        EXPECT_EQ(id.code(), c.code) << id.message();
        if (*c.message) {
            EXPECT_EQ(id.message(), c.message);
        } else {
            EXPECT_FALSE(id.message().empty());
        }
    }
    EXPECT_EQ(first_->count(store::userTable()), std::int64_t{1});
}

// Rows loaded in bulk go to the engine many at a time, so a refused one may
// be said by a later call (at the latest by finish); it is said with its
// code all the same, and the transaction it was in keeps none of the load.
TEST_F(TwoConnections, ALoadedRowThatIsRefusedSaysWhyWithACode) {
    store::UserRow user;
    user.id = 18;
    user.last = "Loaded";
    user.fields["CallTime"] = std::int64_t{30};
    store::UserRow other = user;
    other.id = 19;
    other.fields["DayTime"] = std::int64_t{60};
    store::UserRow unknown = user;
    unknown.fields["Bogus"] = std::int64_t{1};
    store::UserRow taken = user;
    taken.id = 17;
    store::UserRow noId = user;
    noId.id = 0;
    store::CreditRow credit;
    credit.id = 1;
    credit.userId = 17;
    store::CreditRow creditOfNobody = credit;
    creditOfNobody.userId = 404;
    store::LogRow log;
    log.id = 1;
    log.userId = 17;
    store::MailRow mail;
    mail.id = 1;
    mail.userId = 17;
    using Load = std::function<bbs::Status(store::Store::Loader&)>;
    const Load first = [&](auto& l) { return l.user(user); };
    const Load flag = [](auto& l) { return l.flag(1, 17, "vip"); };
    const Load flagAgain = [](auto& l) { return l.flag(2, 17, "vip"); };
    const Load aCredit = [&](auto& l) { return l.credit(credit); };
    const Load aLog = [&](auto& l) { return l.log(log); };
    const Load aMail = [&](auto& l) { return l.mail(mail); };
    struct Case {
        const char* what;
        std::vector<Load> loads;  // in turn, until one fails
        Code code;
    };
    const Case cases[] = {
        {"a user id that is taken", {[&](auto& l) { return l.user(taken); }}, Code::Conflict},
        {"a user without an id", {[&](auto& l) { return l.user(noId); }}, Code::Invalid},
        {"a field the user table has not", {[&](auto& l) { return l.user(unknown); }}, Code::Invalid},
        {"a user with other fields than the first", {first, [&](auto& l) { return l.user(other); }}, Code::Invalid},
        {"a flag drawn twice for a user", {flag, flagAgain}, Code::Conflict},
        {"a credit of a user who is not there", {[&](auto& l) { return l.credit(creditOfNobody); }}, Code::Conflict},
        {"a credit id given twice", {aCredit, aCredit}, Code::Conflict},
        {"a call-log id given twice", {aLog, aLog}, Code::Conflict},
        {"a mail id given twice", {aMail, aMail}, Code::Conflict},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto tx = first_->begin();
        ASSERT_TRUE(tx) << tx.message();
        store::Store::Loader loader = first_->loader();
        bbs::Status s = bbs::Status::success();
        for (const Load& load : c.loads)
            if (s) s = load(loader);
        if (s) s = loader.finish();
        EXPECT_EQ(s.code, c.code) << s.message;
        EXPECT_FALSE(s.message.empty());
    }
    for (const store::TableDef* t : {&store::userTable(), &store::creditTable(), &store::logTable(), &store::mailTable()})
        EXPECT_EQ(first_->count(*t), std::int64_t{t == &store::userTable() ? 1 : 0}) << t->name;
    EXPECT_EQ(first_->flags(17).value_or(std::vector<std::string>{"?"}), std::vector<std::string>{});
}

// A version that cannot be read is not taken for a new database's, whose
// schema would then be made again over the tables that are there.
TEST(SchemaVersion, OneThatCannotBeReadIsRefusedWithTheReason) {
    if (!onPostgres()) GTEST_SKIP() << "an SQLite file's version is read with its mark, as it opens";
    std::string error;
    const std::string target = newPostgresDatabase(error);
    ASSERT_FALSE(target.empty()) << error;
    {
        auto made = bbs::testing::opened(store::Store::create(target), error);
        ASSERT_TRUE(made) << error;
        EXPECT_EQ(made->schemaVersion(), store::Store::latestSchemaVersion());
    }
    ASSERT_EQ(clusterCommand("DELETE FROM schema_version", target.substr(target.rfind('/') + 1)), "");
    const auto r = store::Store::open(target);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.code(), Code::Internal) << r.message();
    EXPECT_NE(r.message().find("the schema version cannot be read: the table schema_version holds no version"),
              std::string::npos)
        << r.message();
}

// A new SQLite file of its own, which the test changes behind the store's back.
class UnreadableFile : public ::testing::Test {
protected:
    void SetUp() override {
        path = scratch / "unread.db";
        std::string error;
        db = bbs::testing::opened(store::Store::create(path), error);
        ASSERT_TRUE(db) << error;
    }
    void TearDown() override { db.reset(); }
    ScratchDir scratch{"unread"};
    std::string path;
    std::unique_ptr<store::Store> db;
};

// A record that is there but cannot be read (another program dropped a
// column under a running host) is not said as deleted: the sysop would be
// sent away from a record that still exists.
TEST_F(UnreadableFile, ARecordThatCannotBeReadIsNotSaidAsDeleted) {
    store::UserRow u;
    u.id = 17;
    u.last = "Quill";
    ASSERT_EQ(db->insertUser(u), 17);
    rawSql(path, "ALTER TABLE \"user\" DROP COLUMN \"City\"");

    query::QueryEngine engine(*db);
    query::QueryRun run = engine.run("user", "all", "id==17");
    ASSERT_FALSE(run.refused()) << run.message();
    query::Delivery d;
    EXPECT_FALSE(run.next(d));
    EXPECT_EQ(run.missingTable(), nullptr) << run.message();
    EXPECT_NE(run.message().find("user 17: the database cannot be read"), std::string::npos) << run.message();

    const script::ExecuteResult r = script::Executor(*db).execute("[set(user,17,City=\"Rome\")]");
    ASSERT_EQ(r.outcomes.size(), 1u);
    EXPECT_EQ(r.outcomes[0].result, script::Outcome::Result::Rejected);
    EXPECT_FALSE(r.outcomes[0].missing) << r.outcomes[0].message;
    EXPECT_NE(r.outcomes[0].message.find("City: "), std::string::npos) << r.outcomes[0].message;
}

// A list whose later page cannot be read (another program dropped a column
// while it was being delivered) ends with what was read and says it is
// short, instead of passing for the whole list.
TEST_F(UnreadableFile, AListThatCannotBeReadToTheEndSaysItIsCutShort) {
    for (int id = 1; id <= 10; ++id) {
        store::UserRow u;
        u.id = id;
        u.last = "Quill";
        ASSERT_EQ(db->insertUser(u), id);
    }
    query::QueryEngine::Options options;
    options.maxDeliveryBytes = 1;  // one record a delivery
    query::QueryEngine engine(*db, options);
    query::QueryRun run = engine.run("user", "id,last", nullptr);
    ASSERT_FALSE(run.refused()) << run.message();
    query::Delivery d;
    ASSERT_TRUE(run.next(d)) << run.message();
    ASSERT_TRUE(d.more);
    EXPECT_FALSE(run.cutShort());
    rawSql(path, "ALTER TABLE \"user\" DROP COLUMN last");

    ASSERT_TRUE(run.next(d)) << "the record read ahead is still delivered";
    EXPECT_FALSE(d.more) << "a list that cannot be read on ends with this delivery";
    EXPECT_TRUE(run.cutShort());
    EXPECT_NE(run.message().find("user: the database cannot be read"), std::string::npos) << run.message();
    EXPECT_FALSE(run.next(d));

    // A list begun now, whose reading cannot even be set up, is refused as unreadable.
    query::QueryRun later = engine.run("user", "id,first,last", nullptr);
    EXPECT_TRUE(later.refused());
    EXPECT_NE(later.message().find("user: the database cannot be read: "), std::string::npos) << later.message();
}

// A credit whose card number cannot be sealed (the key is missing) is not
// left behind without it.
TEST_F(UnreadableFile, ACreditWhoseNumberCannotBeSealedIsNotMade) {
    store::UserRow u;
    u.id = 17;
    ASSERT_EQ(db->insertUser(u), 17);
    db.reset();
    ASSERT_EQ(std::remove((path + ".key").c_str()), 0);
    std::string error;
    db = bbs::testing::opened(store::Store::open(path), error);
    ASSERT_TRUE(db) << error;
    EXPECT_EQ(db->cardKeyStatus().code, Code::NotFound) << db->cardKeyStatus().message;
    store::CreditRow c;
    c.userId = 17;
    c.number = "4111111111111111";
    const auto id = db->insertCredit(c);
    EXPECT_FALSE(id);
    EXPECT_EQ(id.code(), Code::NotFound);
    EXPECT_EQ(id.message().rfind("Number: the card key " + path + ".key is missing", 0), 0u) << id.message();
    EXPECT_EQ(db->count(store::creditTable()), std::int64_t{0});
    c.number.clear();
    EXPECT_TRUE(inserted(db->insertCredit(c))) << "one without a number is made";
}

// A BBS name that cannot be read is not taken for an empty one: saving the
// name empty would pass for "unchanged" and save nothing.
TEST_F(UnreadableFile, ASettingThatCannotBeReadIsNotTakenForEmpty) {
    rawSql(path, "ALTER TABLE settings RENAME TO settings_elsewhere");
    for (const char* name : {"", "New Name"}) {
        SCOPED_TRACE(name);
        const script::ExecuteResult r =
            script::Executor(*db).execute("[set(settings,SystemName=\"" + std::string(name) + "\")]");
        ASSERT_EQ(r.outcomes.size(), 1u);
        EXPECT_EQ(r.outcomes[0].result, script::Outcome::Result::Rejected) << r.outcomes[0].message;
        EXPECT_EQ(r.outcomes[0].message.rfind("SystemName: ", 0), 0u) << r.outcomes[0].message;
        EXPECT_NE(r.outcomes[0].message.find("; not saved"), std::string::npos) << r.outcomes[0].message;
    }
}

// Kept days that cannot be read prune nothing: the default could take away
// history that a setting of 0 keeps.
TEST_F(UnreadableFile, KeptDaysThatCannotBeReadPruneNothing) {
    ASSERT_TRUE(db->setSetting("HistoryDays", store::FieldValue(std::int64_t{0})));
    store::Journal journal(*db);
    store::JournalEntry old;
    old.at = 86400;  // long before any number of kept days
    old.table = "settings";
    old.field = "SystemName";
    ASSERT_TRUE(journal.append(old, {}));
    rawSql(path, "ALTER TABLE settings RENAME TO settings_elsewhere");
    const bbs::Status pruned = store::pruneHistory(*db, std::time(nullptr));
    EXPECT_FALSE(pruned);
    EXPECT_EQ(pruned.message.rfind("history not pruned: history: the kept days cannot be read: ", 0), 0u)
        << pruned.message;
    const auto entries = journal.entries({});
    ASSERT_TRUE(entries) << entries.message();
    EXPECT_EQ(entries->size(), 1u);
}

// A history or a table that cannot be read says so, rather than passing for
// an empty one: "no entries" would tell the sysop nothing was ever changed,
// and demo would take an unreadable table for one that holds users.
TEST_F(UnreadableFile, AnUnreadableHistoryOrTableIsNotEmpty) {
    EXPECT_EQ(db->count(store::userTable()), std::int64_t{0});
    ASSERT_TRUE(store::Journal(*db).entries({}));
    rawSql(path, "ALTER TABLE journal RENAME TO journal_elsewhere");
    rawSql(path, "ALTER TABLE \"user\" RENAME TO user_elsewhere");
    const auto entries = store::Journal(*db).entries({});
    EXPECT_FALSE(entries);
    EXPECT_NE(entries.message().find("history: "), std::string::npos) << entries.message();
    EXPECT_FALSE(script::historyLines(*db, {}));
    const auto users = db->count(store::userTable());
    EXPECT_FALSE(users);
    EXPECT_NE(users.code(), Code::Ok);
}

TEST(StoreFile, OpeningSaysWhyWithACode) {
    const ScratchDir scratch("open");
    const std::string base = scratch / "bbs";
    const std::string ours = base + "_ours.db", theirs = base + "_theirs.db";
    ASSERT_TRUE(store::Store::create(ours));
    rawSql(theirs, "CREATE TABLE notes(body TEXT)");
    struct Case {
        const char* what;
        bool create;
        std::string target;
        Code code;
    };
    const Case cases[] = {
        {"a file that is not there", false, base + "_missing.db", Code::NotFound},
        {"a new database over one that is there", true, ours, Code::Conflict},
        {"another program's file", false, theirs, Code::Invalid},
    };
    for (const Case& c : cases) {
        const auto r = c.create ? store::Store::create(c.target) : store::Store::open(c.target);
        EXPECT_FALSE(r) << c.what;
        EXPECT_EQ(r.code(), c.code) << c.what << ": " << r.message();
    }
}

TEST(FailureCodes, WithinKeepsTheCodeAndLeavesSuccessAlone) {
    const bbs::Status busy = bbs::Status::failure(Code::Busy, "held");
    EXPECT_EQ(busy.within("the target: ").code, Code::Busy);
    EXPECT_EQ(busy.within("the target: ").message, "the target: held");
    const bbs::Status fine = bbs::Status::success();
    EXPECT_TRUE(fine.within("the target: "));
    EXPECT_EQ(fine.within("the target: ").message, "");
}

}  // namespace
}  // namespace bbs::testing

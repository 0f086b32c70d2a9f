// The user names of the call-log, credit and mail lists come from the query
// engine's name cache: every delivery holds the bytes the join gives, for
// users that share a slot of the cache, users that are gone, names longer
// than their field, and a user renamed between two lists. On PostgreSQL a
// list's query reads ahead of its deliveries, and the names read between
// them find its rows kept.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "bbs/query/query.h"
#include "fixture.h"
#include "tests/support/opened.h"
#include "tests/support/scratch.h"

namespace bbs::testing {
namespace {

using query::QueryEngine;

// Every delivery of a query, concatenated. The engine under test gets one
// delivery for all, holding bytes of an earlier one that no record may keep;
// the reference a fresh one each time.
std::vector<std::uint8_t> drain(QueryEngine& engine, const char* table, const char* fields, const char* filter,
                                bool reused = true) {
    query::QueryRun run = engine.run(table, fields, filter);
    EXPECT_FALSE(run.refused()) << run.message();
    std::vector<std::uint8_t> all;
    query::Delivery d;
    d.bytes.assign(1 << 20, 0xAB);
    while (true) {
        if (!reused) d = query::Delivery{};
        if (!run.next(d)) break;
        all.insert(all.end(), d.bytes.begin(), d.bytes.end());
    }
    return all;
}

class NameCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        std::string error;
        store::Store::Options options;
        options.passwordCost = store::PasswordCost::Minimum;
        target_ = freshTarget(dir_ + "/bbs.db", error);
        ASSERT_FALSE(target_.empty()) << error;
        db = bbs::testing::opened(store::Store::create(target_, options), error);
        ASSERT_TRUE(db) << error;
        // Ids that share a slot of the cache, and names that do not fit their fields.
        const std::int64_t ids[] = {3, 3 + std::int64_t{query::NameCache::kSlots}, 4, 5};
        for (std::int64_t id : ids) {
            store::UserRow u;
            u.id = id;
            u.first = "First" + std::to_string(id);
            u.middle = id == 4 ? "" : "M";
            u.last = id == 5 ? std::string(60, 'L') : "Last" + std::to_string(id);
            u.handle = id == 5 ? std::string(60, 'h') : "h" + std::to_string(id);
            ASSERT_EQ(db->insertUser(u), id);
        }
        // Records belong to users that exist; a mail's sender may be gone.
        const std::int64_t users[] = {3, 3 + std::int64_t{query::NameCache::kSlots}, 4, 5, 999 /* no such user */};
        for (int i = 0; i < 40; ++i) {
            const std::int64_t owner = users[i % 4], sender = users[(i + 2) % 5];
            store::LogRow log;
            log.userId = owner;
            log.date = 60000000 + i;
            log.code = 1;
            ASSERT_TRUE(inserted(db->insertLog(log)));
            store::CreditRow c;
            c.userId = owner;
            c.amount = 100 + i;
            c.date = 60000000 + i;
            c.item = "item";
            ASSERT_TRUE(inserted(db->insertCredit(c)));
            store::MailRow m;
            m.userId = owner;
            m.fromId = sender;
            m.sent = 60000000 + i;
            m.subject = "s";
            m.body = "b";
            ASSERT_TRUE(inserted(db->insertMail(m)));
        }
        QueryEngine::Options small;
        small.maxDeliveryBytes = 1000;  // several deliveries a query
        engine = std::make_unique<QueryEngine>(*db, small);
        wide = std::make_unique<QueryEngine>(*db);  // every record of these tables in one delivery
    }

    void expectSameBytesAsTheJoin() {
        struct Case {
            const char* table;
            const char* fields;
            const char* filter;
        };
        const Case cases[] = {
            {"Log", "ID,UserID,First,Middle,Last,Handle,Date,Second,Code", nullptr},
            {"Log", "Handle,Last,ID", nullptr},
            {"Credit", "ID,UserID,First,Last,Amount,Date,Processed,Approval,Item", nullptr},
            {"Credit", "ID,UserID,First,Last,Amount,Date,Processed,Approval,Item", "UserID==3"},
            {"mail", "ID,first,middle,last,handle,sent,sendfirst,sendlast,received,subject", "userid==5"},
            {"mail", "ID,first,middle,last,handle,sent,sendfirst,sendlast,received,subject", "userid==4"},
            {"mail", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14", nullptr},
        };
        QueryEngine::Options joined;
        joined.joinNames = true;
        joined.maxDeliveryBytes = 1000;
        QueryEngine smallReference(*db, joined);
        joined.maxDeliveryBytes = QueryEngine::Options{}.maxDeliveryBytes;
        QueryEngine wideReference(*db, joined);
        for (QueryEngine* e : {engine.get(), wide.get()}) {
            QueryEngine& reference = e == engine.get() ? smallReference : wideReference;
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(e == engine.get() ? "small" : "wide") + " deliveries: " + c.table + " " + c.fields +
                             (c.filter ? std::string(" ") + c.filter : ""));
                const std::vector<std::uint8_t> want = drain(reference, c.table, c.fields, c.filter, false);
                ASSERT_GE(want.size(), 4u);
                EXPECT_EQ(drain(*e, c.table, c.fields, c.filter), want);
            }
        }
    }

    // Users for the names of records of many users in one delivery: more
    // than one read of the cache takes, their ids below the cache's slots or
    // not (then the name of one shares a slot with another's).
    void addManyUsers(std::int64_t firstId, int count) {
        for (int i = 0; i < count; ++i) {
            store::UserRow u;
            u.id = firstId + i;
            u.first = "F" + std::to_string(u.id);
            u.middle = i % 3 ? "Mid" : "";
            u.last = i % 7 ? "L" + std::to_string(u.id) : std::string(30, 'x');
            u.handle = "handle" + std::to_string(u.id);
            ASSERT_EQ(db->insertUser(u), u.id);
            store::LogRow log;
            log.userId = u.id;
            log.date = 60000000 + i;
            log.code = 1;
            ASSERT_TRUE(inserted(db->insertLog(log)));
            store::CreditRow c;
            c.userId = u.id;
            c.amount = i;
            c.item = "many";
            ASSERT_TRUE(inserted(db->insertCredit(c)));
        }
    }

    void TearDown() override {
        wide.reset();
        engine.reset();
        db.reset();
    }

    // Another program's change, on a connection of its own, which keeps a
    // deleted user's records (PostgreSQL's foreign keys are not checked there either).
    void otherProgram(const std::string& sql) {
        if (onPostgres())
            ASSERT_EQ(clusterCommand("SET session_replication_role = replica; " + sql, databaseOf(target_)), "");
        else
            rawSql(target_, sql);
    }

    bbs::testing::ScratchDir scratch_{"names"};
    std::string dir_ = scratch_.path();
    std::string target_;
    std::unique_ptr<store::Store> db;
    std::unique_ptr<QueryEngine> engine;
    std::unique_ptr<QueryEngine> wide;
};

TEST_F(NameCacheTest, ListsHoldTheBytesOfTheJoin) { expectSameBytesAsTheJoin(); }

// Many users at once are read together: a user table whose ids all have a
// slot of their own is read in one pass, a larger one a batch of ids at a time.
TEST_F(NameCacheTest, ManyUsersInOneDeliveryHoldTheBytesOfTheJoin) {
    // Without the user whose id is past the slots (his records stay, without their user).
    otherProgram("DELETE FROM \"user\" WHERE id = " + std::to_string(3 + query::NameCache::kSlots));
    addManyUsers(100, 150);
    expectSameBytesAsTheJoin();
    addManyUsers(100 + std::int64_t{query::NameCache::kSlots}, 150);
    expectSameBytesAsTheJoin();
    otherProgram("UPDATE \"user\" SET last = 'Renamed' WHERE id IN (120, 121)");
    otherProgram("DELETE FROM \"user\" WHERE id = 130");
    expectSameBytesAsTheJoin();
}

TEST_F(NameCacheTest, AUserRenamedOrGoneBetweenTwoListsShowsAsHeIsNow) {
    expectSameBytesAsTheJoin();
    // Another program renames one user and deletes another; the next lists read them afresh.
    otherProgram("UPDATE \"user\" SET first = 'Renamed', handle = 'new' WHERE id = 3");
    // Without the cascade (foreign keys are off on that connection): its records stay, without their user.
    otherProgram("DELETE FROM \"user\" WHERE id = 5");
    expectSameBytesAsTheJoin();
}

}  // namespace
}  // namespace bbs::testing

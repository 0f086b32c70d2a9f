// The user names of the call-log, credit and mail lists come from the query
// engine's name cache: every delivery holds the bytes the join gives, for
// users that share a slot of the cache, users that are gone, names longer
// than their field, and a user renamed between two lists.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "bbs/query/query.h"
#include "fixture.h"
#include "tests/support/opened.h"

namespace bbs::testing {
namespace {

using query::QueryEngine;

// Every delivery of a query, concatenated.
std::vector<std::uint8_t> drain(QueryEngine& engine, const char* table, const char* fields, const char* filter) {
    query::QueryRun run = engine.run(table, fields, filter);
    EXPECT_FALSE(run.refused()) << run.message();
    std::vector<std::uint8_t> all;
    query::Delivery d;
    while (run.next(d)) all.insert(all.end(), d.bytes.begin(), d.bytes.end());
    return all;
}

class NameCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/velloran-names-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        std::string error;
        store::Store::Options options;
        options.passwordCost = store::PasswordCost::Minimum;
        db = bbs::testing::opened(store::Store::create(dir_ + "/bbs.db", options), error);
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
        QueryEngine reference(*db, joined);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.table) + " " + c.fields + (c.filter ? std::string(" ") + c.filter : ""));
            const std::vector<std::uint8_t> want = drain(reference, c.table, c.fields, c.filter);
            ASSERT_GE(want.size(), 4u);
            EXPECT_EQ(drain(*engine, c.table, c.fields, c.filter), want);
        }
    }

    void TearDown() override {
        engine.reset();
        db.reset();
        std::filesystem::remove_all(dir_);
    }

    // Another program's change, on a connection of its own.
    void otherProgram(const std::string& sql) { rawSql(dir_ + "/bbs.db", sql); }

    std::string dir_;
    std::unique_ptr<store::Store> db;
    std::unique_ptr<QueryEngine> engine;
};

TEST_F(NameCacheTest, ListsHoldTheBytesOfTheJoin) { expectSameBytesAsTheJoin(); }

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

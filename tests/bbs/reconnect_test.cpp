// The database server restarted under a running host (its connection cut,
// as a restart or a failover cuts it): the next action says the database
// went away and is done once more on a new connection; a text the server
// lost is run again whole, and nothing of it is applied twice.
#include <gtest/gtest.h>

#include <string>

#include "bbs/query/query.h"
#include "bbs/script/executor.h"
#include "bbs/store/journal.h"
#include "fixture.h"
#include "tests/support/opened.h"

namespace bbs::testing {
namespace {

// Cuts every connection to the database but the cutter's own, and waits until they are gone.
void cutConnections(const std::string& target) {
    const std::string db = target.substr(target.rfind('/') + 1);
    ASSERT_EQ(clusterCommand("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + db +
                             "' AND pid <> pg_backend_pid()"),
              "");
    for (int i = 0; i < 200; ++i) {
        if (clusterCommand("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = '" + db +
                           "' AND pid <> pg_backend_pid()) THEN RAISE 'still there'; END IF; END $$") == "")
            return;
    }
    FAIL() << "the connections to " << db << " stayed";
}

// Cuts the connection in the middle of a text, at its first change.
struct CutAtFirstChange : script::ChangeObserver {
    std::string target;
    int changes = 0;
    bbs::Status onChange(const script::Change&) override {
        if (++changes == 1) cutConnections(target);
        return bbs::Status::success();
    }
};

class ServerRestart : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPostgres()) GTEST_SKIP() << "about a database server";
        std::string error;
        target_ = newPostgresDatabase(error);
        ASSERT_FALSE(target_.empty()) << error;
        store::Store::Options options;
        options.passwordCost = store::PasswordCost::Minimum;
        db_ = bbs::testing::opened(store::Store::create(target_, options), error);
        ASSERT_TRUE(db_) << error;
        store::UserRow u;
        u.id = 17;
        u.last = "Zzyzx";
        u.fields["City"] = std::string("Rome");
        ASSERT_EQ(db_->insertUser(u), 17);
    }
    std::string city() {
        const auto v = db_->readField(store::userTable(), 17, *store::userTable().field("City"));
        return v ? std::get<std::string>(*v) : "(none)";
    }
    std::string target_;
    std::unique_ptr<store::Store> db_;
};

TEST_F(ServerRestart, TheNextQueryIsAnsweredOnANewConnectionAndSaysSo) {
    query::QueryEngine engine(*db_);
    for (const char* filter : std::initializer_list<const char*>{"id==17", nullptr}) {
        cutConnections(target_);
        auto run = engine.run("user", "id,last,first,handle", filter);
        ASSERT_FALSE(run.refused()) << run.message();
        query::Delivery d;
        ASSERT_TRUE(run.next(d));
        EXPECT_FALSE(d.bytes.empty());
        EXPECT_NE(db_->takeReconnectNotice().find("the database went away"), std::string::npos);
        EXPECT_EQ(db_->takeReconnectNotice(), "") << "said once";
    }
}

TEST_F(ServerRestart, ATextAfterTheCutIsSavedAndSaysSo) {
    script::Executor executor(*db_);
    cutConnections(target_);
    const auto r = executor.execute("[set(user,17,City=\"Oslo\")]");
    EXPECT_TRUE(r.committed) << r.messages();
    EXPECT_NE(r.notice.find("the database went away"), std::string::npos) << r.messages();
    EXPECT_EQ(city(), "Oslo");
}

TEST_F(ServerRestart, ATextCutInTheMiddleIsRunAgainWholeAndJournalledOnce) {
    CutAtFirstChange cut;
    cut.target = target_;
    script::Executor executor(*db_, &cut);
    const auto r = executor.execute("[set(user,17,City=\"Oslo\")][set(user,17,State=\"OR\")]");
    EXPECT_TRUE(r.committed) << r.messages();
    EXPECT_EQ(r.rejected(), 0) << r.messages();
    EXPECT_NE(r.messages().find("the database went away"), std::string::npos) << r.messages();
    EXPECT_EQ(city(), "Oslo");
    store::Journal journal(*db_);
    EXPECT_EQ(journal.entries({}).value_or({}).size(), 2u) << "each change journalled once";
}

}  // namespace
}  // namespace bbs::testing

// Moving a BBS with bbshost copy: the demo database to the engine under test
// and back to a new SQLite file, every table alike to the byte (values and
// their kinds), card numbers readable; a target that holds a BBS refused.
// And the same records from both engines for every query the screens make.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <sstream>
#include <string>

#include "bbs/demo/demo.h"
#include "bbs/query/query.h"
#include "bbs/store/tables.h"
#include "shell.h"
#include "tests/support/backends.h"
#include "tests/support/database_dump.h"
#include "tests/support/opened.h"
#include "tests/support/scratch.h"

namespace {

using bbs::testing::dumpDatabase;
using bbs::testing::Outcome;
using bbs::testing::shell;

class BbshostCopy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        // Made first: on PostgreSQL it names the key file every database of the test shares.
        std::string error;
        middle_ = bbs::testing::freshTarget(dir_ + "/middle.db", error);
        ASSERT_FALSE(middle_.empty()) << error;
        Outcome demo = shell(std::string(BBSHOST_PATH) + " demo " + dir_ + "/demo.db --users 40 --credits 80 --log 200 --mail 40");
        ASSERT_EQ(demo.status, 0) << demo.out;
        // Some history too, so the journal and its kept records travel.
        const std::string script = dir_ + "/save.bbs";
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("press \"Execute\"\ntype 12 sysop\npress \"Search\"\npress \"Limits\"\ntype 201 45\n"
                   "press \"UPDATE\"\n", f);
        std::fclose(f);
        Outcome saved = shell(std::string(BBSHOST_PATH) + " --db " + dir_ + "/demo.db --plugin " VELLORAN_PLUGIN_PATH
                              " --script " + script);
        ASSERT_EQ(saved.status, 0) << saved.out;
    }
    Outcome copy(const std::string& from, const std::string& to) {
        return shell(std::string(BBSHOST_PATH) + " copy --from " + from + " --to " + to + " </dev/null");
    }
    bbs::testing::ScratchDir scratch_{"copy"};
    std::string dir_ = scratch_.path(), middle_;
};

TEST_F(BbshostCopy, TheDemoGoesThereAndBackAlikeToTheByte) {
    std::string error;
    const std::string& middle = middle_;
    const std::string demo = dir_ + "/demo.db", back = dir_ + "/back.db";
    Outcome there = copy(demo, middle);
    ASSERT_EQ(there.status, 0) << there.out;
    EXPECT_NE(there.out.find("every table's rows and checksum read back alike"), std::string::npos) << there.out;
    Outcome again = copy(middle, back);
    ASSERT_EQ(again.status, 0) << again.out;
    // The checksums printed are the same both ways.
    auto sums = [](const std::string& out) {
        std::string lines;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);)
            if (l.rfind("  ", 0) == 0) lines += l + "\n";
        return lines;
    };
    EXPECT_EQ(sums(there.out), sums(again.out));

    const std::string before = dumpDatabase(demo);
    EXPECT_NE(before.find("[credit]\ni:1|"), std::string::npos) << "the demo has credits";
    EXPECT_NE(before.find("[journal]\ni:1|"), std::string::npos) << "and history";
    EXPECT_EQ(dumpDatabase(middle), before);
    EXPECT_EQ(dumpDatabase(back), before);

    // The card numbers open under the key that came along.
    auto a = bbs::testing::opened(bbs::store::Store::open(demo), error);
    ASSERT_TRUE(a) << error;
    auto b = bbs::testing::opened(bbs::store::Store::open(back), error);
    ASSERT_TRUE(b) << error;
    const auto& t = bbs::store::creditTable();
    const auto number = a->readField(t, 1, *t.field("Number"));
    ASSERT_TRUE(number);
    EXPECT_FALSE(std::get<std::string>(*number).empty());
    EXPECT_EQ(b->readField(t, 1, *t.field("Number")), number);

    if (bbs::testing::onPostgres()) {
        // A server's database has no place beside it for the key: the sysop is told how to name one, once.
        const char* named = std::getenv("VELLORAN_KEY_FILE");
        const std::string shared = named ? named : "";
        unsetenv("VELLORAN_KEY_FILE");
        auto server = bbs::testing::opened(bbs::store::Store::open(middle), error);
        setenv("VELLORAN_KEY_FILE", shared.c_str(), 1);
        ASSERT_TRUE(server) << error;
        EXPECT_EQ(server->cardKeyStatus().code, bbs::Code::NotFound);
        EXPECT_EQ(server->cardKeyStatus().message, "no card key file is named for this database (give --key FILE or "
                                                   "VELLORAN_KEY_FILE): card numbers are shown empty and cannot be saved");
    }
}

TEST_F(BbshostCopy, ATargetThatHoldsABbsIsRefusedAndLeftAsItWas) {
    std::string error;
    const std::string target = bbs::testing::freshTarget(dir_ + "/target.db", error);
    ASSERT_FALSE(target.empty()) << error;
    ASSERT_EQ(copy(dir_ + "/demo.db", target).status, 0);
    const std::string held = dumpDatabase(target);
    Outcome r = copy(dir_ + "/demo.db", target);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(r.out.find("already holds a BBS") != std::string::npos ||
                r.out.find("the file exists already") != std::string::npos)
        << r.out;
    EXPECT_EQ(dumpDatabase(target), held);
    r = copy(dir_ + "/none.db", dir_ + "/other.db");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(access((dir_ + "/other.db").c_str(), F_OK), 0) << "a failed copy left a file";
}

// The records of every query the screens make, byte for byte, from a copy on
// the engine under test and from the SQLite original.
TEST_F(BbshostCopy, EveryQueryGivesTheSameRecordsOnBothEngines) {
    std::string error;
    const std::string& middle = middle_;
    ASSERT_EQ(copy(dir_ + "/demo.db", middle).status, 0);
    auto a = bbs::testing::opened(bbs::store::Store::open(dir_ + "/demo.db"), error);
    ASSERT_TRUE(a) << error;
    auto b = bbs::testing::opened(bbs::store::Store::open(middle), error);
    ASSERT_TRUE(b) << error;
    EXPECT_STREQ(b->backendName(), bbs::testing::backendName());
    bbs::query::QueryEngine qa(*a), qb(*b);
    const struct {
        const char *table, *fields, *filter;
    } queries[] = {
        {"user", "id,last,first,handle", nullptr},
        {"user", "id,first,middle,last,handle,city,state,country", "id==2"},
        {"user", "first,middle,last", "id==3"},
        {"user", "all", "id==1"},
        {"userflag", "all", "id==1"},
        {"Credit", "ID,UserID,First,Last,Amount,Date,Processed,Approval,Item", nullptr},
        {"Credit", "ID,UserID,First,Last,Amount,Date,Processed,Approval,Item", "UserID==2"},
        {"Credit", "all", "ID==1"},
        {"Log", "ID,UserID,First,Middle,Last,Handle,Date,Second,Code", nullptr},
        {"mail", "ID,first,middle,last,handle,sent,sendfirst,sendlast,received,subject", "userid==1"},
        {"mail", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "ID==1"},
    };
    for (const auto& q : queries) {
        auto ra = qa.run(q.table, q.fields, q.filter);
        auto rb = qb.run(q.table, q.fields, q.filter);
        std::vector<std::uint8_t> all[2];
        for (auto* r : {&ra, &rb}) {
            bbs::query::Delivery d;
            while (r->next(d)) all[r == &rb].insert(all[r == &rb].end(), d.bytes.begin(), d.bytes.end());
        }
        EXPECT_FALSE(all[0].empty()) << q.table << " " << q.fields;
        EXPECT_TRUE(all[0] == all[1]) << q.table << " " << q.fields << (q.filter ? q.filter : "");
    }
}

}  // namespace

// The query engine: record packing against hand-made bytes of every layout,
// the query rules, and streaming in bounded deliveries.
#include <gtest/gtest.h>

#include "bbs/query/layouts.h"
#include "bbs/query/query.h"
#include "fixture.h"

namespace bbs::testing {
namespace {

using query::Delivery;
using query::QueryEngine;
using store::FieldValue;

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = memoryStore();
        store::UserRow u;
        u.id = 17;
        u.first = "John";
        u.middle = "Q";
        u.last = "Smith";
        u.handle = "JSmith";
        u.fields = {
            {"BytesUploaded", 100001}, {"FilesUploaded", 12}, {"BytesDownloaded", 200002}, {"FilesDownloaded", -3},
            {"Balance", 123456}, {"TotalRevenue", 999}, {"LastCall", 60000000}, {"TotalCalls", 321},
            {"DayByteLeft", 11}, {"WeekByteLeft", 12}, {"MonthByteLeft", 13}, {"PermByte", 14},
            {"DayTimeLeft", 21}, {"WeekTimeLeft", 22}, {"MonthTimeLeft", -32768}, {"PermTime", 70000},
            {"FirstCall", 50000000}, {"expiration", 65000000}, {"CallByte", 31}, {"DayByte", 32},
            {"WeekByte", 33}, {"MonthByte", 34}, {"CallTime", 41}, {"DayTime", 42}, {"WeekTime", 43},
            {"MonthTime", 44}, {"birth", 20000000}, {"OtherMail", -2147483647 - 1},
            {"Title", std::string("Dr.")}, {"Position", std::string("Boss")}, {"Company", std::string("Acme")},
            {"Address1", std::string("1 Main St")}, {"Address2", std::string("Apt 2")},
            {"City", std::string("Springfield")}, {"State", std::string("OR")}, {"Country", std::string("USA")},
            {"Postal", std::string("97000")}, {"PhoneHome", std::string("555-1")}, {"PhoneWork", std::string("555-2")},
            {"PhoneFax", std::string("555-3")}, {"PhoneBBS", std::string("555-4")},
            {"FirstCallFrom", std::string("Salem")}, {"LastCallFrom", std::string("Eugene")},
            {"LocalNet", std::string("jsmith")}, {"NetID", std::string(70, 'n')},
        };
        u.passwordHash = "not a real hash";
        ASSERT_EQ(db->insertUser(u), 17);
        store::UserRow v;
        v.id = 18;
        v.first = "Ann";
        v.last = "Abcdefghijklmnopqrstuvwxyz";  // 26 characters: cut to 20
        v.handle = std::string(50, 'h');
        ASSERT_EQ(db->insertUser(v), 18);
        for (const char* f : {"abc", "b", "sysop"}) ASSERT_TRUE(db->addFlag(17, f));

        store::CreditRow c;
        c.id = 5;
        c.userId = 17;
        c.amount = 1999;
        c.date = 60001440;
        c.processed = 60002880;
        c.expire = 61000000;
        c.card = "VISA";
        c.number = "4111";
        c.approval = "A1";
        c.item = "1 Month";
        c.holder = "John Smith";
        c.address = "1 Main St\r\nSpringfield";
        ASSERT_EQ(db->insertCredit(c), 5);
        c.id = 6;
        c.userId = 18;
        c.processed = kEmpty32;
        c.approval = "";
        ASSERT_EQ(db->insertCredit(c), 6);

        store::LogRow l;
        l.id = 7;
        l.userId = 17;
        l.date = 60000061;
        l.second = 42;
        l.code = 15;
        ASSERT_EQ(db->insertLog(l), 7);

        store::MailRow m;
        m.id = 9;
        m.userId = 17;
        m.fromId = 18;
        m.sent = 60000100;
        m.received = kEmpty32;
        m.attach = "GAME.ZIP";
        m.subject = "Hello";
        m.body = "Line one\r\nLine two\t(tab)";
        ASSERT_EQ(db->insertMail(m), 9);
        engine = std::make_unique<QueryEngine>(*db);
    }

    // Runs a query that must deliver exactly one bare record.
    std::vector<std::uint8_t> bare(const char* table, const char* fields, const char* filter) {
        query::QueryRun run = engine->run(table, fields, filter);
        EXPECT_FALSE(run.refused()) << run.message();
        EXPECT_TRUE(run.bare());
        Delivery d;
        EXPECT_TRUE(run.next(d)) << run.message();
        EXPECT_FALSE(d.more);
        Delivery after;
        EXPECT_FALSE(run.next(after));
        return d.bytes;
    }

    // Every delivery of a list query, checked for its framing.
    std::vector<Delivery> list(const char* table, const char* fields, const char* filter) {
        query::QueryRun run = engine->run(table, fields, filter);
        EXPECT_FALSE(run.refused()) << run.message();
        EXPECT_FALSE(run.bare());
        std::vector<Delivery> all;
        Delivery d;
        while (run.next(d)) all.push_back(d);
        EXPECT_FALSE(all.empty());
        for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].more, i + 1 < all.size());
        return all;
    }

    std::unique_ptr<store::Store> db;
    std::unique_ptr<QueryEngine> engine;
};

TEST_F(QueryTest, UserIndexRecordsComeInOneBlock) {
    const auto all = list("user", "id,last,first,handle", nullptr);
    ASSERT_EQ(all.size(), 1u);
    Bytes want(4 + 2 * 87);
    want.i32(0, 2);
    want.i32(4, 17).text(8, "Smith").text(29, "John").text(50, "JSmith");
    want.i32(91, 18).text(95, "Abcdefghijklmnopqrst").text(116, "Ann").text(137, std::string(40, 'h'));
    EXPECT_EQ(firstDifference(all[0].bytes, want.b), "");
}

TEST_F(QueryTest, UserBriefAndNameRecords) {
    Bytes brief(193);
    brief.i32(0, 17).text(4, "John").text(25, "Q").text(46, "Smith").text(67, "JSmith");
    brief.text(108, "Springfield").text(149, "OR").text(152, "USA");
    EXPECT_EQ(firstDifference(bare("user", "id,first,middle,last,handle,city,state,country", "id==17"), brief.b), "");

    Bytes name(63);
    name.text(0, "John").text(21, "Q").text(42, "Smith");
    EXPECT_EQ(firstDifference(bare("user", "first,middle,last", "id==17"), name.b), "");
}

TEST_F(QueryTest, FullUserRecord) {
    Bytes w(696);
    w.i32(0, 17).i32(4, 100001).i16(8, 12).i32(10, 200002).i16(14, -3).i32(16, 123456).i32(20, 999);
    w.i32(24, 60000000).i16(28, 321).i32(30, 11).i32(34, 12).i32(38, 13).i32(42, 14);
    w.i16(46, 21).i16(48, 22).i16(50, -32768).i32(52, 70000);
    w.text(56, "John").text(77, "Q").text(98, "Smith").text(119, "JSmith");
    w.i32(160, 50000000).i32(164, 65000000);  // 168..171 unused, zero
    w.i32(172, 31).i32(176, 32).i32(180, 33).i32(184, 34);
    w.i16(188, 41).i16(190, 42).i16(192, 43).i16(194, 44);  // 196..197 unused, zero
    w.i32(198, 20000000).i32(202, -2147483647 - 1);
    w.text(206, "********");  // the placeholder, never the stored hash
    w.text(227, "Dr.").text(238, "Boss").text(259, "Acme").text(310, "1 Main St").text(351, "Apt 2");
    w.text(392, "Springfield").text(433, "OR").text(436, "USA").text(477, "97000");
    w.text(488, "555-1").text(509, "555-2").text(530, "555-3").text(551, "555-4");
    w.text(572, "Salem").text(593, "Eugene").text(614, "jsmith").text(635, std::string(60, 'n'));
    EXPECT_EQ(firstDifference(bare("user", "all", "id==17"), w.b), "");
}

TEST_F(QueryTest, UserFlagRecord) {
    Bytes w(6 + 3 * 11);
    w.i32(0, 17).i16(4, 3).text(6, "abc").text(17, "b").text(28, "sysop");
    EXPECT_EQ(firstDifference(bare("userflag", "all", "id==17"), w.b), "");
    // A user without flags still gets a record, with count 0.
    Bytes none(6);
    none.i32(0, 18);
    EXPECT_EQ(firstDifference(bare("userflag", "all", "id==18"), none.b), "");
}

TEST_F(QueryTest, CreditListAndFullRecords) {
    const auto all = list("Credit", "ID,UserID,First,Last,Amount,Date,Processed,Approval,Item", "UserID==17");
    ASSERT_EQ(all.size(), 1u);
    Bytes w(4 + 114);
    w.i32(0, 1);
    w.i32(4, 5).i32(8, 17).text(12, "John").text(33, "Smith").i32(54, 1999).i32(58, 60001440);
    w.i32(62, 60002880).text(66, "A1").text(77, "1 Month");
    EXPECT_EQ(firstDifference(all[0].bytes, w.b), "");

    Bytes c(519);
    c.i32(0, 5).i32(4, 17).text(8, "John").text(50, "Smith");  // 29..49 and 71..111 unused
    c.i32(112, 61000000).i32(116, 1999).i32(120, 60001440).i32(124, 60002880);
    c.text(128, "VISA").text(149, "4111").text(170, "A1").text(181, "1 Month").text(222, "John Smith");
    c.text(263, "1 Main St\r\nSpringfield");
    EXPECT_EQ(firstDifference(bare("Credit", "all", "ID==5"), c.b), "");
}

TEST_F(QueryTest, LogListRecord) {
    const auto all = list("Log", "ID,UserID,First,Middle,Last,Handle,Date,Second,Code", "UserID==17");
    ASSERT_EQ(all.size(), 1u);
    Bytes w(4 + 118);
    w.i32(0, 1);
    w.i32(4, 7).i32(8, 17).text(12, "John").text(33, "Q").text(54, "Smith").text(75, "JSmith");
    w.i32(116, 60000061).u8(120, 42).u8(121, 15);
    EXPECT_EQ(firstDifference(all[0].bytes, w.b), "");
}

TEST_F(QueryTest, MailListAndMailRecords) {
    const auto all = list("mail", "ID,first,middle,last,handle,sent,sendfirst,sendlast,received,subject", "userid==17");
    ASSERT_EQ(all.size(), 1u);
    Bytes w(4 + 199);
    w.i32(0, 1);
    w.i32(4, 9).text(8, "John").text(29, "Q").text(50, "Smith").text(71, "JSmith").i32(112, 60000100);
    w.text(116, "Ann").text(137, "Abcdefghijklmnopqrst").i32(158, -2147483647 - 1).text(162, "Hello");
    EXPECT_EQ(firstDifference(all[0].bytes, w.b), "");

    const std::string body = "Line one\r\nLine two\t(tab)";
    Bytes m(525 + body.size() + 1);
    m.i32(0, 9).i32(4, 17).text(8, "John").text(29, "Q").text(50, "Smith").text(71, "JSmith");
    m.i32(112, 18).text(116, "Ann").text(158, "Abcdefghijklmnopqrst").text(179, std::string(40, 'h'));
    m.i32(220, 60000100).i32(224, -2147483647 - 1).text(228, "GAME.ZIP").text(484, "Hello").text(525, body);
    EXPECT_EQ(firstDifference(bare("mail", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "ID==9"), m.b), "");
    EXPECT_EQ(firstDifference(bare("mail", "all", "ID==9"), m.b), "");
}

// The full records take their offsets from the plug-in's layouts and their
// widths from the catalog: the two must agree, or a packed text would run
// into the field after it.
TEST(FullRecordLayouts, EveryFieldTakesTheCatalogsWidthWithinItsRecord) {
    for (const store::TableDef* table :
         {&store::userTable(), &store::creditTable(), &store::logTable(), &store::mailTable()}) {
        const query::RecordLayout* layout = query::fullRecordLayout(*table);
        ASSERT_NE(layout, nullptr) << table->name;
        std::size_t end = 0;
        for (const query::LayoutField& lf : layout->fields) {
            const store::FieldDef* f = table->field(lf.field);
            ASSERT_NE(f, nullptr) << layout->name << ": " << lf.field;
            EXPECT_EQ(f->width, lf.width) << layout->name << ": " << lf.field;
            EXPECT_GE(lf.offset, end) << layout->name << ": " << lf.field << " overlaps the field before it";
            end = lf.offset + lf.width;
        }
        EXPECT_EQ(end, layout->size) << layout->name;
    }
}

TEST_F(QueryTest, NamesMatchWithoutRegardToCase) {
    EXPECT_EQ(bare("CREDIT", "all", "id==5"), bare("credit", "ALL", "ID==5"));
    EXPECT_EQ(bare("User", "FIRST,Middle,last", "ID==17"), bare("user", "first,middle,last", "id==17"));
}

TEST_F(QueryTest, AbsentKeyDeliversNothingWithAMessage) {
    struct Case { const char* table; const char* fields; const char* filter; const char* message; };
    const Case cases[] = {
        {"user", "all", "id==99", "user 99: no such record"},
        {"userflag", "all", "id==99", "userflag 99: no such record"},
        {"Credit", "all", "ID==-1", "Credit -1: no such record"},
        {"mail", "all", "ID==2147483647", "mail 2147483647: no such record"},
    };
    for (const Case& c : cases) {
        query::QueryRun run = engine->run(c.table, c.fields, c.filter);
        ASSERT_FALSE(run.refused()) << c.filter << ": " << run.message();
        Delivery d;
        EXPECT_FALSE(run.next(d)) << c.table;
        EXPECT_EQ(run.message(), c.message);
    }
}

TEST_F(QueryTest, NothingMatchingGivesOneEmptyLastBlock) {
    const auto all = list("Credit", "ID,UserID", "UserID==99");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].bytes, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_FALSE(all[0].more);
}

TEST_F(QueryTest, BadQueriesAreRefusedWithAMessage) {
    struct Case { const char* table; const char* fields; const char* filter; const char* message; };
    const Case cases[] = {
        {"users", "id", nullptr, "Query: no table 'users' (tables: user, userflag, Credit, Log, mail)"},
        {"user", "id,bogus", nullptr, "user: no field 'bogus'"},
        {"user", "", nullptr, "user: the field list is empty"},
        {"user", "id,,last", nullptr, "user: empty name in the field list 'id,,last'"},
        {"mail", "0,16", "ID==9", "mail: no field number 16 (0 to 15)"},
        {"mail", "99999999999999999999", "ID==9", "mail: no field number 99999999999999999999 (0 to 15)"},
        {"mail", "ID,body", nullptr, "mail: body can be read only for one record (ID==number)"},
        {"mail", "body,ID", "ID==9", "mail: body must be the last field of the list"},
        {"userflag", "id", "id==17", "userflag: only the field list 'all' is known"},
        {"userflag", "all", nullptr, "userflag: give one user with the filter id==number"},
        {"user", "id", "id=17", "user: filter 'id=17' not understood; only field==number is"},
        {"user", "id", "id>=17", "user: filter 'id>=17' not understood; only field==number is"},
        {"user", "id", "id==17==18", "user: filter 'id==17==18' not understood; only field==number is"},
        {"user", "id", "City==17", "user: filter on City: only number fields can be filtered"},
        {"user", "id", "nosuch==1", "user: filter on 'nosuch': no such field"},
        {"user", "id", "id==abc", "user: filter on id: 'abc' is not a number"},
        {"user", "id", "id==2147483648", "user: filter on id: 2147483648 is out of range"},
        {"user", "id", "id==", "user: filter on id: '' is not a number"},
        // Attempts to reach the SQL: every one is refused before any SQL is built.
        {"user", "id", "id==1 OR 1=1", "user: filter on id: '1 OR 1=1' is not a number"},
        {"user", "id", "id==1; DROP TABLE user", "user: filter on id: '1; DROP TABLE user' is not a number"},
        {"user", "id", "1==1", "user: filter on '1': no such field"},
        {"user", "id", "id OR 1==1", "user: filter 'id OR 1==1' not understood; only field==number is"},
        {"user", "id,(SELECT PasswordHash FROM user)", nullptr, "user: no field '(SELECT PasswordHash FROM user)'"},
        {"user", "PasswordHash", nullptr, "user: no field 'PasswordHash'"},
        {"user\" t; --", "id", nullptr, "Query: no table 'user\" t; --' (tables: user, userflag, Credit, Log, mail)"},
        {"sqlite_master", "name", nullptr, "Query: no table 'sqlite_master' (tables: user, userflag, Credit, Log, mail)"},
    };
    for (const Case& c : cases) {
        query::QueryRun run = engine->run(c.table, c.fields, c.filter);
        EXPECT_TRUE(run.refused()) << c.table << " / " << c.fields;
        EXPECT_EQ(run.message(), c.message);
        Delivery d;
        EXPECT_FALSE(run.next(d));
    }
    EXPECT_EQ(db->count(store::userTable()), 2);
}

TEST_F(QueryTest, BlanksAroundFilterPartsAreAllowed) {
    EXPECT_EQ(bare("user", "first", " id == 17 "), bare("user", "first", "id==17"));
}

// Many rows, small deliveries: every record arrives once, in key order, each
// delivery bounded, and only the last has more == false.
TEST(QueryStreamTest, DeliversBoundedChunksInKeyOrder) {
    auto db = memoryStore();
    store::UserRow u;
    u.last = "Smith";
    for (int i = 0; i < 1000; ++i) ASSERT_NE(db->insertUser(u), 0);
    QueryEngine::Options options;
    options.maxDeliveryBytes = 87 * 64;  // 64 UserIndexRecords
    QueryEngine engine(*db, options);
    query::QueryRun run = engine.run("user", "id,last,first,handle", nullptr);
    ASSERT_FALSE(run.refused()) << run.message();
    Delivery d;
    std::int32_t expectId = 1;
    int deliveries = 0;
    bool last = false;
    while (run.next(d)) {
        ASSERT_FALSE(last) << "a delivery after the last one";
        ++deliveries;
        std::int32_t count;
        std::memcpy(&count, d.bytes.data(), 4);
        ASSERT_LE(count, 64);
        ASSERT_EQ(d.bytes.size(), 4u + 87u * static_cast<std::size_t>(count));
        for (std::int32_t k = 0; k < count; ++k) {
            std::int32_t id;
            std::memcpy(&id, d.bytes.data() + 4 + 87 * k, 4);
            ASSERT_EQ(id, expectId++);
        }
        last = !d.more;
    }
    EXPECT_TRUE(last);
    EXPECT_EQ(expectId, 1001);
    EXPECT_EQ(deliveries, 16);  // 15 full blocks and one of 40; no empty block after an exact fit
}

TEST(QueryStreamTest, ExactMultipleEndsWithoutAnEmptyBlock) {
    auto db = memoryStore();
    store::UserRow u;
    for (int i = 0; i < 128; ++i) ASSERT_NE(db->insertUser(u), 0);
    QueryEngine::Options options;
    options.maxDeliveryBytes = 87 * 64;
    QueryEngine engine(*db, options);
    query::QueryRun run = engine.run("user", "id,last,first,handle", nullptr);
    Delivery d;
    std::vector<bool> more;
    while (run.next(d)) more.push_back(d.more);
    EXPECT_EQ(more, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace bbs::testing

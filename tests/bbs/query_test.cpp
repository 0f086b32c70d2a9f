// The query engine: record packing against hand-made bytes of every layout,
// the query rules, and streaming in bounded deliveries.
#include <gtest/gtest.h>

#include "bbs/query/layouts.h"
#include "bbs/query/query.h"
#include "fixture.h"
#include "screens/calllog/log_layout.h"
#include "screens/credits/credit_layouts.h"
#include "screens/flags/flag_layout.h"
#include "screens/limits/user_layout.h"
#include "screens/mail/mail_layouts.h"
#include "screens/users/user_layouts.h"

namespace bbs::testing {
namespace {

using query::Delivery;
using query::QueryEngine;
using store::FieldValue;

// Each test starts from the same two users and their records, stored under fixed ids, so expected
// bytes can be written out by hand. User 17 has the fields, flags, log and mail; user 18 has
// over-long names and is the one whom filters on 17 must leave out.
class QueryTest : public ::testing::Test {
protected:
    // The users go in first because the credit, log and mail rows refer to them. A failed ASSERT
    // here ends the setup, and the test body is then not run.
    void SetUp() override {
        db = memoryStore();
        store::UserRow u;
        u.id = 17;
        u.first = "John";
        u.middle = "Q";
        u.last = "Smith";
        u.handle = "JSmith";
        // The values are mostly different from one another, so a number or text packed at its
        // neighbour's offset shows up. Some sit at limits: 70000 does not fit in 16 bits,
        // -2147483648 is the lowest 32-bit number (written as a difference because 2147483648 is
        // no int literal), and the 70 letters of NetID exceed its field.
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
        // A recognisable text that must not turn up in a packed record; FullUserRecord expects
        // eight asterisks in the password field instead.
        u.passwordHash = "not a real hash";
        ASSERT_EQ(db->insertUser(u), 17);
        // The middle name and the extra fields stay unset. The handle has 50 characters, of which
        // the expected records keep 40.
        store::UserRow v;
        v.id = 18;
        v.first = "Ann";
        v.last = "Abcdefghijklmnopqrstuvwxyz";  // 26 characters: cut to 20
        v.handle = std::string(50, 'h');
        ASSERT_EQ(db->insertUser(v), 18);
        // User 18 gets no flags, which gives UserFlagRecord its case of a record with count 0.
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
        // The same row object is inserted again, so card, item, holder and the rest carry over
        // from credit 5. What differs is the owner, the empty approval and the processed date; a
        // list for user 17 must hold one credit, not two.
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

        // Receiver and sender are different users, so a record that took both names from one user
        // would not match. The body has a line break and a tab, which must come through unchanged.
        store::MailRow m;
        m.id = 9;
        m.userId = 17;
        m.fromId = 18;
        m.sent = 60000100;
        // The mail records expect this value as -2147483648 in the received field.
        m.received = kEmpty32;
        m.attach = "GAME.ZIP";
        m.subject = "Hello";
        m.body = "Line one\r\nLine two\t(tab)";
        ASSERT_EQ(db->insertMail(m), 9);
        // Default options: the few rows made above fit in one delivery, which the list tests rely
        // on when they ask for a single block.
        engine = std::make_unique<QueryEngine>(*db);
    }

    // Runs a query that must deliver exactly one bare record.
    std::vector<std::uint8_t> bare(const char* table, const char* fields, const char* filter) {
        // The checks are EXPECT and not ASSERT because a gtest ASSERT can't be used in a function
        // that returns a value. After a failure the function goes on, and the caller's comparison
        // fails too.
        query::QueryRun run = engine->run(table, fields, filter);
        EXPECT_FALSE(run.refused()) << run.message();
        EXPECT_TRUE(run.bare());
        Delivery d;
        EXPECT_TRUE(run.next(d)) << run.message();
        EXPECT_FALSE(d.more);
        // The second call gets a Delivery of its own, so that whatever it does to its argument
        // can't change the bytes returned.
        Delivery after;
        EXPECT_FALSE(run.next(after));
        return d.bytes;
    }

    // Every delivery of a list query, checked for its framing.
    std::vector<Delivery> list(const char* table, const char* fields, const char* filter) {
        // A list differs from a bare record in that its bytes start with a 32-bit record count.
        // The caller compares that count; this function checks the flags.
        query::QueryRun run = engine->run(table, fields, filter);
        EXPECT_FALSE(run.refused()) << run.message();
        EXPECT_FALSE(run.bare());
        std::vector<Delivery> all;
        // One Delivery serves the whole loop, and push_back stores a copy before the next call
        // overwrites it.
        Delivery d;
        while (run.next(d)) all.push_back(d);
        EXPECT_FALSE(all.empty());
        // With three deliveries the flags must be true, true, false. A single delivery must have
        // false.
        for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].more, i + 1 < all.size());
        return all;
    }

    // Members are destroyed in reverse order, so the engine, which is built on *db, goes before
    // the store. Keep db declared first.
    std::unique_ptr<store::Store> db;
    std::unique_ptr<QueryEngine> engine;
};

// Expected bytes are written with the plug-in's layouts: the host must pack
// each field where the screens read it.
TEST_F(QueryTest, UserIndexRecordsComeInOneBlock) {
    namespace r = user_index_record;
    // Without a filter the query covers the whole table, and both users must come in order of id.
    const auto all = list("user", r::kFields, nullptr);
    ASSERT_EQ(all.size(), 1u);
    // A block is the 4-byte count followed by the records with no gap between them: the first at
    // 4, the second at 4 + kSize.
    Bytes want(4 + 2 * r::kSize);
    want.i32(0, 2);
    want.record(4).number(r::kId, 17).text(r::kLast, "Smith").text(r::kFirst, "John").text(r::kHandle, "JSmith");
    // The field for the last name keeps 20 letters, a to t, since its final byte is left for the
    // closing zero. The handle is cut from 50 to 40 in the same way.
    want.record(4 + r::kSize).number(r::kId, 18).text(r::kLast, "Abcdefghijklmnopqrst").text(r::kFirst, "Ann");
    want.text(r::kHandle, std::string(40, 'h'));
    EXPECT_EQ(firstDifference(all[0].bytes, want.b), "");
}

// A filter on the table's own id selects one record, so the answer is bare: no count in front. The
// city, state and country come from the user's extra fields.
TEST_F(QueryTest, UserBriefAndNameRecords) {
    namespace r = user_brief_record;
    Bytes brief(r::kSize);
    brief.number(r::kId, 17).text(r::kFirst, "John").text(r::kMiddle, "Q").text(r::kLast, "Smith");
    brief.text(r::kHandle, "JSmith").text(r::kCity, "Springfield").text(r::kState, "OR").text(r::kCountry, "USA");
    EXPECT_EQ(firstDifference(bare("user", r::kFields, "id==17"), brief.b), "");

    namespace n = user_name_record;
    // The field list has no id although the filter uses it: a field can be filtered on without
    // being delivered.
    Bytes name(n::kSize);
    name.text(n::kFirst, "John").text(n::kMiddle, "Q").text(n::kLast, "Smith");
    EXPECT_EQ(firstDifference(bare("user", n::kFields, "id==17"), name.b), "");
}

TEST_F(QueryTest, FullUserRecord) {
    using namespace user_record;
    // The buffer is sized for the whole record, so bytes that no line below sets are compared as
    // well.
    Bytes w(kSize);
    w.number(kId, 17).number(kBytesUploaded, 100001).number(kFilesUploaded, 12).number(kBytesDownloaded, 200002);
    w.number(kFilesDownloaded, -3).number(kBalance, 123456).number(kTotalRevenue, 999);
    w.number(kLastCall, 60000000).number(kTotalCalls, 321).number(kDayByteLeft, 11).number(kWeekByteLeft, 12);
    w.number(kMonthByteLeft, 13).number(kPermByte, 14);
    w.number(kDayTimeLeft, 21).number(kWeekTimeLeft, 22).number(kMonthTimeLeft, -32768).number(kPermTime, 70000);
    w.text(kFirst, "John").text(kMiddle, "Q").text(kLast, "Smith").text(kHandle, "JSmith");
    w.number(kFirstCall, 50000000).number(kExpiration, 65000000);  // kUnused168 stays zero
    w.number(kCallByte, 31).number(kDayByte, 32).number(kWeekByte, 33).number(kMonthByte, 34);
    w.number(kCallTime, 41).number(kDayTime, 42).number(kWeekTime, 43).number(kMonthTime, 44);  // kUnused196 zero
    w.number(kBirth, 20000000).number(kOtherMail, -2147483647 - 1);
    w.text(kPassword, "********");  // the placeholder, never the stored hash
    w.text(kTitle, "Dr.").text(kPosition, "Boss").text(kCompany, "Acme").text(kAddress1, "1 Main St");
    w.text(kAddress2, "Apt 2").text(kCity, "Springfield").text(kState, "OR").text(kCountry, "USA");
    w.text(kPostal, "97000").text(kPhoneHome, "555-1").text(kPhoneWork, "555-2").text(kPhoneFax, "555-3");
    w.text(kPhoneBBS, "555-4").text(kFirstCallFrom, "Salem").text(kLastCallFrom, "Eugene");
    // The stored 70 letters are cut to 60, and the field's last byte stays zero.
    w.text(kLocalNet, "jsmith").text(kNetID, std::string(60, 'n'));
    EXPECT_EQ(firstDifference(bare("user", kFields, "id==17"), w.b), "");
}

TEST_F(QueryTest, UserFlagRecord) {
    namespace r = user_flag_record;
    // This record grows with the number of flags: a fixed part with the user and the count, then
    // one entry per flag. Here three entries follow.
    Bytes w(r::SizeFor(3));
    w.number(r::kUserId, 17).number(r::kCount, 3).text(r::Entry(0), "abc").text(r::Entry(1), "b");
    w.text(r::Entry(2), "sysop");
    EXPECT_EQ(firstDifference(bare("userflag", r::kFields, "id==17"), w.b), "");
    // A user without flags still gets a record, with count 0.
    Bytes none(r::SizeFor(0));
    // The count is not written because the buffer already holds zero there. User 18 exists, which
    // sets this apart from an unknown user, who gets no record at all.
    none.number(r::kUserId, 18);
    EXPECT_EQ(firstDifference(bare("userflag", r::kFields, "id==18"), none.b), "");
}

TEST_F(QueryTest, CreditListAndFullRecords) {
    namespace l = credit_list_record;
    // UserID is not the key of this table, so the answer is a list with a count even though one
    // credit matches. The filter on ID further down gives a bare record.
    const auto all = list("Credit", l::kFields, "UserID==17");
    ASSERT_EQ(all.size(), 1u);
    Bytes w(4 + l::kSize);
    w.i32(0, 1);
    w.record(4).number(l::kId, 5).number(l::kUserId, 17).text(l::kFirst, "John").text(l::kLast, "Smith");
    w.number(l::kAmount, 1999).number(l::kDate, 60001440).number(l::kProcessed, 60002880);
    w.text(l::kApproval, "A1").text(l::kItem, "1 Month");
    EXPECT_EQ(firstDifference(all[0].bytes, w.b), "");

    namespace c = credit_record;
    // The full record adds the card, holder and address fields to those of the list. The address
    // has a line break that must be kept as two bytes, CR and LF.
    Bytes full(c::kSize);  // kUnused29 and kUnused71 stay zero
    full.number(c::kId, 5).number(c::kUserId, 17).text(c::kFirst, "John").text(c::kLast, "Smith");
    full.number(c::kExpire, 61000000).number(c::kAmount, 1999).number(c::kDate, 60001440);
    full.number(c::kProcessed, 60002880).text(c::kCard, "VISA").text(c::kNumber, "4111").text(c::kApproval, "A1");
    full.text(c::kItem, "1 Month").text(c::kHolder, "John Smith").text(c::kAddress, "1 Main St\r\nSpringfield");
    EXPECT_EQ(firstDifference(bare("Credit", c::kFields, "ID==5"), full.b), "");
}

TEST_F(QueryTest, LogListRecord) {
    namespace r = log_list_record;
    // The names are not part of the log row; they must be those of the user whom its userId points
    // to.
    const auto all = list("Log", r::kFields, "UserID==17");
    ASSERT_EQ(all.size(), 1u);
    Bytes w(4 + r::kSize);
    w.i32(0, 1);
    w.record(4).number(r::kId, 7).number(r::kUserId, 17).text(r::kFirst, "John").text(r::kMiddle, "Q");
    w.text(r::kLast, "Smith").text(r::kHandle, "JSmith").number(r::kDate, 60000061).number(r::kSecond, 42);
    w.number(r::kCode, 15);
    EXPECT_EQ(firstDifference(all[0].bytes, w.b), "");
}

TEST_F(QueryTest, MailListAndMailRecords) {
    namespace l = mail_list_record;
    // The filter is on the receiver. The first names belong to user 17, the send names to user 18,
    // whose last name is cut to 20 letters here too.
    const auto all = list("mail", l::kFields, "userid==17");
    ASSERT_EQ(all.size(), 1u);
    Bytes w(4 + l::kSize);
    w.i32(0, 1);
    w.record(4).number(l::kId, 9).text(l::kFirst, "John").text(l::kMiddle, "Q").text(l::kLast, "Smith");
    w.text(l::kHandle, "JSmith").number(l::kSent, 60000100).text(l::kSendFirst, "Ann");
    w.text(l::kSendLast, "Abcdefghijklmnopqrst").number(l::kReceived, -2147483647 - 1).text(l::kSubject, "Hello");
    EXPECT_EQ(firstDifference(all[0].bytes, w.b), "");

    namespace m = mail_record;
    const std::string body = "Line one\r\nLine two\t(tab)";
    // The body comes last and has no fixed width, so the record ends right after its closing zero.
    // This body has 24 characters and takes 25 bytes after kBody.
    Bytes mail(m::kBody + body.size() + 1);
    mail.number(m::kId, 9).number(m::kUserId, 17).text(m::kFirst, "John").text(m::kMiddle, "Q");
    mail.text(m::kLast, "Smith").text(m::kHandle, "JSmith").number(m::kFromId, 18).text(m::kSendFirst, "Ann");
    mail.text(m::kSendLast, "Abcdefghijklmnopqrst").text(m::kSendHandle, std::string(40, 'h'));
    mail.number(m::kSent, 60000100).number(m::kReceived, -2147483647 - 1).text(m::kAttach, "GAME.ZIP");
    mail.text(m::kSubject, "Hello").text(m::kBody, body);
    EXPECT_EQ(firstDifference(bare("mail", m::kFields, "ID==9"), mail.b), "");
    // The word all must give the same bytes as the field list written out.
    EXPECT_EQ(firstDifference(bare("mail", "all", "ID==9"), mail.b), "");
}

// The full records take their offsets from the plug-in's layouts and their
// widths from the catalog: the two must agree, or a packed text would run
// into the field after it.
TEST(FullRecordLayouts, EveryFieldTakesTheCatalogsWidthWithinItsRecord) {
    for (const store::TableDef* table :
         {&store::userTable(), &store::creditTable(), &store::logTable(), &store::mailTable()}) {
        // The pointer is null for a table without a full layout, so it is checked before the loop
        // uses it.
        const query::RecordLayout* layout = query::fullRecordLayout(*table);
        ASSERT_NE(layout, nullptr) << table->name;
        // The first byte after the fields seen so far. The check below needs the layout's fields
        // in order of offset.
        std::size_t end = 0;
        for (const query::LayoutField& lf : layout->fields) {
            const store::FieldDef* f = table->field(lf.field);
            ASSERT_NE(f, nullptr) << layout->name << ": " << lf.field;
            EXPECT_EQ(f->width, lf.width) << layout->name << ": " << lf.field;
            // An offset beyond end is accepted, since some records have unused bytes between
            // fields; an offset before it means two fields share bytes.
            EXPECT_GE(lf.offset, end) << layout->name << ": " << lf.field << " overlaps the field before it";
            end = lf.offset + lf.width;
        }
        // The last field must reach the end of the record exactly: no field may stick out and no
        // unused bytes may follow it.
        EXPECT_EQ(end, layout->size) << layout->name;
    }
}

// Covers table names, field names, the word all and the filter's field. Both sides go through
// bare(), so two failed queries can't pass as equal without being reported.
TEST_F(QueryTest, NamesMatchWithoutRegardToCase) {
    EXPECT_EQ(bare("CREDIT", "all", "id==5"), bare("credit", "ALL", "ID==5"));
    EXPECT_EQ(bare("User", "FIRST,Middle,last", "ID==17"), bare("user", "first,middle,last", "id==17"));
}

// A well-formed query for a missing key is not refused. It is accepted, its first next() returns
// false, and the message then names the table and the number asked for. The numbers -1 and
// 2147483647 are valid keys that happen to match nothing.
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

// Unlike a single record, a list without matches still delivers: four zero bytes, the count 0,
// with more false. Whoever waits for the list so learns that it is finished.
TEST_F(QueryTest, NothingMatchingGivesOneEmptyLastBlock) {
    const auto all = list("Credit", "ID,UserID", "UserID==99");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].bytes, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_FALSE(all[0].more);
}

TEST_F(QueryTest, BadQueriesAreRefusedWithAMessage) {
    struct Case { const char* table; const char* fields; const char* filter; const char* message; };
    // Messages are compared whole, so a change of wording must be made here too. Field lists take
    // numbers as well as names, but filters don't: "0,16" fails on the range 0 to 15, while "1==1"
    // fails because no field is named 1. The twenty nines exceed 64 bits and must be reported as
    // written, not wrapped into some valid number. 2147483648 is one above the highest 32-bit
    // value.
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
        // A refused run may still be asked for a delivery and must answer false.
        Delivery d;
        EXPECT_FALSE(run.next(d));
    }
    // Both users are still there after the whole table of queries, including the one with DROP
    // TABLE in its filter.
    EXPECT_EQ(db->count(store::userTable()), 2);
}

TEST_F(QueryTest, BlanksAroundFilterPartsAreAllowed) {
    // Blanks may stand at both ends and around the ==. The comparison shows that they don't change
    // which record is found.
    EXPECT_EQ(bare("user", "first", " id == 17 "), bare("user", "first", "id==17"));
}

// Every text length against every field width, short and long: the field
// holds the text cut to width - 1 and zeros after it, and no byte on either
// side of the field is touched.
TEST(PutText, FillsExactlyItsFieldAtEveryLengthAndWidth) {
    // Bytes in front of and behind the field, filled with 0xEE, so that a write up to 40 bytes
    // outside the field is noticed.
    constexpr std::size_t kGuard = 40;
    std::string text;
    // Eighty letters, more than the longest text taken below. A letter is neither 0 nor 0xEE, so
    // text, padding and guard can't be mistaken for one another.
    for (std::size_t i = 0; i < 80; ++i) text.push_back(static_cast<char>('a' + i % 26));
    for (std::size_t width = 0; width <= 72; ++width) {
        for (std::size_t length = 0; length <= 75; ++length) {
            std::vector<std::uint8_t> buffer(kGuard + width + kGuard, 0xEE);
            query::putText(buffer.data() + kGuard, width, std::string_view(text).substr(0, length));
            std::vector<std::uint8_t> want(buffer.size(), 0xEE);
            // Width 5 with a text of 9 keeps 4 letters and one zero; with a text of 2 it keeps 2
            // letters and three zeros. Width 0 is handled apart because width - 1 would wrap
            // around to a huge unsigned number, and then nothing may be written.
            const std::size_t kept = width == 0 ? 0 : std::min(length, width - 1);
            for (std::size_t i = 0; i < width; ++i) want[kGuard + i] = i < kept ? static_cast<std::uint8_t>(text[i]) : 0;
            ASSERT_EQ(buffer, want) << "width " << width << ", text of " << length;
        }
    }
}

// Many rows, small deliveries: every record arrives once, in key order, each
// delivery bounded, and only the last has more == false.
TEST(QueryStreamTest, DeliversBoundedChunksInKeyOrder) {
    auto db = memoryStore();
    store::UserRow u;
    u.last = "Smith";
    // No id is set, so the store numbers the users itself. The test counts on 1 to 1000.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(inserted(db->insertUser(u)));
    QueryEngine::Options options;
    options.maxDeliveryBytes = 87 * 64;  // 64 UserIndexRecords
    QueryEngine engine(*db, options);
    query::QueryRun run = engine.run("user", "id,last,first,handle", nullptr);
    ASSERT_FALSE(run.refused()) << run.message();
    Delivery d;
    // Runs on across deliveries, so a record lost, repeated or out of order at the border of two
    // blocks is caught as well.
    std::int32_t expectId = 1;
    int deliveries = 0;
    bool last = false;
    while (run.next(d)) {
        ASSERT_FALSE(last) << "a delivery after the last one";
        ++deliveries;
        std::int32_t count;
        // Copied with memcpy because records of 87 bytes put most ids at addresses not aligned for
        // a 32-bit read.
        std::memcpy(&count, d.bytes.data(), 4);
        ASSERT_LE(count, 64);
        // The size must match the count exactly, so no stray bytes may follow the last record.
        ASSERT_EQ(d.bytes.size(), 4u + 87u * static_cast<std::size_t>(count));
        for (std::int32_t k = 0; k < count; ++k) {
            std::int32_t id;
            std::memcpy(&id, d.bytes.data() + 4 + 87 * k, 4);
            ASSERT_EQ(id, expectId++);
        }
        last = !d.more;
    }
    EXPECT_TRUE(last);
    // One past the last id: all 1000 records were seen.
    EXPECT_EQ(expectId, 1001);
    EXPECT_EQ(deliveries, 16);  // 15 full blocks and one of 40; no empty block after an exact fit
}

// The scheduler keeps one buffer for every delivery: a list written into one
// that held longer, other bytes (a full record, a bigger page) delivers
// exactly the bytes it would into a fresh one, page after page.
TEST(QueryStreamTest, AReusedBufferIsWrittenOverWhole) {
    auto db = memoryStore();
    store::UserRow u;
    for (int i = 0; i < 300; ++i) {
        // The lengths repeat after 23 and 45 users, not after 64, so the same place in the buffer
        // gets texts of different length from one delivery to the next. A short name over a longer
        // one would show leftover letters. Lengths of 21 and 22, and handles above 40, are also
        // cut.
        u.last = std::string(static_cast<std::size_t>(i % 23), 'L');
        u.first = i % 2 ? "Al" : "";
        u.handle = std::string(static_cast<std::size_t>(i % 45), 'h');
        ASSERT_TRUE(inserted(db->insertUser(u)));
    }
    QueryEngine::Options options;
    options.maxDeliveryBytes = 87 * 64;
    QueryEngine engine(*db, options);
    query::QueryRun fresh = engine.run("user", "id,last,first,handle", nullptr);
    // Two runs of one engine are open at once and advance in turn, so neither may disturb the
    // other's position.
    query::QueryRun reused = engine.run("user", "id,last,first,handle", nullptr);
    Delivery kept;
    // Far larger than a delivery here, which has at most 4 + 87 * 64 = 5572 bytes, so next() must
    // shrink the buffer as well as fill it.
    kept.bytes.assign(100000, 0xEE);
    for (;;) {
        Delivery d;
        const bool more = fresh.next(d);
        // Both runs must end on the same call, too.
        ASSERT_EQ(reused.next(kept), more);
        if (!more) break;
        ASSERT_EQ(firstDifference(kept.bytes, d.bytes), "");
        kept.bytes.resize(kept.bytes.size() + 500, 0xEE);  // left longer by something else meanwhile
    }
}

TEST(QueryStreamTest, ExactMultipleEndsWithoutAnEmptyBlock) {
    auto db = memoryStore();
    store::UserRow u;
    // 128 users are exactly two blocks of 64. A full block has 4 + 5568 bytes, so the limit must
    // apply to the records without the count; otherwise 63 would fit and a third delivery would be
    // needed.
    for (int i = 0; i < 128; ++i) ASSERT_TRUE(inserted(db->insertUser(u)));
    QueryEngine::Options options;
    options.maxDeliveryBytes = 87 * 64;
    QueryEngine engine(*db, options);
    query::QueryRun run = engine.run("user", "id,last,first,handle", nullptr);
    Delivery d;
    std::vector<bool> more;
    while (run.next(d)) more.push_back(d.more);
    // The second block is full, yet already says that nothing follows. The engine has to know
    // whether another row exists before it hands out a full block.
    EXPECT_EQ(more, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace bbs::testing

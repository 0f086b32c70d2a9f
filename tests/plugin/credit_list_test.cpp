// The credit range screen and the credit list: filters, rows, the summary
// and its total, the row cap, and the list buttons.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/entry_points.h"
#include "screens/credits/credit_layouts.h"
#include "screens/shared/states.h"
#include "tests/plugin/user_records_fixture.h"
#include "tests/support/recording_host.h"

namespace {

// One CreditListRecord (114 bytes).
struct Credit {
    // The defaults describe a credit that every test on the default ListHost lists: it is new,
    // belongs to user 42, and meets no date or item test because those filters start empty. A test
    // then changes just the field it is about.
    int32_t id = 1;
    int32_t userId = 42;
    std::string first = "Ann";
    std::string last = "Smith";
    // Amounts are whole cents, so 1234 appears as $12.34 in the row and in the total.
    int32_t amount = 1234;
    HostDate date = TestDate(2026, 1, 5);
    HostDate processed = kEmpty32;  // formats as empty text: a new credit
    // A non-empty approval puts an X in the second column of the row; the approval text itself is
    // not shown.
    std::string approval;
    std::string item = "Widget";
};

// Builds the record by the offsets of credit_list_record, so a change to the layout reaches these
// tests through the same constants the record is described with.
std::vector<uint8_t> Bytes(const Credit& c) {
    using namespace credit_list_record;
    return RecordBuilder(kSize)
        .number(kId, c.id).number(kUserId, c.userId).text(kFirst, c.first).text(kLast, c.last)
        .number(kAmount, c.amount).number(kDate, c.date).number(kProcessed, c.processed)
        .text(kApproval, c.approval).text(kItem, c.item);
}

// An empty vector gives a block without records, which the tests use for a delivery that only ends
// the result.
std::vector<uint8_t> Block(const std::vector<Credit>& credits) {
    std::vector<std::vector<uint8_t>> records;
    for (const Credit& c : credits) records.push_back(Bytes(c));
    return ResultBlock(records);
}

// A host whose credit query is out and whose list is about to be delivered.
struct ListHost {
    RecordingHost host;
    // dateMode 2 lists the new credits and 1 the processed ones. The state is set straight to the
    // wait for the query, so the first delivery also has to load the list dialog.
    explicit ListHost(int16_t dateMode = 2) {
        InstanceRecord& r = host.record();
        r.dateMode = dateMode;
        r.currentUserId = 42;
        host.setState(ST_CREDIT_LIST_WAIT);
    }
    InstanceRecord& record() { return host.record(); }
    // Returns a reference to the control's own rows. It shows rows added by later deliveries and
    // is valid only while this ListHost lives.
    const std::vector<std::string>& rows() { return host.control(114).rows; }
    std::string summary() { return host.control(106).text; }
    // Delivers the credits in one last delivery and returns the rows.
    const std::vector<std::string>& fill(const std::vector<Credit>& credits) {
        // The first argument tells whether more deliveries follow: 1 keeps the fill open, 0 makes
        // this the last one, which writes the summary and enters ST_CREDIT_LIST.
        host.deliver(0, Block(credits));
        return rows();
    }
};

// Matches the start of each line, so "HostFormatDate" counts such calls whatever their arguments.
// The comparison yields 0 or 1, which is added directly.
int CountLines(const std::vector<std::string>& trace, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : trace) n += line.compare(0, prefix.size(), prefix) == 0;
    return n;
}

}  // namespace

// ---------------------------------------------------------------- the whole way

TEST(CreditList, MainMenuToRangeToListTrace) {
    RecordingHost host;
    host.setState(ST_MAIN_MENU);
    host.process();
    host.check(136, false);
    host.check(135);
    EXPECT_EQ(host.press(138), DIALOG_HANDLED);
    EXPECT_EQ(host.state(), ST_CREDIT_RANGE_OPEN);
    // Drops the calls made by the main menu, so that the next expectation holds just the opening
    // of the range screen.
    host.clearTrace();

    EXPECT_EQ(host.process(), PROCESS_WAIT);
    // The state changes before the dialog is loaded, and the record is locked only once the load
    // has succeeded. The text limits are set before the dialog is shown, so no longer text can be
    // typed first.
    EXPECT_TRACE(host, {"HostSetState(40)", "HostLoadDialog(13)", "HostLockData()", "HostCheckItem(103)",
                        "HostLimitItemText(105,20)", "HostLimitItemText(101,10)", "HostLimitItemText(102,10)",
                        "HostUnlockData()", "HostShowDialog()"});

    host.type(105, "wid");
    host.type(101, "1/1/26");
    host.type(102, "1/31/26");
    EXPECT_EQ(host.press(138), DIALOG_HANDLED);
    // Execute reads the item with size 20 and both dates with size 11, parses the dates, and sets
    // the next state while the record is still locked.
    EXPECT_TRACE(host, {"HostUnlockData()", "HostLockData()", "HostIsItemChecked(103)",
                        "HostGetItemTextLength(105)", "HostGetItemText(105,20)", "HostGetItemText(101,11)",
                        "HostGetItemText(102,11)", "HostParseDate(\"1/1/26\")", "HostParseDate(\"1/31/26\")",
                        "HostSetState(32)", "HostUnlockData()"});

    EXPECT_EQ(host.process(), PROCESS_MORE);
    // The press cleared creditForUser, so the query carries no filter at all, and the item and
    // dates typed above are not part of it. Those are tested record by record as the result
    // arrives.
    EXPECT_TRACE(host, {"HostLockData()",
                        "HostQuery(\"Credit\",\"ID,UserID,First,Last,Amount,Date,Processed,Approval,Item\",null)",
                        "HostSetState(19)", "HostUnlockData()"});

    Credit listed;
    listed.id = 501;
    listed.userId = 9;
    listed.item = "Blue Widget";
    listed.approval = "A1";
    // Differs from the listed credit only in its processed date, so that date alone must keep it
    // out of a new-credits list.
    Credit processed = listed;
    processed.processed = TestDate(2026, 1, 6);
    EXPECT_EQ(host.deliver(0, Block({listed, processed})), 0);
    // Each record has both dates formatted before the kind test. The processed credit is dropped
    // there, so it adds no row and no money. The second HostFormatMoney(1234) is the total for the
    // summary, not the dropped credit's amount.
    EXPECT_TRACE(host, {"HostLoadDialog(9)", "HostSetState(20)", "HostLockData()",
                        "HostFormatDate(" + std::to_string(listed.date) + ",20)",
                        "HostFormatDate(-2147483648,20)", "HostFormatMoney(1234)",
                        "HostListAddString(114,\"  1/5/26  \tX\t$12.34\t\tBlue Widget - Smith, Ann\")",
                        "HostFormatDate(" + std::to_string(processed.date) + ",20)",
                        "HostFormatDate(" + std::to_string(processed.processed) + ",20)",
                        "HostFormatMoney(1234)",
                        "HostSetItemText(106,\"1 Records found in New Credits. TOTAL = $12.34\")",
                        "HostListSetSelection(114,0)", "HostSetState(33)", "HostUnlockData()"});
    // The unary plus makes a temporary value, so the macro binds its reference to that and not to
    // the field in the record.
    EXPECT_EQ(+host.record().rowRecordIds[0], 501);
    EXPECT_EQ(+host.record().rowUserIds[0], 9);
    EXPECT_EQ(+host.record().rowCount, 1);
    // The running total is cleared once the summary is written, so a later fill starts from zero.
    EXPECT_EQ(+host.record().creditTotal, 0);
    // The range screen stored "wid" as typed; the fill upper-cased it in the record.
    EXPECT_STREQ(host.record().itemFilter, "WID");

    // The delivery loads and fills the dialog but does not show it. That is left to the next
    // process call.
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_TRACE(host, {"HostShowDialog()"});
    EXPECT_EQ(host.control(114).selection, 0);
}

// A user screen's Credits button sets creditForUser and enters ST_CREDIT_QUERY.
TEST(CreditList, OneUsersListShowsExactlyThatUsersEntries) {
    RecordingHost host;
    InstanceRecord& r = host.record();
    r.creditForUser = 1;
    r.currentUserId = 42;
    snprintf(r.currentUserName, sizeof r.currentUserName, "Smith, Ann B");
    // The item filter, the kind and the 2030 dates would each reject at least one of this user's
    // credits below. They are set to prove that creditForUser switches all three off.
    snprintf(r.itemFilter, sizeof r.itemFilter, "nothing-like-it");
    r.dateMode = 2;
    r.fromDate = TestDate(2030, 1, 1);
    r.toDate = TestDate(2030, 1, 2);
    host.setState(ST_CREDIT_QUERY);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    ASSERT_EQ(host.queries.size(), 1u);
    EXPECT_EQ(host.queries[0].table, "Credit");
    EXPECT_EQ(host.queries[0].fields, "ID,UserID,First,Last,Amount,Date,Processed,Approval,Item");
    EXPECT_TRUE(host.queries[0].hasFilter);
    // The id comes from currentUserId, so that field must be set before ST_CREDIT_QUERY is
    // entered.
    EXPECT_EQ(host.queries[0].filter, "UserID==42");

    Credit fresh;                   // new, outside the dates, item does not match
    fresh.id = 1;
    Credit done = fresh;            // processed
    done.id = 2;
    done.processed = TestDate(2026, 2, 1);
    done.amount = 500;
    Credit other = fresh;           // someone else's
    // The fill checks the user id itself and does not rely on the query's filter: this record is
    // delivered and must still be dropped.
    other.id = 3;
    other.userId = 7;
    host.deliver(1, Block({fresh, other}));
    host.deliver(0, Block({done}));
    EXPECT_EQ(host.control(114).rows.size(), 2u);
    EXPECT_EQ(+r.rowRecordIds[0], 1);
    EXPECT_EQ(+r.rowRecordIds[1], 2);
    // Both the new and the processed credit count: 1234 + 500 = 1734 cents. The name is taken from
    // currentUserName, not from the records.
    EXPECT_EQ(host.control(106).text, "2 Credits for-> Smith, Ann B TOTAL = $17.34");
    EXPECT_EQ(host.state(), ST_CREDIT_LIST);
}

// This User: the name lookup, then that user's credits, whatever the filters.
TEST(CreditList, ThisUserLooksUpTheNameThenListsThatUser) {
    ListHost list;
    Credit mine;
    mine.id = 11;
    mine.userId = 77;
    Credit theirs;
    theirs.id = 12;
    // The credit of user 42 becomes row 0 and that of user 77 row 1, so selecting row 1 has to
    // change the current user.
    list.fill({theirs, mine});
    RecordingHost& host = list.host;
    host.process();
    host.select(114, 1);
    EXPECT_EQ(host.press(120), DIALOG_HANDLED);
    EXPECT_EQ(host.state(), ST_USER_NAME_QUERY);

    EXPECT_EQ(host.process(), PROCESS_MORE);
    ASSERT_EQ(host.queries.size(), 1u);
    // The id is the one kept in rowUserIds for the selected row; the row's text plays no part.
    EXPECT_EQ(host.queries[0].filter, "id==77");
    host.deliver(0, UserName("Ann", "B", "Smith"));
    // The name lookup serves more than one button. It goes on to the credits here because This
    // User set nameLookupThenCredits to 1.
    EXPECT_EQ(host.state(), ST_CREDIT_QUERY);

    host.clearTrace();
    EXPECT_EQ(host.process(), PROCESS_MORE);
    EXPECT_TRACE(host, {"HostLockData()",
                        "HostQuery(\"Credit\",\"ID,UserID,First,Last,Amount,Date,Processed,Approval,Item\","
                        "\"UserID==77\")",
                        "HostSetState(19)", "HostUnlockData()"});
    // Under the range list's dateMode 2 this credit would be dropped. It is listed because This
    // User also set creditForUser.
    Credit processed = mine;
    processed.id = 13;
    processed.processed = TestDate(2026, 2, 2);
    processed.amount = 1;
    host.deliver(0, Block({mine, theirs, processed}));
    EXPECT_EQ(host.control(114).rows.size(), 2u);
    // The user 42 credit is dropped and the other two add up to 1234 + 1 = 1235 cents.
    EXPECT_EQ(host.control(106).text, "2 Credits for-> Smith, Ann B TOTAL = $12.35");
}

// ---------------------------------------------------------------- range screen

TEST(CreditRange, OpeningResetsTheListChoicesButKeepsTheDates) {
    RecordingHost host;
    InstanceRecord& r = host.record();
    r.dateMode = 1;
    r.rowCount = 9;
    snprintf(r.itemFilter, sizeof r.itemFilter, "OLD");
    // Arbitrary values, since opening the screen must leave both dates as they are.
    r.fromDate = 111;
    r.toDate = 222;
    r.creditForUser = 1;
    host.setState(ST_CREDIT_RANGE_OPEN);
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_EQ(host.state(), ST_CREDIT_RANGE);
    // Opening goes back to new credits, and the check box 103 is set to agree with the field.
    EXPECT_EQ(+r.dateMode, 2);
    EXPECT_EQ(+r.rowCount, 0);
    EXPECT_STREQ(r.itemFilter, "");
    EXPECT_EQ(+r.fromDate, 111);
    EXPECT_EQ(+r.toDate, 222);
    // Opening does not clear the one-user switch; the next press on this screen does.
    EXPECT_EQ(+r.creditForUser, 1);
    EXPECT_TRUE(host.control(103).checked);
    EXPECT_TRUE(host.shown());
}

TEST(CreditRange, AFailingTemplateReturnsTwoAndTouchesNoField) {
    RecordingHost host;
    host.failingDialogs.insert(13);
    InstanceRecord& r = host.record();
    r.dateMode = 1;
    r.rowCount = 9;
    snprintf(r.itemFilter, sizeof r.itemFilter, "OLD");
    host.setState(ST_CREDIT_RANGE_OPEN);
    EXPECT_EQ(host.process(), PROCESS_RANGE_FAILED);
    // The new state is already set when the load fails and is not taken back. The record is not
    // locked, which is why its fields keep their old values.
    EXPECT_TRACE(host, {"HostSetState(40)", "HostLoadDialog(13)"});
    EXPECT_EQ(+r.dateMode, 1);
    EXPECT_EQ(+r.rowCount, 9);
    EXPECT_STREQ(r.itemFilter, "OLD");
}

TEST(CreditRange, EveryPressClearsTheOneUserSwitch) {
    struct Case {
        uint16_t control;
        int16_t result;
        uint16_t next;
    };
    // Execute and 130 change the state. The other controls are handed to the host with the state
    // unchanged, yet even they clear creditForUser.
    const Case cases[] = {
        {138, DIALOG_HANDLED, ST_CREDIT_QUERY},
        {130, DIALOG_HANDLED, ST_MAIN_MENU},
        {143, DIALOG_TO_HOST, ST_CREDIT_RANGE},
        {105, DIALOG_TO_HOST, ST_CREDIT_RANGE},  // an edit, not a button
        {9999, DIALOG_TO_HOST, ST_CREDIT_RANGE},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.setState(ST_CREDIT_RANGE);
        host.record().creditForUser = 1;
        // The value 7 is one the screen does not set, so finding it afterwards proves that the
        // kind was not read.
        host.record().dateMode = 7;
        EXPECT_EQ(host.press(c.control), c.result) << c.control;
        EXPECT_EQ(host.state(), c.next) << c.control;
        EXPECT_EQ(+host.record().creditForUser, 0) << c.control;
        if (c.control != 138) {
            EXPECT_EQ(+host.record().dateMode, 7) << "only Execute reads: " << c.control;
        }
        // Every way out of the handler has to release the lock, including the ones that hand the
        // control to the host.
        EXPECT_FALSE(host.locked()) << c.control;
    }
}

TEST(CreditRange, ExecuteReadsKindItemAndDates) {
    struct Case {
        bool newCredits;
        const char* item;
        const char* from;
        const char* to;
        // A checked box 103 gives 2, an unchecked one 1.
        int16_t dateMode;
        const char* itemFilter;
        HostDate fromDate;
        HostDate toDate;
    };
    // An empty or unreadable date is stored as 0, which the fill takes as a bound not given. The
    // item is stored in the case it was typed, as "disk" shows; upper-casing is left to the fill.
    const Case cases[] = {
        {true, "", "", "", 2, "", 0, 0},
        {false, "disk", "1/2/26", "", 1, "disk", TestDate(2026, 1, 2), 0},
        {true, "abc", "", "12/31/26", 2, "abc", 0, TestDate(2026, 12, 31)},
        // the item edit takes 20 characters; a read size of 20 lets 19 arrive
        {true, "ABCDEFGHIJKLMNOPQRST", "", "", 2, "ABCDEFGHIJKLMNOPQRS", 0, 0},
        // read size 11: a longer date text arrives cut to 10 characters
        {true, "", "01/02/2026xx", "", 2, "", TestDate(2026, 1, 2), 0},
        // a text the host cannot read counts as a bound not given
        {true, "", "soon", "", 2, "", 0, 0},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.setState(ST_CREDIT_RANGE);
        // Stale values in all three fields show that Execute overwrites them even when the edits
        // are empty. Otherwise an earlier search would go on narrowing the list.
        snprintf(host.record().itemFilter, kItemFilterSize, "stale");
        host.record().fromDate = 5;
        host.record().toDate = 6;
        host.check(103, c.newCredits);
        host.type(105, c.item);
        host.type(101, c.from);
        host.type(102, c.to);
        EXPECT_EQ(host.press(138), DIALOG_HANDLED);
        const InstanceRecord& r = host.record();
        EXPECT_EQ(+r.dateMode, c.dateMode) << c.item << c.from;
        EXPECT_STREQ(r.itemFilter, c.itemFilter);
        EXPECT_EQ(+r.fromDate, c.fromDate) << c.from;
        EXPECT_EQ(+r.toDate, c.toDate) << c.to;
    }
}

// ---------------------------------------------------------------- the query

TEST(CreditQuery, AllUsersHasNoFilterAndTheStateFollowsTheQuery) {
    RecordingHost host;
    // Counts left over from an earlier list. The query step has to zero them, since the fill goes
    // on counting from the stored values across deliveries.
    host.record().rowsAdded = 7;
    host.record().rowCount = 7;
    host.record().creditTotal = 0;
    host.setState(ST_CREDIT_QUERY);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    EXPECT_TRACE(host, {"HostLockData()",
                        "HostQuery(\"Credit\",\"ID,UserID,First,Last,Amount,Date,Processed,Approval,Item\",null)",
                        "HostSetState(19)", "HostUnlockData()"});
    EXPECT_FALSE(host.queries.at(0).hasFilter);
    // Both counters are reset before any delivery arrives, so the first listed record goes to row
    // 0.
    EXPECT_EQ(+host.record().rowsAdded, 0);
    EXPECT_EQ(+host.record().rowCount, 0);
}

// ---------------------------------------------------------------- the fill tests

TEST(CreditFill, DateDefaultsAreStoredBack) {
    const HostDate jan5 = TestDate(2026, 1, 5);
    struct Case {
        HostDate from, to;
        HostDate storedFrom, storedTo;
        bool listed;  // the credit of Jan 5 2026
    };
    // Used just to learn the fake host's date, which each ListHost below is expected to share.
    RecordingHost probe;
    const HostDate today = probe.today;
    // A bound of 0 is missing. With both missing there is no date test and both stay 0. With one
    // missing, the lower becomes 1440 or the upper becomes today. For {0, Jan 4} the range is 1440
    // to Jan 4, so the credit of Jan 5 is left out.
    const Case cases[] = {
        {0, 0, 0, 0, true},                                          // no date test
        {TestDate(2026, 1, 1), 0, TestDate(2026, 1, 1), today, true},
        {TestDate(2026, 1, 6), 0, TestDate(2026, 1, 6), today, false},
        {0, TestDate(2026, 1, 4), 1440, TestDate(2026, 1, 4), false},
        {0, jan5, 1440, jan5, true},
        {jan5, jan5, jan5, jan5, true},                              // both ends inclusive
    };
    for (const Case& c : cases) {
        ListHost list;
        list.record().fromDate = c.from;
        list.record().toDate = c.to;
        Credit credit;
        credit.date = jan5;
        // This delivery fills in the missing bound. The second one sends the same credit again, so
        // a credit inside the range ends up as two rows.
        list.host.deliver(1, Block({credit}));
        EXPECT_EQ(+list.record().fromDate, c.storedFrom) << c.from << " " << c.to;
        EXPECT_EQ(+list.record().toDate, c.storedTo) << c.from << " " << c.to;
        // A later delivery uses the stored bounds: HostToday is asked once per fill at most.
        list.host.deliver(0, Block({credit}));
        EXPECT_EQ(list.rows().size(), c.listed ? 2u : 0u) << c.from << " " << c.to;
        // The trace covers both deliveries, so a second request for the date would show here.
        EXPECT_LE(CountLines(list.host.takeTrace(), "HostToday"), 1);
    }
}

TEST(CreditFill, DatesCompareUnsigned) {
    // Negative as a signed number, yet it has to sort above every ordinary date. A signed
    // comparison would place it below 1440.
    const HostDate topBit = static_cast<HostDate>(0x80000010u);
    struct Case {
        HostDate from, to, date;
        bool listed;
    };
    // The third range runs from 0x80000000 to 0x80000020 and so holds 0x80000010. The date -5
    // reads as 0xFFFFFFFB, far above the end of January. The last two cases fix the lower bound as
    // inclusive: 1439 is out, 1440 is in.
    const Case cases[] = {
        {1440, TestDate(2026, 12, 31), topBit, false},            // above every date without the top bit
        {1440, static_cast<HostDate>(0xFFFFFFF0u), topBit, true},
        {static_cast<HostDate>(0x80000000u), static_cast<HostDate>(0x80000020u), topBit, true},
        {TestDate(2026, 1, 1), TestDate(2026, 1, 31), -5, false},  // negative reads as huge
        {1440, TestDate(2026, 1, 31), 1439, false},
        {1440, TestDate(2026, 1, 31), 1440, true},
    };
    for (const Case& c : cases) {
        ListHost list;
        list.record().fromDate = c.from;
        list.record().toDate = c.to;
        Credit credit;
        credit.date = c.date;
        EXPECT_EQ(list.fill({credit}).size(), c.listed ? 1u : 0u) << c.date;
    }
}

TEST(CreditFill, NewOrProcessedByWhetherProcessedFormatsEmpty) {
    Credit fresh;
    fresh.id = 1;
    Credit done;
    done.id = 2;
    done.processed = TestDate(2026, 3, 1);
    // The same two credits are sent in both modes, and each mode must keep exactly the one the
    // other drops.
    for (int16_t mode : {int16_t{2}, int16_t{1}}) {
        ListHost list(mode);
        ASSERT_EQ(list.fill({fresh, done}).size(), 1u);
        EXPECT_EQ(+list.record().rowRecordIds[0], mode == 2 ? 1 : 2);
        // The wording is compared in full: the new-credits text has a full stop before TOTAL and
        // the processed text has none.
        EXPECT_EQ(list.summary(), mode == 2 ? "1 Records found in New Credits. TOTAL = $12.34"
                                            : "1 Records found in Processed Credits TOTAL = $12.34");
    }
}

TEST(CreditFill, ItemMatching) {
    struct Case {
        const char* search;
        const char* item;
        bool listed;
    };
    // "GET" starts at index 8 of the 11 characters of "Blue widget", the last place where three
    // characters fit, so the search must include 11 - 3. The pairs "[" and "{", "@" and "`", and
    // E9 and C9 each differ by 0x20 just as letter cases do, so folding by that bit alone would
    // match them wrongly.
    const Case cases[] = {
        {"wid", "Blue WIDGET", true},         // anywhere, any case
        {"GET", "Blue widget", true},         // the last position counts
        {"blue", "Blue widget", true},        // the first position counts
        {"widget", "Widget", true},           // same length: the whole item
        {"widgey", "Widget", false},
        {"widgets", "Widget", false},         // longer than the item
        {"x", "", false},
        {"caf\xE9", "CAF\xE9 au lait", true}, // only a to z fold; other bytes match exactly
        {"caf\xE9", "CAF\xC9", false},        // é is not É
        {"[", "{brace}", false},              // no folding outside a to z
        {"@", "`tick", false},
        {"a-b", "XA-BX", true},
        {"", "anything", true},               // empty: no item test
    };
    for (const Case& c : cases) {
        ListHost list;
        // Written straight into the record, in mixed case, so the fill has to do the upper-casing
        // itself.
        snprintf(list.record().itemFilter, kItemFilterSize, "%s", c.search);
        Credit credit;
        credit.item = c.item;
        EXPECT_EQ(list.fill({credit}).size(), c.listed ? 1u : 0u) << "'" << c.search << "' in '" << c.item << "'";
    }
}

TEST(CreditFill, TheItemFilterIsLeftUpperCased) {
    ListHost list;
    // The letter u ends the hex escape, so the byte is E9 followed by "ue". That byte must come
    // through the upper-casing unchanged.
    snprintf(list.record().itemFilter, kItemFilterSize, "bl\xE9ue");
    Credit credit;
    credit.item = "a long item with the text";
    // The item does not contain the filter. The upper-cased text stays in the record even though
    // nothing is listed.
    list.fill({credit});
    EXPECT_STREQ(list.record().itemFilter, "BL\xE9UE");
}

TEST(CreditFill, RowTexts) {
    struct Case {
        HostDate date;
        const char* approval;
        int32_t amount;
        const char* item;
        const char* row;
    };
    // A date shorter than 8 characters gets two spaces in front, and every date gets two behind,
    // so an empty one leaves four spaces. Then come the approval mark, the money, an empty column,
    // and the item with the name. An amount without a money text still gives a row, with that
    // column empty.
    const Case cases[] = {
        {TestDate(2026, 1, 5), "A1", 1234, "Widget", "  1/5/26  \tX\t$12.34\t\tWidget - Smith, Ann"},
        {TestDate(2026, 11, 5), "", 5, "Widget", "  11/5/26  \t\t$0.05\t\tWidget - Smith, Ann"},   // 7 characters
        {TestDate(2026, 12, 22), "", 100, "", "12/22/26  \t\t$1.00\t\t - Smith, Ann"},            // 8 characters
        {TestDate(2026, 1, 5), "x", -1, "Gift", "  1/5/26  \tX\t\t\tGift - Smith, Ann"},            // no money text
        {kEmpty32, "", 0, "Free", "    \t\t$0.00\t\tFree - Smith, Ann"},                        // date formats empty
    };
    for (const Case& c : cases) {
        ListHost list;
        Credit credit;
        credit.date = c.date;
        credit.approval = c.approval;
        credit.amount = c.amount;
        credit.item = c.item;
        const auto& rows = list.fill({credit});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], c.row);
    }
}

TEST(CreditFill, FullWidthTextsStayInTheirFields) {
    ListHost list;
    Credit credit;
    // These four texts fill their fields to the last byte. A reader that looked for a terminator
    // would run on into the bytes after the field, so the length must come from the field's width.
    credit.first = std::string(21, 'F');  // no NUL inside the field
    credit.last = std::string(21, 'L');
    credit.item = std::string(41, 'I');
    credit.approval = std::string(11, 'A');
    const auto& rows = list.fill({credit});
    ASSERT_EQ(rows.size(), 1u);
    // The row is 21 + 41 + 3 + 21 + 2 + 21 = 109 characters long, so the row buffer must have room
    // for more than the usual short texts.
    EXPECT_EQ(rows[0], "  1/5/26  \tX\t$12.34\t\t" + std::string(41, 'I') + " - " + std::string(21, 'L') + ", " +
                           std::string(21, 'F'));
}

TEST(CreditFill, MoneyDisplayAndSum) {
    struct Case {
        int32_t amount;
        const char* shown;
        const char* total;
    };
    // 19999999 cents is the largest amount that is shown. From 20000000 up, and below zero, the
    // money column is empty and the amount stays out of the total, but the record still counts as
    // found. Zero is a shown amount.
    const Case cases[] = {
        {19999999, "$199999.99", "$199999.99"},
        {20000000, "", "$0.00"},
        {-1, "", "$0.00"},
        {kEmpty32, "", "$0.00"},
        {0, "$0.00", "$0.00"},
    };
    for (const Case& c : cases) {
        ListHost list;
        Credit credit;
        credit.amount = c.amount;
        const auto& rows = list.fill({credit});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], std::string("  1/5/26  \t\t") + c.shown + "\t\tWidget - Smith, Ann") << c.amount;
        EXPECT_EQ(list.summary(), std::string("1 Records found in New Credits. TOTAL = ") + c.total) << c.amount;
        EXPECT_EQ(+list.record().creditTotal, 0) << "reset after the fill";
    }
}

// The field is 32 bits and 500 shown amounts can pass its range. The total is
// never a wrapped figure: past the range the summary says so instead.
TEST(CreditFill, TotalsBeyondTheSigned32BitRange) {
    struct Case {
        std::vector<int32_t> amounts;  // one delivery each
        const char* total;
    };
    // Built to land exactly on the largest signed 32-bit value, which must still print as a plain
    // figure. One more cent is the first total that must not.
    std::vector<int32_t> toMax(107, 19999999);
    toMax.push_back(7483754);  // 107 × 19,999,999 + 7,483,754 = 2,147,483,647
    std::vector<int32_t> pastMax = toMax;
    pastMax.push_back(1);
    const Case cases[] = {
        {toMax, "$21474836.47"},
        {pastMax, "more than $21474836.47"},
        // 500 × 19,999,999 wraps past 2^32 twice; a wrapped sum would read $14100649.08
        {std::vector<int32_t>(500, 19999999), "more than $21474836.47"},
    };
    for (const Case& c : cases) {
        ListHost list;
        std::vector<Credit> credits;
        for (int32_t a : c.amounts) {
            Credit credit;
            credit.amount = a;
            credits.push_back(credit);
        }
        // Split over deliveries so the out-of-range mark must survive between them.
        const size_t half = credits.size() / 2;
        // With 500 amounts the first 250 already come to 4,999,999,750 cents, so the mark is set
        // in this delivery and read in the next. With 109 amounts the range is passed only in the
        // second delivery.
        list.host.deliver(1, Block(std::vector<Credit>(credits.begin(), credits.begin() + half)));
        list.host.deliver(0, Block(std::vector<Credit>(credits.begin() + half, credits.end())));
        EXPECT_EQ(list.summary(), std::to_string(c.amounts.size()) + " Records found in New Credits. TOTAL = " +
                                      c.total);
        // The out-of-range mark is cleared along with the total, so it cannot carry over into the
        // next list.
        EXPECT_EQ(+list.record().creditTotal, 0);
    }
}

TEST(CreditFill, SixHundredMatchesOverSeveralDeliveriesListFiveHundred) {
    ListHost list;
    InstanceRecord& r = list.record();
    // Marks every slot of both arrays, so a write beyond the 500 listed rows would show up as a
    // changed -7.
    for (int i = 0; i < kRowCapacity; ++i) r.rowRecordIds[i] = r.rowUserIds[i] = -7;
    std::vector<Credit> batch(200);
    int32_t next = 1000;
    for (int delivery = 0; delivery < 3; ++delivery) {
        for (Credit& c : batch) {
            c.id = next++;
            // The user id differs from the record id by one, so the checks below would notice the
            // two arrays being swapped.
            c.userId = c.id + 1;
            c.amount = 100;
        }
        // The first two deliveries list 400 credits. The third fills rows 400 to 499 and its other
        // 100 records are passed over, but as the last delivery it must still finish the list.
        list.host.deliver(delivery < 2 ? 1 : 0, Block(batch));
        if (delivery < 2) {
            EXPECT_EQ(list.host.state(), ST_CREDIT_LIST_FILL);
            EXPECT_EQ(list.summary(), "") << "no summary before the last delivery";
        }
    }
    const auto trace = list.host.takeTrace();
    EXPECT_EQ(list.rows().size(), 500u);
    EXPECT_EQ(+r.rowCount, 500);
    EXPECT_EQ(+r.rowsAdded, 500);
    EXPECT_EQ(+r.rowRecordIds[0], 1000);
    EXPECT_EQ(+r.rowRecordIds[499], 1499);
    EXPECT_EQ(+r.rowUserIds[499], 1500);
    EXPECT_EQ(+r.rowRecordIds[500], -7) << "nothing written past the cap";
    // Each examined record formats two dates, so 500 records make 1000 calls.
    EXPECT_EQ(CountLines(trace, "HostFormatDate"), 1000) << "records past the cap are not examined";
    // The count and the total cover only the listed rows: 500 times 100 cents.
    EXPECT_EQ(list.summary(), "500 Records found in New Credits. TOTAL = $500.00");
    EXPECT_EQ(list.host.state(), ST_CREDIT_LIST);
    EXPECT_EQ(list.host.control(114).selection, 0);
}

TEST(CreditFill, RowsAccumulateAndOnlyTheLastDeliveryFinishes) {
    ListHost list;
    Credit a, b;
    a.id = 1;
    b.id = 2;
    // The first delivery loads the dialog and moves on to ST_CREDIT_LIST_FILL. The state then
    // tells later deliveries not to load it again, which would lose the rows.
    list.host.deliver(1, Block({a}));
    EXPECT_EQ(list.host.state(), ST_CREDIT_LIST_FILL);
    EXPECT_EQ(+list.record().rowCount, 1);
    list.host.clearTrace();
    list.host.deliver(1, Block({b}));
    auto trace = list.host.takeTrace();
    EXPECT_EQ(CountLines(trace, "HostLoadDialog"), 0) << "later deliveries only fill";
    EXPECT_EQ(CountLines(trace, "HostSetItemText"), 0);
    EXPECT_EQ(CountLines(trace, "HostListSetSelection"), 0);
    EXPECT_EQ(+list.record().rowRecordIds[1], 2);
    EXPECT_EQ(+list.record().rowCount, 2);

    list.host.deliver(0, Block({}));  // an empty last delivery still finishes
    // 1234 + 1234 = 2468 cents, so the total is carried in the record from one delivery to the
    // next.
    EXPECT_EQ(list.summary(), "2 Records found in New Credits. TOTAL = $24.68");
    EXPECT_EQ(list.host.state(), ST_CREDIT_LIST);
}

TEST(CreditFill, NothingListedStillWritesTheSummary) {
    ListHost list(1);
    EXPECT_EQ(list.host.deliver(0, Block({})), 0);
    // With no records the single HostFormatMoney call is the one for the total. Selection 0 is
    // requested even though the list is empty.
    EXPECT_TRACE(list.host, {"HostLoadDialog(9)", "HostSetState(20)", "HostLockData()",
                             "HostFormatMoney(0)",
                             "HostSetItemText(106,\"0 Records found in Processed Credits TOTAL = $0.00\")",
                             "HostListSetSelection(114,0)", "HostSetState(33)", "HostUnlockData()"});
}

TEST(CreditFill, AFailingListTemplateDoesNotStopTheFill) {
    ListHost list;
    // Unlike the range screen, where a failed load ends the step with an error, the fill goes on:
    // the rows, the summary and the final state do not depend on the load's result.
    list.host.failingDialogs.insert(9);
    list.fill({Credit{}});
    EXPECT_EQ(list.host.state(), ST_CREDIT_LIST);
    EXPECT_EQ(+list.record().rowCount, 1);
}

// ---------------------------------------------------------------- list buttons

TEST(CreditListButtons, WithAndWithoutASelectedRow) {
    enum Row { kRow, kNone };
    struct Case {
        uint16_t control;
        Row row;
        int16_t creditForUser;
        uint16_t next;
        // A selected row makes its user the current one, so the screen opened next works on that
        // user. The buttons that ignore the row leave 42 in place.
        int32_t userId;        // currentUserId afterwards (row 1 holds user 77, the current user is 42)
        // Only 112 and 139 store the row, since editing and deleting need the record and not just
        // its user.
        int16_t selectedRow;   // afterwards (was -1)
        int16_t logForUser;    // afterwards (was 0)
        // 1 sends the name lookup on to the credits and is set by 120; 137 sets 0 together with
        // logForUser. The starting 5 shows which buttons leave the field alone.
        int16_t lookupThenCredits;  // afterwards (was 5, a value nothing sets)
        int16_t creditForUserAfter;
        bool locks;
    };
    // Without a row, 131, 132, 133 and 138 fall back on the current user if creditForUser is set,
    // because the list then belongs to that user; otherwise they go to the main menu. 137 falls
    // back in the same way but otherwise returns to the range screen. 112 and 139 need a row and
    // return to the range screen without one, even in a one-user list.
    const Case cases[] = {
        {112, kRow, 0, ST_CREDIT_EDIT_OPEN, 77, 1, 0, 5, 0, true},
        {112, kNone, 1, ST_CREDIT_RANGE_OPEN, 42, -1, 0, 5, 1, true},
        {139, kRow, 0, ST_CREDIT_DELETE, 77, 1, 0, 5, 0, true},
        {139, kNone, 0, ST_CREDIT_RANGE_OPEN, 42, -1, 0, 5, 0, true},
        {120, kRow, 0, ST_USER_NAME_QUERY, 77, -1, 0, 1, 1, true},
        {120, kNone, 1, ST_MAIN_MENU, 42, -1, 0, 5, 1, true},
        {105, kRow, 0, ST_CREDIT_RANGE_OPEN, 42, -1, 0, 5, 0, false},
        {131, kRow, 0, ST_SECURITY_OPEN, 77, -1, 0, 5, 0, true},
        {131, kNone, 1, ST_SECURITY_OPEN, 42, -1, 0, 5, 1, true},
        {131, kNone, 0, ST_MAIN_MENU, 42, -1, 0, 5, 0, true},
        {132, kRow, 0, ST_LIMITS_OPEN, 77, -1, 0, 5, 0, true},
        {132, kNone, 1, ST_LIMITS_OPEN, 42, -1, 0, 5, 1, true},
        {132, kNone, 0, ST_MAIN_MENU, 42, -1, 0, 5, 0, true},
        {133, kRow, 1, ST_USER_INFO_OPEN, 77, -1, 0, 5, 1, true},
        {133, kNone, 1, ST_USER_INFO_OPEN, 42, -1, 0, 5, 1, true},
        {133, kNone, 0, ST_MAIN_MENU, 42, -1, 0, 5, 0, true},
        {138, kRow, 0, ST_MAIL_OPEN, 77, -1, 0, 5, 0, true},
        {138, kNone, 1, ST_MAIL_OPEN, 42, -1, 0, 5, 1, true},
        {138, kNone, 0, ST_MAIN_MENU, 42, -1, 0, 5, 0, true},
        {137, kRow, 0, ST_USER_NAME_QUERY, 77, -1, 1, 0, 0, true},
        {137, kNone, 1, ST_USER_NAME_QUERY, 42, -1, 1, 0, 1, true},
        {137, kNone, 0, ST_CREDIT_RANGE_OPEN, 42, -1, 0, 5, 0, true},
        {130, kRow, 0, ST_MAIN_MENU, 42, -1, 0, 5, 0, false},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        InstanceRecord& r = host.record();
        r.rowCount = 2;
        // The two rows have neighbouring user ids, so reading the wrong row would give 76 instead
        // of 77.
        r.rowUserIds[0] = 76;
        r.rowUserIds[1] = 77;
        r.rowRecordIds[1] = 9001;
        r.currentUserId = 42;
        r.selectedRow = -1;
        r.logForUser = 0;
        r.nameLookupThenCredits = 5;
        r.creditForUser = c.creditForUser;
        host.setState(ST_CREDIT_LIST);
        host.control(114).rows = {"a", "b"};
        // Index 1 is used instead of 0, so a handler that took the first row whatever was selected
        // would fail. -1 means no selection.
        host.select(114, c.row == kRow ? 1 : -1);
        EXPECT_EQ(host.press(c.control), DIALOG_HANDLED) << c.control;
        const auto trace = host.takeTrace();
        EXPECT_EQ(host.state(), c.next) << c.control << " row " << c.row;
        EXPECT_EQ(+r.currentUserId, c.userId) << c.control << " row " << c.row;
        EXPECT_EQ(+r.selectedRow, c.selectedRow) << c.control;
        EXPECT_EQ(+r.logForUser, c.logForUser) << c.control;
        EXPECT_EQ(+r.nameLookupThenCredits, c.lookupThenCredits) << c.control;
        EXPECT_EQ(+r.creditForUser, c.creditForUserAfter) << c.control;
        // 105 and 130 need nothing from the record, so they take no lock and do not ask for the
        // selection. Every other button does each exactly once.
        EXPECT_EQ(CountLines(trace, "HostLockData"), c.locks ? 1 : 0) << c.control;
        EXPECT_EQ(CountLines(trace, "HostListGetSelection"), c.locks ? 1 : 0) << c.control;
        EXPECT_FALSE(host.locked()) << c.control;
    }
}

TEST(CreditListButtons, ASelectionOutsideTheListCountsAsNone) {
    RecordingHost host;
    host.record().rowCount = 2;
    host.record().currentUserId = 42;
    host.setState(ST_CREDIT_LIST);
    host.control(114).rows = {"a", "b", "c"};  // a host showing more rows than were listed
    // With rowCount 2 the valid rows are 0 and 1. Index 2 has no entry written by this list, so
    // its user id must not be used; the press acts as if no row were selected.
    host.select(114, 2);
    EXPECT_EQ(host.press(112), DIALOG_HANDLED);
    EXPECT_EQ(host.state(), ST_CREDIT_RANGE_OPEN);
    EXPECT_EQ(+host.record().currentUserId, 42);
}

TEST(CreditListButtons, ExitAndOtherControlsAreTheHosts) {
    // Besides Exit these are the list, the summary text and an id the screen does not handle.
    // Clicks in the list reach the handler too and must not leave the screen.
    for (uint16_t control : {uint16_t{143}, uint16_t{114}, uint16_t{106}, uint16_t{1}}) {
        RecordingHost host;
        host.setState(ST_CREDIT_LIST);
        host.select(114, 0);
        EXPECT_EQ(host.press(control), DIALOG_TO_HOST);
        EXPECT_EQ(host.state(), ST_CREDIT_LIST);
        // An empty trace means that the control is turned down before any lock or selection call,
        // even though a row is selected.
        EXPECT_TRACE(host, {});
    }
}

// ---------------------------------------------------------------- templates

TEST(CreditTemplates, CarryTheirCaptionsAndControls) {
    const std::string script = PluginResourceScript;
    struct Case {
        const char* head;
        const char* caption;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"\n9 DIALOG 0, 0, 337, 219", "CURRENT CREDIT ENTRIES",
         {114, 106, 112, 139, 120, 105, 131, 132, 133, 138, 137, 130, 143}},
        {"\n10 DIALOG 0, 0, 324, 176", "CREDIT EDIT",
         {100, 101, 110, 103, 102, 111, 104, 106, 107, 105, 109, 108, 134, 139, 131, 132, 133, 138, 137, 135, 130, 143}},
        {"\n11 DIALOG 0, 0, 189, 95", "DELETE CREDIT ENTRY", {6, 7}},
        {"\n13 DIALOG 0, 0, 286, 150", "Credits Range", {105, 101, 102, 103, 104, 138, 130, 143, 135}},
    };
    for (const Case& c : cases) {
        // The leading line break ties the number to the start of a line, so the search for 9
        // cannot stop at a dialog numbered 19.
        const size_t at = script.find(c.head);
        ASSERT_NE(at, std::string::npos) << c.head;
        const size_t end = script.find("\nEND", at);
        // Cut to this one dialog, because the same control ids occur in several of them and a
        // match elsewhere in the script would hide a missing control.
        const std::string dialog = script.substr(at, end - at);
        EXPECT_NE(dialog.find(std::string("CAPTION \"") + c.caption + "\""), std::string::npos) << c.caption;
        for (int id : c.ids) {
            // The separators on both sides make the id match whole: 10 is not found inside 110.
            // The quote expects a quoted text straight after the id.
            EXPECT_NE(dialog.find(", " + std::to_string(id) + ", \""), std::string::npos) << c.caption << " " << id;
        }
    }
}

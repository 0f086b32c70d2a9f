// The call log: filter screen, query, fill with its date and kind tests, row
// texts, summary, list buttons and the delete confirmation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screens/calllog/log_layout.h"
#include "screens/shared/states.h"
#include "tests/support/recording_host.h"

namespace {

// Runs the call-log screens one state at a time against a host that records the calls made to it.
// A test sets a state, triggers process(), press() or deliver(), and compares the trace, the new
// state and the InstanceRecord. Control goes from the filter screen to the query, then through
// waiting and filling to the list, and from a delete back to the query. The record carries the
// filter, the ids behind the rows and the current user from step to step. A trace comparison
// covers the calls since the one before it, so the order of the checks within a test matters.
constexpr char kQueryFields[] = "ID,UserID,First,Middle,Last,Handle,Date,Second,Code";

// Values of the Code field that have a tick box on the filter screen. Entries with other codes,
// such as 0, 2 or 255, are never listed.
enum : uint8_t {
    kNewUser = 15, kDownload = 8, kUpload = 7, kCreditEntry = 14, kPagedSysop = 17, kLoggedIn = 1,
};

// The default names are what produce "Doe, Jane Q" in the expected rows, so a case gives only ids,
// date and code unless the name matters.
struct Entry {
    int32_t id;
    int32_t userId;
    HostDate date;
    uint8_t code;
    std::string last = "Doe", first = "Jane", middle = "Q";
};

// The handle and the seconds are the same in every record, as no expected row text shows them.
std::vector<uint8_t> LogEntry(const Entry& e) {
    using namespace log_list_record;
    return RecordBuilder(kSize)
        .number(kId, e.id)
        .number(kUserId, e.userId)
        .text(kFirst, e.first)
        .text(kMiddle, e.middle)
        .text(kLast, e.last)
        .text(kHandle, "handle")
        .number(kDate, e.date)
        .number(kSecond, 42)
        .number(kCode, e.code);
}

// Packs the entries as one delivery in the order given, which is also the order of the list rows.
std::vector<uint8_t> Block(const std::vector<Entry>& entries) {
    std::vector<std::vector<uint8_t>> records;
    for (const Entry& e : entries) records.push_back(LogEntry(e));
    return ResultBlock(records);
}

// Puts a raw date value into an expected trace, where the formatting calls show the number they
// were given.
std::string N(long v) { return std::to_string(v); }

// The filter of a list as the Execute step leaves it.
struct Filter {
    // Mode 1 means today's calls and mode 2 a range, in which a bound of 0 is open. The defaults
    // therefore list new users of any date.
    int16_t dateMode = 2;
    HostDate from = 0, to = 0;
    std::vector<uint8_t> kinds = {kNewUser};
};

// Writes the filter straight into the record, so fill tests don't have to go through the filter
// screen.
void SetFilter(RecordingHost& host, const Filter& f) {
    InstanceRecord& r = host.record();
    r.dateMode = f.dateMode;
    r.fromDate = f.from;
    r.toDate = f.to;
    // All six are cleared first; a kind not named in the filter is off, whatever the record held.
    r.logShowNewUsers = r.logShowDownloads = r.logShowUploads = 0;
    r.logShowCreditEntries = r.logShowPagedSysop = r.logShowLoggedIn = 0;
    for (uint8_t k : f.kinds) {
        if (k == kNewUser) r.logShowNewUsers = 1;
        if (k == kDownload) r.logShowDownloads = 1;
        if (k == kUpload) r.logShowUploads = 1;
        if (k == kCreditEntry) r.logShowCreditEntries = 1;
        if (k == kPagedSysop) r.logShowPagedSysop = 1;
        if (k == kLoggedIn) r.logShowLoggedIn = 1;
    }
}

// Runs one fill from the waiting state with a single last delivery; returns the list rows.
std::vector<std::string> FillOnce(RecordingHost& host, const std::vector<Entry>& entries) {
    // From the waiting state the delivery also creates the list dialog. The first argument 0 marks
    // it as the last one, so the summary and the selection are written too.
    host.setState(ST_LOG_LIST_WAIT);
    host.deliver(0, Block(entries));
    return host.control(114).rows;
}

const HostDate kDec22 = TestDate(2026, 12, 22);  // the test host's today is 12/22/26 9:30

}  // namespace

// ---------------------------------------------------------------- filter screen

TEST(CallLogFilter, AllUsersTicksNewUsersAndAnnouncesTheCap) {
    RecordingHost host;
    host.setState(ST_LOG_FILTER);
    host.record().logForUser = 0;
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    // The whole sequence is compared, order included: the dialog is loaded before its controls are
    // touched and shown only after they are filled. Control 105 is New Users and 103 is Todays
    // Calls.
    EXPECT_TRACE(host, {"HostLoadDialog(14)", "HostLockData()", "HostCheckItem(105)",
                        "HostSetItemText(135,\"Getting log entries for all users.\")",
                        "HostSetItemText(136,\"(A maximum of 3000 entries)\")", "HostCheckItem(103)",
                        "HostShowDialog()", "HostUnlockData()"});
    EXPECT_EQ(host.state(), ST_LOG_FILTER);
}

TEST(CallLogFilter, OneUserTicksThreeKindsAndNamesTheUser) {
    RecordingHost host;
    host.setState(ST_LOG_FILTER);
    host.record().logForUser = 1;
    std::snprintf(host.record().currentUserName, sizeof host.record().currentUserName, "%s", "Doe, Jane Q");
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    // Of the boxes 105 to 110, the ones ticked are New Users, Credit Entries and Logged In. The
    // second text line carries the user's name in place of the note about the cap.
    EXPECT_TRACE(host, {"HostLoadDialog(14)", "HostLockData()", "HostCheckItem(105)", "HostCheckItem(108)",
                        "HostCheckItem(110)", "HostSetItemText(135,\"Getting log entries for\")",
                        "HostSetItemText(136,\"Doe, Jane Q\")", "HostCheckItem(103)", "HostShowDialog()",
                        "HostUnlockData()"});
    EXPECT_EQ(host.control(101).text, "") << "date boxes start empty";
    EXPECT_EQ(host.control(101).limit, -1) << "no length limit";
}

// The texts go into controls 101 and 102, and boxes lists the kind controls to tick; the remaining
// fields are what the record must hold afterwards.
struct ExecuteCase {
    const char* what;
    std::string from, to;
    bool todaysCalls;
    std::vector<uint16_t> boxes;
    int16_t dateMode;
    HostDate fromDate, toDate;
    std::vector<int16_t> flags;  // New Users, Downloads, Uploads, Credit Entries, Paged Sysop, Logged In
};

TEST(CallLogFilter, ExecuteStoresTheFilter) {
    // The blank-counting case in numbers: the first ten characters of " 12 / 5 /95" are " 12 / 5
    // /9", which without blanks is "12/5/9" and is read as 2009. The limit applies before the
    // blanks are removed; the other way round it would be 1995.
    const ExecuteCase cases[] = {
        {"today's calls", "", "", true, {105}, 1, 0, 0, {1, 0, 0, 0, 0, 0}},
        {"a range with no dates typed", "", "", false, {106, 107}, 2, 0, 0, {0, 1, 1, 0, 0, 0}},
        {"a typed date means a range even with Todays Calls", "12/5/95", "", true, {}, 2, TestDate(1995, 12, 5), 0,
         {0, 0, 0, 0, 0, 0}},
        {"blanks, tabs and line ends are removed first", "12 / 5/95\t", "1/ 6/96 \r\n", false, {108, 109, 110}, 2,
         TestDate(1995, 12, 5), TestDate(1996, 1, 6), {0, 0, 0, 1, 1, 1}},
        {"at most 10 characters are read, blanks included", " 12 / 5 /95", "", false, {105}, 2,
         TestDate(2009, 12, 5), 0, {1, 0, 0, 0, 0, 0}},
        {"only a To date", "", "3/4/26", false, {105}, 2, 0, TestDate(2026, 3, 4), {1, 0, 0, 0, 0, 0}},
        {"a date the host cannot read is no bound", "soon", "", false, {105}, 2, 0, 0, {1, 0, 0, 0, 0, 0}},
    };
    for (const ExecuteCase& c : cases) {
        RecordingHost host;
        host.setState(ST_LOG_FILTER);
        InstanceRecord& r = host.record();
        // Leftover values are planted here and in the next lines, so that a field Execute failed
        // to write would show up in the comparison.
        r.rowCount = 9;
        r.fromDate = 77;
        r.toDate = 88;
        r.logShowUploads = 1;  // every Execute sets the six flags afresh
        host.type(101, c.from);
        host.type(102, c.to);
        host.check(103, c.todaysCalls);
        for (uint16_t id : c.boxes) host.check(id);
        EXPECT_EQ(host.press(138), DIALOG_HANDLED) << c.what;
        EXPECT_EQ(host.state(), ST_LOG_QUERY) << c.what;
        // The plus turns the record's field into a plain value, as EXPECT_EQ takes its arguments
        // by reference.
        EXPECT_EQ(+r.rowCount, 0) << c.what;
        EXPECT_EQ(+r.dateMode, c.dateMode) << c.what;
        EXPECT_EQ(+r.fromDate, c.fromDate) << c.what;
        EXPECT_EQ(+r.toDate, c.toDate) << c.what;
        // Same order as the controls 105 to 110 and as the flags in the table.
        const std::vector<int16_t> flags = {r.logShowNewUsers,      r.logShowDownloads,  r.logShowUploads,
                                            r.logShowCreditEntries, r.logShowPagedSysop, r.logShowLoggedIn};
        EXPECT_EQ(flags, c.flags) << c.what;
    }
}

TEST(CallLogFilter, ExecuteReadsTheScreenInItsOrder) {
    RecordingHost host;
    host.setState(ST_LOG_FILTER);
    host.type(101, " 12/5/95");
    host.check(105);
    EXPECT_EQ(host.press(138), DIALOG_HANDLED);
    // Both texts and all boxes are read before a date is parsed. The size 11 leaves room for ten
    // characters and the terminator, the blank is gone by the time of parsing, and the empty To
    // text is not parsed at all.
    EXPECT_TRACE(host, {"HostLockData()", "HostGetItemText(101,11)", "HostGetItemText(102,11)",
                        "HostIsItemChecked(103)", "HostIsItemChecked(105)", "HostIsItemChecked(106)",
                        "HostIsItemChecked(107)", "HostIsItemChecked(108)", "HostIsItemChecked(109)",
                        "HostIsItemChecked(110)", "HostParseDate(\"12/5/95\")", "HostSetState(42)",
                        "HostUnlockData()"});
}

TEST(CallLogFilter, MainMenuAndExitAlsoClearTheRowCount) {
    RecordingHost host;
    host.setState(ST_LOG_FILTER);
    host.record().rowCount = 5;
    // Exit is left to the host and the state stays, yet the row count is cleared on the way, which
    // is why the trace has a lock and a release.
    EXPECT_EQ(host.press(143), DIALOG_TO_HOST);
    EXPECT_EQ(host.state(), ST_LOG_FILTER);
    EXPECT_EQ(+host.record().rowCount, 0);
    EXPECT_TRACE(host, {"HostLockData()", "HostUnlockData()"});

    // Set again because the first press has already cleared it.
    host.record().rowCount = 5;
    EXPECT_EQ(host.press(130), DIALOG_HANDLED);
    EXPECT_EQ(host.state(), ST_MAIN_MENU);
    EXPECT_EQ(+host.record().rowCount, 0);
}

// ---------------------------------------------------------------- query

TEST(CallLogQuery, OneUserOrAll) {
    // With logForUser set the query is limited to the current user; without it the filter is null
    // and the current id 17 plays no part.
    for (int16_t forUser : {1, 0}) {
        RecordingHost host;
        host.setState(ST_LOG_QUERY);
        host.record().logForUser = forUser;
        host.record().currentUserId = 17;
        // Leftovers of an earlier list. Both counts must be back at 0, or the next fill would go
        // on behind the old rows.
        host.record().rowsAdded = 4;
        host.record().rowCount = 4;
        EXPECT_EQ(host.process(), PROCESS_MORE);
        const std::string filter = forUser ? "\"UserID==17\"" : "null";
        // The state moves on before the query is sent, so that its deliveries meet the waiting
        // state and not the query state.
        EXPECT_TRACE(host, {"HostSetState(43)", "HostLockData()",
                            "HostQuery(\"Log\",\"" + std::string(kQueryFields) + "\"," + filter + ")",
                            "HostUnlockData()"});
        EXPECT_EQ(+host.record().rowsAdded, 0);
        EXPECT_EQ(+host.record().rowCount, 0);
    }
}

// ---------------------------------------------------------------- fill

TEST(CallLogFill, FirstDeliveryCreatesTheListAndFillsItInTheSameCall) {
    RecordingHost host;
    SetFilter(host, {2, 0, 0, {kNewUser, kLoggedIn}});
    host.setState(ST_LOG_LIST_WAIT);
    const HostDate at = TestDate(2026, 12, 22, 9, 5);
    const HostDate early = TestDate(2026, 1, 2, 14, 0);
    EXPECT_EQ(host.deliver(1, Block({{301, 17, at, kNewUser}, {302, 18, early, kUpload}})), 1);
    // Entry 302 is an upload, which is not ticked. Its date and time are formatted all the same,
    // because the row text is begun before the filter decides, but no row is added.
    EXPECT_TRACE(host, {"HostLoadDialog(15)", "HostSetState(44)", "HostLockData()",
                        "HostFormatDate(" + N(at) + ",20)", "HostFormatTime(" + N(at) + ",20)",
                        "HostListAddString(114,\"12/22/26\t9:05\t\tNEW USER - Doe, Jane Q\")",
                        "HostFormatDate(" + N(early) + ",20)", "HostFormatTime(" + N(early) + ",20)",
                        "HostUnlockData()"});
    EXPECT_EQ(host.state(), ST_LOG_LIST_FILL);

    // The last delivery adds its rows, writes the summary, selects row 0 and moves on.
    Entry logIn{303, 19, early, kLoggedIn};
    logIn.last = "Roe";
    logIn.first = "Rick";
    // An empty middle name still leaves the blank that separates it, hence the trailing blank in
    // the expected row.
    logIn.middle = "";
    EXPECT_EQ(host.deliver(0, Block({logIn})), 0);
    // The dialog is not loaded a second time: in the fill state a delivery only adds rows. The
    // summary counts the rows of both deliveries.
    EXPECT_TRACE(host, {"HostLockData()", "HostFormatDate(" + N(early) + ",20)",
                        "HostFormatTime(" + N(early) + ",20)",
                        "HostListAddString(114,\"   1/2/26\t\t14:00\t\tLOGGED IN - Roe, Rick \")",
                        "HostSetItemText(106,\"Total=2 (NewUsers,Logged In)\")", "HostListSetSelection(114,0)",
                        "HostSetState(45)", "HostUnlockData()"});
    const InstanceRecord& r = host.record();
    // The id arrays are indexed by list row, not by delivered record. Entry 302 was left out and
    // leaves no gap, so row 1 holds 303.
    EXPECT_EQ(+r.rowCount, 2);
    EXPECT_EQ(+r.rowRecordIds[0], 301);
    EXPECT_EQ(+r.rowUserIds[0], 17);
    EXPECT_EQ(+r.rowRecordIds[1], 303);
    EXPECT_EQ(+r.rowUserIds[1], 19);

    // The dialog becomes visible only now, with the list complete.
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_TRACE(host, {"HostShowDialog()"});
}

TEST(CallLogFill, RowsArePaddedByTheLengthOfTheDate) {
    struct Case {
        HostDate date;
        std::string row;
    };
    // A date of 8 characters gets no blank and one tab, one of 7 gets a blank and two tabs, and
    // one of 6 gets three blanks and two tabs. The time is followed by two tabs in each case.
    const Case cases[] = {
        {TestDate(2026, 12, 22, 9, 30), "12/22/26\t9:30\t\tNEW USER - Doe, Jane Q"},   // 8 characters
        {TestDate(2026, 1, 22, 9, 30), " 1/22/26\t\t9:30\t\tNEW USER - Doe, Jane Q"},  // 7
        {TestDate(2026, 12, 2, 9, 30), " 12/2/26\t\t9:30\t\tNEW USER - Doe, Jane Q"},  // 7
        {TestDate(2026, 1, 2, 9, 30), "   1/2/26\t\t9:30\t\tNEW USER - Doe, Jane Q"},  // 6
    };
    for (const Case& c : cases) {
        RecordingHost host;
        SetFilter(host, {});
        EXPECT_EQ(FillOnce(host, {{1, 2, c.date, kNewUser}}), std::vector<std::string>{c.row});
    }
}

TEST(CallLogFill, EveryKindHasItsLabelAndOtherCodesNeverShow) {
    RecordingHost host;
    SetFilter(host, {2, 0, 0, {kNewUser, kDownload, kUpload, kCreditEntry, kPagedSysop, kLoggedIn}});
    const HostDate d = TestDate(2026, 12, 22, 8, 0);
    // The last three entries have codes without a box. They pass the open date range but add no
    // row, so nine entries make a total of six.
    const std::vector<std::string> rows =
        FillOnce(host, {{1, 1, d, kNewUser}, {2, 1, d, kDownload}, {3, 1, d, kUpload}, {4, 1, d, kCreditEntry},
                        {5, 1, d, kPagedSysop}, {6, 1, d, kLoggedIn}, {7, 1, d, 2}, {8, 1, d, 0}, {9, 1, d, 255}});
    const std::string head = "12/22/26\t8:00\t\t";
    EXPECT_EQ(rows, (std::vector<std::string>{head + "NEW USER - Doe, Jane Q", head + "DOWNLOADED FILE - Doe, Jane Q",
                                              head + "UPLOADED FILE - Doe, Jane Q", head + "CREDIT ENTRY - Doe, Jane Q",
                                              head + "PAGED SYSOP - Doe, Jane Q", head + "LOGGED IN - Doe, Jane Q"}));
    EXPECT_EQ(host.control(106).text,
              "Total=6 (NewUsers,Download File,Upload File,Credit Entry,Page Sysop,Logged In)");
}

// Which entries a date filter lets through, by entry id.
struct DateCase {
    const char* what;
    Filter filter;
    std::vector<int32_t> listed;
    // The fill writes the bounds it filled in back to the record, so they can differ from the ones
    // in the filter.
    HostDate fromAfter, toAfter;  // the bounds stored once the fill ran
};

TEST(CallLogFill, DateTests) {
    const HostDate dec20 = TestDate(2026, 12, 20);
    // The times sit close around December 20: entry 1 is its last minute before, 2 its first
    // minute, 3 the evening and 4 the first minute after.
    const std::vector<Entry> entries = {
        {1, 1, TestDate(2026, 12, 19, 23, 59), kNewUser},
        {2, 1, TestDate(2026, 12, 20, 0, 0), kNewUser},
        {3, 1, TestDate(2026, 12, 20, 18, 45), kNewUser},
        {4, 1, TestDate(2026, 12, 21, 0, 0), kNewUser},
        {5, 1, TestDate(2026, 12, 22, 9, 0), kNewUser},
        {6, 1, TestDate(2026, 12, 22, 23, 0), kNewUser},  // later today than HostToday
        {7, 1, TestDate(1900, 1, 1, 12, 0), kNewUser},    // before 1440
    };
    // Different bounds are compared with their time. To December 20 alone ends at midnight, so
    // entry 2 is listed but 3, at 18:45, is not. Equal bounds switch to comparing the day, and 3
    // comes in. An open end becomes today at 9:30, which keeps entry 5 at 9:00 and drops 6 at
    // 23:00. An open start becomes 1440, which drops entry 7, though a range with no bounds at all
    // lists it.
    const DateCase cases[] = {
        {"today's calls: every entry of today's date", {1, 0, 0}, {5, 6}, 0, 0},
        {"a range without bounds lists every date", {2, 0, 0}, {1, 2, 3, 4, 5, 6, 7}, 0, 0},
        {"from and to on one day: the whole day, whatever the time", {2, dec20, dec20}, {2, 3}, dec20, dec20},
        {"both bounds included", {2, dec20, TestDate(2026, 12, 21)}, {2, 3, 4}, dec20, TestDate(2026, 12, 21)},
        {"only From: the range runs to HostToday", {2, dec20, 0}, {2, 3, 4, 5}, dec20,
         TestDate(2026, 12, 22, 9, 30)},
        {"only To: the range runs from 1440", {2, 0, TestDate(2026, 12, 20)}, {1, 2}, 1440, TestDate(2026, 12, 20)},
    };
    for (const DateCase& c : cases) {
        RecordingHost host;
        SetFilter(host, c.filter);
        FillOnce(host, entries);
        std::vector<int32_t> listed;
        // Reads the ids through the record, which also checks that they follow the list rows.
        for (int i = 0; i < host.record().rowCount; ++i) listed.push_back(+host.record().rowRecordIds[i]);
        EXPECT_EQ(listed, c.listed) << c.what;
        EXPECT_EQ(+host.record().fromDate, c.fromAfter) << c.what;
        EXPECT_EQ(+host.record().toDate, c.toAfter) << c.what;
    }
}

TEST(CallLogFill, OnlyAFromDateOfTodayTakesTheWholeDay) {
    // From parsed to the very value of HostToday: from equals to, so the day rule applies.
    RecordingHost host;
    // The host's today is set to midnight, the value the From date has. With the usual 9:30 the
    // two bounds would differ, and the entry at 23:00 would fall outside.
    host.today = TestDate(2026, 12, 22);
    SetFilter(host, {2, TestDate(2026, 12, 22), 0});
    FillOnce(host, {{1, 1, TestDate(2026, 12, 22, 23, 0), kNewUser}, {2, 1, TestDate(2026, 12, 21, 23, 0), kNewUser}});
    EXPECT_EQ(+host.record().rowCount, 1);
    EXPECT_EQ(+host.record().rowRecordIds[0], 1);
}

TEST(CallLogFill, TheDayTestsCompareFormattedDates) {
    const HostDate at = TestDate(2026, 12, 20, 18, 45);
    const HostDate day = TestDate(2026, 12, 20);
    RecordingHost host;
    SetFilter(host, {2, day, day});
    // Starting in the fill state keeps the loading of the dialog out of the trace.
    host.setState(ST_LOG_LIST_FILL);
    host.deliver(1, Block({{1, 1, at, kNewUser}}));
    // The calls with size 20 build the row text; the two with size 40 are the day test, which
    // compares the bound and the entry as texts. Both give the same day, so the row is added.
    EXPECT_TRACE(host, {"HostLockData()", "HostFormatDate(" + N(at) + ",20)", "HostFormatTime(" + N(at) + ",20)",
                        "HostFormatDate(" + N(day) + ",40)", "HostFormatDate(" + N(at) + ",40)",
                        "HostListAddString(114,\"12/20/26\t18:45\t\tNEW USER - Doe, Jane Q\")", "HostUnlockData()"});

    RecordingHost today;
    SetFilter(today, {1, 0, 0});
    today.setState(ST_LOG_LIST_FILL);
    today.deliver(1, Block({{1, 1, at, kNewUser}}));
    // For today's calls the entry is compared with HostToday. December 20 is not December 22, so
    // the trace ends without a row.
    EXPECT_TRACE(today, {"HostLockData()", "HostFormatDate(" + N(at) + ",20)", "HostFormatTime(" + N(at) + ",20)",
                         "HostToday()", "HostFormatDate(" + N(at) + ",40)",
                         "HostFormatDate(" + N(today.today) + ",40)", "HostUnlockData()"});
}

TEST(CallLogFill, NoKindTickedSwitchesNewUsersOnOnceAnEntryPassesTheDate) {
    RecordingHost host;
    SetFilter(host, {2, TestDate(2026, 12, 20), TestDate(2026, 12, 21), {}});
    // Entry 1 fails the date and changes nothing. Entry 2 passes it and switches New Users on, but
    // is a login and is not listed itself. Entry 3 is then the only row.
    const std::vector<std::string> rows = FillOnce(
        host, {{1, 1, TestDate(2026, 1, 1), kNewUser},  // fails the date: nothing switched on yet
               {2, 1, TestDate(2026, 12, 20, 10, 0), kLoggedIn}, {3, 1, TestDate(2026, 12, 20, 11, 0), kNewUser}});
    EXPECT_EQ(rows, std::vector<std::string>{"12/20/26\t11:00\t\tNEW USER - Doe, Jane Q"});
    EXPECT_EQ(+host.record().logShowNewUsers, 1) << "kept for the rebuild after a delete";
    EXPECT_EQ(host.control(106).text, "Total=1 (NewUsers)");
}

TEST(CallLogFill, Summaries) {
    struct Case {
        const char* what;
        std::vector<uint8_t> kinds;
        std::vector<Entry> entries;
        std::string summary;
    };
    const HostDate d = TestDate(2026, 12, 20);
    // The labels follow a fixed order, not the order in which the kinds were ticked. In the last
    // case the login passes the open range and switches New Users on, so the summary names that
    // kind although the total stays 0.
    const Case cases[] = {
        {"one kind", {kUpload}, {{1, 1, d, kUpload}}, "Total=1 (Upload File)"},
        {"two kinds in table order", {kLoggedIn, kDownload}, {}, "Total=0 (Download File,Logged In)"},
        {"no kind and nothing passed: the opening parenthesis is replaced", {}, {}, "Total=0 )"},
        {"no kind and only other codes passing still names new users", {}, {{1, 1, d, kLoggedIn}},
         "Total=0 (NewUsers)"},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        SetFilter(host, {2, 0, 0, c.kinds});
        FillOnce(host, c.entries);
        EXPECT_EQ(host.control(106).text, c.summary) << c.what;
    }
}

TEST(CallLogFill, AnEmptyResultStillCreatesTheListWithItsSummary) {
    RecordingHost host;
    SetFilter(host, {});
    host.setState(ST_LOG_LIST_WAIT);
    // An empty last delivery does the work of a first and a last one together: it creates the list
    // and also finishes it. Row 0 is selected even though there is none.
    EXPECT_EQ(host.deliver(0, ResultBlock({})), 0);
    EXPECT_TRACE(host, {"HostLoadDialog(15)", "HostSetState(44)", "HostLockData()",
                        "HostSetItemText(106,\"Total=0 (NewUsers)\")", "HostListSetSelection(114,0)",
                        "HostSetState(45)", "HostUnlockData()"});
}

TEST(CallLogFill, StopsAt3000Rows) {
    RecordingHost host;
    SetFilter(host, {});
    // One row short of the cap, so the next delivery crosses it in the middle of a block.
    std::vector<Entry> first(2999, Entry{5, 6, TestDate(2026, 12, 20), kNewUser});
    host.setState(ST_LOG_LIST_WAIT);
    host.deliver(1, Block(first));
    EXPECT_EQ(+host.record().rowsAdded, 2999);
    // Empties the trace, so that the count below covers the second delivery alone.
    host.takeTrace();
    // The 3000th row is added; the two after it are not even looked at.
    std::vector<Entry> second = {{7000, 8, TestDate(2026, 12, 20), kNewUser}, {7001, 8, TestDate(2026, 12, 20), kNewUser},
                                 {7002, 8, TestDate(2026, 12, 20), kNewUser}};
    host.deliver(1, Block(second));
    std::vector<std::string> trace = host.takeTrace();
    // The five are the lock, the date, the time, the added row and the release. A second record
    // looked at would add at least its two formatting calls.
    EXPECT_EQ(trace.size(), 5u) << "lock, one record formatted and added, release";
    // The same block again as the last delivery: the full list takes no more rows, but the summary
    // is still written and the state still moves on.
    host.deliver(0, Block(second));
    EXPECT_EQ(+host.record().rowCount, 3000);
    // Index 2999 is the last row. It holds the first entry of the second block, and 7001 and 7002
    // are nowhere.
    EXPECT_EQ(+host.record().rowRecordIds[2999], 7000);
    EXPECT_EQ(host.control(114).rows.size(), 3000u);
    EXPECT_EQ(host.control(106).text, "Total=3000 (NewUsers)");
    EXPECT_EQ(host.state(), ST_LOG_LIST);
}

// ---------------------------------------------------------------- list buttons

struct ListButtonCase {
    // takesUser says whether the current user becomes the one of the selected row; the last four
    // values are what the record must hold after the press.
    uint16_t control;
    bool rowSelected;
    uint16_t next;
    bool takesUser;
    int16_t logForUser, creditForUser, lookupThenCredits;
    int16_t selectedRow;
};

// With a row selected, seven of the buttons take over its user. Without one they change nothing in
// the record and go to the main menu, except 139, which goes to the filter. Controls 137 and 135
// pass through the name query and leave a mark for what comes after it: 137 sets logForUser and
// clears nameLookupThenCredits, 135 sets creditForUser. Only 139 stores the selected row, which
// the delete needs later.
TEST(CallLogList, Buttons) {
    // Before each press: logForUser 0, creditForUser 0, lookupThenCredits 1, selectedRow -1,
    // current user 5; row 1 (of 2) belongs to user 42.
    const ListButtonCase cases[] = {
        {131, true, ST_SECURITY_OPEN, true, 0, 0, 1, -1},
        {131, false, ST_MAIN_MENU, false, 0, 0, 1, -1},
        {132, true, ST_LIMITS_OPEN, true, 0, 0, 1, -1},
        {132, false, ST_MAIN_MENU, false, 0, 0, 1, -1},
        {133, true, ST_USER_INFO_OPEN, true, 0, 0, 1, -1},
        {133, false, ST_MAIN_MENU, false, 0, 0, 1, -1},
        {138, true, ST_MAIL_OPEN, true, 0, 0, 1, -1},
        {138, false, ST_MAIN_MENU, false, 0, 0, 1, -1},
        {137, true, ST_USER_NAME_QUERY, true, 1, 0, 0, -1},
        {137, false, ST_MAIN_MENU, false, 0, 0, 1, -1},
        {135, true, ST_USER_NAME_QUERY, true, 0, 1, 1, -1},
        {135, false, ST_MAIN_MENU, false, 0, 0, 1, -1},
        {139, true, ST_LOG_DELETE, true, 0, 0, 1, 1},
        {139, false, ST_LOG_FILTER, false, 0, 0, 1, -1},
        {105, true, ST_LOG_FILTER, false, 0, 0, 1, -1},
        {130, true, ST_MAIN_MENU, false, 0, 0, 1, -1},
    };
    for (const ListButtonCase& c : cases) {
        RecordingHost host;
        host.setState(ST_LOG_LIST);
        InstanceRecord& r = host.record();
        r.logForUser = 0;
        r.creditForUser = 0;
        r.nameLookupThenCredits = 1;
        r.selectedRow = -1;
        r.currentUserId = 5;
        r.rowCount = 2;
        r.rowUserIds[0] = 41;
        r.rowUserIds[1] = 42;
        // Row 1 and not row 0, so that code taking the first row's user would end up with 41. The
        // value -1 stands for no selection.
        host.select(114, c.rowSelected ? 1 : -1);
        EXPECT_EQ(host.press(c.control), DIALOG_HANDLED) << c.control;
        EXPECT_EQ(host.state(), c.next) << c.control;
        EXPECT_EQ(+r.currentUserId, c.takesUser ? 42 : 5) << c.control;
        EXPECT_EQ(+r.logForUser, c.logForUser) << c.control;
        EXPECT_EQ(+r.creditForUser, c.creditForUser) << c.control;
        EXPECT_EQ(+r.nameLookupThenCredits, c.lookupThenCredits) << c.control;
        EXPECT_EQ(+r.selectedRow, c.selectedRow) << c.control;
    }
}

TEST(CallLogList, ListTypeAndMainDoNotAskForTheSelectionAndExitIsTheHosts) {
    RecordingHost host;
    host.setState(ST_LOG_LIST);
    EXPECT_EQ(host.press(105), DIALOG_HANDLED);
    // No call asks for the selection, as neither button depends on a row.
    EXPECT_TRACE(host, {"HostLockData()", "HostSetState(41)", "HostUnlockData()"});
    host.setState(ST_LOG_LIST);
    EXPECT_EQ(host.press(143), DIALOG_TO_HOST);
    // Here Exit touches nothing, not even the lock, whereas on the filter screen it clears the row
    // count.
    EXPECT_TRACE(host, {});
    EXPECT_EQ(host.state(), ST_LOG_LIST);
}

// ---------------------------------------------------------------- delete

TEST(CallLogDelete, YesSetsTheQueryThenDeletesTheSelectedEntry) {
    RecordingHost host;
    host.setState(ST_LOG_DELETE);
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_TRACE(host, {"HostLoadDialog(16)", "HostShowDialog()"});
    // The selected row is turned into a record id through rowRecordIds: row 2 gives 4711, and that
    // id goes into the command.
    host.record().selectedRow = 2;
    host.record().rowRecordIds[2] = 4711;
    EXPECT_EQ(host.press(IDC_YES), DIALOG_HANDLED);
    // The state is set to the query before the delete is sent, so the next step reads the list
    // anew.
    EXPECT_TRACE(host, {"HostLockData()", "HostSetState(42)", "HostExecute(\"[delete(Log,4711)]\")",
                        "HostUnlockData()"});
}

TEST(CallLogDelete, NoListsAgainAndOtherControlsAreTheHosts) {
    RecordingHost host;
    host.setState(ST_LOG_DELETE);
    EXPECT_EQ(host.press(IDC_NO), DIALOG_HANDLED);
    // Declining also goes through the query, so the list is read again although nothing was
    // executed.
    EXPECT_EQ(host.state(), ST_LOG_QUERY);
    EXPECT_TRUE(host.executed.empty());
    // Put back by hand, because the press before has moved the state on.
    host.setState(ST_LOG_DELETE);
    EXPECT_EQ(host.press(143), DIALOG_TO_HOST);
    EXPECT_EQ(host.state(), ST_LOG_DELETE);
}

TEST(CallLogDelete, TheListIsRebuiltWithTheSameFilter) {
    // No kind ticked and only a From date: the fill switches New Users on and
    // stores HostToday as the end; the rebuild after the delete keeps both.
    RecordingHost host;
    host.record().logForUser = 0;
    host.setState(ST_LOG_FILTER);
    // Opening the screen ticks New Users and Todays Calls. The first is unticked below; the second
    // stays ticked, but the typed date turns the filter into a range anyway.
    host.process();
    host.check(105, false);
    host.type(101, "12/20/26");
    EXPECT_EQ(host.press(138), DIALOG_HANDLED);
    EXPECT_EQ(host.process(), PROCESS_MORE);  // the query
    const std::vector<Entry> entries = {{1, 7, TestDate(2026, 12, 20, 10, 0), kNewUser},
                                        {2, 8, TestDate(2026, 12, 21, 10, 0), kNewUser},
                                        {3, 9, TestDate(2026, 12, 21, 11, 0), kUpload}};
    host.deliver(0, Block(entries));
    // The first two entries are new users. The upload lies in the range but is not of the kind
    // that was switched on.
    EXPECT_EQ(host.control(114).rows.size(), 2u);
    EXPECT_EQ(host.process(), PROCESS_WAIT);

    host.select(114, 0);
    // Stores row 0, whose record id is 1, for the confirmation that follows.
    EXPECT_EQ(host.press(139), DIALOG_HANDLED);
    EXPECT_EQ(host.process(), PROCESS_WAIT);  // the confirmation
    EXPECT_EQ(host.press(IDC_YES), DIALOG_HANDLED);
    EXPECT_EQ(host.executed, std::vector<std::string>{"[delete(Log,1)]"});
    // The query runs again directly from the confirmation. The filter screen is not opened, so
    // what the record holds is the only filter there is.
    EXPECT_EQ(host.process(), PROCESS_MORE);
    // Delivers what a read after the delete would give, without entry 1. The upload stays hidden
    // because New Users is still on and no other kind is.
    host.deliver(0, Block({entries[1], entries[2]}));
    EXPECT_EQ(host.control(114).rows, std::vector<std::string>{"12/21/26\t10:00\t\tNEW USER - Doe, Jane Q"});
    // The open end was filled with the host's today during the first fill and is still there after
    // the second.
    EXPECT_EQ(+host.record().toDate, TestDate(2026, 12, 22, 9, 30));
}

TEST(CallLogList, UserLogOnAnAllUsersListOpensTheFilterForThatUser) {
    RecordingHost host;
    host.setState(ST_LOG_LIST);
    host.record().logForUser = 0;
    host.record().rowCount = 1;
    host.record().rowUserIds[0] = 42;
    host.select(114, 0);
    EXPECT_EQ(host.press(137), DIALOG_HANDLED);
    // The next state is the name query, not the filter itself. User 42 and logForUser are already
    // in the record, where the filter screen reads logForUser to choose its ticks and texts.
    EXPECT_EQ(host.state(), ST_USER_NAME_QUERY);
    EXPECT_EQ(+host.record().currentUserId, 42);
    EXPECT_EQ(+host.record().logForUser, 1);
}

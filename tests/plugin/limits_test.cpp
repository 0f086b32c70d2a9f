// The limits screen: opening on the current user, the fill and its display
// rules, the three save steps with their exact command texts, the
// confirmation screen and the buttons of both screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screens/shared/states.h"
#include "tests/plugin/full_user_record.h"
#include "tests/support/recording_host.h"

namespace {

using namespace user_record;

// Every edit of the screen with a typed text of its own.
const Typed kEveryField[] = {
    {201, "30"},  {203, "60"},  {209, "120"}, {207, "600"}, {205, "9000"}, {211, "45"},
    {215, "55"},  {213, "65"},  {200, "1000"}, {202, "2000"}, {208, "3000"}, {206, "4000"},
    {204, "5000"}, {210, "500"}, {214, "600"}, {212, "700"}, {235, "3"},   {240, "jqp"},
    {241, "jqp@example.net"}, {230, "$19.99"}, {231, "12/31/96"},
};

// Exact text of the time step once kEveryField is typed: 201 gives CallTime, 203 DayTime, 209
// WeekTime, 207 MonthTime, 205 PermTime, then 211, 215 and 213 the three remaining times. The
// tests compare it whole, so a changed order of commands fails as surely as a wrong value.
const char kTimeText[] =
    "[set(user,17,CallTime=30)][set(user,17,DayTime=60)][set(user,17,WeekTime=120)]"
    "[set(user,17,MonthTime=600)][set(user,17,PermTime=9000)][set(user,17,DayTimeLeft=45)]"
    "[set(user,17,WeekTimeLeft=55)][set(user,17,MonthTimeLeft=65)]";
// The typed byte values differ from those of the sample record (CallByte is 1000 here, 100000
// there), so a match proves that the step read the edits and not the delivered record.
const char kBytesText[] =
    "[set(user,17,CallByte=1000)][set(user,17,DayByte=2000)][set(user,17,WeekByte=3000)]"
    "[set(user,17,MonthByte=4000)][set(user,17,PermByte=5000)][set(user,17,DayByteLeft=500)]"
    "[set(user,17,WeekByteLeft=600)][set(user,17,MonthByteLeft=700)]";

// Only the balance and the expiration are parameters, because they are the two values the step
// converts: "$19.99" becomes 1999 and a date text becomes the host's date number. The other three
// are the texts of kEveryField. Note that expiration is written in lower case, and the comparison
// is case-sensitive.
std::string AccountText(const std::string& balance, const std::string& expiration) {
    return "[set(user,17,OtherMail=3)][set(user,17,LocalNet=\"jqp\")]"
           "[set(user,17,NetID=\"jqp@example.net\")][set(user,17,Balance=" + balance +
           ")][set(user,17,expiration=" + expiration + ")]";
}

// A host on the limits screen of user 17, filled from the sample record.
struct LimitsScreen {
    RecordingHost host;
    // The order matters: the open step builds its query from currentUserId, so the id is set
    // first, and the record is delivered only after that step has moved the screen to its waiting
    // state. Clearing the trace last lets a test see only the calls it causes itself. The record
    // is used only during construction, so a temporary is fine.
    explicit LimitsScreen(const std::vector<uint8_t>& user = SampleFullUser()) {
        host.record().currentUserId = 17;
        host.setState(ST_LIMITS_OPEN);
        host.process();
        host.deliver(0, user);
        host.clearTrace();
    }
    void typeEveryField() {
        for (const Typed& t : kEveryField) host.type(t.control, t.text);
    }
    // UPDATE, then the three save steps; the texts they executed.
    std::vector<std::string> update() {
        // The button executes nothing itself; it only moves to the first save state. Each process
        // call then runs one step, which executes one text and sets the next state, so three calls
        // are needed to reach ST_LIMITS_DONE.
        EXPECT_EQ(host.press(134), DIALOG_HANDLED);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(host.process(), PROCESS_MORE);
        EXPECT_EQ(host.state(), ST_LIMITS_DONE);
        // Opening and filling the screen execute nothing, so this list holds just the texts of the
        // save steps, in step order: times, bytes, account.
        return host.executed;
    }
};

// Keeps the other fields valid, so a test can blame a changed command on the one edit it replaced.
// The result stores the pointer and not the characters, so the text must outlive the step that
// types it.
std::vector<Typed> EveryFieldBut(uint16_t control, const char* text) {
    return WithTyped(kEveryField, control, text);
}

}  // namespace

TEST(LimitsOpen, LimitsTheEditsAndQueriesTheCurrentUser) {
    RecordingHost host;
    host.record().currentUserId = 17;
    host.setState(ST_LIMITS_OPEN);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    // The limits can only be set once the dialog is loaded, and the state becomes 22 before the
    // query goes out, so the answer finds the screen already waiting. Time edits take 5
    // characters, byte edits 9, and the NetID edit 60, the length that
    // ARemoteIdTypedToTheFullLimitIsSavedWhole relies on.
    EXPECT_TRACE(host, {"HostLockData()", "HostLoadDialog(5)",
                        "HostLimitItemText(201,5)", "HostLimitItemText(203,5)", "HostLimitItemText(209,5)",
                        "HostLimitItemText(207,5)", "HostLimitItemText(205,5)", "HostLimitItemText(200,9)",
                        "HostLimitItemText(202,9)", "HostLimitItemText(208,9)", "HostLimitItemText(206,9)",
                        "HostLimitItemText(204,9)", "HostLimitItemText(211,5)", "HostLimitItemText(215,5)",
                        "HostLimitItemText(213,5)", "HostLimitItemText(210,9)", "HostLimitItemText(214,9)",
                        "HostLimitItemText(212,9)", "HostLimitItemText(235,10)", "HostLimitItemText(240,20)",
                        "HostLimitItemText(241,60)", "HostLimitItemText(231,10)", "HostLimitItemText(230,10)",
                        "HostSetState(22)", "HostQuery(\"user\",\"all\",\"id==17\")", "HostUnlockData()"});
    EXPECT_EQ(host.state(), ST_LIMITS_WAIT);
}

TEST(LimitsOpen, GoesOnWhenTheTemplateFailsToLoad) {
    RecordingHost host;
    // Makes the load of dialog 5 fail. The step must still send its query and move to the waiting
    // state, with no early return.
    host.failingDialogs.insert(5);
    // A negative id goes into the filter as it stands, sign included; the step has no range check
    // that would hold back the query.
    host.record().currentUserId = -4;
    host.setState(ST_LIMITS_OPEN);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    EXPECT_EQ(host.state(), ST_LIMITS_WAIT);
    ASSERT_EQ(host.queries.size(), 1u);
    EXPECT_EQ(host.queries[0].filter, "id==-4");
}

TEST(LimitsOpen, FromTheListingOpensOnTheSelectedUser) {
    RecordingHost host;
    host.setState(ST_USER_LIST);
    host.record().rowCount = 2;
    // The rows hold different users, so a press that took row 0 instead of the selected row 1
    // would show up as the filter "id==5".
    host.record().rowUserIds[0] = 5;
    host.record().rowUserIds[1] = 17;
    host.select(101, 1);
    EXPECT_EQ(host.press(132), DIALOG_HANDLED);
    EXPECT_EQ(host.state(), ST_LIMITS_OPEN);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    ASSERT_EQ(host.queries.size(), 1u);
    EXPECT_EQ(host.queries[0].filter, "id==17");
    EXPECT_EQ(host.deliver(0, SampleFullUser()), 0);
    EXPECT_EQ(host.state(), ST_LIMITS);
    // No process call comes between the delivery and these checks: the fill itself shows the
    // dialog, unlike the mail list, which is shown by the next process call.
    EXPECT_EQ(host.dialog(), 5);
    EXPECT_TRUE(host.shown());
    EXPECT_EQ(host.control(100).text, "17");
}

TEST(LimitsFill, ShowsTheRecordInItsOrder) {
    RecordingHost host;
    host.setState(ST_LIMITS_WAIT);
    EXPECT_EQ(host.deliver(0, SampleFullUser()), 0);
    const std::string expiration = std::to_string(TestDate(1996, 12, 31));
    // Pins the composed texts as well as the order: the name is last, first and middle, and the
    // address line is city, state, three blanks, country. The expiration and the balance pass
    // through the host's formatters just before their controls are set. The dialog is shown after
    // the data is unlocked, with all controls filled, and only then does the state become 23.
    EXPECT_TRACE(host, {"HostLockData()",
                        "HostSetItemText(100,\"17\")",
                        "HostSetItemText(101,\"Public, John Q\")",
                        "HostSetItemText(102,\"Johnny Q\")",
                        "HostSetItemText(103,\"Springfield, IL   USA\")",
                        "HostSetItemText(201,\"30\")", "HostSetItemText(203,\"60\")",
                        "HostSetItemText(209,\"120\")", "HostSetItemText(207,\"600\")",
                        "HostSetItemText(205,\"9000\")", "HostSetItemText(200,\"100000\")",
                        "HostSetItemText(202,\"200000\")", "HostSetItemText(208,\"300000\")",
                        "HostSetItemText(206,\"400000\")", "HostSetItemText(204,\"8000\")",
                        "HostSetItemText(211,\"45\")", "HostSetItemText(215,\"55\")",
                        "HostSetItemText(213,\"65\")", "HostSetItemText(210,\"5000\")",
                        "HostSetItemText(214,\"6000\")", "HostSetItemText(212,\"7000\")",
                        "HostSetItemText(235,\"3\")",
                        "HostFormatDate(" + expiration + ",20)", "HostSetItemText(231,\"12/31/96\")",
                        "HostFormatMoney(1999)", "HostSetItemText(230,\"$19.99\")",
                        "HostSetItemText(240,\"jqp\")", "HostSetItemText(241,\"jqp@example.net\")",
                        "HostUnlockData()", "HostShowDialog()", "HostSetState(23)"});
    // The fill leaves the composed name in the instance record too, in the same form as control
    // 101.
    EXPECT_STREQ(host.record().currentUserName, "Public, John Q");
}

// Any negative number counts as empty for display, not just the lowest value of its type, while 0
// is a real limit and shows as "0".
TEST(LimitsFill, NegativeNumbersShowEmpty) {
    struct Case {
        RecordField field;
        int32_t value;
        uint16_t control;
        const char* shown;
    };
    // The cases sit on the edges of both widths: CallTime is a 16-bit field and ends at 32767,
    // while PermTime is the one time limit held in 32 bits, so 70000 must come through whole.
    const Case cases[] = {
        {kCallTime, -1, 201, ""},            {kCallTime, -32768, 201, ""},
        {kCallTime, 0, 201, "0"},            {kCallTime, 32767, 201, "32767"},
        {kDayTimeLeft, -5, 211, ""},         {kMonthTimeLeft, -32768, 213, ""},
        {kPermTime, kEmpty32, 205, ""},      {kPermTime, 70000, 205, "70000"},
        {kCallByte, -1, 200, ""},            {kCallByte, 2147483647, 200, "2147483647"},
        {kMonthByteLeft, kEmpty32, 212, ""}, {kOtherMail, -1, 235, ""},
        {kOtherMail, 0, 235, "0"},
    };
    for (const Case& c : cases) {
        // A new record and a new host for each case, so no text or value left by an earlier case
        // can make a later one pass.
        RecordBuilder user = SampleFullUser();
        user.number(c.field, c.value);
        RecordingHost host;
        host.setState(ST_LIMITS_WAIT);
        host.deliver(0, user);
        EXPECT_EQ(host.control(c.control).text, c.shown) << "control " << c.control << " value " << c.value;
    }
}

// The cut-off is exact: 19999999 cents still show as $199999.99, and one cent more leaves the edit
// empty. Negative balances show empty as well, so -100 does not appear as a negative amount.
TEST(LimitsFill, BalanceShowsOnlyBelowTwentyMillionCents) {
    struct Case {
        int32_t cents;
        const char* shown;
    };
    const Case cases[] = {
        {0, "$0.00"}, {1999, "$19.99"}, {19999999, "$199999.99"}, {20000000, ""},
        {2147483647, ""}, {-1, ""}, {-100, ""}, {kEmpty32, ""},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.setState(ST_LIMITS_WAIT);
        // The changed record is a temporary, but it lives until the end of this full expression,
        // so it is still there while deliver runs.
        host.deliver(0, SampleFullUser().number(kBalance, c.cents));
        EXPECT_EQ(host.control(230).text, c.shown) << "balance " << c.cents;
    }
}

TEST(LimitsFill, ExpirationIsAlwaysTheHostsDateText) {
    RecordingHost host;
    host.setState(ST_LIMITS_WAIT);
    host.deliver(0, SampleFullUser().number(kExpiration, kEmpty32));
    const std::vector<std::string> trace = host.takeTrace();
    // The control's text can't settle this, since an expiration that was skipped would look empty
    // too. The trace proves that even the empty value, -2147483648, is handed to the host's
    // formatter rather than caught beforehand.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "HostFormatDate(-2147483648,20)"), trace.end());
    EXPECT_EQ(host.control(231).text, "");  // the test host's text for the empty date
}

TEST(LimitsFill, TextsStayWithinTheirFields) {
    // A handle and a NetID that fill their whole fields, with no NUL.
    const std::string handle(kHandle.width, 'H'), netId(kNetID.width, 'N');
    RecordingHost host;
    host.setState(ST_LIMITS_WAIT);
    // With no NUL inside the field, only the field's width can end the text. A read that ran on to
    // the next NUL would pick up the text of the field behind it.
    host.deliver(0, SampleFullUser().text(kHandle, handle).text(kNetID, netId).text(kCity, std::string(kCity.width, 'C')));
    EXPECT_EQ(host.control(102).text, handle);
    EXPECT_EQ(host.control(241).text, netId);
    // A city that fills its field must not push the state and the country out of the composed
    // line: 41 characters of it are shown and the rest of the line follows unchanged.
    EXPECT_EQ(host.control(103).text, std::string(41, 'C') + ", IL   USA");
}

TEST(LimitsSave, FullUpdateSendsOneTextPerStep) {
    LimitsScreen screen;
    screen.typeEveryField();
    const std::vector<std::string> texts = screen.update();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], kTimeText);
    EXPECT_EQ(texts[1], kBytesText);
    EXPECT_EQ(texts[2], AccountText("1999", DateValue(1996, 12, 31)));
    // After the three save steps the state is ST_LIMITS_DONE, so this fourth call loads and shows
    // the confirmation, dialog 6, and waits for a button.
    EXPECT_EQ(screen.host.process(), PROCESS_WAIT);
    EXPECT_EQ(screen.host.dialog(), 6);
    EXPECT_TRUE(screen.host.shown());
}

TEST(LimitsSave, EachStepReadsItsFieldsThenExecutesThenMovesOn) {
    RecordingHost host;
    host.record().currentUserId = 17;
    for (const Typed& t : kEveryField) host.type(t.control, t.text);
    // Starts at the first save state without pressing UPDATE, so the trace holds the steps alone.
    // Each later process call depends on the state the one before it has set.
    host.setState(ST_LIMITS_SAVE_TIME);
    host.process();
    // A step reads all its edits first, executes exactly one text, and only then sets the next
    // state, all between lock and unlock. Each check here lists only the calls made since the
    // check before it.
    EXPECT_TRACE(host, {"HostLockData()", "HostGetItemText(201,21)", "HostGetItemText(203,21)",
                        "HostGetItemText(209,21)", "HostGetItemText(207,21)", "HostGetItemText(205,21)",
                        "HostGetItemText(211,21)", "HostGetItemText(215,21)", "HostGetItemText(213,21)",
                        std::string("HostExecute(\"") + kTimeText + "\")", "HostSetState(25)", "HostUnlockData()"});
    host.process();
    EXPECT_TRACE(host, {"HostLockData()", "HostGetItemText(200,21)", "HostGetItemText(202,21)",
                        "HostGetItemText(208,21)", "HostGetItemText(206,21)", "HostGetItemText(204,21)",
                        "HostGetItemText(210,21)", "HostGetItemText(214,21)", "HostGetItemText(212,21)",
                        std::string("HostExecute(\"") + kBytesText + "\")", "HostSetState(26)", "HostUnlockData()"});
    host.process();
    // The account step also needs the host to turn the date text into a value, which happens after
    // the last edit is read and before the command text is executed. The balance is converted
    // without a host call, so none shows in the trace.
    EXPECT_TRACE(host, {"HostLockData()", "HostGetItemText(235,21)", "HostGetItemText(240,21)",
                        "HostGetItemText(241,60)", "HostGetItemText(230,15)", "HostGetItemText(231,21)",
                        "HostParseDate(\"12/31/96\")",
                        "HostExecute(\"" + AccountText("1999", DateValue(1996, 12, 31)) + "\")",
                        "HostSetState(29)", "HostUnlockData()"});
}

TEST(LimitsSave, EmptyFieldsWriteTheEmptyValues) {
    LimitsScreen screen;
    // Typing an empty text over the filled screen clears what the record had put there, so nothing
    // of the sample user may reach the commands.
    for (const Typed& t : kEveryField) screen.host.type(t.control, "");
    const std::vector<std::string> texts = screen.update();
    ASSERT_EQ(texts.size(), 3u);
    // An empty edit still writes its command, with the empty value of the field's width: -32768
    // for the 16-bit times, -2147483648 for PermTime. The remaining times are not "0" here,
    // because the limits of their periods are empty too.
    EXPECT_EQ(texts[0],
              "[set(user,17,CallTime=-32768)][set(user,17,DayTime=-32768)][set(user,17,WeekTime=-32768)]"
              "[set(user,17,MonthTime=-32768)][set(user,17,PermTime=-2147483648)]"
              "[set(user,17,DayTimeLeft=-32768)][set(user,17,WeekTimeLeft=-32768)]"
              "[set(user,17,MonthTimeLeft=-32768)]");
    EXPECT_EQ(texts[1],
              "[set(user,17,CallByte=-2147483648)][set(user,17,DayByte=-2147483648)]"
              "[set(user,17,WeekByte=-2147483648)][set(user,17,MonthByte=-2147483648)]"
              "[set(user,17,PermByte=-2147483648)][set(user,17,DayByteLeft=-2147483648)]"
              "[set(user,17,WeekByteLeft=-2147483648)][set(user,17,MonthByteLeft=-2147483648)]");
    // The two texts have no special empty value and are written as "", while the number, the
    // balance and the date all take the 32-bit empty value.
    EXPECT_EQ(texts[2],
              "[set(user,17,OtherMail=-2147483648)][set(user,17,LocalNet=\"\")][set(user,17,NetID=\"\")]"
              "[set(user,17,Balance=-2147483648)][set(user,17,expiration=-2147483648)]");
}

// A round trip through the display: what the fill writes into the edits must read back to the same
// values. The balance, for example, goes from 1999 to "$19.99" and back to 1999, so pressing
// UPDATE without typing changes nothing.
TEST(LimitsSave, UntouchedScreenWritesTheRecordBack) {
    LimitsScreen screen;  // filled from the sample record, nothing typed
    const std::vector<std::string> texts = screen.update();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0],
              "[set(user,17,CallTime=30)][set(user,17,DayTime=60)][set(user,17,WeekTime=120)]"
              "[set(user,17,MonthTime=600)][set(user,17,PermTime=9000)][set(user,17,DayTimeLeft=45)]"
              "[set(user,17,WeekTimeLeft=55)][set(user,17,MonthTimeLeft=65)]");
    EXPECT_EQ(texts[1],
              "[set(user,17,CallByte=100000)][set(user,17,DayByte=200000)][set(user,17,WeekByte=300000)]"
              "[set(user,17,MonthByte=400000)][set(user,17,PermByte=8000)][set(user,17,DayByteLeft=5000)]"
              "[set(user,17,WeekByteLeft=6000)][set(user,17,MonthByteLeft=7000)]");
    EXPECT_EQ(texts[2], AccountText("1999", DateValue(1996, 12, 31)));
}

TEST(LimitsSave, RecordWithEveryLimitEmptyWritesEmptyValuesNotZero) {
    RecordBuilder user = SampleFullUser();
    // These seven times are 16-bit fields and need the 16-bit empty value. The next loop gives the
    // 32-bit one to PermTime, the byte fields, OtherMail, the balance and the expiration.
    for (RecordField f : {kCallTime, kDayTime, kWeekTime, kMonthTime, kDayTimeLeft, kWeekTimeLeft, kMonthTimeLeft})
        user.number(f, kEmpty16);
    for (RecordField f : {kPermTime, kCallByte, kDayByte, kWeekByte, kMonthByte, kPermByte, kDayByteLeft,
                          kWeekByteLeft, kMonthByteLeft, kOtherMail, kBalance, kExpiration})
        user.number(f, kEmpty32);
    LimitsScreen screen(user);
    // Control 231 is left out of the list because its text comes from the host's date formatter
    // and not from the rule that negative numbers show empty.
    for (uint16_t id : {201, 203, 209, 207, 205, 211, 215, 213, 200, 202, 208, 206, 204, 210, 214, 212, 235, 230})
        EXPECT_EQ(screen.host.control(id).text, "") << "control " << id;
    const std::vector<std::string> texts = screen.update();
    ASSERT_EQ(texts.size(), 3u);
    // Guards the remaining times in particular: they become 0 if their period's limit counts as
    // typed, so an empty limit shown as anything but an empty text would surface here as "=0)".
    EXPECT_EQ(texts[0].find("=0)"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("[set(user,17,DayTimeLeft=-32768)]"), std::string::npos);
    EXPECT_NE(texts[1].find("[set(user,17,MonthByteLeft=-2147483648)]"), std::string::npos);
    EXPECT_NE(texts[2].find("[set(user,17,Balance=-2147483648)][set(user,17,expiration=-2147483648)]"),
              std::string::npos);
}

// The "0" rule: an empty remaining quota is "0" when its period has a limit.
TEST(LimitsSave, EmptyRemainingQuotaFollowsItsPeriodsLimit) {
    struct Quota {
        uint16_t state;
        uint16_t limit, left;
        const char* field;
        const char* empty;
    };
    // Each row pairs a period's limit edit with its remaining edit, such as 203 with 211 for the
    // day's time. The per-call and permanent limits are missing because they have no remaining
    // quota on the screen.
    const Quota quotas[] = {
        {ST_LIMITS_SAVE_TIME, 203, 211, "DayTimeLeft", "-32768"},
        {ST_LIMITS_SAVE_TIME, 209, 215, "WeekTimeLeft", "-32768"},
        {ST_LIMITS_SAVE_TIME, 207, 213, "MonthTimeLeft", "-32768"},
        {ST_LIMITS_SAVE_BYTES, 202, 210, "DayByteLeft", "-2147483648"},
        {ST_LIMITS_SAVE_BYTES, 208, 214, "WeekByteLeft", "-2147483648"},
        {ST_LIMITS_SAVE_BYTES, 206, 212, "MonthByteLeft", "-2147483648"},
    };
    struct Case {
        const char* limit;
        const char* left;
        const char* written;  // null: the empty value of the kind
    };
    // Traced for DayTimeLeft: limit "60" with nothing left typed writes 0, both empty writes
    // -32768, and a typed "15" is written with or without a limit. A limit of "0" counts as a
    // limit as well, since what matters is that the edit holds text.
    const Case cases[] = {
        {"", "", nullptr}, {"60", "", "0"}, {"0", "", "0"}, {"", "15", "15"}, {"60", "15", "15"},
        {"6,0", "", "0"},  // a limit that fails the check still counts as typed
    };
    for (const Quota& q : quotas) {
        for (const Case& c : cases) {
            // Only these two edits hold text, so the step also writes its other commands with
            // empty values; that is why the test searches for one command instead of comparing the
            // whole text.
            const std::string text = RunStep(q.state, {{q.limit, c.limit}, {q.left, c.left}});
            const std::string expected =
                std::string("[set(user,17,") + q.field + "=" + (c.written ? c.written : q.empty) + ")]";
            EXPECT_NE(text.find(expected), std::string::npos)
                << q.field << " with limit '" << c.limit << "' and '" << c.left << "': " << text;
        }
    }
}

TEST(LimitsSave, AValueThatFailsTheCheckDropsOnlyItsCommand) {
    struct Case {
        uint16_t state;
        uint16_t control;
        const char* typed;
        const char* dropped;  // the field whose command is left out
        int commands;         // commands the step still writes
    };
    // Commas, quotes, parentheses and brackets are part of the command syntax, so a number that
    // contains one is left out rather than written. The time and byte steps then write 7 of their
    // 8 commands, the account step 4 of its 5.
    const Case cases[] = {
        {ST_LIMITS_SAVE_TIME, 201, "3,0", "CallTime=", 7},
        {ST_LIMITS_SAVE_TIME, 205, "9(0)", "PermTime=", 7},
        {ST_LIMITS_SAVE_TIME, 211, "4]", "DayTimeLeft=", 7},
        {ST_LIMITS_SAVE_BYTES, 202, "2\"0", "DayByte=", 7},
        {ST_LIMITS_SAVE_BYTES, 212, "[7", "MonthByteLeft=", 7},
        {ST_LIMITS_SAVE_ACCOUNT, 235, "(5)", "OtherMail=", 4},  // becomes [5], which fails too
        {ST_LIMITS_SAVE_ACCOUNT, 240, "a\"b", "LocalNet=", 4},
        {ST_LIMITS_SAVE_ACCOUNT, 241, "\"", "NetID=", 4},
    };
    for (const Case& c : cases) {
        const std::string text = RunStep(c.state, EveryFieldBut(c.control, c.typed));
        // The "=" in the searched name matters: without it "DayByte" would also be found in
        // "DayByteLeft", which is still written.
        EXPECT_EQ(text.find(c.dropped), std::string::npos) << c.typed << ": " << text;
        EXPECT_EQ(CommandCount(text), c.commands) << c.typed << ": " << text;
    }
}

TEST(LimitsSave, TextsTurnParenthesesIntoBrackets) {
    // A text may keep its comma, although a comma makes a number fail the check. Parentheses are
    // replaced instead of refused, so the command stays and "(at)" arrives as "[at]".
    const std::string text = RunStep(ST_LIMITS_SAVE_ACCOUNT, EveryFieldBut(241, "me(at)host,net"));
    EXPECT_NE(text.find("[set(user,17,NetID=\"me[at]host,net\")]"), std::string::npos) << text;
    const std::string local = RunStep(ST_LIMITS_SAVE_ACCOUNT, EveryFieldBut(240, "(x)"));
    EXPECT_NE(local.find("[set(user,17,LocalNet=\"[x]\")]"), std::string::npos) << local;
}

TEST(LimitsSave, BalanceIsTypedMoneyInCents) {
    struct Case {
        const char* typed;
        const char* cents;
    };
    // The worked cases fix the reading rules: a blank between digits is skipped, so "$1 250.50" is
    // 125050; a lone "$" counts as empty; a third decimal is cut and not rounded, so "12.345" is
    // 1234; and a text without digits, "abc", gives 0.
    const Case cases[] = {
        {"$1 250.50", "125050"}, {"$", "-2147483648"}, {"", "-2147483648"}, {"19.99", "1999"},
        {"$12.34", "1234"},      {"12.345", "1234"},   {"-5", "-500"},      {"abc", "0"},
        {"1,250.00", "100"},     {"$167772.15", "16777215"},
    };
    for (const Case& c : cases) {
        const std::string text = RunStep(ST_LIMITS_SAVE_ACCOUNT, EveryFieldBut(230, c.typed));
        EXPECT_NE(text.find(std::string("[set(user,17,Balance=") + c.cents + ")]"), std::string::npos)
            << "'" << c.typed << "': " << text;
        // Whatever is typed, the balance command is written: money is turned into a number first,
        // so the check that drops other fields does not remove it.
        EXPECT_EQ(CommandCount(text), 5);
    }
}

TEST(LimitsSave, ExpirationIsTheHostsDateValue) {
    // A two-digit year is left to the host to place: "1/2/03" must come back as 2 January 2003,
    // month first.
    EXPECT_NE(RunStep(ST_LIMITS_SAVE_ACCOUNT, EveryFieldBut(231, "1/2/03"))
                  .find("[set(user,17,expiration=" + DateValue(2003, 1, 2) + ")]"),
              std::string::npos);
    // An empty date must give the empty value, so clearing the edit removes the expiration instead
    // of setting some default day.
    EXPECT_NE(RunStep(ST_LIMITS_SAVE_ACCOUNT, EveryFieldBut(231, ""))
                  .find("[set(user,17,expiration=-2147483648)]"),
              std::string::npos);
}

TEST(LimitsSave, ARemoteIdTypedToTheFullLimitIsSavedWhole) {
    // Sixty characters are as many as the open step allows in control 241, and the save step asks
    // for the same number. A last character lost on the way would make the quoted text too short
    // to match.
    const std::string typed(60, 'r');
    const std::string text = RunStep(ST_LIMITS_SAVE_ACCOUNT, EveryFieldBut(241, typed.c_str()));
    EXPECT_NE(text.find("[set(user,17,NetID=\"" + typed + "\")]"), std::string::npos) << text;
}

TEST(LimitsDone, ShowsTheConfirmation) {
    RecordingHost host;
    host.setState(ST_LIMITS_DONE);
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    // The confirmation only loads and shows its dialog. It neither locks the data nor changes the
    // state, so the screen stays here until a button is pressed.
    EXPECT_TRACE(host, {"HostLoadDialog(6)", "HostShowDialog()"});
    EXPECT_EQ(host.state(), ST_LIMITS_DONE);
}

TEST(LimitsButtons, GoWhereTheirTableSays) {
    struct Case {
        uint16_t state;
        uint16_t control;
        int16_t result;
        uint16_t next;
        int16_t creditForUser, logForUser;
    };
    // A result of 1 means the screen handled the button, 2 that it is left to the host and the
    // state must not change. Button 135 also sets creditForUser and 137 sets logForUser, so the
    // next screen works on this user; the other buttons leave both at 0.
    const Case cases[] = {
        {ST_LIMITS, 134, 1, ST_LIMITS_SAVE_TIME, 0, 0},
        {ST_LIMITS, 130, 1, ST_USER_SEARCH, 0, 0},
        {ST_LIMITS, 131, 1, ST_SECURITY_OPEN, 0, 0},
        {ST_LIMITS, 133, 1, ST_USER_INFO_OPEN, 0, 0},
        {ST_LIMITS, 135, 1, ST_CREDIT_QUERY, 1, 0},
        {ST_LIMITS, 138, 1, ST_MAIL_OPEN, 0, 0},
        {ST_LIMITS, 137, 1, ST_LOG_FILTER, 0, 1},
        {ST_LIMITS, 250, 1, ST_MAIN_MENU, 0, 0},
        {ST_LIMITS, 143, 2, ST_LIMITS, 0, 0},
        {ST_LIMITS, 132, 2, ST_LIMITS, 0, 0},  // no Limits button on the limits screen
        {ST_LIMITS, 201, 2, ST_LIMITS, 0, 0},
        {ST_LIMITS_DONE, 130, 1, ST_USER_SEARCH, 0, 0},
        {ST_LIMITS_DONE, 133, 1, ST_USER_INFO_OPEN, 0, 0},
        {ST_LIMITS_DONE, 131, 1, ST_SECURITY_OPEN, 0, 0},
        {ST_LIMITS_DONE, 132, 1, ST_LIMITS_OPEN, 0, 0},
        {ST_LIMITS_DONE, 135, 1, ST_CREDIT_QUERY, 1, 0},
        {ST_LIMITS_DONE, 138, 1, ST_MAIL_OPEN, 0, 0},
        {ST_LIMITS_DONE, 137, 1, ST_LOG_FILTER, 0, 1},
        {ST_LIMITS_DONE, 250, 1, ST_MAIN_MENU, 0, 0},
        {ST_LIMITS_DONE, 143, 2, ST_LIMITS_DONE, 0, 0},
        {ST_LIMITS_DONE, 134, 2, ST_LIMITS_DONE, 0, 0},  // no UPDATE on the confirmation
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.setState(c.state);
        EXPECT_EQ(host.press(c.control), c.result) << "state " << c.state << " control " << c.control;
        EXPECT_EQ(host.state(), c.next) << "state " << c.state << " control " << c.control;
        // The unary plus makes a temporary int of the field, so the macro does not bind a
        // reference to the record's member.
        EXPECT_EQ(+host.record().creditForUser, c.creditForUser) << "control " << c.control;
        EXPECT_EQ(+host.record().logForUser, c.logForUser) << "control " << c.control;
        // A control the screen does not know must cause no host call at all, not even a lock and
        // unlock.
        if (c.result == DIALOG_TO_HOST) {
            EXPECT_TRACE(host, {});
        }
    }
}

TEST(LimitsTemplate, EditsScrollOnlyForTheInternetAddresses) {
    for (int id : {201, 203, 209, 207, 205, 200, 202, 208, 206, 204, 211, 215, 213, 210, 214, 212, 235, 231, 230}) {
        const std::string line = TemplateControl(5, id);
        // This check also proves that the control exists. TemplateControl returns an empty string
        // for a missing one, and the check below for a missing style would pass on that.
        EXPECT_NE(line.find("\"EDIT\""), std::string::npos) << id;
        EXPECT_NE(line.find("WS_BORDER"), std::string::npos) << line;
        // Without ES_AUTOHSCROLL a Windows edit accepts no more text than fits its width, which
        // suits short numbers; 240 and 241 take longer texts and need to scroll.
        EXPECT_EQ(line.find("ES_AUTOHSCROLL"), std::string::npos) << line;
    }
    for (int id : {240, 241}) EXPECT_NE(TemplateControl(5, id).find("ES_AUTOHSCROLL"), std::string::npos) << id;
    // The default button is the one Enter presses: UPDATE on the limits screen, button 130, which
    // leads to the user search, on the confirmation.
    EXPECT_NE(TemplateControl(5, 134).find("BS_DEFPUSHBUTTON"), std::string::npos);
    EXPECT_NE(TemplateControl(6, 130).find("BS_DEFPUSHBUTTON"), std::string::npos);
}

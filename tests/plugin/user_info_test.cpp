// The user-information screen: opening on the current user, the fill of the
// editable fields and the read-only records, the two save steps with their
// exact command texts, the confirmation screen and the buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screens/shared/states.h"
#include "tests/plugin/full_user_record.h"
#include "tests/support/recording_host.h"

namespace {

using namespace user_record;

// Drives the screen through a recording host: a test puts the host in a state, runs process,
// deliver or press, and compares the calls made, the texts executed and the state reached. The
// full path is the open step, the delivered record, the update button, two save steps and the
// confirmation. UserInfoScreen walks it up to the filled dialog, while other tests jump straight
// into one state. The typed values below equal the sample record except for the password, so the
// same expected texts serve both a typed and an untouched screen.
const Typed kEveryField[] = {
    {153, "Dr."},          {155, "Acme Widgets"}, {156, "Manager"},      {157, "1 Main St"},
    {158, "Suite 2"},      {159, "Springfield"},  {160, "IL"},           {161, "62701"},
    {162, "USA"},          {119, "n3w-pass"},     {163, "3/4/70"},       {165, "217-555-0101"},
    {166, "217-555-0102"}, {167, "217-555-0103"}, {168, "217-555-0104"},
};

// The first save step's text for the first seven entries of kEveryField: seven commands run
// together with no separator, in the order in which the fields are read. Postal and everything
// after it belong to the second step.
const char kAddressText[] =
    "[set(user,17,Title=\"Dr.\")][set(user,17,Company=\"Acme Widgets\")][set(user,17,Position=\"Manager\")]"
    "[set(user,17,Address1=\"1 Main St\")][set(user,17,Address2=\"Suite 2\")]"
    "[set(user,17,City=\"Springfield\")][set(user,17,State=\"IL\")]";

// The password is written only when one was typed.
std::string ContactText(const std::string& birth, const std::string& password = "n3w-pass") {
    // An empty password argument leaves the whole Password command out; it does not produce empty
    // quotes. A test that expects Password="" therefore has to spell its text out. The birth value
    // is a number and stands without quotes.
    return "[set(user,17,Postal=\"62701\")][set(user,17,Country=\"USA\")]" +
           (password.empty() ? std::string() : "[set(user,17,Password=\"" + password + "\")]") +
           "[set(user,17,birth=" + birth + ")][set(user,17,PhoneHome=\"217-555-0101\")]"
           "[set(user,17,PhoneWork=\"217-555-0102\")][set(user,17,PhoneFax=\"217-555-0103\")]"
           "[set(user,17,PhoneBBS=\"217-555-0104\")]";
}

// A host on the user-information screen of user 17, filled from the sample record.
struct UserInfoScreen {
    RecordingHost host;
    // process() runs the open step and leaves the screen waiting, and only then can deliver() fill
    // it, because a delivery is handled by the state it meets. Clearing the trace last means that
    // a test sees just the calls made after the fill.
    explicit UserInfoScreen(const std::vector<uint8_t>& user = SampleFullUser()) {
        host.record().currentUserId = 17;
        host.setState(ST_USER_INFO_OPEN);
        host.process();
        host.deliver(0, user);
        host.clearTrace();
    }
    // UPDATE, then the two save steps; the texts they executed.
    std::vector<std::string> update() {
        // These checks are EXPECT because a gtest ASSERT needs a function that returns void; after
        // a failure the texts are still returned.
        EXPECT_EQ(host.press(134), DIALOG_HANDLED);
        // One call runs the address step and one the contact step. A third would already load the
        // confirmation dialog, so that is left to the tests that want it.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(host.process(), PROCESS_MORE);
        EXPECT_EQ(host.state(), ST_USER_INFO_DONE);
        return host.executed;
    }
};

// Changes one control and leaves the rest at their known values, so a difference in the step's
// text can be traced to that one field.
std::vector<Typed> EveryFieldBut(uint16_t control, const char* text) {
    return WithTyped(kEveryField, control, text);
}

}  // namespace

// The limits count characters without the closing NUL: 10 for control 153 here goes with a read
// size of 11 in the save step.
TEST(UserInfoOpen, LimitsTheEditsAndQueriesTheCurrentUser) {
    RecordingHost host;
    host.record().currentUserId = 17;
    host.setState(ST_USER_INFO_OPEN);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    // The state changes before the query goes out, so the answer finds the waiting state. The two
    // 17s are unrelated: HostSetState(17) is that state's number, while id==17 comes from
    // currentUserId.
    EXPECT_TRACE(host, {"HostLockData()", "HostLoadDialog(7)",
                        "HostLimitItemText(153,10)", "HostLimitItemText(155,50)", "HostLimitItemText(156,20)",
                        "HostLimitItemText(157,40)", "HostLimitItemText(158,40)", "HostLimitItemText(159,40)",
                        "HostLimitItemText(160,2)", "HostLimitItemText(161,10)", "HostLimitItemText(162,40)",
                        "HostLimitItemText(163,10)", "HostLimitItemText(165,40)", "HostLimitItemText(166,40)",
                        "HostLimitItemText(167,40)", "HostLimitItemText(168,40)", "HostLimitItemText(119,20)",
                        "HostSetState(17)", "HostQuery(\"user\",\"all\",\"id==17\")", "HostUnlockData()"});
    EXPECT_EQ(host.state(), ST_USER_INFO_WAIT);
}

// A failed load is not treated as an end: the step still moves to the waiting state and sends its
// query. User 9 instead of 17 also shows that the filter is built from the record.
TEST(UserInfoOpen, GoesOnWhenTheTemplateFailsToLoad) {
    RecordingHost host;
    host.failingDialogs.insert(7);
    host.record().currentUserId = 9;
    host.setState(ST_USER_INFO_OPEN);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    EXPECT_EQ(host.state(), ST_USER_INFO_WAIT);
    // ASSERT stops the test here, since the next line would index an empty vector if no query had
    // been sent.
    ASSERT_EQ(host.queries.size(), 1u);
    EXPECT_EQ(host.queries[0].filter, "id==9");
}

TEST(UserInfoOpen, FromTheListingOpensOnTheSelectedUser) {
    RecordingHost host;
    host.setState(ST_USER_LIST);
    // The row count has to cover the selected row, because a selection at or beyond it counts as
    // no selection. Row 2 of 3 is accepted and yields the id in rowUserIds[2], which is 17.
    host.record().rowCount = 3;
    host.record().rowUserIds[0] = 5;
    host.record().rowUserIds[1] = 8;
    host.record().rowUserIds[2] = 17;
    host.select(101, 2);
    EXPECT_EQ(host.press(133), DIALOG_HANDLED);
    EXPECT_EQ(host.state(), ST_USER_INFO_OPEN);
    host.process();
    ASSERT_EQ(host.queries.size(), 1u);
    EXPECT_EQ(host.queries[0].filter, "id==17");
    EXPECT_EQ(host.deliver(0, SampleFullUser()), 0);
    EXPECT_EQ(host.state(), ST_USER_INFO);
    EXPECT_EQ(host.dialog(), 7);
    EXPECT_TRUE(host.shown());
    // Control 101 is the list box on the listing but the user id text on dialog 7, so this also
    // shows that the fill reached the new dialog.
    EXPECT_EQ(host.control(101).text, "17");
}

TEST(UserInfoFill, ShowsTheRecordInItsOrder) {
    RecordingHost host;
    // Starting in the waiting state skips the open step, so the trace below holds the fill alone,
    // without a dialog load or a query.
    host.setState(ST_USER_INFO_WAIT);
    EXPECT_EQ(host.deliver(0, SampleFullUser()), 0);
    // A date takes two calls, the host's formatting and then the item text, and so does the money
    // value: 250000 cents become $2500.00. The state changes after the data is unlocked, and the
    // dialog is shown last, once its texts are in place.
    EXPECT_TRACE(host, {"HostLockData()",
                        "HostSetItemText(101,\"17\")",
                        "HostSetItemText(150,\"John\")",
                        "HostSetItemText(152,\"Q\")",
                        "HostSetItemText(151,\"Public\")",
                        "HostSetItemText(153,\"Dr.\")",
                        "HostSetItemText(154,\"Johnny Q\")",
                        "HostSetItemText(155,\"Acme Widgets\")",
                        "HostSetItemText(156,\"Manager\")",
                        "HostSetItemText(157,\"1 Main St\")",
                        "HostSetItemText(158,\"Suite 2\")",
                        "HostSetItemText(159,\"Springfield\")",
                        "HostSetItemText(160,\"IL\")",
                        "HostSetItemText(161,\"62701\")",
                        "HostSetItemText(162,\"USA\")",
                        "HostFormatDate(" + DateValue(1970, 3, 4) + ",11)",
                        "HostSetItemText(163,\"3/4/70\")",
                        "HostSetItemText(119,\"pass1234\")",
                        "HostSetItemText(165,\"217-555-0101\")",
                        "HostSetItemText(166,\"217-555-0102\")",
                        "HostSetItemText(167,\"217-555-0103\")",
                        "HostSetItemText(168,\"217-555-0104\")",
                        "HostFormatDate(" + DateValue(1994, 1, 2) + ",11)",
                        "HostSetItemText(169,\"1/2/94\")",
                        "HostSetItemText(170,\"Springfield, IL\")",
                        "HostFormatDate(" + DateValue(1996, 5, 20) + ",11)",
                        "HostSetItemText(171,\"5/20/96\")",
                        "HostSetItemText(172,\"Chicago, IL\")",
                        "HostSetItemText(173,\"321\")",
                        "HostSetItemText(174,\"12\")",
                        "HostSetItemText(175,\"123456\")",
                        "HostSetItemText(176,\"34\")",
                        "HostSetItemText(177,\"654321\")",
                        "HostFormatMoney(250000)",
                        "HostSetItemText(178,\"$2500.00\")",
                        "HostUnlockData()", "HostSetState(30)", "HostShowDialog()"});
    // The same delivery stores the name as last, first and middle, so later screens can use it
    // without a lookup.
    EXPECT_STREQ(host.record().currentUserName, "Public, John Q");
}

// No value is treated as blank for these fields. Even kEmpty32 appears as the number -2147483648,
// unlike the revenue field, which stays empty for it.
TEST(UserInfoFill, CountsShowTheirSignedValueWhateverItIs) {
    struct Case {
        RecordField field;
        int32_t value;
        uint16_t control;
        const char* shown;
    };
    const Case cases[] = {
        {kTotalCalls, -1, 173, "-1"},
        {kTotalCalls, -32768, 173, "-32768"},
        {kFilesUploaded, -1, 174, "-1"},
        {kFilesDownloaded, 0, 176, "0"},
        {kBytesUploaded, kEmpty32, 175, "-2147483648"},
        {kBytesDownloaded, 2147483647, 177, "2147483647"},
        {kId, -3, 101, "-3"},
    };
    for (const Case& c : cases) {
        // A fresh record and a fresh host for each case keep one changed number, or a text already
        // shown, from leaking into the next.
        RecordBuilder user = SampleFullUser();
        user.number(c.field, c.value);
        RecordingHost host;
        host.setState(ST_USER_INFO_WAIT);
        host.deliver(0, user);
        EXPECT_EQ(host.control(c.control).text, c.shown) << "control " << c.control;
    }
}

// The accepted range is 0 to 19999999. The last accepted value gives $199999.99, one cent more
// gives an empty text, and so do negative amounts.
TEST(UserInfoFill, TotalRevenueShowsOnlyBelowTwentyMillionCents) {
    struct Case {
        int32_t cents;
        const char* shown;
    };
    const Case cases[] = {
        {0, "$0.00"}, {19999999, "$199999.99"}, {20000000, ""}, {-1, ""}, {kEmpty32, ""},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.setState(ST_USER_INFO_WAIT);
        host.deliver(0, SampleFullUser().number(kTotalRevenue, c.cents));
        EXPECT_EQ(host.control(178).text, c.shown) << "revenue " << c.cents;
    }
}

// An empty date gets no shortcut in the screen: the value -2147483648 goes to the host's formatter
// three times, for birth, first call and last call, and whatever text comes back is shown. Here
// that text is empty.
TEST(UserInfoFill, DatesAreAlwaysTheHostsText) {
    RecordingHost host;
    host.setState(ST_USER_INFO_WAIT);
    host.deliver(0, SampleFullUser().number(kBirth, kEmpty32).number(kFirstCall, kEmpty32).number(kLastCall, kEmpty32));
    const std::vector<std::string> trace = host.takeTrace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "HostFormatDate(-2147483648,11)"), 3);
    for (uint16_t id : {163, 169, 171}) EXPECT_EQ(host.control(id).text, "") << id;
}

// A text as wide as its field leaves no room for a NUL, so reading has to stop at the width. The
// three characters ILX fill State; reading on would run into the postal code behind it.
TEST(UserInfoFill, FullWidthTextsKeepEveryCharacter) {
    RecordingHost host;
    host.setState(ST_USER_INFO_WAIT);
    host.deliver(0, SampleFullUser().text(kCompany, std::string(kCompany.width, 'C')).text(kState, "ILX"));
    EXPECT_EQ(host.control(155).text, std::string(kCompany.width, 'C'));
    EXPECT_EQ(host.control(160).text, "ILX");
    EXPECT_EQ(host.control(161).text, "62701") << "the next field starts where State ends";
}

// The password is the one typed value that differs from the record, so its command in the second
// text shows that the edit was picked up.
TEST(UserInfoSave, FullUpdateSendsOneTextPerStep) {
    UserInfoScreen screen;
    for (const Typed& t : kEveryField) screen.host.type(t.control, t.text);
    const std::vector<std::string> texts = screen.update();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], kAddressText);
    EXPECT_EQ(texts[1], ContactText(DateValue(1970, 3, 4)));
    // The third process() call does not belong to the save: it runs the done state, which loads
    // and shows the confirmation.
    EXPECT_EQ(screen.host.process(), PROCESS_WAIT);
    EXPECT_EQ(screen.host.dialog(), 8);
    EXPECT_TRUE(screen.host.shown());
}

// The expected texts match because what the fill put on the screen is read back. The birth date
// makes the round trip too: 3/4/70 is parsed into the same date value it was formatted from.
TEST(UserInfoSave, UntouchedScreenWritesTheRecordBack) {
    UserInfoScreen screen;  // what the record holds for the password is never sent back
    const std::vector<std::string> texts = screen.update();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], kAddressText);
    EXPECT_EQ(texts[1], ContactText(DateValue(1970, 3, 4), ""));
}

TEST(UserInfoSave, EachStepReadsItsFieldsThenExecutesThenMovesOn) {
    RecordingHost host;
    host.record().currentUserId = 17;
    // The values are typed without any dialog being filled, since this test enters the save at its
    // first step and needs just the control texts.
    for (const Typed& t : kEveryField) host.type(t.control, t.text);
    host.setState(ST_USER_INFO_SAVE_ADDRESS);
    host.process();
    // State is read twice: with its NUL, IL already fills the first size of 3, and a second read
    // with 260 follows. Dr. leaves room in its 11 and is read once. The state moves to the contact
    // step after the text has been executed.
    EXPECT_TRACE(host, {"HostLockData()", "HostGetItemText(153,11)", "HostGetItemText(155,51)",
                        "HostGetItemText(156,21)", "HostGetItemText(157,41)", "HostGetItemText(158,41)",
                        "HostGetItemText(159,41)", "HostGetItemText(160,3)", "HostGetItemText(160,260)",
                        std::string("HostExecute(\"") + kAddressText + "\")", "HostSetState(28)",
                        "HostUnlockData()"});
    host.process();
    // The second list starts afresh because EXPECT_TRACE has used up the first step's calls. The
    // birth text is parsed by the host right after it is read, before the phone numbers.
    EXPECT_TRACE(host, {"HostLockData()", "HostGetItemText(161,11)", "HostGetItemText(162,41)",
                        "HostGetItemText(119,21)", "HostGetItemText(163,21)", "HostParseDate(\"3/4/70\")",
                        "HostGetItemText(165,21)", "HostGetItemText(166,21)", "HostGetItemText(167,21)",
                        "HostGetItemText(168,21)",
                        "HostExecute(\"" + ContactText(DateValue(1970, 3, 4)) + "\")", "HostSetState(31)",
                        "HostUnlockData()"});
}

// Clearing a field is an edit like any other, so its command is sent with empty quotes and not
// dropped.
TEST(UserInfoSave, EmptyFieldsWriteEmptyQuotesAndTheEmptyDate) {
    UserInfoScreen screen;
    for (const Typed& t : kEveryField) screen.host.type(t.control, "");
    const std::vector<std::string> texts = screen.update();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0],
              "[set(user,17,Title=\"\")][set(user,17,Company=\"\")][set(user,17,Position=\"\")]"
              "[set(user,17,Address1=\"\")][set(user,17,Address2=\"\")][set(user,17,City=\"\")]"
              "[set(user,17,State=\"\")]");
    // The password was pass1234 and is now emptied, which does write Password=""; an untouched
    // password writes nothing. The empty birth text becomes -2147483648.
    EXPECT_EQ(texts[1],
              "[set(user,17,Postal=\"\")][set(user,17,Country=\"\")][set(user,17,Password=\"\")]"
              "[set(user,17,birth=-2147483648)][set(user,17,PhoneHome=\"\")][set(user,17,PhoneWork=\"\")]"
              "[set(user,17,PhoneFax=\"\")][set(user,17,PhoneBBS=\"\")]");
}

// Parentheses enclose the arguments of each set command, and typed ones are replaced before they
// get there. Brackets pass unchanged, so after saving, a typed (x) and a typed [x] look the same.
TEST(UserInfoSave, TextsTurnParenthesesIntoBrackets) {
    struct Case {
        uint16_t state;
        uint16_t control;
        const char* typed;
        const char* command;
    };
    const Case cases[] = {
        {ST_USER_INFO_SAVE_ADDRESS, 155, "Acme (East)", "[set(user,17,Company=\"Acme [East]\")]"},
        {ST_USER_INFO_SAVE_ADDRESS, 159, "((x))", "[set(user,17,City=\"[[x]]\")]"},
        {ST_USER_INFO_SAVE_CONTACT, 119, "p(w)d", "[set(user,17,Password=\"p[w]d\")]"},
        {ST_USER_INFO_SAVE_CONTACT, 165, "(217) 555-0101", "[set(user,17,PhoneHome=\"[217] 555-0101\")]"},
        {ST_USER_INFO_SAVE_CONTACT, 162, "a,b[c]", "[set(user,17,Country=\"a,b[c]\")]"},  // only " is refused
    };
    for (const Case& c : cases) {
        const std::string text = RunStep(c.state, EveryFieldBut(c.control, c.typed));
        EXPECT_NE(text.find(c.command), std::string::npos) << text;
    }
}

// One quote in a value costs the whole command, not just the character. The address step then has
// 6 of its 7 commands left and the contact step 7 of its 8, so the count shows that the neighbours
// survive.
TEST(UserInfoSave, AValueThatFailsTheCheckDropsOnlyItsCommand) {
    struct Case {
        uint16_t state;
        uint16_t control;
        const char* dropped;
        int commands;
    };
    const Case cases[] = {
        {ST_USER_INFO_SAVE_ADDRESS, 153, "Title=", 6},
        {ST_USER_INFO_SAVE_ADDRESS, 159, "City=", 6},
        {ST_USER_INFO_SAVE_ADDRESS, 160, "State=", 6},
        {ST_USER_INFO_SAVE_CONTACT, 119, "Password=", 7},
        {ST_USER_INFO_SAVE_CONTACT, 168, "PhoneBBS=", 7},
    };
    for (const Case& c : cases) {
        const std::string text = RunStep(c.state, EveryFieldBut(c.control, "a\"b"));
        EXPECT_EQ(text.find(c.dropped), std::string::npos) << text;
        EXPECT_EQ(CommandCount(text), c.commands) << text;
    }
}

// The 30 digits are more than the 20 that a first read of size 21 can take, yet the command must
// carry all of them. Cutting the number silently would store a wrong one.
TEST(UserInfoSave, APhoneLongerThanTheRecordHoldsIsSentWholeForTheHostToRefuse) {
    const std::string typed = "123456789012345678901234567890";
    const std::string text = RunStep(ST_USER_INFO_SAVE_CONTACT, EveryFieldBut(165, typed.c_str()));
    EXPECT_NE(text.find("[set(user,17,PhoneHome=\"" + typed + "\")]"), std::string::npos) << text;
}

// The typed date reaches the command as the host's parsed number, not as text. An empty date is
// still sent, as the same number that the fill treats as an empty date.
TEST(UserInfoSave, BirthIsTheHostsDateValue) {
    EXPECT_NE(RunStep(ST_USER_INFO_SAVE_CONTACT, EveryFieldBut(163, "12/25/60"))
                  .find("[set(user,17,birth=" + DateValue(1960, 12, 25) + ")]"),
              std::string::npos);
    EXPECT_NE(RunStep(ST_USER_INFO_SAVE_CONTACT, EveryFieldBut(163, "")).find("[set(user,17,birth=-2147483648)]"),
              std::string::npos);
}

// The done state stays in place and takes no data lock; its buttons are then handled under this
// same state.
TEST(UserInfoDone, ShowsTheConfirmation) {
    RecordingHost host;
    host.setState(ST_USER_INFO_DONE);
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_TRACE(host, {"HostLoadDialog(8)", "HostShowDialog()"});
    EXPECT_EQ(host.state(), ST_USER_INFO_DONE);
}

// A result of 1 means the press was handled, and 2 leaves it to the host with the state unchanged.
// Credits (135) and the log (137) go straight to their screens from here, whereas the listing
// sends them through the name lookup first.
TEST(UserInfoButtons, GoWhereTheirTableSays) {
    struct Case {
        uint16_t state;
        uint16_t control;
        int16_t result;
        uint16_t next;
        int16_t creditForUser, logForUser;
    };
    const Case cases[] = {
        {ST_USER_INFO, 134, 1, ST_USER_INFO_SAVE_ADDRESS, 0, 0},
        {ST_USER_INFO, 130, 1, ST_USER_SEARCH, 0, 0},
        {ST_USER_INFO, 131, 1, ST_SECURITY_OPEN, 0, 0},
        {ST_USER_INFO, 132, 1, ST_LIMITS_OPEN, 0, 0},
        {ST_USER_INFO, 135, 1, ST_CREDIT_QUERY, 1, 0},
        {ST_USER_INFO, 138, 1, ST_MAIL_OPEN, 0, 0},
        {ST_USER_INFO, 137, 1, ST_LOG_FILTER, 0, 1},
        {ST_USER_INFO, 250, 1, ST_MAIN_MENU, 0, 0},
        {ST_USER_INFO, 143, 2, ST_USER_INFO, 0, 0},
        {ST_USER_INFO, 133, 2, ST_USER_INFO, 0, 0},  // no User Info button on this screen
        {ST_USER_INFO, 119, 2, ST_USER_INFO, 0, 0},
        {ST_USER_INFO_DONE, 130, 1, ST_USER_SEARCH, 0, 0},
        {ST_USER_INFO_DONE, 133, 1, ST_USER_INFO_OPEN, 0, 0},
        {ST_USER_INFO_DONE, 131, 1, ST_SECURITY_OPEN, 0, 0},
        {ST_USER_INFO_DONE, 132, 1, ST_LIMITS_OPEN, 0, 0},
        {ST_USER_INFO_DONE, 135, 1, ST_CREDIT_QUERY, 1, 0},
        {ST_USER_INFO_DONE, 138, 1, ST_MAIL_OPEN, 0, 0},
        {ST_USER_INFO_DONE, 137, 1, ST_LOG_FILTER, 0, 1},
        {ST_USER_INFO_DONE, 250, 1, ST_MAIN_MENU, 0, 0},
        {ST_USER_INFO_DONE, 143, 2, ST_USER_INFO_DONE, 0, 0},
        {ST_USER_INFO_DONE, 134, 2, ST_USER_INFO_DONE, 0, 0},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.setState(c.state);
        EXPECT_EQ(host.press(c.control), c.result) << "state " << c.state << " control " << c.control;
        EXPECT_EQ(host.state(), c.next) << "state " << c.state << " control " << c.control;
        // The unary plus passes gtest a promoted copy of the field instead of a reference into the
        // record.
        EXPECT_EQ(+host.record().creditForUser, c.creditForUser) << "control " << c.control;
        EXPECT_EQ(+host.record().logForUser, c.logForUser) << "control " << c.control;
        // A press left to the host must not even lock the data, so the trace has to be empty.
        if (c.result == DIALOG_TO_HOST) {
            EXPECT_TRACE(host, {});
        }
    }
}

TEST(UserInfoTemplate, PasswordIsMaskedAndStateUpperCase) {
    const std::string password = TemplateControl(7, 119);
    EXPECT_NE(password.find("ES_PASSWORD"), std::string::npos) << password;
    EXPECT_NE(password.find("WS_BORDER"), std::string::npos) << password;
    const std::string state = TemplateControl(7, 160);
    EXPECT_NE(state.find("ES_UPPERCASE"), std::string::npos) << state;
    // Without ES_AUTOHSCROLL a Windows edit control takes no more text than fits its visible
    // width; State and the birth date rely on that, while the longer fields below scroll.
    EXPECT_EQ(state.find("ES_AUTOHSCROLL"), std::string::npos) << state;
    EXPECT_EQ(TemplateControl(7, 163).find("ES_AUTOHSCROLL"), std::string::npos);
    for (int id : {153, 155, 156, 157, 158, 159, 161, 162, 165, 166, 167, 168})
        EXPECT_NE(TemplateControl(7, id).find("ES_AUTOHSCROLL"), std::string::npos) << id;
    // These four are filled from the record, but neither save step reads them back.
    for (int id : {150, 151, 152, 154}) EXPECT_NE(TemplateControl(7, id).find("\"Text\""), std::string::npos) << id;
    EXPECT_NE(TemplateControl(7, 134).find("BS_DEFPUSHBUTTON"), std::string::npos);
    EXPECT_NE(TemplateControl(8, 130).find("BS_DEFPUSHBUTTON"), std::string::npos);
}

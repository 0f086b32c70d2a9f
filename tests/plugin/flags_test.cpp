// The security-flag screen: built from the header and the flag record, add
// and delete through a host command, and the navigation buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screens/shared/states.h"
#include "tests/plugin/user_records_fixture.h"
#include "tests/support/recording_host.h"

namespace {

// The expected texts below spell this id out as a literal, as in "id==17" and "[setflag(17,abc)]",
// so a new value here means changing those strings too.
constexpr int32_t kUser = 17;

// Walks the real opening path instead of setting ST_FLAGS directly: process() loads the screen and
// asks for the header, the first delivery answers it, the next process() asks for the flags, and
// the second delivery fills list 106 and shows the dialog. The user id must be stored first
// because both queries are built from it.
void OnFlagsScreen(RecordingHost& host, const std::vector<std::string>& flags) {
    host.record().currentUserId = kUser;
    host.setState(ST_SECURITY_OPEN);
    host.process();
    host.deliver(0, UserBrief({kUser, "Ann", "B", "Cole", "annie", "Leeds", "WY", "UK"}));
    host.process();
    host.deliver(0, UserFlags(flags));
    // Queries and trace are kept apart in the host, so both are emptied; a test that starts from
    // here sees only the calls its own steps cause.
    host.queries.clear();
    host.clearTrace();
}

}  // namespace

TEST(SecurityFlags, OpeningCreatesTheScreenThenAsksForTheHeader) {
    for (bool templateFails : {false, true}) {
        RecordingHost host;
        if (templateFails) host.failingDialogs.insert(4);  // not looked at: the steps go on
        host.record().currentUserId = kUser;
        host.setState(ST_SECURITY_OPEN);
        EXPECT_EQ(host.process(), PROCESS_MORE);
        // The same list must hold in both runs, so a failed load is followed by the same calls as
        // a good one. The limit of 10 characters on control 108 pairs with the read size of 11
        // used when a flag is added: 10 characters and a terminator.
        EXPECT_TRACE(host, {"HostLoadDialog(4)", "HostLimitItemText(108,10)", "HostLockData()", "HostSetState(6)",
                            "HostQuery(\"user\",\"id,first,middle,last,handle,city,state,country\",\"id==17\")",
                            "HostUnlockData()"});
        EXPECT_EQ(host.state(), ST_FLAGS_HEADER_WAIT);
        // Nothing is shown yet; HostShowDialog comes only after the flag list has been filled.
        EXPECT_FALSE(host.shown());
    }
}

TEST(SecurityFlags, TheFlagsAreAskedForOnlyAfterTheHeader) {
    RecordingHost host;
    host.record().currentUserId = kUser;
    host.setState(ST_FLAGS_HEADER_WAIT);
    host.deliver(0, UserBrief({kUser, "Ann", "B", "Cole", "annie", "Leeds", "WY", "UK"}));
    EXPECT_EQ(host.state(), ST_FLAGS_QUERY);
    // The delivery only moves the state. The flag query waits for the next process() call, which
    // is why the queries are still empty here.
    EXPECT_TRUE(host.queries.empty());
    host.clearTrace();
    EXPECT_EQ(host.process(), PROCESS_MORE);
    // In this step the query goes out before the state moves to 9, while the opening step sets
    // state 6 before its query. The trace pins each order, so swapping the two calls in either
    // step fails a test.
    EXPECT_TRACE(host, {"HostLockData()", "HostQuery(\"userflag\",\"all\",\"id==17\")", "HostSetState(9)",
                        "HostUnlockData()"});
}

TEST(SecurityFlags, TheFillListsEveryEntryInRecordOrderAndShows) {
    struct Case {
        std::vector<std::string> entries;
        std::vector<std::string> rows;
    };
    // The blank middle entry of the third case must stay as a row of its own. Delete works by row
    // number, so dropping it would put "sysop" at row 1 while the record still holds it at index
    // 2.
    const Case cases[] = {
        {{}, {}},
        {{"a", "b", "c"}, {"a", "b", "c"}},
        {{"vip", "", "sysop"}, {"vip", "", "sysop"}},
        // An entry that fills its 11 bytes gives its first 10; the next entry is intact.
        {{"abcdefghijk", "z"}, {"abcdefghij", "z"}},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.setState(ST_FLAGS_FILL_WAIT);
        host.deliver(0, UserFlags(c.entries));
        EXPECT_EQ(host.control(106).rows, c.rows);
        // A fresh fill leaves no row selected; -1 is also what a delete without a selection
        // stores.
        EXPECT_EQ(host.control(106).selection, -1);
        EXPECT_TRUE(host.shown());
        EXPECT_EQ(host.state(), ST_FLAGS);
    }
}

TEST(SecurityFlags, FillTraceAddsThenShows) {
    RecordingHost host;
    host.setState(ST_FLAGS_FILL_WAIT);
    host.deliver(0, UserFlags({"a", "b"}));
    // All rows go in before the dialog is shown, and the state changes last. There is no call that
    // empties the list, so the fill counts on starting with an empty one.
    EXPECT_TRACE(host, {"HostListAddString(106,\"a\")", "HostListAddString(106,\"b\")", "HostShowDialog()",
                        "HostSetState(13)"});
}

TEST(AddFlag, SendsTheTypedFlagWhenItPassesAndRebuildsInEveryCase) {
    struct Case {
        std::string typed;
        std::string command;  // empty: none sent
    };
    // Only the first character is tested for a space: "   " and " abc" are refused, while "ab c"
    // passes with its inner space. The 14 typed letters come back as 10 because the read size of
    // 11 includes the terminator.
    const Case cases[] = {
        {"abc", "[setflag(17,abc)]"},
        {"", ""},
        {"   ", ""},
        {" abc", ""},
        {"\tabc", "[setflag(17,\tabc)]"},   // only a space at the start stops it
        {"abcdefghijklmn", "[setflag(17,abcdefghij)]"},  // read size 11
        {"ab c", "[setflag(17,ab c)]"},
        // The flag is an unquoted value: these would change the command.
        {"a,b", ""},
        {"a)b", ""},
        {"a(b", ""},
        {"a]b", ""},
        {"a[b", ""},
        {"a\"b", ""},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        OnFlagsScreen(host, {"x"});
        host.type(108, c.typed);
        EXPECT_EQ(host.press(140), DIALOG_HANDLED);
        // An empty command stands for no command at all, so it needs its own branch; comparing
        // with a one-element list would demand that an empty string was sent.
        if (c.command.empty()) {
            EXPECT_TRUE(host.executed.empty()) << "typed '" << c.typed << "'";
        } else {
            EXPECT_EQ(host.executed, std::vector<std::string>{c.command});
        }
        // A refused flag takes the same way out as a sent one: back to the opening state, with the
        // record released.
        EXPECT_EQ(host.state(), ST_SECURITY_OPEN);
        EXPECT_FALSE(host.locked());
    }
}

TEST(AddFlag, ExecutesBeforeTheStateMoves) {
    RecordingHost host;
    OnFlagsScreen(host, {});
    host.type(108, "abc");
    host.press(140);
    // The command leaves before the state moves to 14, the opening state, so the rebuild's flag
    // query follows the change it has to display.
    EXPECT_TRACE(host, {"HostLockData()", "HostGetItemText(108,11)", "HostExecute(\"[setflag(17,abc)]\")",
                        "HostSetState(14)", "HostUnlockData()"});
    // A second press with the same text sends the same command again.
    host.setState(ST_FLAGS);
    // The first press left the state at ST_SECURITY_OPEN, where buttons have no handler, so
    // ST_FLAGS has to be restored before pressing again.
    host.press(140);
    EXPECT_EQ(host.executed, (std::vector<std::string>{"[setflag(17,abc)]", "[setflag(17,abc)]"}));
}

// The press stores only a row number and sends no command. A selection of -1 is stored like any
// other and takes the same path; it is sorted out later, when the fresh record arrives.
TEST(DeleteFlag, StoresTheSelectedRowAndAsksForAFreshRecord) {
    for (int selection : {1, -1}) {
        RecordingHost host;
        OnFlagsScreen(host, {"a", "b", "c"});
        host.select(106, selection);
        EXPECT_EQ(host.press(141), DIALOG_HANDLED);
        // This check also empties the trace, since the list expected after process() starts afresh
        // with that call's own lines.
        EXPECT_TRACE(host, {"HostLockData()", "HostListGetSelection(106)", "HostSetState(10)", "HostUnlockData()"});
        // The unary plus makes an int copy, so EXPECT_EQ binds to a temporary and not to the
        // record's field.
        EXPECT_EQ(+host.record().selectedRow, selection);

        EXPECT_EQ(host.process(), PROCESS_MORE);
        EXPECT_TRACE(host, {"HostLockData()", "HostSetState(11)", "HostQuery(\"userflag\",\"all\",\"id==17\")",
                            "HostUnlockData()"});
        EXPECT_EQ(host.dialog(), 4) << "the screen on display stays";
        EXPECT_TRUE(host.shown());
    }
}

TEST(DeleteFlag, ThePickTakesTheEntryAtTheRowOfTheFreshRecord) {
    struct Case {
        int16_t selectedRow;
        std::vector<std::string> fresh;
        std::string flag;  // empty: nothing to clear
    };
    // A row counts only if it is at least 0 and below the number of fresh entries. With three
    // entries row 2 gives "c" and row 3 gives nothing; with {"a", "b"} row 2 is already past the
    // end.
    const Case cases[] = {
        {1, {"a", "b", "c"}, "b"},
        {0, {"a", "b", "c"}, "a"},
        {2, {"a", "b", "c"}, "c"},
        {1, {"a", "x", "c"}, "x"},   // the host's entries changed: the fresh one goes
        {3, {"a", "b", "c"}, ""},
        {2, {"a", "b"}, ""},          // the row is gone from the fresh record
        {-1, {"a", "b", "c"}, ""},
        {0, {}, ""},
        {1, {"a", "abcdefghijk"}, "abcdefghij"},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        // A marker value: when the row is out of range, "old" must still be there afterwards,
        // which shows the pick wrote nothing.
        std::strcpy(host.record().flagToClear, "old");
        host.record().selectedRow = c.selectedRow;
        host.setState(ST_FLAG_DELETE_WAIT);
        host.deliver(0, UserFlags(c.fresh));
        if (c.flag.empty()) {
            EXPECT_EQ(host.state(), ST_SECURITY_OPEN) << "row " << c.selectedRow;
            EXPECT_STREQ(host.record().flagToClear, "old");
        } else {
            EXPECT_EQ(host.state(), ST_FLAG_CLEAR) << "row " << c.selectedRow;
            EXPECT_EQ(std::string(host.record().flagToClear), c.flag);
        }
        // The delivery only copies the flag and moves the state; the clear command is left to the
        // next process() call.
        EXPECT_TRUE(host.executed.empty());
    }
}

TEST(DeleteFlag, TheClearStepSendsTheCommandThenRebuilds) {
    struct Case {
        std::string flag;      // the 11 bytes of flagToClear, unterminated when 11 long
        std::string command;   // empty: none sent
    };
    const Case cases[] = {
        {"b", "[clearflag(17,b)]"},
        {"sysop", "[clearflag(17,sysop)]"},
        {"xxxxxxxxxxx", "[clearflag(17,xxxxxxxxxx)]"},
        // A host flag the command cannot carry unquoted is not sent.
        {"a)][x", ""},
        {"a,b", ""},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        InstanceRecord& r = host.record();
        r.currentUserId = kUser;
        std::memset(r.flagToClear, 0, sizeof r.flagToClear);
        // Copied by length, as 11 letters fill the field and leave no room for a terminator;
        // strcpy would write a twelfth byte. The step must therefore bound its own read, and sends
        // 10 of the 11 letters.
        std::memcpy(r.flagToClear, c.flag.data(), c.flag.size());
        host.setState(ST_FLAG_CLEAR);
        EXPECT_EQ(host.process(), PROCESS_MORE);
        if (c.command.empty()) {
            EXPECT_TRUE(host.executed.empty()) << c.flag;
        } else {
            EXPECT_EQ(host.executed, std::vector<std::string>{c.command});
        }
        // A flag that is not sent still leads to the rebuild, so the screen cannot stay stuck in
        // the clear state.
        EXPECT_EQ(host.state(), ST_SECURITY_OPEN);
    }
}

TEST(DeleteFlag, NothingSelectedRemovesNothingAndShowsTheScreenAgain) {
    RecordingHost host;
    OnFlagsScreen(host, {"a", "b"});
    host.select(106, -1);
    host.press(141);
    host.process();
    host.deliver(0, UserFlags({"a", "b"}));
    EXPECT_EQ(host.state(), ST_SECURITY_OPEN);
    // From here the normal opening sequence runs again: load and header query, header delivery,
    // flag query, flag delivery.
    host.process();
    host.deliver(0, UserBrief({kUser, "Ann", "B", "Cole", "annie", "Leeds", "WY", "UK"}));
    host.process();
    host.deliver(0, UserFlags({"a", "b"}));
    EXPECT_TRUE(host.executed.empty());
    EXPECT_EQ(host.state(), ST_FLAGS);
    EXPECT_TRUE(host.shown());
    // Exactly two rows, not four: the fill only adds, so the reloaded dialog must have started
    // with an empty list.
    EXPECT_EQ(host.control(106).rows, (std::vector<std::string>{"a", "b"}));
}

TEST(SecurityFlagButtons, MoveOnAndSetTheirSwitches) {
    struct Case {
        uint16_t control;
        int16_t result;
        uint16_t next;
        int16_t creditForUser, logForUser;
    };
    const Case cases[] = {
        {132, DIALOG_HANDLED, ST_LIMITS_OPEN, 0, 0},
        {133, DIALOG_HANDLED, ST_USER_INFO_OPEN, 0, 0},
        {135, DIALOG_HANDLED, ST_CREDIT_QUERY, 1, 0},
        {138, DIALOG_HANDLED, ST_MAIL_OPEN, 0, 0},
        {137, DIALOG_HANDLED, ST_LOG_FILTER, 0, 1},
        {130, DIALOG_HANDLED, ST_USER_SEARCH, 0, 0},
        {250, DIALOG_HANDLED, ST_MAIN_MENU, 0, 0},
        {143, DIALOG_TO_HOST, ST_FLAGS, 0, 0},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        OnFlagsScreen(host, {"a"});
        // Both switches start at 0, so a 1 afterwards can only come from the press: 135 sets the
        // credit switch, 137 the log switch, and the other buttons set neither.
        host.record().creditForUser = 0;
        host.record().logForUser = 0;
        EXPECT_EQ(host.press(c.control), c.result) << c.control;
        EXPECT_EQ(host.state(), c.next) << c.control;
        EXPECT_EQ(+host.record().creditForUser, c.creditForUser) << c.control;
        EXPECT_EQ(+host.record().logForUser, c.logForUser) << c.control;
        // The user id survives each move, so the next screen can work on the same user.
        EXPECT_EQ(+host.record().currentUserId, kUser);
        EXPECT_TRUE(host.executed.empty());
        EXPECT_FALSE(host.locked());
    }
}

TEST(SecurityFlagButtons, OtherControlsAreTheHosts) {
    RecordingHost host;
    OnFlagsScreen(host, {"a"});
    for (uint16_t other : {uint16_t{106}, uint16_t{108}, uint16_t{131}, uint16_t{999}}) {
        EXPECT_EQ(host.press(other), DIALOG_TO_HOST);
        EXPECT_EQ(host.state(), ST_FLAGS);
    }
    // The trace covers all four presses and is empty: for a control it does not know, this screen
    // makes no host call, not even a lock or unlock.
    EXPECT_TRACE(host, {});
}

TEST(SecurityFlagTemplate, CarriesTheControlsTheScreenAddresses) {
    const std::string flags = DialogSource(4);
    // Stops the test here, because the searches below mean nothing on an empty template text.
    ASSERT_FALSE(flags.empty());
    EXPECT_NE(flags.find("CAPTION \"Modify Users Flags\""), std::string::npos);
    EXPECT_NE(ControlLine(flags, 108).find("ES_LOWERCASE"), std::string::npos);
    // Row n must stay entry n of the flag record: the list must not sort.
    const std::string list = ControlLine(flags, 106);
    EXPECT_NE(list.find("LISTBOX"), std::string::npos);
    // With sorting, entries "b", "a" would show "a" at row 0, and deleting that row would clear
    // entry 0, "b".
    EXPECT_EQ(list.find("LBS_SORT"), std::string::npos);
    EXPECT_NE(ControlLine(flags, 132).find("BS_DEFPUSHBUTTON"), std::string::npos);
    for (int id : {100, 101, 102, 103}) EXPECT_NE(ControlLine(flags, id).find("STATIC"), std::string::npos) << id;
    // These are the ids the press tests use; 132 is checked apart because it is the default push
    // button, the one Enter triggers.
    for (int id : {140, 141, 133, 135, 138, 137, 250, 143, 130}) {
        EXPECT_NE(ControlLine(flags, id).find("BorBtn"), std::string::npos) << id;
    }
}

// A sysop's round: main menu, Users, a prefix search, the listing, Security,
// add a flag, delete a flag. The trace shows every screen, query and command
// in the order the host sees them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/shared/states.h"
#include "tests/plugin/user_records_fixture.h"
#include "tests/support/recording_host.h"

namespace {

// Fields follow the order of the query below, from id to country. The middle name is empty, which
// leaves the trailing space in "smalley, Cy ".
const Brief kCy = {42, "Cy", "", "smalley", "cs", "Leeds", "WY", "UK"};

std::vector<std::string> SearchScreenTrace() {
    std::vector<std::string> t = {"HostLockData()", "HostUnlockData()", "HostLoadDialog(2)", "HostLockData()",
                                  "HostLimitItemText(12,5)"};
    // Row n holds the letter 'A' + n, so the 26 rows run from 0 for A to 25 for Z.
    for (char c = 'A'; c <= 'Z'; ++c) t.push_back(std::string("HostListAddString(101,\"") + c + "\")");
    for (const char* line : {"HostCheckItem(102)", "HostListSetSelection(101,0)", "HostUnlockData()",
                             "HostShowDialog()"}) {
        t.push_back(line);
    }
    return t;
}

// The flags screen is built again from fresh host data: header, then flags, then show.
void ExpectFlagsScreenBuilt(RecordingHost& host, const std::vector<std::string>& flags) {
    // A failed ASSERT returns from this helper only; the test that called it carries on.
    ASSERT_EQ(host.state(), ST_SECURITY_OPEN);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    EXPECT_TRACE(host, {"HostLoadDialog(4)", "HostLimitItemText(108,10)", "HostLockData()", "HostSetState(6)",
                        "HostQuery(\"user\",\"id,first,middle,last,handle,city,state,country\",\"id==42\")",
                        "HostUnlockData()"});
    host.deliver(0, UserBrief(kCy));
    // The empty middle name still gets its separator, and three spaces stand between state and
    // country.
    EXPECT_TRACE(host, {"HostLockData()", "HostSetItemText(100,\"42\")", "HostSetItemText(101,\"smalley, Cy \")",
                        "HostSetItemText(102,\"cs\")", "HostSetItemText(103,\"Leeds, WY   UK\")", "HostSetState(7)",
                        "HostUnlockData()"});
    // The header is filled in, but the dialog stays hidden until the flags have arrived.
    EXPECT_FALSE(host.shown());
    EXPECT_EQ(host.process(), PROCESS_MORE);
    EXPECT_TRACE(host, {"HostLockData()", "HostQuery(\"userflag\",\"all\",\"id==42\")", "HostSetState(9)",
                        "HostUnlockData()"});
    host.deliver(0, UserFlags(flags));
    // The trace grows with the flags: {"member", "vip"} gives two rows, then show, then the state
    // change.
    std::vector<std::string> fill;
    for (const std::string& f : flags) fill.push_back("HostListAddString(106,\"" + f + "\")");
    fill.push_back("HostShowDialog()");
    fill.push_back("HostSetState(13)");
    EXPECT_TRACE(host, fill);
    EXPECT_TRUE(host.shown());
    // Exact equality also catches rows left over from an earlier build of the screen.
    EXPECT_EQ(host.control(106).rows, flags);
    EXPECT_EQ(host.state(), ST_FLAGS);
}

}  // namespace

TEST(UsersTour, MainMenuToListingToSecurityAddAndDeleteAFlag) {
    RecordingHost host;

    // Main menu, Users, Execute.
    EXPECT_EQ(host.process(), PROCESS_MORE);
    // The first call only moves the state; the menu is drawn by the second.
    EXPECT_TRACE(host, {"HostSetState(2)"});
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_TRACE(host, {"HostLoadDialog(1)", "HostLockData()", "HostCheckItem(136)", "HostShowDialog()",
                        "HostUnlockData()"});
    EXPECT_EQ(host.press(138), DIALOG_HANDLED);
    EXPECT_TRACE(host, {"HostIsItemChecked(136)", "HostSetState(3)"});

    // The search screen; the sysop types a prefix (the letter then has no effect).
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_TRACE(host, SearchScreenTrace());
    // Row 25 is Z, which contradicts the prefix typed next, so a listing of S names proves that
    // the prefix wins.
    host.select(101, 25);
    // Leading blanks and upper case must not matter: "  SM" has to match both "Smith" and
    // "smalley".
    host.type(12, "  SM");
    EXPECT_EQ(host.press(11), DIALOG_HANDLED);
    // The null condition asks for every user, so the matching is done on the rows as they arrive.
    // The text is read with 6, one more than the limit of 5 set on control 12.
    EXPECT_TRACE(host, {"HostLockData()", "HostListGetSelection(101)", "HostGetItemTextLength(12)",
                        "HostGetItemText(12,6)", "HostIsItemChecked(102)", "HostSetState(4)",
                        "HostQuery(\"user\",\"id,last,first,handle\",null)", "HostUnlockData()"});

    // Every user arrives over two deliveries; the listing keeps the matches.
    EXPECT_EQ(host.deliver(1, ResultBlock({UserIndex(40, "Adams", "Al", "aa"), UserIndex(41, "Smith", "Bo", "bs")})),
              1);
    // The first block loads the dialog and adds its matches, but does not show it, since more rows
    // are to come.
    EXPECT_TRACE(host, {"HostLoadDialog(3)", "HostSetState(5)", "HostLockData()",
                        "HostListAddString(101,\"Smith, Bo\")", "HostUnlockData()"});
    // Sample begins with S but not with SM. Zorn's handle "smz" would match, but the search is by
    // last name.
    EXPECT_EQ(host.deliver(0, ResultBlock({UserIndex(42, "smalley", "Cy", "cs"), UserIndex(43, "Sample", "Di", "ds"),
                                           UserIndex(44, "Zorn", "Ed", "smz")})),
              0);
    // Only the last block, delivered with 0, selects a row and shows the dialog.
    EXPECT_TRACE(host, {"HostLockData()", "HostListAddString(101,\"smalley, Cy\")", "HostListSetSelection(101,0)",
                        "HostShowDialog()", "HostUnlockData()"});
    EXPECT_EQ(host.control(101).rows, (std::vector<std::string>{"Smith, Bo", "smalley, Cy"}));

    // The second row's user, Security.
    host.select(101, 1);
    EXPECT_EQ(host.press(131), DIALOG_HANDLED);
    EXPECT_TRACE(host, {"HostLockData()", "HostListGetSelection(101)", "HostSetState(14)", "HostUnlockData()"});
    // Row 1 counts among the matches, not among all users delivered: there, index 1 would be
    // Smith, 41. The unary plus hands EXPECT_EQ a plain value instead of a reference into the
    // record.
    EXPECT_EQ(+host.record().currentUserId, 42);
    ExpectFlagsScreenBuilt(host, {"member"});
    // This name has the trailing space of the header, unlike the listing's row "smalley, Cy".
    EXPECT_STREQ(host.record().currentUserName, "smalley, Cy ");

    // Add a flag.
    host.type(108, "vip");
    EXPECT_EQ(host.press(140), DIALOG_HANDLED);
    // Setting state 14 again sends the screen back through its whole build, which is how the new
    // flag gets into the list.
    EXPECT_TRACE(host, {"HostLockData()", "HostGetItemText(108,11)", "HostExecute(\"[setflag(42,vip)]\")",
                        "HostSetState(14)", "HostUnlockData()"});
    // The vip row comes from the flags this call delivers, not from the setflag command.
    ExpectFlagsScreenBuilt(host, {"member", "vip"});

    // Delete the flag in the second row, taken from a fresh record.
    host.select(106, 1);
    EXPECT_EQ(host.press(141), DIALOG_HANDLED);
    // The press only notes the row and changes state; no command goes out until the flags have
    // been queried again.
    EXPECT_TRACE(host, {"HostLockData()", "HostListGetSelection(106)", "HostSetState(10)", "HostUnlockData()"});
    EXPECT_EQ(host.process(), PROCESS_MORE);
    EXPECT_TRACE(host, {"HostLockData()", "HostSetState(11)", "HostQuery(\"userflag\",\"all\",\"id==42\")",
                        "HostUnlockData()"});
    host.deliver(0, UserFlags({"member", "vip"}));
    // The delivery itself executes nothing; the command waits for the next process call.
    EXPECT_TRACE(host, {"HostLockData()", "HostSetState(12)", "HostUnlockData()"});
    EXPECT_EQ(host.process(), PROCESS_MORE);
    // Row 1 of the second delivery is "vip", and that name goes into the command.
    EXPECT_TRACE(host, {"HostLockData()", "HostExecute(\"[clearflag(42,vip)]\")", "HostSetState(14)",
                        "HostUnlockData()"});
    ExpectFlagsScreenBuilt(host, {"member"});

    // Checked over the whole round, so a command sent twice or at another step would fail here.
    EXPECT_EQ(host.executed, (std::vector<std::string>{"[setflag(42,vip)]", "[clearflag(42,vip)]"}));
    EXPECT_FALSE(host.locked());
}

TEST(UsersTour, ByLetterTheListingHoldsTheUsersOfThatLetter) {
    RecordingHost host;
    // The first call sets the state and the second draws the menu, which must be up before 138 is
    // pressed.
    host.process();
    host.process();
    host.press(138);
    host.process();
    host.select(101, 18);  // S
    // The search screen starts with 102 checked, so it is cleared before 103 is set.
    host.check(102, false);
    host.check(103);       // by handle
    host.press(11);
    host.clearTrace();
    // Smith is dropped because the handle "Bo" decides, while Adams stays for "smitty". The letter
    // S matches either case.
    host.deliver(0, ResultBlock({UserIndex(40, "Adams", "Al", "smitty"), UserIndex(41, "Smith", "Bo", "Bo"),
                                 UserIndex(42, "Cole", "Cy", "Sparky")}));
    // A single final block does both jobs under one lock: it loads and fills the dialog, then
    // selects row 0 and shows it.
    EXPECT_TRACE(host, {"HostLoadDialog(3)", "HostSetState(5)", "HostLockData()",
                        "HostListAddString(101,\"smitty\")", "HostListAddString(101,\"Sparky\")",
                        "HostListSetSelection(101,0)", "HostShowDialog()", "HostUnlockData()"});
    host.press(131);
    EXPECT_EQ(+host.record().currentUserId, 40);  // row 0, selected by the fill
    EXPECT_EQ(host.state(), ST_SECURITY_OPEN);
}

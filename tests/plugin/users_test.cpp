// User search, user listing, the user header and the name lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "screens/shared/states.h"
#include "tests/plugin/user_records_fixture.h"
#include "tests/support/recording_host.h"

namespace {

// Follows a user search from the dialog to the listing and on to the screens opened for one user,
// with a recording host standing in for the real one. The instance record carries everything
// between the steps: the search letter, mode and prefix decide which delivered users become rows,
// rowCount and rowUserIds tie a row to its user, and currentUserId and currentUserName serve the
// screens that follow. SetSearch plants a search directly and has to run before the delivery,
// since matching happens as the records arrive. ListingWithRows builds on it to give the button
// tests a filled list.
void SetSearch(InstanceRecord& r, bool byLastName, char letter, const char* prefix) {
    r.searchByLastName = byLastName ? 1 : 0;
    r.searchLetter = letter;
    // Clearing the field first and copying one byte less than its size keeps the prefix
    // terminated, whatever its length.
    std::memset(r.searchPrefix, 0, sizeof r.searchPrefix);
    std::strncpy(r.searchPrefix, prefix, sizeof r.searchPrefix - 1);
    // New rows are appended at rowCount, so a leftover count would shift the ids away from the
    // list rows.
    r.rowCount = 0;
}

std::vector<std::string> LetterRows() {
    std::vector<std::string> rows;
    // The letters go in without gaps, so row n holds the letter A plus n; row 3 is D.
    for (char c = 'A'; c <= 'Z'; ++c) rows.push_back(std::string(1, c));
    return rows;
}

}  // namespace

// ---------------------------------------------------------------- search screen

TEST(UserSearch, OpensWithTheLettersLastNameAndAnEmptyPrefix) {
    RecordingHost host;
    InstanceRecord& r = host.record();
    // Old values are planted in the record so that the empty results below prove that the open
    // step cleared them.
    std::strcpy(r.searchPrefix, "OLD");
    r.rowsAdded = 9;
    r.rowCount = 9;
    host.setState(ST_USER_SEARCH);
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    // There are two locked sections with the template load between them. The first clears the
    // prefix and rowsAdded; the second belongs to the loaded dialog and also resets rowCount.
    std::vector<std::string> expected = {"HostLockData()", "HostUnlockData()", "HostLoadDialog(2)", "HostLockData()",
                                         "HostLimitItemText(12,5)"};
    for (char c = 'A'; c <= 'Z'; ++c) expected.push_back(std::string("HostListAddString(101,\"") + c + "\")");
    for (const char* line : {"HostCheckItem(102)", "HostListSetSelection(101,0)", "HostUnlockData()",
                             "HostShowDialog()"}) {
        expected.push_back(line);
    }
    EXPECT_TRACE(host, expected);
    EXPECT_EQ(host.control(101).rows, LetterRows());
    EXPECT_EQ(host.control(101).selection, 0);
    EXPECT_STREQ(r.searchPrefix, "");
    EXPECT_EQ(+r.rowsAdded, 0);
    EXPECT_EQ(+r.rowCount, 0);
    EXPECT_EQ(host.state(), ST_USER_SEARCH);
}

// Unlike the listing, this screen stops when its template fails: no letters are added and nothing
// is shown. The step after the load is skipped, which is why rowCount keeps its 9.
TEST(UserSearch, AFailingTemplateShowsNothingButTheSearchIsAlreadyCleared) {
    RecordingHost host;
    host.failingDialogs.insert(2);
    InstanceRecord& r = host.record();
    std::strcpy(r.searchPrefix, "OLD");
    r.rowsAdded = 9;
    r.rowCount = 9;
    host.setState(ST_USER_SEARCH);
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_TRACE(host, {"HostLockData()", "HostUnlockData()", "HostLoadDialog(2)"});
    EXPECT_STREQ(r.searchPrefix, "");
    EXPECT_EQ(+r.rowsAdded, 0);
    EXPECT_EQ(+r.rowCount, 9);
}

TEST(UserSearch, SearchStoresLetterModeAndPrefixThenAsksForEveryUser) {
    RecordingHost host;
    host.setState(ST_USER_SEARCH);
    host.process();
    // Row 3 of the letters stands for D, the letter expected in the record below.
    host.select(101, 3);
    host.type(12, "  SM");
    // The test sets both choices by hand, but the screen asks about control 102 alone; unchecked,
    // it means a search by handle.
    host.check(102, false);
    host.check(103);
    host.record().rowCount = 4;
    host.clearTrace();
    EXPECT_EQ(host.press(11), DIALOG_HANDLED);
    // The null filter asks for all users, since letter and prefix are applied later to the
    // delivered records. The size 6 is five characters and the NUL. The state is already the
    // waiting one when the query leaves.
    EXPECT_TRACE(host, {"HostLockData()", "HostListGetSelection(101)", "HostGetItemTextLength(12)",
                        "HostGetItemText(12,6)", "HostIsItemChecked(102)", "HostSetState(4)",
                        "HostQuery(\"user\",\"id,last,first,handle\",null)", "HostUnlockData()"});
    const InstanceRecord& r = host.record();
    EXPECT_EQ(+r.searchLetter, 'D');
    EXPECT_EQ(+r.searchByLastName, 0);
    EXPECT_STREQ(r.searchPrefix, "SM");
    // Resetting the count here starts the new listing at row 0, whatever an earlier search left
    // behind.
    EXPECT_EQ(+r.rowCount, 0);
    EXPECT_EQ(host.state(), ST_USER_LIST_WAIT);
}

// The text is cut to five characters first and loses its leading blanks afterwards. Two blanks and
// ABCDE come in as two blanks and ABC, which leaves ABC.
TEST(UserSearch, ThePrefixLosesItsLeadingBlanksOnly) {
    struct Case {
        const char* typed;
        const char* prefix;
    };
    const Case cases[] = {
        {"  SM", "SM"},
        {"   ", ""},      // only blanks: letter mode
        {"", ""},
        {"SM ", "SM "},   // trailing blanks stay
        {" S M", "S M"},
        {"ABCDEFG", "ABCDE"},  // at most 5 characters arrive
        {"  ABCDE", "ABC"},    // the blanks count against the 5
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.setState(ST_USER_SEARCH);
        host.process();
        host.type(12, c.typed);
        EXPECT_EQ(host.press(11), DIALOG_HANDLED);
        EXPECT_STREQ(host.record().searchPrefix, c.prefix) << "typed '" << c.typed << "'";
        // The dialog opens with control 102 checked, so an untouched choice searches by last name.
        EXPECT_EQ(+host.record().searchByLastName, 1);
    }
}

// The length is asked for first, and at 0 the text is not fetched. The prefix then stays empty as
// the open step left it, and the search goes by letter.
TEST(UserSearch, AnEmptyEditIsNotRead) {
    RecordingHost host;
    host.setState(ST_USER_SEARCH);
    host.process();
    host.clearTrace();
    host.press(11);
    const std::vector<std::string> trace = host.takeTrace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "HostGetItemText(12,6)"), 0);
}

TEST(UserSearch, MainMenuAndExit) {
    RecordingHost host;
    host.setState(ST_USER_SEARCH);
    EXPECT_EQ(host.press(250), DIALOG_HANDLED);
    EXPECT_EQ(host.state(), ST_MAIN_MENU);
    // Both ways out are checked for a released lock, because a handler that returns early could
    // leave the data locked.
    EXPECT_FALSE(host.locked());

    host.setState(ST_USER_SEARCH);
    EXPECT_EQ(host.press(143), DIALOG_TO_HOST);
    EXPECT_EQ(host.state(), ST_USER_SEARCH);
    EXPECT_FALSE(host.locked());

    host.clearTrace();
    // On this screen an unknown control is handed to the host; the listing reports the same kind
    // of press as handled.
    for (uint16_t other : {uint16_t{101}, uint16_t{102}, uint16_t{12}, uint16_t{999}}) {
        EXPECT_EQ(host.press(other), DIALOG_TO_HOST);
        EXPECT_EQ(host.state(), ST_USER_SEARCH);
    }
    EXPECT_TRACE(host, {});
}

// ---------------------------------------------------------------- matching

struct MatchCase {
    bool byLastName;
    // The letter counts just when the prefix is empty; with a prefix it may hold anything.
    char letter;
    const char* prefix;
    const char* last;
    // Both names are given in each case, so that a match on the wrong one shows up as a failure.
    const char* handle;
    bool matches;
};

// Each rule is a test of its own with a fresh host, so one failing rule does not hide the others.
class UserMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(UserMatch, DecidesTheRow) {
    const MatchCase& c = GetParam();
    RecordingHost host;
    SetSearch(host.record(), c.byLastName, c.letter, c.prefix);
    // The state after the waiting one is used, so the delivery goes straight to matching without
    // loading a dialog.
    host.setState(ST_USER_LIST);
    host.deliver(0, ResultBlock({UserIndex(7, c.last, "Ann", c.handle)}));
    // The visible row and the count must agree; a row without a count, or the reverse, would give
    // later rows the wrong ids.
    EXPECT_EQ(host.control(101).rows.size(), c.matches ? 1u : 0u);
    EXPECT_EQ(+host.record().rowCount, c.matches ? 1 : 0);
}

// Several cases sit at the edge of a rule. The bracket and the brace differ by 0x20, as do a
// capital and its small letter, so folding by that bit alone would wrongly match them. The same
// distance separates the bytes C9 and E9. The @ sign stands one place before A, which is what a
// selection of -1 gives. The long names have 21 and 41 characters and fill their fields exactly.
INSTANTIATE_TEST_SUITE_P(
    Rules, UserMatch,
    ::testing::Values(
        // Last name, prefix: at least as long as the prefix, case folded.
        MatchCase{true, 'A', "SM", "SMITH", "x", true},
        MatchCase{true, 'A', "SM", "Smithers", "x", true},
        MatchCase{true, 'A', "SM", "smith", "x", true},
        MatchCase{true, 'A', "SM", "S", "SM", false},
        MatchCase{true, 'A', "SM", "SAM", "SM", false},
        MatchCase{true, 'A', "SM", "", "SM", false},
        MatchCase{true, 'A', "SM ", "SM JONES", "x", true},
        MatchCase{true, 'A', "SM ", "SMITH", "x", false},
        // Only a to z fold: bytes above 127 must be equal as they stand.
        MatchCase{true, 'A', "\xC9T", "\xE9TIENNE", "x", false},
        MatchCase{true, 'A', "\xC9T", "\xC9tienne", "x", true},
        MatchCase{true, 'A', "[", "{ABC", "x", false},
        // Handle, prefix: compared over the handle's own length.
        MatchCase{false, 'A', "SM", "x", "SMITTY", true},
        MatchCase{false, 'A', "SM", "x", "sm", true},
        MatchCase{false, 'A', "SM", "x", "S", true},
        MatchCase{false, 'A', "SM", "x", "", true},
        MatchCase{false, 'A', "SM", "SMITH", "SAM", false},
        MatchCase{false, 'A', "SM", "x", "s", true},
        MatchCase{false, 'A', "SM", "x", "X", false},
        // Names that fill their field without a NUL are read within it.
        MatchCase{true, 'A', "SSS", "SSSSSSSSSSSSSSSSSSSSS", "x", true},
        MatchCase{false, 'A', "HHH", "x", "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH", true},
        MatchCase{false, 'A', "HHX", "x", "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH", false},
        // Letter mode: first character upper-cased against the letter.
        MatchCase{true, 'D', "", "Davis", "x", true},
        MatchCase{true, 'D', "", "davis", "x", true},
        MatchCase{true, 'D', "", "Adams", "Dude", false},  // the last name decides, not the handle
        MatchCase{true, 'D', "", "9Lives", "x", false},
        MatchCase{true, 'D', "", " Davis", "x", false},
        MatchCase{true, 'D', "", "\xC4vila", "x", false},
        MatchCase{true, 'D', "", "", "x", false},
        MatchCase{false, 'D', "", "Smith", "dragon", true},
        MatchCase{false, 'D', "", "Davis", "Smitty", false},
        MatchCase{false, 'D', "", "x", "", false},
        // A letter outside A to Z (no row was selected) matches nothing.
        MatchCase{true, '@', "", "@home", "x", false},
        // With a prefix the letter has no effect.
        MatchCase{true, 'Z', "SM", "SMITH", "x", true},
        MatchCase{false, 'S', "DR", "x", "SMITTY", false}));

TEST(UserList, RowTextsAreLastCommaFirstOrTheHandleAlone) {
    struct Case {
        bool byLastName;
        std::vector<uint8_t> user;
        std::string row;
    };
    // These are the full widths of the last name, first name and handle fields, leaving no room
    // for a NUL in any of them.
    const std::string last21(21, 'L'), first21(21, 'F'), handle41(41, 'H');
    const Case cases[] = {
        {true, UserIndex(1, "Smith", "John", "Smitty"), "Smith, John"},
        {true, UserIndex(1, "Smith", "", "Smitty"), "Smith, "},
        {false, UserIndex(1, "Smith", "John", "Smitty"), "Smitty"},
        // Fields that fill their width without a NUL are read within it.
        {true, UserIndex(1, last21, first21, handle41), last21 + ", " + first21},
        {false, UserIndex(1, "L", first21, handle41), handle41},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        SetSearch(host.record(), c.byLastName, 'A', "");
        // The letter is taken from the record itself so that the row always passes the match. The
        // id takes bytes 0 to 3 and the last name starts at 4; two names of 21 bytes follow, so
        // the handle starts at 4 + 21 + 21 = 46.
        host.record().searchLetter = c.byLastName ? c.user[4] : c.user[46];
        host.setState(ST_USER_LIST);
        host.deliver(0, ResultBlock({c.user}));
        // The next line indexes the first row, so the test has to stop here if none was added.
        ASSERT_EQ(host.control(101).rows.size(), 1u);
        EXPECT_EQ(host.control(101).rows[0], c.row);
    }
}

TEST(UserList, RowsArriveOverSeveralDeliveriesAndTheScreenShowsAfterTheLast) {
    RecordingHost host;
    SetSearch(host.record(), true, 'S', "");
    host.setState(ST_USER_LIST_WAIT);

    // A first argument other than 0 means that more records follow, and the same number comes
    // back. This first block loads the dialog, changes the state and is then matched in the same
    // call, so its rows are not lost.
    EXPECT_EQ(host.deliver(1, ResultBlock({UserIndex(10, "Smith", "Al", "a"), UserIndex(11, "Jones", "Bo", "b"),
                                           UserIndex(12, "sanders", "Cy", "c")})),
              1);
    EXPECT_TRACE(host, {"HostLoadDialog(3)", "HostSetState(5)", "HostLockData()",
                        "HostListAddString(101,\"Smith, Al\")", "HostListAddString(101,\"sanders, Cy\")",
                        "HostUnlockData()"});
    EXPECT_FALSE(host.shown());

    // The state is now the listing itself, so the dialog is not loaded a second time, which would
    // throw away the rows already added.
    EXPECT_EQ(host.deliver(2, ResultBlock({UserIndex(13, "Stone", "Di", "d")})), 2);
    EXPECT_TRACE(host, {"HostLockData()", "HostListAddString(101,\"Stone, Di\")", "HostUnlockData()"});
    EXPECT_FALSE(host.shown());

    // The 0 marks the last block. Its one user does not match, yet the selection is set and the
    // dialog shown, because that depends on the end of the delivery and not on a row.
    EXPECT_EQ(host.deliver(0, ResultBlock({UserIndex(14, "Adams", "Ed", "e")})), 0);
    EXPECT_TRACE(host, {"HostLockData()", "HostListSetSelection(101,0)", "HostShowDialog()", "HostUnlockData()"});
    EXPECT_TRUE(host.shown());
    EXPECT_EQ(host.state(), ST_USER_LIST);

    const InstanceRecord& r = host.record();
    // Users 11 and 14 were dropped without leaving a gap: ids are stored by row and not by the
    // position of the record, so row 1 belongs to user 12.
    EXPECT_EQ(+r.rowCount, 3);
    EXPECT_EQ(+r.rowUserIds[0], 10);
    EXPECT_EQ(+r.rowUserIds[1], 12);
    EXPECT_EQ(+r.rowUserIds[2], 13);
    EXPECT_EQ(host.control(101).rows, (std::vector<std::string>{"Smith, Al", "sanders, Cy", "Stone, Di"}));
    EXPECT_EQ(host.control(101).selection, 0);
}

// An empty answer still has to open the screen, or the user would be left waiting. The selection
// of row 0 is requested even though the list has no rows.
TEST(UserList, NoMatchOpensAnEmptyListing) {
    RecordingHost host;
    SetSearch(host.record(), true, 'Q', "");
    host.setState(ST_USER_LIST_WAIT);
    host.deliver(0, ResultBlock({}));
    EXPECT_TRACE(host, {"HostLoadDialog(3)", "HostSetState(5)", "HostLockData()", "HostListSetSelection(101,0)",
                        "HostShowDialog()", "HostUnlockData()"});
    EXPECT_EQ(+host.record().rowCount, 0);
    EXPECT_TRUE(host.control(101).rows.empty());
}

// Here a failed load does not end the work as it does on the search screen: the state moves on,
// and the row and its id are stored.
TEST(UserList, AFailingTemplateDoesNotStopTheFill) {
    RecordingHost host;
    host.failingDialogs.insert(3);
    SetSearch(host.record(), true, 'S', "");
    host.setState(ST_USER_LIST_WAIT);
    host.deliver(0, ResultBlock({UserIndex(10, "Smith", "Al", "a")}));
    EXPECT_EQ(host.state(), ST_USER_LIST);
    EXPECT_EQ(+host.record().rowCount, 1);
    EXPECT_EQ(+host.record().rowUserIds[0], 10);
}

TEST(UserList, StopsAddingRowsWhenTheIdsAreFull) {
    RecordingHost host;
    InstanceRecord& r = host.record();
    // All users get the handle a, so the letter A matches each of them and nothing but the
    // capacity limits the rows.
    SetSearch(r, false, 'A', "");
    r.currentMailId = 0x13572468;  // the field right behind rowUserIds
    host.setState(ST_USER_LIST);
    std::vector<std::vector<uint8_t>> first, second;
    for (int i = 0; i < 5000; ++i) first.push_back(UserIndex(1000 + i, "x", "y", "a"));
    for (int i = 5000; i < 7600; ++i) second.push_back(UserIndex(1000 + i, "x", "y", "a"));
    // The 7600 matching users come in two blocks, so the limit has to hold for the count carried
    // in the record and not just within one delivery.
    host.deliver(1, ResultBlock(first));
    host.deliver(0, ResultBlock(second));
    EXPECT_EQ(+r.rowCount, kRowCapacity);
    EXPECT_EQ(host.control(101).rows.size(), static_cast<size_t>(kRowCapacity));
    // User 1000 + n lands in row n, so the last slot must hold 1000 + kRowCapacity - 1. The field
    // behind it keeps its pattern, which shows that no id was written past the end.
    EXPECT_EQ(+r.rowUserIds[kRowCapacity - 1], 1000 + kRowCapacity - 1);
    EXPECT_EQ(+r.currentMailId, 0x13572468);
    EXPECT_TRUE(host.shown());
}

TEST(UserList, ARowCountGoneBadAddsNoRowAndWritesNoId) {
    for (int16_t bad : {int16_t{-1}, int16_t{-32768}}) {
        RecordingHost host;
        InstanceRecord& r = host.record();
        SetSearch(r, false, 'A', "");
        // This has to come after SetSearch, which sets the count back to 0.
        r.rowCount = bad;
        r.rowUserIds[0] = 5;
        r.rowRecordIds[kRowCapacity - 1] = 5;  // where rowUserIds[-1] would land
        host.setState(ST_USER_LIST);
        host.deliver(0, ResultBlock({UserIndex(10, "x", "y", "a")}));
        EXPECT_TRUE(host.control(101).rows.empty()) << bad;
        EXPECT_EQ(+r.rowUserIds[0], 5) << bad;
        EXPECT_EQ(+r.rowRecordIds[kRowCapacity - 1], 5) << bad;
        // A bad count costs the rows but not the screen: the end of the delivery still shows it.
        EXPECT_TRUE(host.shown()) << bad;
    }
}

// ---------------------------------------------------------------- listing buttons

class ListingWithRows {
public:
    // Three matching users among others; row n is the n-th matching record.
    explicit ListingWithRows(RecordingHost& host) {
        // The last names must start with S, so Jones is dropped and the rows 0, 1 and 2 belong to
        // users 21, 23 and 24. The ids skip 22 on purpose: a test that mistakes record positions
        // for rows gets the wrong user.
        SetSearch(host.record(), true, 'S', "");
        host.setState(ST_USER_LIST_WAIT);
        host.deliver(0, ResultBlock({UserIndex(21, "Smith", "Al", "a"), UserIndex(22, "Jones", "Al", "b"),
                                     UserIndex(23, "Smith", "Al", "c"), UserIndex(24, "Stone", "Bo", "d")}));
        // The fill's own calls are removed so that a test can compare the trace of its button
        // press alone.
        host.clearTrace();
    }
};

// The user is found by row number and not by text. Two rows read Smith, Al, and a lookup by name
// could not tell 21 from 23.
TEST(UserListing, SameNameGivesTwoRowsEachWithItsOwnId) {
    RecordingHost host;
    ListingWithRows listing(host);
    EXPECT_EQ(host.control(101).rows, (std::vector<std::string>{"Smith, Al", "Smith, Al", "Stone, Bo"}));
    const int32_t expected[] = {21, 23, 24};
    for (int row = 0; row < 3; ++row) {
        // The previous press has moved on to another screen, so the listing state is restored for
        // each row.
        host.setState(ST_USER_LIST);
        host.select(101, row);
        EXPECT_EQ(host.press(132), DIALOG_HANDLED);
        EXPECT_EQ(+host.record().currentUserId, expected[row]) << "row " << row;
    }
}

TEST(UserListing, UserButtonsMakeTheSelectedUserCurrent) {
    struct Case {
        uint16_t control;
        uint16_t next;
        int16_t creditForUser, logForUser, lookupThenCredits;
    };
    // Switches start at 0 for Credits (and at 1 for Users Log) to see each write.
    const Case cases[] = {
        {131, ST_SECURITY_OPEN, 0, 0, 0},   {132, ST_LIMITS_OPEN, 0, 0, 0},
        {133, ST_USER_INFO_OPEN, 0, 0, 0},  {135, ST_USER_NAME_QUERY, 1, 0, 1},
        {137, ST_USER_NAME_QUERY, 0, 1, 0}, {138, ST_MAIL_OPEN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        ListingWithRows listing(host);
        InstanceRecord& r = host.record();
        r.creditForUser = 0;
        r.logForUser = 0;
        // The switch starts opposite to the expected result for both lookup buttons: Credits must
        // raise it to 1, and the log button must clear it to 0.
        r.nameLookupThenCredits = c.control == 137 ? 1 : 0;
        host.select(101, 1);
        EXPECT_EQ(host.press(c.control), DIALOG_HANDLED);
        // Selection, current user and switches are handled under a single lock, and the state
        // changes before it is released. Credits and the log go to the name query, since choosing
        // a row stores an id but no name.
        EXPECT_TRACE(host, {"HostLockData()", "HostListGetSelection(101)", "HostSetState(" + std::to_string(c.next) + ")",
                            "HostUnlockData()"});
        // Row 1 is the second match and not the second record, hence 23 and not 22.
        EXPECT_EQ(+r.currentUserId, 23) << c.control;
        EXPECT_EQ(+r.creditForUser, c.creditForUser) << c.control;
        EXPECT_EQ(+r.logForUser, c.logForUser) << c.control;
        EXPECT_EQ(+r.nameLookupThenCredits, c.lookupThenCredits) << c.control;
    }
}

// Without a selection there is no user to open, so all six buttons lead to the search, state 3.
// The previous current user and the credit switch must stay as they were; changing them first
// would leave a half-made choice behind.
TEST(UserListing, WithoutASelectedRowAUserButtonGoesBackToTheSearch) {
    for (uint16_t control : {131, 132, 133, 135, 137, 138}) {
        RecordingHost host;
        ListingWithRows listing(host);
        host.record().currentUserId = 5;
        host.record().creditForUser = 0;
        host.select(101, -1);
        EXPECT_EQ(host.press(control), DIALOG_HANDLED);
        EXPECT_TRACE(host, {"HostLockData()", "HostListGetSelection(101)", "HostSetState(3)", "HostUnlockData()"});
        EXPECT_EQ(+host.record().currentUserId, 5);
        EXPECT_EQ(+host.record().creditForUser, 0);
    }
}

// With three rows the valid numbers are 0 to 2. Row 3 fails the check against rowCount, so the old
// 99 in the array is not taken for a user.
TEST(UserListing, ARowBeyondTheListIsNoSelection) {
    RecordingHost host;
    ListingWithRows listing(host);
    host.record().rowUserIds[3] = 99;  // left over from an earlier list
    host.record().currentUserId = 5;
    host.select(101, 3);  // the test host keeps what it is told
    EXPECT_EQ(host.press(131), DIALOG_HANDLED);
    EXPECT_EQ(host.state(), ST_USER_SEARCH);
    EXPECT_EQ(+host.record().currentUserId, 5);
}

// These two buttons need no user, so they work without a selection and the trace shows no question
// to the list.
TEST(UserListing, MainAndNewUserReadNoSelection) {
    for (auto [control, next] : {std::pair<uint16_t, uint16_t>{250, ST_MAIN_MENU}, {130, ST_USER_SEARCH}}) {
        RecordingHost host;
        ListingWithRows listing(host);
        host.select(101, -1);
        EXPECT_EQ(host.press(control), DIALOG_HANDLED);
        EXPECT_TRACE(host, {"HostLockData()", "HostSetState(" + std::to_string(next) + ")", "HostUnlockData()"});
    }
}

TEST(UserListing, ExitIsTheHostsAndOtherControlsChangeNothing) {
    RecordingHost host;
    ListingWithRows listing(host);
    EXPECT_EQ(host.press(143), DIALOG_TO_HOST);
    EXPECT_EQ(host.state(), ST_USER_LIST);
    EXPECT_FALSE(host.locked());
    host.clearTrace();
    for (uint16_t other : {uint16_t{101}, uint16_t{11}, uint16_t{999}}) {
        // Unlike the search screen, the listing reports a press on a control it does not know as
        // handled, but without locking the data or changing the state.
        EXPECT_EQ(host.press(other), DIALOG_HANDLED);
        EXPECT_EQ(host.state(), ST_USER_LIST);
    }
    EXPECT_TRACE(host, {});
}

// ---------------------------------------------------------------- user header

TEST(UserHeader, ShowsIdNameHandleAndLocation) {
    struct Case {
        Brief user;
        std::string id;
        std::string name;
        std::string location;
    };
    // Names are 21 wide and the handle, city and country 41, so these texts fill their fields to
    // the last byte. The state is filled by the three characters TXX.
    const std::string w21(21, 'N'), w41(41, 'C');
    // The separators are fixed and stay when a field is empty. A wholly empty user therefore gives
    // a comma and two blanks for the name, and a comma and four blanks for the location.
    const Case cases[] = {
        {{1234, "John", "Q", "Smith", "Smitty", "Boston", "MA", "USA"}, "1234", "Smith, John Q", "Boston, MA   USA"},
        {{17, "John", "", "Smith", "js", "Boston", "MA", "USA"}, "17", "Smith, John ", "Boston, MA   USA"},
        {{17, "John", "Q", "Smith", "js", "Boston", "", "USA"}, "17", "Smith, John Q", "Boston,    USA"},
        {{-5, "", "", "", "", "", "", ""}, "-5", ",  ", ",    "},
        // Fields that fill their width without a NUL are read within it.
        {{8, w21, w21, w21, w41, w41, "TXX", w41}, "8", w21 + ", " + w21 + " " + w21,
         w41 + ", TXX   " + w41},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.setState(ST_FLAGS_HEADER_WAIT);
        host.deliver(0, UserBrief(c.user));
        EXPECT_EQ(host.control(100).text, c.id);
        EXPECT_EQ(host.control(101).text, c.name);
        EXPECT_EQ(host.control(102).text, c.user.handle);
        EXPECT_EQ(host.control(103).text, c.location);
        // The name shown is also stored for later screens. The longest one has 21 + 2 + 21 + 1 +
        // 21 = 66 characters, so the field needs 67 bytes with the NUL.
        EXPECT_EQ(std::string(host.record().currentUserName), c.name);
    }
}

TEST(UserHeader, HandsOverToTheScreensOwnQueryWithoutShowing) {
    struct Case {
        uint16_t waiting;
        uint16_t next;
    };
    // Two screens share this header, and the waiting state alone decides which one continues.
    for (const Case& c : {Case{ST_FLAGS_HEADER_WAIT, ST_FLAGS_QUERY}, Case{ST_MAIL_HEADER_WAIT, ST_MAIL_QUERY}}) {
        RecordingHost host;
        host.setState(c.waiting);
        EXPECT_EQ(host.deliver(0, UserBrief({42, "Ann", "B", "Cole", "annie", "Leeds", "WY", "UK"})), 0);
        EXPECT_TRACE(host, {"HostLockData()", "HostSetItemText(100,\"42\")", "HostSetItemText(101,\"Cole, Ann B\")",
                            "HostSetItemText(102,\"annie\")", "HostSetItemText(103,\"Leeds, WY   UK\")",
                            "HostSetState(" + std::to_string(c.next) + ")", "HostUnlockData()"});
        // The dialog stays hidden because the screen's own data is still to come. Its query is not
        // sent here either; that is left to the next state.
        EXPECT_FALSE(host.shown());
        EXPECT_TRUE(host.queries.empty());
    }
}

// ---------------------------------------------------------------- name lookup

TEST(NameLookup, TheQueryKeepsItsStateSoASecondCallAsksAgain) {
    RecordingHost host;
    host.record().currentUserId = 17;
    host.setState(ST_USER_NAME_QUERY);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    // The lock is held just long enough to read the user id and is released before the query goes
    // out.
    EXPECT_TRACE(host, {"HostLockData()", "HostUnlockData()", "HostQuery(\"user\",\"first,middle,last\",\"id==17\")"});
    EXPECT_EQ(host.state(), ST_USER_NAME_QUERY);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    EXPECT_EQ(host.queries.size(), 2u);

    // The switch is read when the answer arrives and not when the query is sent, so setting it now
    // still decides the next screen.
    host.record().nameLookupThenCredits = 1;
    host.deliver(0, UserName("Ann", "B", "Cole"));
    EXPECT_EQ(host.state(), ST_CREDIT_QUERY);
    host.clearTrace();
    host.deliver(0, UserName("Other", "", "User"));  // meets the new state: ignored
    // Two queries bring two answers. The second must not touch the stored name, or the credits
    // screen would show the wrong user.
    EXPECT_TRACE(host, {});
    EXPECT_STREQ(host.record().currentUserName, "Cole, Ann B");
}

TEST(NameLookup, StoresTheNameAndGoesOnByTheSwitch) {
    struct Case {
        int16_t lookupThenCredits;
        uint16_t next;
    };
    // Any value other than 0 leads to the credits, which the case with -3 shows.
    for (const Case& c : {Case{1, ST_CREDIT_QUERY}, Case{0, ST_LOG_FILTER}, Case{-3, ST_CREDIT_QUERY}}) {
        RecordingHost host;
        InstanceRecord& r = host.record();
        r.nameLookupThenCredits = c.lookupThenCredits;
        r.rowsAdded = 7;
        r.rowCount = 7;
        host.setState(ST_USER_NAME_QUERY);
        host.deliver(0, UserName("Ann", "", "Cole"));
        EXPECT_TRACE(host, {"HostLockData()", "HostSetState(" + std::to_string(c.next) + ")", "HostUnlockData()"});
        // The blank before the middle name stays even when there is none, just as in the user
        // header.
        EXPECT_STREQ(r.currentUserName, "Cole, Ann ");
        // The switch is used up here, so a Credits press does not steer a later lookup. Both row
        // counters are cleared as well, because the next screen starts a list of its own.
        EXPECT_EQ(+r.nameLookupThenCredits, 0);
        EXPECT_EQ(+r.rowsAdded, 0);
        EXPECT_EQ(+r.rowCount, 0);
    }
}

// The three names of 21 characters have no NUL between them in the record, so each must be read by
// its width; otherwise the first name would run on into the middle name.
TEST(NameLookup, ANameThatFillsItsFieldsIsReadWithinThem) {
    RecordingHost host;
    host.setState(ST_USER_NAME_QUERY);
    const std::string f(21, 'F'), m(21, 'M'), l(21, 'L');
    host.deliver(0, UserName(f, m, l));
    EXPECT_EQ(std::string(host.record().currentUserName), l + ", " + f + " " + m);
}

// Runs the whole chain that other tests take piece by piece: row 2 gives user 24, the button sets
// the switch, the lookup asks for that id, and the answer selects the next screen.
TEST(NameLookup, TheListingsCreditsAndUsersLogGoThroughIt) {
    struct Case {
        uint16_t control;
        uint16_t next;
    };
    for (const Case& c : {Case{135, ST_CREDIT_QUERY}, Case{137, ST_LOG_FILTER}}) {
        RecordingHost host;
        ListingWithRows listing(host);
        host.select(101, 2);
        host.press(c.control);
        EXPECT_EQ(host.process(), PROCESS_MORE);
        ASSERT_EQ(host.queries.size(), 1u);
        EXPECT_EQ(host.queries[0].filter, "id==24");
        host.deliver(0, UserName("Bo", "", "Stone"));
        EXPECT_EQ(host.state(), c.next);
        EXPECT_STREQ(host.record().currentUserName, "Stone, Bo ");
    }
}

// ---------------------------------------------------------------- templates

TEST(UserTemplates, CarryTheControlsTheScreensAddress) {
    // A dialog that is missing from the script comes back as an empty text, so the test stops
    // before it looks for controls in it.
    const std::string search = DialogSource(2);
    ASSERT_FALSE(search.empty());
    EXPECT_NE(search.find("CAPTION \"Select Search Range For User\""), std::string::npos);
    // Sorting does no harm in this list: the letters are added in alphabetical order, so row n
    // remains the letter A plus n.
    EXPECT_NE(ControlLine(search, 101).find("LBS_SORT"), std::string::npos);
    EXPECT_NE(ControlLine(search, 12).find("ES_UPPERCASE"), std::string::npos);
    EXPECT_NE(ControlLine(search, 11).find("BS_DEFPUSHBUTTON"), std::string::npos);
    // WS_GROUP starts a new group of controls in a Windows dialog, so the choice between 102 and
    // 103 is kept apart from the controls before it.
    EXPECT_NE(ControlLine(search, 102).find("WS_GROUP"), std::string::npos);
    for (int id : {103, 250, 143}) EXPECT_FALSE(ControlLine(search, id).empty()) << id;

    const std::string listing = DialogSource(3);
    ASSERT_FALSE(listing.empty());
    EXPECT_NE(listing.find("CAPTION \"USER LISTING\""), std::string::npos);
    // Row n must stay entry n of rowUserIds: the list must not sort.
    const std::string list = ControlLine(listing, 101);
    // Checked before the sort style, because an empty line for a missing control would also lack
    // LBS_SORT and let the next check pass.
    EXPECT_NE(list.find("LISTBOX"), std::string::npos);
    EXPECT_EQ(list.find("LBS_SORT"), std::string::npos);
    for (int id : {131, 132, 133, 135, 138, 137, 250, 130, 143}) {
        EXPECT_NE(ControlLine(listing, id).find("BorBtn"), std::string::npos) << id;
    }
}

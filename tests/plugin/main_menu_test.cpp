// The main menu: opening it resets the list bookkeeping; Execute starts a tool.
#include <gtest/gtest.h>

#include "screens/shared/states.h"
#include "tests/support/recording_host.h"

// The list fields start non-zero so that one the opening fails to clear shows up. Two fields
// outlive the opening: currentUserId keeps its 42 and creditForUser keeps its 1.
TEST(MainMenu, OpeningResetsTheListFieldsAndChecksUsers) {
    RecordingHost host;
    InstanceRecord& r = host.record();
    r.rowsAdded = 5; r.rowCount = 5; r.selectedRow = 3; r.logForUser = 1;
    r.nameLookupThenCredits = 1; r.creditTotal = 999; r.creditForUser = 1; r.currentUserId = 42;
    host.setState(ST_MAIN_MENU);
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    // The order counts: the dialog is loaded first, and box 136 is checked before the dialog is
    // shown, so a tool is already chosen when it appears.
    EXPECT_TRACE(host, {"HostLoadDialog(1)", "HostLockData()", "HostCheckItem(136)", "HostShowDialog()",
                        "HostUnlockData()"});
    EXPECT_EQ(int{r.rowsAdded}, 0);
    EXPECT_EQ(int{r.rowCount}, 0);
    EXPECT_EQ(int{r.selectedRow}, 0);
    EXPECT_EQ(int{r.logForUser}, 0);
    EXPECT_EQ(int{r.nameLookupThenCredits}, 0);
    EXPECT_EQ(int{r.creditTotal}, 0);
    EXPECT_EQ(int{r.creditForUser}, 1) << "kept until Credit is executed";
    EXPECT_EQ(int{r.currentUserId}, 42);
    EXPECT_EQ(host.state(), ST_MAIN_MENU);
}

TEST(MainMenu, ExecuteStartsTheFirstCheckedToolInItsOrder) {
    struct Case {
        std::vector<uint16_t> checked;
        int16_t result;
        uint16_t next;
    };
    // Boxes are asked in a fixed order, not the order they were checked: with 148 and 135 both
    // set, 135 is asked first and wins. With none set the press goes to the host and the state
    // stays.
    const Case cases[] = {
        {{136}, DIALOG_HANDLED, ST_USER_SEARCH},
        {{151}, DIALOG_HANDLED, ST_USER_SEARCH},  // E-Mail opens the user search, not a mail list
        {{135}, DIALOG_HANDLED, ST_CREDIT_RANGE_OPEN},
        {{148}, DIALOG_HANDLED, ST_LOG_FILTER},
        {{148, 135}, DIALOG_HANDLED, ST_CREDIT_RANGE_OPEN},  // tested 136, 151, 135, 148
        {{}, DIALOG_TO_HOST, ST_MAIN_MENU},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.setState(ST_MAIN_MENU);
        for (uint16_t id : c.checked) host.check(id);
        EXPECT_EQ(host.press(138), c.result);
        EXPECT_EQ(host.state(), c.next);
    }
}

TEST(MainMenu, CreditAndCallLogCoverAllUsers) {
    RecordingHost host;
    host.setState(ST_MAIN_MENU);
    host.record().creditForUser = 1;
    host.check(135);
    EXPECT_EQ(host.press(138), DIALOG_HANDLED);
    // The questions stop at the first checked box, so 148 is never asked. The lock is released
    // before the state changes.
    EXPECT_TRACE(host, {"HostIsItemChecked(136)", "HostIsItemChecked(151)", "HostIsItemChecked(135)",
                        "HostLockData()", "HostUnlockData()", "HostSetState(18)"});
    EXPECT_EQ(int{host.record().creditForUser}, 0);

    host.setState(ST_MAIN_MENU);
    host.record().logForUser = 1;
    // Box 135 has to be cleared here: it is asked before 148 and would win again.
    host.check(135, false);
    host.check(148);
    EXPECT_EQ(host.press(138), DIALOG_HANDLED);
    EXPECT_EQ(int{host.record().logForUser}, 0);
    EXPECT_EQ(host.state(), ST_LOG_FILTER);
}

TEST(MainMenu, ExitAndOtherControlsAreTheHosts) {
    // Box 136 is checked, yet pressing it starts nothing. The empty trace shows that these presses
    // return without even reading the boxes.
    for (uint16_t control : {uint16_t{143}, uint16_t{136}, uint16_t{1}, uint16_t{0xFFFF}}) {
        RecordingHost host;
        host.setState(ST_MAIN_MENU);
        host.check(136);
        EXPECT_EQ(host.press(control), DIALOG_TO_HOST);
        EXPECT_TRACE(host, {});
        EXPECT_EQ(host.state(), ST_MAIN_MENU);
    }
}

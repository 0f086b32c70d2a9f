// Entry points, dispatch and the instance record's life.
#include <gtest/gtest.h>

#include "instance/instance_record.h"
#include "plugin/entry_points.h"
#include "screens/shared/states.h"
#include "tests/support/recording_host.h"

// The state is set before the record is allocated, and the expected size is taken from sizeof, so
// adding a field to InstanceRecord does not break this test.
TEST(Attach, NamesTheInstanceSetsStartAndAllocatesTheRecord) {
    RecordingHost host;  // the constructor ran LIBMAIN and PLUGTYPE; run a second attach to see it
    EXPECT_EQ(PLUGTYPE(RecordingHost::kHandle, 0xDEADBEEF), 1);
    EXPECT_TRACE(host, {"HostSetPluginName(\"Velloran\")", "HostSetState(0)", "HostAllocData(" + std::to_string(sizeof(InstanceRecord)) + ")"});
    EXPECT_EQ(host.allocatedSize(), sizeof(InstanceRecord));
}

// Start takes two calls. The first only sets state 2 and returns PROCESS_MORE to be called again;
// the second loads dialog 1, shows it and returns PROCESS_WAIT.
TEST(Attach, StartMovesToTheMainMenuWhichTheNextCallShows) {
    RecordingHost host;
    EXPECT_EQ(host.process(), PROCESS_MORE);
    EXPECT_TRACE(host, {"HostSetState(2)"});
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_EQ(host.dialog(), 1);
    EXPECT_TRUE(host.shown());
}

TEST(EntryPoints, TheInertOnesAnswerTheirFixedResults) {
    RecordingHost host;
    EXPECT_EQ(WEP(0), 1);
    EXPECT_EQ(PLUGUNIQUE(RecordingHost::kHandle, 0x1122334455667788ull), 1);
    EXPECT_EQ(PLUGBUTTON(RecordingHost::kHandle, 9), 0);
    EXPECT_EQ(PLUGMOUSE(RecordingHost::kHandle, 9), 0);
    // One check after all four calls: none of them may reach the host.
    EXPECT_TRACE(host, {});
}

// Destroy unlocks without asking whether a lock is held, and the unlock must come before the free.
// Its return value is passed on from HostFreeData.
TEST(EntryPoints, DestroyReleasesThenFreesAlsoWhenNotLocked) {
    RecordingHost host;
    EXPECT_FALSE(host.locked());
    EXPECT_EQ(host.destroy(), 0);  // the result of HostFreeData
    EXPECT_TRACE(host, {"HostUnlockData()", "HostFreeData()"});
}

TEST(EntryPoints, TheResourceScriptHoldsTheMainMenu) {
    std::string script = PluginResourceScript;
    EXPECT_NE(script.find("1 DIALOG"), std::string::npos);
    EXPECT_NE(script.find("CAPTION \"Velloran\""), std::string::npos);
}

// States without an action, and numbers outside the table: PLUGPROCESS returns 1
// and changes nothing; PLUGDIALOG releases and returns 2; PLUGDATA ignores the
// delivery and returns its more.
class InertState : public ::testing::TestWithParam<uint16_t> {};

TEST_P(InertState, ChangesNothing) {
    RecordingHost host;
    host.setState(GetParam());
    // A nonzero marker, so that a step which clears the record would be noticed.
    host.record().rowCount = 3;
    EXPECT_EQ(host.process(), PROCESS_MORE);
    // No host call at all, so the record is not even locked for a state without an action.
    EXPECT_TRACE(host, {});
    EXPECT_EQ(host.state(), GetParam());
    EXPECT_EQ(int{host.record().rowCount}, 3);
}

// The flag states show why process() must leave these alone: ST_FLAGS_HEADER_WAIT moves on through
// a delivery and ST_FLAGS through a button. A step taken here would run ahead of that event.
INSTANTIATE_TEST_SUITE_P(NoAction, InertState,
                         ::testing::Values(ST_USER_LIST_WAIT, ST_USER_LIST, ST_FLAGS_HEADER_WAIT, ST_FLAGS_FILL_WAIT,
                                           ST_FLAG_DELETE_WAIT, ST_FLAGS, ST_USER_INFO_WAIT, ST_CREDIT_LIST_WAIT,
                                           ST_CREDIT_LIST_FILL, ST_LIMITS_WAIT, ST_LIMITS, ST_USER_INFO,
                                           ST_CREDIT_EDIT, ST_LOG_LIST_WAIT, ST_LOG_LIST_FILL,
                                           ST_MAIL_HEADER_WAIT, ST_MAIL_LIST_FILL, ST_MAIL_READ_WAIT,
                                           uint16_t{1}, uint16_t{8}, uint16_t{21}, uint16_t{39}, uint16_t{57},
                                           uint16_t{60}, uint16_t{999}, uint16_t{0xFFFF}));

class PressWithoutHandler : public ::testing::TestWithParam<uint16_t> {};

TEST_P(PressWithoutHandler, ReleasesAndLeavesThePressToTheHost) {
    RecordingHost host;
    host.setState(GetParam());
    EXPECT_EQ(host.press(131), DIALOG_TO_HOST);
    // The unlock comes without a lock before it. This differs from an unknown control in ST_FLAGS,
    // which has a handler and leaves the trace empty.
    EXPECT_TRACE(host, {"HostUnlockData()"});
    EXPECT_EQ(host.state(), GetParam());
}

// ST_SECURITY_OPEN is the state right after an add, so a press that arrives before the rebuild has
// no effect.
INSTANTIATE_TEST_SUITE_P(NoHandler, PressWithoutHandler,
                         ::testing::Values(ST_START, ST_USER_LIST_WAIT, ST_FLAGS_QUERY, ST_SECURITY_OPEN,
                                           ST_CREDIT_QUERY, ST_LOG_QUERY, ST_MAIL_READ_WAIT, ST_USER_NAME_QUERY,
                                           uint16_t{1}, uint16_t{57}, uint16_t{999}));

TEST(Data, ReturnsMoreUnchangedInEveryState) {
    const std::vector<uint8_t> empty = ResultBlock({});
    for (uint16_t state : {uint16_t{ST_START}, uint16_t{ST_MAIN_MENU}, uint16_t{ST_FLAGS}, uint16_t{57},
                           uint16_t{999}}) {
        // A negative value and one above 255 would expose a result that was clamped, cut to a byte
        // or turned into 0 or 1.
        for (int16_t more : {int16_t{0}, int16_t{1}, int16_t{-5}, int16_t{300}}) {
            RecordingHost host;
            host.setState(state);
            EXPECT_EQ(host.deliver(more, empty), more) << "state " << state;
            EXPECT_EQ(host.state(), state);
            EXPECT_TRACE(host, {});
        }
    }
}

// A failing template: which states try again, which go on, which give up.
struct TemplateFailure {
    uint16_t state;
    // The number of the template made to fail, which has to be the one the state loads; otherwise
    // the load succeeds and the row tests nothing.
    int dialog;
    int16_t result;
    uint16_t stateAfter;
};

class FailingTemplate : public ::testing::TestWithParam<TemplateFailure> {};

TEST_P(FailingTemplate, GivesTheResultOfItsState) {
    const TemplateFailure& c = GetParam();
    RecordingHost host;
    host.failingDialogs.insert(c.dialog);
    host.setState(c.state);
    host.record().creditTotal = 1234;
    EXPECT_EQ(host.process(), c.result);
    EXPECT_EQ(host.state(), c.stateAfter);
    // Whatever the result, a dialog that failed to load must not be shown.
    EXPECT_FALSE(host.shown());
    // Surplus calls try again and give the same answer.
    EXPECT_EQ(host.process(), c.result);
    // Two rows change state on the first call. ST_FLAGS_HEADER_WAIT has no action and also answers
    // PROCESS_MORE; ST_CREDIT_RANGE loads 13 itself and fails with the same result.
    EXPECT_EQ(host.state(), c.stateAfter);
}

// Menu and search answer PROCESS_WAIT and keep their state, and the range pair has a result of its
// own. The other rows answer PROCESS_MORE, and of those only ST_SECURITY_OPEN moves on.
INSTANTIATE_TEST_SUITE_P(
    Table, FailingTemplate,
    ::testing::Values(TemplateFailure{ST_MAIN_MENU, 1, PROCESS_WAIT, ST_MAIN_MENU},
                      TemplateFailure{ST_USER_SEARCH, 2, PROCESS_WAIT, ST_USER_SEARCH},
                      TemplateFailure{ST_SECURITY_OPEN, 4, PROCESS_MORE, ST_FLAGS_HEADER_WAIT},
                      TemplateFailure{ST_LIMITS_DONE, 6, PROCESS_MORE, ST_LIMITS_DONE},
                      TemplateFailure{ST_USER_INFO_DONE, 8, PROCESS_MORE, ST_USER_INFO_DONE},
                      TemplateFailure{ST_CREDIT_DELETE, 11, PROCESS_MORE, ST_CREDIT_DELETE},
                      TemplateFailure{ST_CREDIT_RANGE_OPEN, 13, PROCESS_RANGE_FAILED, ST_CREDIT_RANGE},
                      TemplateFailure{ST_CREDIT_RANGE, 13, PROCESS_RANGE_FAILED, ST_CREDIT_RANGE},
                      TemplateFailure{ST_LOG_DELETE, 16, PROCESS_MORE, ST_LOG_DELETE},
                      TemplateFailure{ST_MAIL_DELETE, 20, PROCESS_MORE, ST_MAIL_DELETE},
                      TemplateFailure{ST_LOG_FILTER, 14, PROCESS_MORE, ST_LOG_FILTER}));

TEST(FailingTemplate, MainMenuLeavesTheRecordUntouched) {
    RecordingHost host;
    host.failingDialogs.insert(1);
    host.setState(ST_MAIN_MENU);
    host.record().creditTotal = 1234;
    host.record().rowCount = 9;
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    // The failed load is the only call. The record is not locked, so the markers 1234 and 9 must
    // survive; a successful load may well reset them, which this test does not cover.
    EXPECT_TRACE(host, {"HostLoadDialog(1)"});
    EXPECT_EQ(int{host.record().creditTotal}, 1234);
    EXPECT_EQ(int{host.record().rowCount}, 9);
}

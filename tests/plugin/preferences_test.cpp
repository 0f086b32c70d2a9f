// The preferences screen: host settings shown, the BBS name saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/shared/states.h"
#include "tests/support/recording_host.h"

TEST(Preferences, OpenLimitsFillsAndShows) {
    RecordingHost host;
    host.setState(ST_PREFERENCES);
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    // The edit limits are set before any text goes in. The texts are fetched and shown under the
    // lock, the numbers and switches after it is released. The topic is fetched with size 41 for
    // an edit of 40, which leaves room for the NUL. Boxes 112, 113 and 115 get no HostCheckItem
    // because the host's answers for them are not 1.
    EXPECT_TRACE(host, {"HostLoadDialog(18)",
                        "HostLimitItemText(105,100)",
                        "HostLimitItemText(108,255)",
                        "HostLimitItemText(107,255)",
                        "HostLimitItemText(109,255)",
                        "HostLimitItemText(110,40)",
                        "HostLimitItemText(116,3)",
                        "HostLimitItemText(117,3)",
                        "HostLimitItemText(118,3)",
                        "HostLockData()",
                        "HostGetSystemName(100)",
                        "HostSetItemText(105,\"Velloran Test BBS\")",
                        "HostGetScreenDirectory(255)",
                        "HostSetItemText(108,\"/bbs/screens\")",
                        "HostGetCreditCards(255)",
                        "HostSetItemText(107,\"VISA,MC\")",
                        "HostGetUserDirectory(255)",
                        "HostSetItemText(109,\"/bbs/users\")",
                        "HostGetSysopMailTopic(41)",
                        "HostSetItemText(110,\"Sysop\")",
                        "HostUnlockData()",
                        "HostGetPreviewCharge()",
                        "HostSetItemText(116,\"10\")",
                        "HostGetAdultAge()",
                        "HostSetItemText(117,\"18\")",
                        "HostGetMinimumTime()",
                        "HostSetItemText(118,\"5\")",
                        "HostGetStopClockUpload()",
                        "HostCheckItem(111)",
                        "HostGetCreditUploadsNow()",
                        "HostGetChargePartial()",
                        "HostGetAllowHandles()",
                        "HostCheckItem(114)",
                        "HostGetNoAttachments()",
                        "HostShowDialog()"});
    EXPECT_EQ(host.state(), ST_PREFERENCES);
}

TEST(Preferences, NumbersShowUnsignedInTheirWidth) {
    struct Case {
        int16_t previewCharge, adultAge, minimumTime;
        std::string preview, adult, minimum;
    };
    // The host answers in signed 16 bits and the screen shows the low bits as unsigned. A charge
    // of -1 becomes 65535 and -32768 becomes 32768. Age and time keep 8 bits: 256 leaves 0, 300
    // leaves 300 - 256 = 44, and 511 leaves 255.
    const Case cases[] = {
        {0, 0, 0, "0", "0", "0"},
        {300, 255, 99, "300", "255", "99"},
        {-1, 256, 300, "65535", "0", "44"},    // 16 bits for the charge, 8 bits for age and time
        {-32768, -1, 511, "32768", "255", "255"},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.previewCharge = c.previewCharge;
        host.adultAge = c.adultAge;
        host.minimumTime = c.minimumTime;
        host.setState(ST_PREFERENCES);
        host.process();
        EXPECT_EQ(host.control(116).text, c.preview);
        EXPECT_EQ(host.control(117).text, c.adult);
        EXPECT_EQ(host.control(118).text, c.minimum);
    }
}

TEST(Preferences, ASwitchIsCheckedOnlyWhenTheHostAnswersOne) {
    // 257 has a low byte of 1, so it would check the boxes if the answer were narrowed to 8 bits
    // before the comparison. 2 and -1 rule out a plain test for non-zero.
    for (int16_t answer : {1, 0, 2, -1, 257}) {
        RecordingHost host;
        host.stopClockUpload = host.creditUploadsNow = host.chargePartial = host.allowHandles = host.noAttachments =
            answer;
        host.setState(ST_PREFERENCES);
        host.process();
        for (uint16_t id : {111, 112, 113, 114, 115}) {
            EXPECT_EQ(host.control(id).checked, answer == 1) << "answer " << answer << ", box " << id;
        }
    }
}

// The size passed to the host includes the NUL: 100 for the name leaves 99 of the 150 characters,
// and 41 for the topic leaves 40 of the 60.
TEST(Preferences, TextsLongerThanTheirBufferArriveCut) {
    RecordingHost host;
    host.systemName = std::string(150, 'n');
    host.sysopMailTopic = std::string(60, 't');
    host.setState(ST_PREFERENCES);
    host.process();
    EXPECT_EQ(host.control(105).text, std::string(99, 'n'));
    EXPECT_EQ(host.control(110).text, std::string(40, 't'));
}

TEST(Preferences, Presses) {
    RecordingHost host;
    host.setState(ST_PREFERENCES);
    EXPECT_EQ(host.press(134), DIALOG_HANDLED);
    // The press only moves to state 48; the name is written by the next process call.
    EXPECT_TRACE(host, {"HostLockData()", "HostSetState(48)", "HostUnlockData()"});

    host.setState(ST_PREFERENCES);
    EXPECT_EQ(host.press(130), DIALOG_HANDLED);
    EXPECT_TRACE(host, {"HostLockData()", "HostUnlockData()", "HostSetState(2)"});
    EXPECT_TRUE(host.executed.empty()) << "Main Menu writes nothing";

    for (uint16_t other : {143, 105, 111}) {
        host.setState(ST_PREFERENCES);
        EXPECT_EQ(host.press(other), DIALOG_TO_HOST);
        EXPECT_TRACE(host, {"HostLockData()"});
        EXPECT_EQ(host.state(), ST_PREFERENCES);
    }
}

// Three controls besides the name are changed, so a save that wrote them too would add calls to
// the trace or fields to the command.
TEST(Preferences, SaveWritesTheBbsNameAndNothingElse) {
    RecordingHost host;
    host.setState(ST_PREFERENCES);
    host.process();
    host.type(105, "Night Owl");
    host.type(108, "/elsewhere");
    host.type(116, "99");
    host.check(113);
    // Dropping the trace here and again after the press leaves only the calls of the saving step
    // for the comparison below.
    host.takeTrace();
    EXPECT_EQ(host.press(134), DIALOG_HANDLED);
    host.takeTrace();
    EXPECT_EQ(host.process(), PROCESS_MORE);
    // The edit is read back and the command run under one lock, and the state returns to the main
    // menu before the lock is released.
    EXPECT_TRACE(host, {"HostLockData()", "HostGetItemText(105,100)",
                        "HostExecute(\"[set(settings,SystemName=\"Night Owl\")]\")", "HostSetState(2)",
                        "HostUnlockData()"});
}

TEST(Preferences, SavedNames) {
    struct Case {
        const char* what;
        std::string typed;
        std::string command;
    };
    // These names all differ from the one the screen was filled with, so they count as typed and
    // their parentheses are replaced; a name left as delivered keeps its own. The 100-character
    // case arrives whole because the size given to HostGetItemText does not count the NUL, unlike
    // the one for HostGetSystemName.
    const Case cases[] = {
        {"parentheses become square brackets", "The (Best) BBS", "[set(settings,SystemName=\"The [Best] BBS\")]"},
        {"an emptied name is an empty quoted value", "", "[set(settings,SystemName=\"\")]"},
        {"a name typed to 100 characters is sent whole (the host refuses what does not fit)", std::string(100, 'x'),
         "[set(settings,SystemName=\"" + std::string(100, 'x') + "\")]"},
        {"a double quote drops the command; the empty text is still handed over", "Say \"hi\"", ""},
        {"a percent sign is text like any other", "100% BBS %s", "[set(settings,SystemName=\"100% BBS %s\")]"},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.setState(ST_PREFERENCES);
        host.process();
        // Opening the screen first gives the save a filled edit to compare with. Setting the state
        // directly then stands in for the press of 134.
        host.setState(ST_PREFERENCES_SAVE);
        host.type(105, c.typed);
        EXPECT_EQ(host.process(), PROCESS_MORE) << c.what;
        // The whole list is compared, so each save must reach HostExecute exactly once. For the
        // name with a double quote, that one entry is an empty string, and the screen still
        // returns to the main menu.
        EXPECT_EQ(host.executed, std::vector<std::string>{c.command}) << c.what;
        EXPECT_EQ(host.state(), ST_MAIN_MENU) << c.what;
    }
}

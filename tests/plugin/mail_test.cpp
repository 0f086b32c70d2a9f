// A user's mail: the list with its header and fill, its buttons, the delete
// confirmation, and the reader with its fill and buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/mail/mail_layouts.h"
#include "screens/shared/states.h"
#include "tests/plugin/user_records_fixture.h"
#include "tests/support/recording_host.h"

namespace {

// The columns are named in the order in which MailListEntry fills its record, ten in both. Adding
// or moving one means changing the query, the layout and this text together.
constexpr char kListFields[] = "ID,first,middle,last,handle,sent,sendfirst,sendlast,received,subject";
// The reader asks for its columns by number. The sixteen numbers match the sixteen fields
// MailRecord fills, with the body last because its length varies.
constexpr char kReadFields[] = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";

std::string N(long v) { return std::to_string(v); }

// The defaults let a case name only the id and the two dates when the sender and the subject do
// not matter to it.
struct ListMail {
    int32_t id;
    HostDate sent;
    HostDate received;
    std::string sendFirst = "Sam", sendLast = "Sender", subject = "Hello";
};

std::vector<uint8_t> MailListEntry(const ListMail& m) {
    using namespace mail_list_record;
    return RecordBuilder(kSize)
        .number(kId, m.id)
        .text(kFirst, "Ann")
        .text(kMiddle, "B")
        .text(kLast, "Reader")
        .text(kHandle, "annie")
        .number(kSent, m.sent)
        .text(kSendFirst, m.sendFirst)
        .text(kSendLast, m.sendLast)
        .number(kReceived, m.received)
        .text(kSubject, m.subject);
}

// Packs several mails into one delivery. The tests split mails over several such blocks to check
// that rows carry on from one delivery to the next.
std::vector<uint8_t> MailBlock(const std::vector<ListMail>& mails) {
    std::vector<std::vector<uint8_t>> records;
    for (const ListMail& m : mails) records.push_back(MailListEntry(m));
    return ResultBlock(records);
}

// The fixed fields, then the body and its NUL.
std::vector<uint8_t> MailRecord(const std::string& body) {
    using namespace mail_record;
    // The body starts right behind the fixed fields, so the record is as long as they are plus the
    // text and one byte for its NUL. An empty body still leaves that one byte.
    RecordBuilder b(kBody + body.size() + 1);
    b.number(kId, 555)
        .number(kUserId, 17)
        .text(kFirst, "Ann")
        .text(kMiddle, "B")
        .text(kLast, "Reader")
        .text(kHandle, "annie")
        .number(kFromId, 23)
        .text(kSendFirst, "Sam")
        .text(kSendMiddle, "T")
        .text(kSendLast, "Sender")
        .text(kSendHandle, "sammy")
        .number(kSent, TestDate(2026, 12, 20, 8, 15))
        .number(kReceived, kEmpty32)
        .text(kAttach, "notes.zip")
        .text(kSubject, "Lunch")
        .text(kBody, body.size() + 1, body);
    return b;
}

// Declared below the two builders on purpose of name lookup: inside them kSent means the layout's
// field, and a constant of the same name declared earlier would interfere with that.
const HostDate kSent = TestDate(2026, 12, 20, 8, 15);

}  // namespace

// ---------------------------------------------------------------- mail list

TEST(MailList, OpenResetsCreatesTheListAndAsksForTheHeader) {
    RecordingHost host;
    InstanceRecord& r = host.record();
    r.currentUserId = 17;
    // Leftovers of an earlier list. All four must be 0 after the open step, or new rows would be
    // added behind old ones and a stale mail could stay current.
    r.rowCount = 3; r.selectedRow = 2; r.rowsAdded = 3; r.currentMailId = 99;
    host.setState(ST_MAIL_OPEN);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    EXPECT_TRACE(host, {"HostLockData()", "HostLoadDialog(19)", "HostSetState(50)",
                        "HostQuery(\"user\",\"id,first,middle,last,handle,city,state,country\",\"id==17\")",
                        "HostUnlockData()"});
    EXPECT_EQ(+r.rowCount, 0);
    EXPECT_EQ(+r.selectedRow, 0);
    EXPECT_EQ(+r.rowsAdded, 0);
    EXPECT_EQ(+r.currentMailId, 0);
    // The dialog is loaded but stays hidden while the header and the rows are still to come; the
    // list state shows it once everything is filled.
    EXPECT_FALSE(host.shown());
}

TEST(MailList, QueryAsksForTheUsersMail) {
    RecordingHost host;
    host.record().currentUserId = 17;
    host.setState(ST_MAIL_QUERY);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    // Here the data is unlocked before the state changes and the query goes out, while the open
    // step does both under the lock. The trace pins that order.
    EXPECT_TRACE(host, {"HostLockData()", "HostUnlockData()", "HostSetState(52)",
                        "HostQuery(\"mail\",\"" + std::string(kListFields) + "\",\"userid==17\")"});
}

TEST(MailList, FillAddsRowsAndTheLastDeliverySelectsRowZero) {
    RecordingHost host;
    host.record().currentUserId = 17;
    host.setState(ST_MAIL_LIST_FILL);
    // A first argument of 1 says that more deliveries follow, so the state must stay where it is.
    // The 0 further down marks the last one, which selects row 0 and moves on to the list state.
    EXPECT_EQ(host.deliver(1, MailBlock({{801, kSent, kSent}})), 1);
    EXPECT_TRACE(host, {"HostLockData()", "HostFormatDate(" + N(kSent) + ",20)",
                        "HostListAddString(104,\"12/20/26    YES\tSam Sender - Hello\")", "HostUnlockData()"});
    EXPECT_EQ(host.state(), ST_MAIL_LIST_FILL);
    EXPECT_EQ(host.deliver(0, MailBlock({{802, kSent, kEmpty32, "Al", "Bo", "Re: Hello"}})), 0);
    EXPECT_TRACE(host, {"HostLockData()", "HostFormatDate(" + N(kSent) + ",20)",
                        "HostListAddString(104,\"12/20/26       \tAl Bo - Re: Hello\")",
                        "HostListSetSelection(104,0)", "HostSetState(53)", "HostUnlockData()"});
    const InstanceRecord& r = host.record();
    EXPECT_EQ(+r.rowCount, 2);
    EXPECT_EQ(+r.rowRecordIds[0], 801);
    // The second delivery continues at row 1 instead of starting over at 0. Each row keeps its
    // mail's id, which the read and delete buttons later take from the selected row.
    EXPECT_EQ(+r.rowRecordIds[1], 802);
    EXPECT_EQ(+r.rowUserIds[0], 17);
    EXPECT_EQ(+r.rowUserIds[1], 17);
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_TRACE(host, {"HostShowDialog()"});
}

TEST(MailList, ReceivedColumnAndDatePadding) {
    struct Case {
        const char* what;
        HostDate sent;
        HostDate received;
        std::string row;
    };
    // Only the empty value means not received; 0 and even the value one above the lowest still
    // show YES. Dates shorter than 8 characters are padded on the left, with one blank for 7
    // characters and three for 6.
    const Case cases[] = {
        {"not received", kSent, kEmpty32, "12/20/26       \tSam Sender - Hello"},
        {"received at value 0 counts as received", kSent, 0, "12/20/26    YES\tSam Sender - Hello"},
        {"received at the lowest value plus one", kSent, kEmpty32 + 1, "12/20/26    YES\tSam Sender - Hello"},
        {"a 7-character date: one blank, no second tab", TestDate(2026, 1, 20), 5, " 1/20/26    YES\tSam Sender - Hello"},
        {"a 6-character date: three blanks", TestDate(2026, 1, 2), kEmpty32, "   1/2/26       \tSam Sender - Hello"},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.setState(ST_MAIL_LIST_FILL);
        host.deliver(0, MailBlock({{1, c.sent, c.received}}));
        EXPECT_EQ(host.control(104).rows, std::vector<std::string>{c.row}) << c.what;
    }
}

TEST(MailList, AUserWithoutMailGetsAnEmptyShownList) {
    RecordingHost host;
    host.setState(ST_MAIL_LIST_FILL);
    host.deliver(0, ResultBlock({}));
    // With no rows the last delivery still asks to select row 0 and still moves on, so the user
    // sees an empty list and the screen does not hang in its fill state.
    EXPECT_TRACE(host, {"HostLockData()", "HostListSetSelection(104,0)", "HostSetState(53)", "HostUnlockData()"});
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_TRUE(host.shown());
}

TEST(MailList, The501stMailIsNotListed) {
    RecordingHost host;
    host.setState(ST_MAIL_LIST_FILL);
    // Brings the list to one row below its limit of 500. The next block then crosses the limit in
    // its middle: mail 500 takes the last row and 501 is dropped. Mail 502 checks that a later
    // delivery adds nothing either.
    host.deliver(1, MailBlock(std::vector<ListMail>(499, ListMail{1, kSent, kSent})));
    host.deliver(1, MailBlock({{500, kSent, kSent}, {501, kSent, kSent}}));
    host.deliver(0, MailBlock({{502, kSent, kSent}}));
    EXPECT_EQ(+host.record().rowCount, 500);
    EXPECT_EQ(+host.record().rowRecordIds[499], 500);
    EXPECT_EQ(host.control(104).rows.size(), 500u);
    // A full list does not stop the fill from finishing: the last delivery still leads to the list
    // state.
    EXPECT_EQ(host.state(), ST_MAIL_LIST);
}

TEST(MailList, ARowCountGoneBadAddsNoRowAndWritesNoId) {
    RecordingHost host;
    // A negative row number would write in front of the row arrays. The fill must refuse it, leave
    // the 5 in row 0 alone and still finish with the list state.
    host.record().rowsAdded = -1;
    host.record().rowUserIds[0] = 5;
    host.setState(ST_MAIL_LIST_FILL);
    host.deliver(0, MailBlock({{801, kSent, kSent}}));
    EXPECT_TRUE(host.control(104).rows.empty());
    EXPECT_EQ(+host.record().rowUserIds[0], 5);
    EXPECT_EQ(host.state(), ST_MAIL_LIST);
}

struct MailButtonCase {
    uint16_t control;
    bool rowSelected;
    int16_t result;
    uint16_t next;
    // True where the press must copy the selected row into the record, that is its mail id and its
    // row number. Otherwise both must keep the 0 set before the press.
    bool takesRow;
    int16_t logForUser, creditForUser;
};

TEST(MailList, Buttons) {
    // Row 1 holds mail 902 of user 17; before each press the current mail is 0.
    const MailButtonCase cases[] = {
        {105, true, 1, ST_MAIL_READ_OPEN, true, 0, 0},
        {105, false, 1, ST_MAIL_OPEN, false, 0, 0},
        {106, true, 1, ST_MAIL_DELETE, true, 0, 0},
        {106, false, 1, ST_MAIL_OPEN, false, 0, 0},
        {131, true, 1, ST_SECURITY_OPEN, false, 0, 0},
        {132, true, 1, ST_LIMITS_OPEN, false, 0, 0},
        {133, true, 1, ST_USER_INFO_OPEN, false, 0, 0},
        {137, true, 1, ST_LOG_FILTER, false, 1, 0},
        {135, true, 1, ST_CREDIT_QUERY, false, 0, 1},
        {130, true, 1, ST_USER_SEARCH, false, 0, 0},
        {250, false, 1, ST_MAIN_MENU, false, 0, 0},
        {143, true, 2, ST_MAIL_LIST, false, 0, 0},
    };
    for (const MailButtonCase& c : cases) {
        RecordingHost host;
        host.setState(ST_MAIL_LIST);
        InstanceRecord& r = host.record();
        r.currentUserId = 17;
        r.currentMailId = 0;
        r.selectedRow = 0;
        r.logForUser = 0;
        r.creditForUser = 0;
        r.rowCount = 2;
        r.rowUserIds[1] = 17;
        r.rowRecordIds[1] = 902;
        // A selection of -1 means no row is selected. Read and delete then have no mail to act on
        // and go to ST_MAIL_OPEN, which builds the list again.
        host.select(104, c.rowSelected ? 1 : -1);
        EXPECT_EQ(host.press(c.control), c.result) << c.control;
        EXPECT_EQ(host.state(), c.next) << c.control;
        // Most cases press with row 1 selected, so a button that takes the row without needing it
        // would turn this 0 into 902.
        EXPECT_EQ(+r.currentMailId, c.takesRow ? 902 : 0) << c.control;
        EXPECT_EQ(+r.selectedRow, c.takesRow ? 1 : 0) << c.control;
        EXPECT_EQ(+r.currentUserId, 17) << c.control;
        EXPECT_EQ(+r.logForUser, c.logForUser) << c.control;
        EXPECT_EQ(+r.creditForUser, c.creditForUser) << c.control;
    }
}

TEST(MailList, OnlyReadAndDeleteAskForTheSelection) {
    RecordingHost host;
    host.setState(ST_MAIL_LIST);
    EXPECT_EQ(host.press(131), DIALOG_HANDLED);
    // No HostListGetSelection appears here, while the read button below asks for it between the
    // lock and the state change.
    EXPECT_TRACE(host, {"HostLockData()", "HostSetState(14)", "HostUnlockData()"});
    host.setState(ST_MAIL_LIST);
    host.record().rowCount = 1;
    host.select(104, 0);
    EXPECT_EQ(host.press(105), DIALOG_HANDLED);
    EXPECT_TRACE(host, {"HostLockData()", "HostListGetSelection(104)", "HostSetState(55)", "HostUnlockData()"});
}

// ---------------------------------------------------------------- delete confirmation

TEST(MailDelete, YesDeletesTheMailThenRebuildsTheList) {
    RecordingHost host;
    host.setState(ST_MAIL_DELETE);
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_TRACE(host, {"HostLoadDialog(20)", "HostShowDialog()"});
    // The id is set only after the confirmation is shown, because the command text is built when
    // YES is pressed.
    host.record().currentMailId = 902;
    EXPECT_EQ(host.press(IDC_YES), DIALOG_HANDLED);
    // The delete is executed before the state becomes 49, the state that opens the list again, so
    // the new query runs after the mail is gone.
    EXPECT_TRACE(host, {"HostLockData()", "HostExecute(\"[delete(mail,902)]\")", "HostSetState(49)",
                        "HostUnlockData()"});
}

TEST(MailDelete, NoRebuildsAndOtherControlsAreTheHosts) {
    RecordingHost host;
    host.setState(ST_MAIL_DELETE);
    EXPECT_EQ(host.press(IDC_NO), DIALOG_HANDLED);
    EXPECT_EQ(host.state(), ST_MAIL_OPEN);
    EXPECT_TRUE(host.executed.empty());
    host.setState(ST_MAIL_DELETE);
    EXPECT_EQ(host.press(143), DIALOG_TO_HOST);
    EXPECT_EQ(host.state(), ST_MAIL_DELETE);
    // One trace covers both presses. It holds only the calls of NO, which proves that control 143
    // made none.
    EXPECT_TRACE(host, {"HostLockData()", "HostSetState(49)", "HostUnlockData()"});
}

TEST(MailList, FromOpenToShownThroughTheHeader) {
    RecordingHost host;
    host.record().currentUserId = 17;
    host.setState(ST_MAIL_OPEN);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    // The header's answer moves the screen on to ST_MAIL_QUERY; without this delivery the mail
    // query would not be sent.
    host.deliver(0, UserBrief({17, "Ann", "B", "Reader", "", "", "", ""}));
    EXPECT_EQ(host.state(), ST_MAIL_QUERY);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    EXPECT_EQ(host.state(), ST_MAIL_LIST_FILL);
    host.deliver(0, MailBlock({{801, kSent, kEmpty32}}));
    EXPECT_EQ(host.state(), ST_MAIL_LIST);
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_EQ(host.dialog(), 19);
    EXPECT_EQ(host.control(104).rows.size(), 1u);
    EXPECT_EQ(host.control(104).selection, 0);
    // One query for the header and one for the mails; a repeated step would raise the count.
    EXPECT_EQ(host.queries.size(), 2u);
}

// ---------------------------------------------------------------- reader

TEST(MailReader, OpenCreatesTheReaderAndAsksForTheMail) {
    RecordingHost host;
    host.record().currentMailId = 555;
    host.setState(ST_MAIL_READ_OPEN);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    // The mail is found by its own id alone, so currentMailId must be set before the reader opens,
    // as the list's read button does.
    EXPECT_TRACE(host, {"HostLockData()", "HostLoadDialog(21)", "HostSetState(56)",
                        "HostQuery(\"mail\",\"" + std::string(kReadFields) + "\",\"ID==555\")", "HostUnlockData()"});
}

TEST(MailReader, FillShowsTheMailAndWrapsItsBody) {
    RecordingHost host;
    host.setState(ST_MAIL_READ_WAIT);
    // The BEL swallows the line end after it, so the two lines join.
    const std::string body = "Hi Ann,\r\nLunch at noon?\x07\r\nOK\r\n" + std::string(85, 'z');
    host.deliver(0, MailRecord(body));
    // Traces the wrap of the body: a line end becomes one blank and ends the row, "Hi Ann, ". The
    // 85 letters z have no break and are cut into rows of 80 and 5. Date and time are joined by
    // two blanks, so the empty received date leaves just those two.
    EXPECT_TRACE(host, {"HostLockData()", "HostSetItemText(101,\"17\")", "HostSetItemText(103,\"Ann  Reader\")",
                        "HostSetItemText(100,\"23\")", "HostSetItemText(102,\"Sam  Sender\")",
                        "HostFormatDate(" + N(kSent) + ",10)", "HostFormatTime(" + N(kSent) + ",20)",
                        "HostSetItemText(104,\"12/20/26  8:15\")", "HostFormatDate(" + N(kEmpty32) + ",10)",
                        "HostFormatTime(" + N(kEmpty32) + ",20)", "HostSetItemText(105,\"  \")",
                        "HostSetItemText(107,\"Lunch\")", "HostSetItemText(108,\"notes.zip\")",
                        "HostListAddString(109,\"Hi Ann, \")", "HostListAddString(109,\"Lunch at noon?OK \")",
                        "HostListAddString(109,\"" + std::string(80, 'z') + "\")",
                        "HostListAddString(109,\"zzzzz\")", "HostSetState(58)"});
    EXPECT_STREQ(host.record().currentUserName, "Ann  Reader");
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_TRACE(host, {"HostShowDialog()"});
}

TEST(MailReader, AnEmptyBodyLeavesTheListEmpty) {
    RecordingHost host;
    host.setState(ST_MAIL_READ_WAIT);
    // The record then holds only the NUL as its body. No row may be added, not even an empty one,
    // while the other fields are filled as usual.
    host.deliver(0, MailRecord(""));
    EXPECT_TRUE(host.control(109).rows.empty());
    EXPECT_EQ(host.control(107).text, "Lunch");
    EXPECT_EQ(host.state(), ST_MAIL_READ);
}

TEST(MailReader, Buttons) {
    struct Case {
        uint16_t control;
        int16_t result;
        uint16_t next;
        int16_t logForUser, creditForUser;
    };
    // Unlike in the list, button 106 needs no selection here, since the mail shown is already the
    // current one. Control 109 is the body list, and a press on it is left to the host.
    const Case cases[] = {
        {138, 1, ST_MAIL_OPEN, 0, 0},      {106, 1, ST_MAIL_DELETE, 0, 0},  {131, 1, ST_SECURITY_OPEN, 0, 0},
        {132, 1, ST_LIMITS_OPEN, 0, 0},    {133, 1, ST_USER_INFO_OPEN, 0, 0}, {137, 1, ST_LOG_FILTER, 1, 0},
        {135, 1, ST_CREDIT_QUERY, 0, 1},   {130, 1, ST_USER_SEARCH, 0, 0},  {250, 1, ST_MAIN_MENU, 0, 0},
        {143, 2, ST_MAIL_READ, 0, 0},      {109, 2, ST_MAIL_READ, 0, 0},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.setState(ST_MAIL_READ);
        InstanceRecord& r = host.record();
        r.currentMailId = 555;
        r.currentUserId = 17;
        r.logForUser = 0;
        r.creditForUser = 0;
        EXPECT_EQ(host.press(c.control), c.result) << c.control;
        EXPECT_EQ(host.state(), c.next) << c.control;
        EXPECT_EQ(+r.logForUser, c.logForUser) << c.control;
        EXPECT_EQ(+r.creditForUser, c.creditForUser) << c.control;
        // No button may change the current mail or user: the delete confirmation and the user's
        // other screens work on these ids.
        EXPECT_EQ(+r.currentMailId, 555) << c.control;
        EXPECT_EQ(+r.currentUserId, 17) << c.control;
    }
}

TEST(MailReader, DeleteMailConfirmsTheMailShownAndReturnsToTheList) {
    RecordingHost host;
    host.record().currentMailId = 555;
    host.setState(ST_MAIL_READ);
    EXPECT_EQ(host.press(106), DIALOG_HANDLED);
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_EQ(host.dialog(), 20);
    EXPECT_EQ(host.press(IDC_YES), DIALOG_HANDLED);
    // The id travels from the reader through the confirmation into the command without being read
    // again from a list row, so exactly the mail shown is deleted.
    EXPECT_EQ(host.executed, std::vector<std::string>{"[delete(mail,555)]"});
    EXPECT_EQ(host.state(), ST_MAIL_OPEN);
}

// The credit edit screen, its two save steps and the delete confirmation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "screens/credits/credit_layouts.h"
#include "screens/shared/states.h"
#include "tests/support/recording_host.h"

namespace {

// The CreditRecord fields the edit screen reads.
struct Entry {
    // User 42 is also the owner of credit 77 in the list records and in ChooseCredit77, so the
    // edit screen and the list agree on the user.
    int32_t userId = 42;
    std::string first = "Ann";
    std::string last = "Smith";
    HostDate expire = TestDate(2028, 7, 1);
    int32_t amount = 1999;
    HostDate date = TestDate(2026, 1, 5);
    // No processed date yet: the empty value must show as an empty control, not as a date.
    HostDate processed = kEmpty32;
    std::string card = "VISA";
    std::string number = "4111 1111";
    std::string approval = "OK7";
    std::string item = "Widget";
    std::string holder = "Ann B Smith";
    std::string address = "1 Main St\r\nTown";
};

// The fields the screen does not read hold a pattern, so a read of them shows.
std::vector<uint8_t> Bytes(const Entry& e) {
    using namespace credit_record;
    // The record's own id gets the pattern too, because the saves take the credit id from the
    // selected list row. Both record namespaces define names such as kSize and kId, so each
    // builder function opens just the one it needs.
    return RecordBuilder(kSize)
        .fill(kId, 0xAB).number(kUserId, e.userId).text(kFirst, e.first).fill(kUnused29, 0xAB)
        .text(kLast, e.last).fill(kUnused71, 0xAB).number(kExpire, e.expire).number(kAmount, e.amount)
        .number(kDate, e.date).number(kProcessed, e.processed).text(kCard, e.card).text(kNumber, e.number)
        .text(kApproval, e.approval).text(kItem, e.item).text(kHolder, e.holder).text(kAddress, e.address);
}

// A CreditListRecord, for the list the edit screen returns to.
std::vector<uint8_t> ListBytes(int32_t id, int32_t userId) {
    using namespace credit_list_record;
    // Only the two ids differ between list records, which is enough to tell from a command or
    // query which row was picked.
    return RecordBuilder(kSize)
        .number(kId, id).number(kUserId, userId).text(kFirst, "Ann").text(kLast, "Smith").number(kAmount, 1999)
        .number(kDate, TestDate(2026, 1, 5)).number(kProcessed, kEmpty32).text(kItem, "Widget");
}

// An instance whose list row 1 is credit 77 of user 42, chosen for edit or delete.
void ChooseCredit77(RecordingHost& host) {
    // Writes the instance directly, for tests that start in the middle of the flow without a list.
    // Rows count from 0, so row 1 is the second one. Row 0 holds credit 76, so that a wrong index
    // shows up as a different id in the command.
    InstanceRecord& r = host.record();
    r.rowCount = 2;
    r.rowRecordIds[0] = 76;
    r.rowRecordIds[1] = 77;
    r.rowUserIds[1] = 42;
    r.selectedRow = 1;
    r.currentUserId = 42;
}

// Commands and traces carry a date as its plain number, so expected texts are built from TestDate
// values instead of fixed digits.
std::string Date(HostDate d) { return std::to_string(d); }

}  // namespace

// ---------------------------------------------------------------- the whole way

TEST(CreditEdit, ListToEditToUpdateAndBackTrace) {
    RecordingHost host;
    host.record().dateMode = 2;
    // The list is filled here by a delivery and a process call, not by ChooseCredit77, so the row
    // ids used later come from the code under test.
    host.setState(ST_CREDIT_LIST_WAIT);
    host.deliver(0, ResultBlock({ListBytes(76, 41), ListBytes(77, 42)}));
    host.process();
    host.select(114, 1);
    // Drops the calls made while the list was built. From here each EXPECT_TRACE lists only the
    // calls made since the check before it.
    host.clearTrace();

    // The press only records the selection and sets state 34, under the lock. Loading the dialog
    // is left to the next process call.
    EXPECT_EQ(host.press(112), DIALOG_HANDLED);
    EXPECT_TRACE(host, {"HostLockData()", "HostListGetSelection(114)", "HostSetState(34)", "HostUnlockData()"});

    // The text limits are set before the query goes out. The read sizes used on saving are larger
    // than these limits, for example 41 against 40 for control 102, which leaves room for the
    // terminator of a full field. The state does not change until the record arrives.
    EXPECT_EQ(host.process(), PROCESS_MORE);
    EXPECT_TRACE(host, {"HostLoadDialog(10)", "HostLimitItemText(103,11)", "HostLimitItemText(102,40)",
                        "HostLimitItemText(111,9)", "HostLimitItemText(104,20)", "HostLimitItemText(106,20)",
                        "HostLimitItemText(107,11)", "HostLimitItemText(105,40)", "HostLimitItemText(109,120)",
                        "HostLimitItemText(108,10)", "HostLockData()",
                        "HostQuery(\"Credit\",\"all\",\"ID==77\")", "HostUnlockData()"});
    EXPECT_EQ(host.state(), ST_CREDIT_EDIT_OPEN);

    Entry e;
    // The controls are filled first, then state 35 is set, and the dialog is shown last, so it
    // never appears half filled. The empty processed date also goes through HostFormatDate, which
    // gives "" for it.
    EXPECT_EQ(host.deliver(1, Bytes(e)), 1);
    EXPECT_TRACE(host, {"HostLockData()", "HostSetItemText(100,\"42\")", "HostSetItemText(101,\"Ann  Smith\")",
                        "HostFormatDate(" + Date(e.date) + ",11)", "HostSetItemText(110,\"1/5/26\")",
                        "HostFormatMoney(1999)", "HostSetItemText(103,\"$19.99\")",
                        "HostSetItemText(102,\"Widget\")",
                        "HostFormatDate(-2147483648,10)", "HostSetItemText(111,\"\")",
                        "HostSetItemText(104,\"VISA\")", "HostSetItemText(106,\"4111 1111\")",
                        "HostFormatDate(" + Date(e.expire) + ",11)", "HostSetItemText(107,\"7/1/28\")",
                        "HostSetItemText(105,\"Ann B Smith\")", "HostSetItemText(109,\"1 Main St\r\nTown\")",
                        "HostSetItemText(108,\"OK7\")", "HostUnlockData()", "HostSetState(35)",
                        "HostShowDialog()"});
    // First and last name are joined with two spaces, the same text that control 101 receives.
    EXPECT_STREQ(host.record().currentUserName, "Ann  Smith");

    // Only the amount and the processed date are changed. The other controls keep what the
    // delivery put there, so the save below covers typed and untouched fields together.
    host.type(103, "$25.00");
    host.type(111, "2/1/26");
    // The button only moves to state 36; reading the controls and sending the commands happens in
    // the two process calls that follow.
    EXPECT_EQ(host.press(134), DIALOG_HANDLED);
    EXPECT_TRACE(host, {"HostLockData()", "HostSetState(36)", "HostUnlockData()"});

    EXPECT_EQ(host.process(), PROCESS_MORE);
    // Expire comes from the delivered record: the trace has a HostParseDate for the text of
    // control 111 but none for 107. The typed "$25.00" becomes 2500 cents.
    const std::string payment = "[set(credit,77,Expire=" + Date(e.expire) + ")][set(credit,77,Amount=2500)]"
                                "[set(credit,77,Processed=" + Date(TestDate(2026, 2, 1)) + ")]"
                                "[set(credit,77,Card=\"VISA\")][set(credit,77,Number=\"4111 1111\")]"
                                "[set(credit,77,Approval=\"OK7\")]";
    // The untouched expiration is written as delivered, without reading its text back.
    EXPECT_TRACE(host, {"HostLockData()", "HostGetItemText(107,12)",
                        "HostGetItemText(103,15)", "HostGetItemText(111,10)", "HostParseDate(\"2/1/26\")",
                        "HostGetItemText(104,21)", "HostGetItemText(106,21)", "HostGetItemText(108,20)",
                        "HostSetState(37)", "HostExecute(\"" + payment + "\")", "HostUnlockData()"});

    // The second step sends the remaining three fields. As in the first, the next state is set
    // before HostExecute, so the instance already points to its successor when the commands go
    // out.
    EXPECT_EQ(host.process(), PROCESS_MORE);
    const std::string item = "[set(credit,77,Item=\"Widget\")][set(credit,77,Holder=\"Ann B Smith\")]"
                             "[set(credit,77,\"Address= 1 Main St\r\nTown \")]";
    EXPECT_TRACE(host, {"HostLockData()", "HostGetItemText(102,41)", "HostGetItemText(105,41)",
                        "HostGetItemText(109,125)", "HostSetState(32)", "HostExecute(\"" + item + "\")",
                        "HostUnlockData()"});

    // Back in the list query with the last parameters.
    EXPECT_EQ(host.process(), PROCESS_MORE);
    // The first query is the one for ID==77. The list at the start was delivered by the test
    // itself, so the list query made now is the second, and it has no filter.
    ASSERT_EQ(host.queries.size(), 2u);
    EXPECT_FALSE(host.queries[1].hasFilter);
    EXPECT_EQ(host.state(), ST_CREDIT_LIST_WAIT);
}

TEST(CreditEdit, ListToDeleteToYesTrace) {
    RecordingHost host;
    host.record().dateMode = 2;
    host.setState(ST_CREDIT_LIST_WAIT);
    host.deliver(0, ResultBlock({ListBytes(76, 41), ListBytes(77, 42)}));
    host.process();
    host.select(114, 1);
    host.clearTrace();

    EXPECT_EQ(host.press(139), DIALOG_HANDLED);
    EXPECT_TRACE(host, {"HostLockData()", "HostListGetSelection(114)", "HostSetState(38)", "HostUnlockData()"});
    // The unary plus hands EXPECT_EQ, which takes its arguments by reference, a promoted copy
    // instead of the record's own field.
    EXPECT_EQ(+host.record().selectedRow, 1);
    // The press took the user from list row 1, delivered above as credit 77 of user 42.
    EXPECT_EQ(+host.record().currentUserId, 42);

    // With the confirmation on screen there is nothing to do until a button is pressed, hence
    // PROCESS_WAIT and not PROCESS_MORE.
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_TRACE(host, {"HostLoadDialog(11)", "HostShowDialog()"});

    // The state returns to the list query before the delete is sent, and both happen under one
    // lock. The id 77 belongs to the selected row.
    EXPECT_EQ(host.press(IDC_YES), DIALOG_HANDLED);
    EXPECT_TRACE(host, {"HostLockData()", "HostSetState(32)", "HostExecute(\"[delete(credit,77)]\")",
                        "HostUnlockData()"});
}

// ---------------------------------------------------------------- the fill

TEST(CreditEdit, AmountShowsEmptyFromTwentyMillionAndBelowZero) {
    struct Case {
        int32_t amount;
        const char* shown;
    };
    // Amounts from 0 to 19999999 cents are shown and those outside are left blank. The first and
    // third rows sit on either side of the upper bound; kEmpty32 is blank as a negative number.
    const Case cases[] = {
        {19999999, "$199999.99"}, {0, "$0.00"}, {20000000, ""}, {-1, ""}, {kEmpty32, ""},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        ChooseCredit77(host);
        host.setState(ST_CREDIT_EDIT_OPEN);
        Entry e;
        e.amount = c.amount;
        host.deliver(0, Bytes(e));
        EXPECT_EQ(host.control(103).text, c.shown) << c.amount;
    }
}

TEST(CreditEdit, FullLengthTextsAreSavedWhole) {
    RecordingHost host;
    ChooseCredit77(host);
    host.setState(ST_CREDIT_EDIT_OPEN);
    Entry e;
    // Each text is as long as its control allows, 40, 20, 10 or 120 characters. A read size
    // without room for the terminator would cut off the last character.
    e.item = std::string(40, 'i');
    e.holder = std::string(40, 'h');
    e.card = std::string(20, 'c');
    e.number = std::string(20, 'n');
    e.approval = std::string(10, 'a');
    e.address = std::string(120, 'x');
    host.deliver(0, Bytes(e));
    host.setState(ST_CREDIT_SAVE_PAYMENT);
    // Two process calls, one for each save step: the payment fields land in executed[0], the item,
    // holder and address in executed[1].
    host.process();
    host.process();
    ASSERT_EQ(host.executed.size(), 2u);
    EXPECT_NE(host.executed[0].find("Card=\"" + e.card + "\""), std::string::npos);
    EXPECT_NE(host.executed[0].find("Number=\"" + e.number + "\""), std::string::npos);
    EXPECT_NE(host.executed[0].find("Approval=\"" + e.approval + "\""), std::string::npos);
    EXPECT_NE(host.executed[1].find("Item=\"" + e.item + "\""), std::string::npos);
    EXPECT_NE(host.executed[1].find("Holder=\"" + e.holder + "\""), std::string::npos);
    EXPECT_NE(host.executed[1].find("\"Address= " + e.address + " \""), std::string::npos);
}

TEST(CreditEdit, AnAmountShownEmptyIsSavedAsDelivered) {
    // A blank amount control must not turn a real amount into the empty value when nobody touched
    // it, so the delivered number is written back. INT32_MIN is the empty value itself and comes
    // out unchanged by the same rule.
    for (int32_t amount : {-1, 20000000, 25000000, INT32_MIN}) {
        RecordingHost host;
        ChooseCredit77(host);
        host.setState(ST_CREDIT_EDIT_OPEN);
        Entry e;
        e.amount = amount;
        host.deliver(0, Bytes(e));
        EXPECT_EQ(host.control(103).text, "");
        host.setState(ST_CREDIT_SAVE_PAYMENT);
        host.process();
        ASSERT_EQ(host.executed.size(), 1u);
        EXPECT_NE(host.executed[0].find("[set(credit,77,Amount=" + std::to_string(amount) + ")]"), std::string::npos)
            << host.executed[0];
    }
}

TEST(CreditEdit, AnAmountShownEmptyAndClearedByTheSysopIsTheEmptyValue) {
    RecordingHost host;
    ChooseCredit77(host);
    host.setState(ST_CREDIT_EDIT_OPEN);
    Entry e;
    e.amount = 25000000;
    host.deliver(0, Bytes(e));
    // A blank control means "untouched" here, as the test above shows, so it would save 25000000
    // again. A lone "$" differs from the blank that was shown, and it reads as no amount, which
    // gives -2147483648.
    host.type(103, "$");
    host.setState(ST_CREDIT_SAVE_PAYMENT);
    host.process();
    ASSERT_EQ(host.executed.size(), 1u);
    EXPECT_NE(host.executed[0].find("[set(credit,77,Amount=-2147483648)]"), std::string::npos);
}

// ---------------------------------------------------------------- save texts

TEST(CreditSave, PaymentStepTexts) {
    struct Case {
        const char* expire;
        const char* amount;
        const char* processed;
        const char* card;
        const char* number;
        const char* approval;
        std::string text;
    };
    const std::string d1 = Date(TestDate(2027, 12, 31));
    const std::string d2 = Date(TestDate(2026, 1, 2));
    // In the last row the processed text has six date characters, three spaces and then "x". A
    // read of size 10 stops after the third space, so the "x" is never seen and the date still
    // parses.
    const Case cases[] = {
        {"12/31/27", "$12.34", "1/2/26", "VISA", "4111", "A(1)",
         "[set(credit,77,Expire=" + d1 + ")][set(credit,77,Amount=1234)][set(credit,77,Processed=" + d2 +
             ")][set(credit,77,Card=\"VISA\")][set(credit,77,Number=\"4111\")][set(credit,77,Approval=\"A[1]\")]"},
        // emptied fields: the dates and the amount write the empty value, texts empty quotes
        {"", "", "", "", "", "",
         "[set(credit,77,Expire=-2147483648)][set(credit,77,Amount=-2147483648)]"
         "[set(credit,77,Processed=-2147483648)][set(credit,77,Card=\"\")][set(credit,77,Number=\"\")]"
         "[set(credit,77,Approval=\"\")]"},
        // a double quote drops that one command; the other five are still sent
        {"", "19.99", "", "M(C)", "41\"11", "ok",
         "[set(credit,77,Expire=-2147483648)][set(credit,77,Amount=1999)][set(credit,77,Processed=-2147483648)]"
         "[set(credit,77,Card=\"M[C]\")][set(credit,77,Approval=\"ok\")]"},
        // read size 10: the processed date edit gives at most 9 characters
        {"", "$ 1 2", "1/2/26   x", "", "", "",
         "[set(credit,77,Expire=-2147483648)][set(credit,77,Amount=1200)][set(credit,77,Processed=" + d2 +
             ")][set(credit,77,Card=\"\")][set(credit,77,Number=\"\")][set(credit,77,Approval=\"\")]"},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        ChooseCredit77(host);
        // No record is delivered in this test, so there are no earlier values to keep and an empty
        // amount or date is saved as the empty value.
        host.setState(ST_CREDIT_SAVE_PAYMENT);
        host.type(107, c.expire);
        host.type(103, c.amount);
        host.type(111, c.processed);
        host.type(104, c.card);
        host.type(106, c.number);
        host.type(108, c.approval);
        EXPECT_EQ(host.process(), PROCESS_MORE);
        // The assertion must stop the test here, because executed[0] would not exist if nothing
        // had been sent.
        ASSERT_EQ(host.executed.size(), 1u) << "one HostExecute for the whole step";
        EXPECT_EQ(host.executed[0], c.text);
        // The step moves on even when one of its commands was dropped, as in the row with the
        // quote in the number.
        EXPECT_EQ(host.state(), ST_CREDIT_SAVE_ITEM);
        EXPECT_FALSE(host.locked());
    }
}

TEST(CreditSave, ItemStepTexts) {
    struct Case {
        const char* item;
        const char* holder;
        const char* address;
        std::string text;
    };
    // A filled address gets a space on each side, an empty one gets none. In the last row item and
    // address both hold a double quote, so only the holder is sent.
    const Case cases[] = {
        {"Widget (blue)", "Ann", "x",
         "[set(credit,77,Item=\"Widget [blue]\")][set(credit,77,Holder=\"Ann\")][set(credit,77,\"Address= x \")]"},
        {"", "", "", "[set(credit,77,Item=\"\")][set(credit,77,Holder=\"\")][set(credit,77,\"Address=\")]"},
        {"W", "(A)", "1 Main (rear)\r\nTown",
         "[set(credit,77,Item=\"W\")][set(credit,77,Holder=\"[A]\")]"
         "[set(credit,77,\"Address= 1 Main [rear]\r\nTown \")]"},
        {"6\" rule", "Ann", "a \"b\"", "[set(credit,77,Holder=\"Ann\")]"},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        ChooseCredit77(host);
        host.setState(ST_CREDIT_SAVE_ITEM);
        host.type(102, c.item);
        host.type(105, c.holder);
        host.type(109, c.address);
        EXPECT_EQ(host.process(), PROCESS_MORE);
        ASSERT_EQ(host.executed.size(), 1u);
        EXPECT_EQ(host.executed[0], c.text);
        // After the item step the flow returns to the list query, so that the list is rebuilt with
        // the saved values.
        EXPECT_EQ(host.state(), ST_CREDIT_QUERY);
    }
}

TEST(CreditSave, TheCreditIdIsReadAfreshFromTheSelectedRow) {
    RecordingHost host;
    ChooseCredit77(host);
    // The selection moves from row 1 to row 0 just before the save. The command must then name
    // credit 76, which shows that the id is looked up when the step runs and not remembered from
    // an earlier one.
    host.record().selectedRow = 0;
    host.setState(ST_CREDIT_SAVE_ITEM);
    host.process();
    ASSERT_EQ(host.executed.size(), 1u);
    // rfind with position 0 can match only at the start of the text, so this is a prefix test.
    EXPECT_EQ(host.executed[0].rfind("[set(credit,76,Item=", 0), 0u);
}

// ---------------------------------------------------------------- buttons

TEST(CreditEditButtons, Table) {
    struct Case {
        uint16_t control;
        int16_t result;
        uint16_t next;
        int16_t logForUser;
        bool locks;
    };
    // The last two rows are controls the screen does not act on, 103 being the amount field
    // itself: they go back to the host and leave the state alone. Only 137 changes logForUser.
    const Case cases[] = {
        {134, DIALOG_HANDLED, ST_CREDIT_SAVE_PAYMENT, 0, true},
        {139, DIALOG_HANDLED, ST_CREDIT_DELETE, 0, true},
        {131, DIALOG_HANDLED, ST_SECURITY_OPEN, 0, false},
        {132, DIALOG_HANDLED, ST_LIMITS_OPEN, 0, false},
        {133, DIALOG_HANDLED, ST_USER_INFO_OPEN, 0, false},
        {138, DIALOG_HANDLED, ST_MAIL_OPEN, 0, false},
        {137, DIALOG_HANDLED, ST_LOG_FILTER, 1, true},
        {135, DIALOG_HANDLED, ST_CREDIT_QUERY, 0, false},
        {130, DIALOG_HANDLED, ST_MAIN_MENU, 0, false},
        {143, DIALOG_TO_HOST, ST_CREDIT_EDIT, 0, false},
        {103, DIALOG_TO_HOST, ST_CREDIT_EDIT, 0, false},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        ChooseCredit77(host);
        // Both flags start at the opposite of what a wrong button would leave behind, so an
        // unwanted write to either shows.
        host.record().logForUser = 0;
        host.record().nameLookupThenCredits = 1;
        host.setState(ST_CREDIT_EDIT);
        EXPECT_EQ(host.press(c.control), c.result) << c.control;
        // The trace is taken once and kept, because two later checks need it.
        const auto trace = host.takeTrace();
        EXPECT_EQ(host.state(), c.next) << c.control;
        EXPECT_EQ(+host.record().logForUser, c.logForUser) << c.control;
        EXPECT_EQ(+host.record().nameLookupThenCredits, 1) << "Users Log goes straight to the filter";
        EXPECT_EQ(+host.record().currentUserId, 42);
        // The emptiness test comes first because front() on an empty vector is undefined.
        const bool locked = !trace.empty() && trace.front() == "HostLockData()";
        EXPECT_EQ(locked, c.locks) << c.control;
        EXPECT_FALSE(host.locked()) << c.control;
        // A press passed to the host must leave no host call at all, not merely no lock.
        if (c.result == DIALOG_TO_HOST) {
            EXPECT_TRUE(trace.empty()) << c.control;
        }
    }
}

TEST(CreditDelete, Confirmation) {
    struct Case {
        uint16_t control;
        int16_t result;
        uint16_t next;
        std::vector<std::string> trace;
    };
    // Yes and No both lead back to the list query, but only Yes sends a command and takes the
    // lock. The other two controls leave the confirmation state in place.
    const Case cases[] = {
        {IDC_YES, DIALOG_HANDLED, ST_CREDIT_QUERY,
         {"HostLockData()", "HostSetState(32)", "HostExecute(\"[delete(credit,77)]\")", "HostUnlockData()"}},
        {IDC_NO, DIALOG_HANDLED, ST_CREDIT_QUERY, {"HostSetState(32)"}},  // the list is still rebuilt
        {143, DIALOG_TO_HOST, ST_CREDIT_DELETE, {"HostUnlockData()"}},
        {1, DIALOG_TO_HOST, ST_CREDIT_DELETE, {"HostUnlockData()"}},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        ChooseCredit77(host);
        // Setting the state from the test leaves no entry in the trace, so the expected lists hold
        // only what the press itself causes.
        host.setState(ST_CREDIT_DELETE);
        EXPECT_EQ(host.press(c.control), c.result) << c.control;
        EXPECT_TRACE(host, c.trace);
        EXPECT_EQ(host.state(), c.next);
    }
}

TEST(CreditDelete, AFailingConfirmationTemplateTriesAgain) {
    RecordingHost host;
    // 11 is the confirmation dialog that this state loads.
    host.failingDialogs.insert(11);
    host.setState(ST_CREDIT_DELETE);
    // A failed load keeps the state and asks for another process call, so the same step simply
    // runs again. Once the dialog loads, the result changes to PROCESS_WAIT.
    EXPECT_EQ(host.process(), PROCESS_MORE);
    EXPECT_EQ(host.state(), ST_CREDIT_DELETE);
    host.failingDialogs.clear();
    EXPECT_EQ(host.process(), PROCESS_WAIT);
    EXPECT_TRUE(host.shown());
}

TEST(CreditEdit, PressesBeforeTheRecordArrivesAreTheHosts) {
    RecordingHost host;
    // In this state the record is still on its way and the controls are not filled. A save started
    // now would write empty values over the stored credit, so the press is left to the host and
    // the state stays.
    host.setState(ST_CREDIT_EDIT_OPEN);
    EXPECT_EQ(host.press(134), DIALOG_TO_HOST);
    EXPECT_EQ(host.state(), ST_CREDIT_EDIT_OPEN);
}

#include "screens/credits/credit_list.h"

#include <stdio.h>
#include <string.h>

#include "host/host_services.h"
#include "host/records.h"
#include "instance/instance_record.h"
#include "screens/shared/controls.h"
#include "screens/shared/date_range.h"
#include "screens/shared/buttons.h"
#include "screens/shared/screen.h"
#include "screens/shared/states.h"
#include "commands/text.h"
#include "screens/shared/user_buttons.h"
#include "commands/money_display.h"
#include "screens/credits/credit_layouts.h"

namespace {

enum : uint16_t {
    DLG_CREDIT_LIST = 9,
    DLG_CREDIT_RANGE = 13,

    // "Credits Range"
    IDC_RANGE_ITEM = 105,
    IDC_RANGE_FROM = 101,
    IDC_RANGE_TO = 102,
    IDC_RANGE_NEW_CREDITS = 103,
    IDC_RANGE_PROCESSED_CREDITS = 104,
    IDC_RANGE_EXECUTE = 138,
    IDC_RANGE_MAIN_MENU = 130,

    // "CURRENT CREDIT ENTRIES"
    IDC_LIST_ROWS = 114,
    IDC_LIST_SUMMARY = 106,
    IDC_LIST_EDIT = 112,
    IDC_LIST_DELETE = 139,
    IDC_LIST_THIS_USER = 120,
    IDC_LIST_TYPE = 105,
    IDC_LIST_MAIN = 130,
};

enum : int16_t {
    kItemFilterLimit = 20,     // characters the item edit takes
    kItemFilterReadSize = 20,  // so at most 19 arrive
    kDateEditLimit = 10,
    kDateReadSize = 11,
    kRowCap = 500,
    kDateModeNew = 2,
    kDateModeProcessed = 1,
};


namespace layout = credit_list_record;

enum : size_t {
    kListDateTextSize = 20,
    kRowTextSize = 256,
    kSummarySize = 256,
};

// Once the true total of the listed amounts passes the signed 32-bit range the
// running total holds this value until the fill ends. Shown amounts are never
// negative, so no total within range can be negative.
enum : HostMoney { kTotalOutOfRange = kEmpty32 };

// ---------------------------------------------------------------- range screen

// Range screen: Execute reads the filters first; any other control is the host's.
constexpr ButtonRow kRangeButtons[] = {
    {IDC_RANGE_EXECUTE, ST_CREDIT_QUERY},
    {IDC_RANGE_MAIN_MENU, ST_MAIN_MENU},
};

void ReadRange(PluginHandle h, InstanceRecord* record) {
    record->dateMode = HostIsItemChecked(h, IDC_RANGE_NEW_CREDITS) ? kDateModeNew : kDateModeProcessed;
    if (HostGetItemTextLength(h, IDC_RANGE_ITEM) > 0) {
        HostGetItemText(h, IDC_RANGE_ITEM, record->itemFilter, kItemFilterReadSize);
    } else {
        record->itemFilter[0] = '\0';
    }
    char from[kDateReadSize] = "";
    char to[kDateReadSize] = "";
    HostGetItemText(h, IDC_RANGE_FROM, from, sizeof from);
    HostGetItemText(h, IDC_RANGE_TO, to, sizeof to);
    from[sizeof from - 1] = '\0';
    to[sizeof to - 1] = '\0';
    record->fromDate = DateBound(h, from);
    record->toDate = DateBound(h, to);
}

// ---------------------------------------------------------------- list fill

// The item test: the search text (already folded, searchLength long) must
// equal the folded item at one of the positions 0 to itemLength - searchLength.
bool ItemMatches(const char* item, char* itemFilter, size_t searchLength) {
    char folded[layout::kItem.width + 1];
    CopyText(folded, sizeof folded, item);
    const size_t itemLength = strlen(folded);
    if (searchLength > itemLength) return false;
    FoldUpperText(folded);
    FoldUpperText(itemFilter);
    for (size_t at = 0; at + searchLength <= itemLength; ++at) {
        if (memcmp(folded + at, itemFilter, searchLength) == 0) return true;
    }
    return false;
}

// Adds a shown amount (0 to 19,999,999) to the running total without ever
// overflowing: the sum is taken in 64 bits, and a total that leaves the
// signed 32-bit range is marked rather than wrapped into a wrong figure.
void AddToTotal(InstanceRecord* record, HostMoney cents) {
    if (record->creditTotal < 0) return;  // already out of range
    const int64_t sum = static_cast<int64_t>(record->creditTotal) + cents;
    record->creditTotal = sum > INT32_MAX ? kTotalOutOfRange : static_cast<HostMoney>(sum);
}

struct FillTest {
    bool dateTest;
    size_t searchLength;
};

// Kind, date, item and one-user tests, in that order; the one-user test decides last.
bool CreditPasses(const InstanceRecord* record, char* itemFilter, const FillTest& test,
                  const uint8_t* credit, const char* processedText, const char* item) {
    const bool processed = processedText[0] != '\0';
    bool passes = (record->dateMode == kDateModeProcessed && processed) ||
                  (record->dateMode == kDateModeNew && !processed);
    if (passes && test.dateTest) {
        const uint32_t date = static_cast<uint32_t>(RecordInt32(credit, layout::kDate));
        passes = static_cast<uint32_t>(record->fromDate) <= date && date <= static_cast<uint32_t>(record->toDate);
    }
    if (passes && test.searchLength > 0) passes = ItemMatches(item, itemFilter, test.searchLength);
    if (record->creditForUser) passes = RecordInt32(credit, layout::kUserId) == record->currentUserId;
    return passes;
}

void AddCreditRow(PluginHandle h, InstanceRecord* record, const uint8_t* credit, const char* dateText,
                  const char* item) {
    char approval[layout::kApproval.width + 1];
    RecordText(credit, layout::kApproval, approval, sizeof approval);
    const HostMoney amount = RecordInt32(credit, layout::kAmount);
    char money[kMoneyTextSize] = "";
    if (AmountIsShown(amount)) {
        AddToTotal(record, amount);
        ShownMoneyText(h, amount, money);
    }
    char first[layout::kFirst.width + 1];
    char last[layout::kLast.width + 1];
    RecordText(credit, layout::kFirst, first, sizeof first);
    RecordText(credit, layout::kLast, last, sizeof last);

    char row[kRowTextSize] = "";
    if (strlen(dateText) <= 7) AppendText(row, sizeof row, "  ");
    AppendText(row, sizeof row, dateText);
    AppendText(row, sizeof row, "  \t");
    AppendText(row, sizeof row, approval[0] ? "X" : "");
    AppendText(row, sizeof row, "\t");
    AppendText(row, sizeof row, money);
    AppendText(row, sizeof row, "\t\t");
    AppendText(row, sizeof row, item);
    AppendText(row, sizeof row, " - ");
    AppendText(row, sizeof row, last);
    AppendText(row, sizeof row, ", ");
    AppendText(row, sizeof row, first);
    AddListRow(h, record, IDC_LIST_ROWS, row, RecordInt32(credit, layout::kUserId), RecordInt32(credit, layout::kId));
}

void WriteSummary(PluginHandle h, const InstanceRecord* record) {
    char summary[kSummarySize];
    snprintf(summary, sizeof summary, "%d", static_cast<int>(record->rowCount));
    if (record->creditForUser) {
        char name[kUserNameSize];
        // Bounded: the name may come from an earlier screen of a record never written whole.
        size_t n = strnlen(record->currentUserName, sizeof name - 1);
        memcpy(name, record->currentUserName, n);
        name[n] = '\0';
        AppendText(summary, sizeof summary, " Credits for-> ");
        AppendText(summary, sizeof summary, name);
    } else if (record->dateMode == kDateModeNew) {
        AppendText(summary, sizeof summary, " Records found in New Credits.");
    } else {
        AppendText(summary, sizeof summary, " Records found in Processed Credits");
    }
    AppendText(summary, sizeof summary, " TOTAL = ");
    char money[kMoneyTextSize];
    if (record->creditTotal < 0) {
        AppendText(summary, sizeof summary, "more than ");
        HostFormatMoney(h, money, INT32_MAX);
    } else {
        HostFormatMoney(h, money, record->creditTotal);
    }
    AppendText(summary, sizeof summary, money);
    HostSetItemText(h, IDC_LIST_SUMMARY, summary);
}

// ---------------------------------------------------------------- list screen

// Buttons of the list screen. Buttons that read the selection take the user
// of the selected row; without a row, the user buttons of one user's list go
// ahead with that user, and those of all users' list fall back.
constexpr ButtonRow kListButtons[] = {
    {IDC_LIST_EDIT, ST_CREDIT_EDIT_OPEN, SW_NONE, ROW_ENTRY, ST_CREDIT_RANGE_OPEN},
    {IDC_LIST_DELETE, ST_CREDIT_DELETE, SW_NONE, ROW_ENTRY, ST_CREDIT_RANGE_OPEN},
    {IDC_LIST_THIS_USER, ST_USER_NAME_QUERY, kLookUpThenCredits.switches, ROW_USER, ST_MAIN_MENU},
    Unlocked({IDC_LIST_TYPE, ST_CREDIT_RANGE_OPEN}),
    ForRowUser(kToSecurity, ST_MAIN_MENU, ROW_USER_OR_LISTED),
    ForRowUser(kToLimits, ST_MAIN_MENU, ROW_USER_OR_LISTED),
    ForRowUser(kToUserInfo, ST_MAIN_MENU, ROW_USER_OR_LISTED),
    ForRowUser(kToUsersMail, ST_MAIN_MENU, ROW_USER_OR_LISTED),
    ForRowUser(kLookUpThenUsersLog, ST_CREDIT_RANGE_OPEN, ROW_USER_OR_LISTED),
    Unlocked({IDC_LIST_MAIN, ST_MAIN_MENU}),
};

}  // namespace

// ---------------------------------------------------------------- entry points

int16_t CreditRangeOpen(PluginHandle h) {
    HostSetState(h, ST_CREDIT_RANGE);
    if (!LoadScreen(h, DLG_CREDIT_RANGE)) return PROCESS_RANGE_FAILED;
    InstanceRecord* record = LockRecord(h);
    record->dateMode = kDateModeNew;
    record->rowCount = 0;
    record->itemFilter[0] = '\0';
    HostCheckItem(h, IDC_RANGE_NEW_CREDITS);
    HostLimitItemText(h, IDC_RANGE_ITEM, kItemFilterLimit);
    HostLimitItemText(h, IDC_RANGE_FROM, kDateEditLimit);
    HostLimitItemText(h, IDC_RANGE_TO, kDateEditLimit);
    ReleaseRecord(h);
    HostShowDialog(h);
    return PROCESS_WAIT;
}

int16_t CreditRangePress(PluginHandle h, uint16_t control) {
    ReleaseRecord(h);
    InstanceRecord* record = LockRecord(h);
    record->creditForUser = 0;  // any press here leaves a one-user list behind
    const ButtonRow* button = FindButton(kRangeButtons, CountOf(kRangeButtons), control);
    if (!button) {
        ReleaseRecord(h);
        return DIALOG_TO_HOST;
    }
    if (control == IDC_RANGE_EXECUTE) ReadRange(h, record);
    HostSetState(h, button->nextState);
    ReleaseRecord(h);
    return button->result;
}

int16_t CreditQuery(PluginHandle h) {
    InstanceRecord* record = LockRecord(h);
    record->rowsAdded = 0;
    record->rowCount = 0;
    if (record->creditForUser) {
        QueryById(h, "Credit", layout::kFields, "UserID", record->currentUserId);
    } else {
        HostQuery(h, "Credit", layout::kFields, nullptr);
    }
    // Only now: a delivery inside HostQuery must not meet the waiting state.
    HostSetState(h, ST_CREDIT_LIST_WAIT);
    ReleaseRecord(h);
    return PROCESS_MORE;
}

void CreditListCreate(PluginHandle h) {
    LoadScreen(h, DLG_CREDIT_LIST);  // the fill goes on without the screen
    HostSetState(h, ST_CREDIT_LIST_FILL);
}

void CreditListFill(PluginHandle h, int16_t more, const uint8_t* block) {
    InstanceRecord* record = LockRecord(h);
    const int32_t count = block ? ResultBlockCount(block) : 0;
    record->itemFilter[kItemFilterSize - 1] = '\0';  // never more than 20 characters
    FillTest test;
    test.searchLength = strlen(record->itemFilter);
    // Only a typed bound tests dates; a single one then gets the other.
    test.dateTest = record->fromDate != 0 || record->toDate != 0;
    CloseDateRange(record);

    for (int32_t i = 0; i < count && record->rowsAdded < kRowCap; ++i) {
        const uint8_t* credit = ResultBlockRecord(block, layout::kSize, i);
        char dateText[kListDateTextSize];
        char processedText[kListDateTextSize];
        FormatDate(h, RecordInt32(credit, layout::kDate), dateText, sizeof dateText);
        FormatDate(h, RecordInt32(credit, layout::kProcessed), processedText, sizeof processedText);
        char item[layout::kItem.width + 1];
        RecordText(credit, layout::kItem, item, sizeof item);
        if (CreditPasses(record, record->itemFilter, test, credit, processedText, item)) {
            AddCreditRow(h, record, credit, dateText, item);
        }
    }
    record->rowCount = record->rowsAdded;
    if (more) {
        ReleaseRecord(h);
        return;
    }
    WriteSummary(h, record);
    record->creditTotal = 0;
    HostListSetSelection(h, IDC_LIST_ROWS, 0);
    HostSetState(h, ST_CREDIT_LIST);
    ReleaseRecord(h);
}

int16_t CreditListShow(PluginHandle h) { return ShowCurrentScreen(h); }

int16_t CreditListPress(PluginHandle h, uint16_t control) {
    return PressButton(h, kListButtons, control, IDC_LIST_ROWS);
}

#include "screens/calllog/call_log.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "commands/command_text.h"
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
#include "screens/calllog/log_layout.h"

namespace {

enum : uint16_t {
    DLG_LOG_FILTER = 14,
    DLG_LOG_LIST = 15,
    DLG_LOG_DELETE = 16,

    // "CALL LOG" filter
    IDC_FILTER_FROM = 101,
    IDC_FILTER_TO = 102,
    IDC_FILTER_TODAYS_CALLS = 103,
    IDC_FILTER_NEW_USERS = 105,
    IDC_FILTER_ADDED_CREDIT_ENTRY = 108,
    IDC_FILTER_LOGGED_IN = 110,
    IDC_FILTER_EXECUTE = 138,
    IDC_FILTER_MAIN_MENU = 130,
    IDC_FILTER_HEADING = 135,
    IDC_FILTER_SUBHEADING = 136,

    // "CALL LOG" list
    IDC_LIST_ROWS = 114,
    IDC_LIST_SUMMARY = 106,
    IDC_LIST_DELETE = 139,
    IDC_LIST_TYPE = 105,
    IDC_LIST_MAIN = 130,
};

enum : int16_t {
    kDateModeToday = 1,
    kDateModeRange = 2,
    kRowCap = 3000,
};


namespace layout = log_list_record;
constexpr char kLogTable[] = "Log";

enum : size_t {
    kDateReadSize = 11,      // at most 10 characters of a typed date
    kColumnTextSize = 20,    // date and time columns
    kSameDayTextSize = 40,   // texts compared by the day tests
    kRowTextSize = 160,
    kSummarySize = 128,
};

// The kinds of logged action the list shows, in the order of the tests and
// of the summary. Each flag is a 16-bit field of the instance record, named
// by its offset because the record is packed.
struct LogKind {
    uint8_t code;
    size_t flag;
    uint16_t checkBox;
    const char* label;
    const char* summaryItem;
};
constexpr LogKind kKinds[] = {
    {15, offsetof(InstanceRecord, logShowNewUsers), 105, "NEW USER - ", "NewUsers,"},
    {8, offsetof(InstanceRecord, logShowDownloads), 106, "DOWNLOADED FILE - ", "Download File,"},
    {7, offsetof(InstanceRecord, logShowUploads), 107, "UPLOADED FILE - ", "Upload File,"},
    {14, offsetof(InstanceRecord, logShowCreditEntries), 108, "CREDIT ENTRY - ", "Credit Entry,"},
    {17, offsetof(InstanceRecord, logShowPagedSysop), 109, "PAGED SYSOP - ", "Page Sysop,"},
    {1, offsetof(InstanceRecord, logShowLoggedIn), 110, "LOGGED IN - ", "Logged In,"},
};

int16_t KindFlag(const InstanceRecord* record, const LogKind& kind) {
    int16_t value;
    memcpy(&value, reinterpret_cast<const char*>(record) + kind.flag, sizeof value);
    return value;
}

void SetKindFlag(InstanceRecord* record, const LogKind& kind, int16_t value) {
    memcpy(reinterpret_cast<char*>(record) + kind.flag, &value, sizeof value);
}

bool AnyKindShown(const InstanceRecord* record) {
    for (const LogKind& kind : kKinds) {
        if (KindFlag(record, kind) == 1) return true;
    }
    return false;
}

const LogKind* ShownKind(const InstanceRecord* record, uint8_t code) {
    for (const LogKind& kind : kKinds) {
        if (kind.code == code) return KindFlag(record, kind) == 1 ? &kind : nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------- filter screen

void ReadTypedDate(PluginHandle h, uint16_t control, char* text) {
    text[0] = '\0';
    HostGetItemText(h, control, text, kDateReadSize);
    text[kDateReadSize - 1] = '\0';
    RemoveWhiteSpace(text);
}

void ReadFilter(PluginHandle h, InstanceRecord* record) {
    char from[kDateReadSize];
    char to[kDateReadSize];
    ReadTypedDate(h, IDC_FILTER_FROM, from);
    ReadTypedDate(h, IDC_FILTER_TO, to);
    for (const LogKind& kind : kKinds) SetKindFlag(record, kind, 0);

    record->dateMode = HostIsItemChecked(h, IDC_FILTER_TODAYS_CALLS) ? kDateModeToday : kDateModeRange;
    // A typed date always means a range, even with "Todays Calls" selected.
    if (from[0] != '\0' || to[0] != '\0') record->dateMode = kDateModeRange;

    for (const LogKind& kind : kKinds) {
        if (HostIsItemChecked(h, kind.checkBox)) SetKindFlag(record, kind, 1);
    }

    record->fromDate = 0;
    record->toDate = 0;
    if (record->dateMode == kDateModeRange) {
        record->fromDate = DateBound(h, from);
        record->toDate = DateBound(h, to);
    }
}

// ---------------------------------------------------------------- list fill

// Byte by byte: the texts were written a moment ago, and a wide load over
// fresh bytes waits for them (strcmp's does); a fill compares a pair a record.
bool SameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

bool SameDay(PluginHandle h, HostDate a, HostDate b) {
    char textA[kSameDayTextSize];
    char textB[kSameDayTextSize];
    FormatDate(h, a, textA, sizeof textA);
    FormatDate(h, b, textB, sizeof textB);
    return SameText(textA, textB);
}

bool DatePasses(PluginHandle h, const InstanceRecord* record, HostDate date) {
    if (record->dateMode == kDateModeToday) {
        const HostDate today = HostToday();
        return SameDay(h, date, today);
    }
    if (record->fromDate == 0 && record->toDate == 0) return true;
    // One day typed as both bounds: every entry of that day, whatever its time.
    if (record->fromDate == record->toDate) return SameDay(h, record->fromDate, date);
    const uint32_t value = static_cast<uint32_t>(date);
    return static_cast<uint32_t>(record->fromDate) <= value && value <= static_cast<uint32_t>(record->toDate);
}

void ComposeRow(const char* dateText, const char* timeText, const char* label, const uint8_t* entry,
                char* row, size_t rowSize) {
    char name[3 * kNameWidth + 4];  // three names that fill their fields, ", ", " ", NUL
    RecordDisplayName(entry, layout::kFirst, layout::kMiddle, layout::kLast, name, sizeof name);
    const char* blanks = DateColumnBlanks(strlen(dateText));
    snprintf(row, rowSize, "%s%s\t%s%s\t\t%s%s", blanks, dateText, blanks[0] ? "\t" : "", timeText, label, name);
}

void ComposeSummary(const InstanceRecord* record, char* summary, size_t size) {
    snprintf(summary, size, "Total=%d (", static_cast<int>(record->rowCount));
    for (const LogKind& kind : kKinds) {
        if (KindFlag(record, kind) == 1) AppendText(summary, size, kind.summaryItem);
    }
    // Closes over the last comma; with no kind shown it replaces the "(" itself.
    const size_t length = strlen(summary);
    if (length > 0) summary[length - 1] = ')';
}

void FillOne(PluginHandle h, InstanceRecord* record, const uint8_t* entry) {
    const HostDate date = RecordInt32(entry, layout::kDate);
    char dateText[kColumnTextSize];
    char timeText[kColumnTextSize];
    FormatDate(h, date, dateText, sizeof dateText);
    FormatTime(h, date, timeText, sizeof timeText);

    if (!DatePasses(h, record, date)) return;
    // With no kind ticked the list falls back to new users, and says so.
    if (!AnyKindShown(record)) record->logShowNewUsers = 1;
    const LogKind* kind = ShownKind(record, RecordUInt8(entry, layout::kCode));
    if (!kind) return;

    char row[kRowTextSize];
    ComposeRow(dateText, timeText, kind->label, entry, row, sizeof row);
    AddListRow(h, record, IDC_LIST_ROWS, row, RecordInt32(entry, layout::kUserId), RecordInt32(entry, layout::kId));
}

// ---------------------------------------------------------------- list buttons

// Buttons that pick a user take the selected row's; without a row they go
// back to the main menu (Delete to the filter).
constexpr ButtonRow kListButtons[] = {
    ForRowUser(kToSecurity, ST_MAIN_MENU),
    ForRowUser(kToLimits, ST_MAIN_MENU),
    ForRowUser(kToUserInfo, ST_MAIN_MENU),
    ForRowUser(kToUsersMail, ST_MAIN_MENU),
    ForRowUser(kLookUpThenUsersLog, ST_MAIN_MENU),
    ForRowUser(kLookUpThenCredits, ST_MAIN_MENU),
    {IDC_LIST_DELETE, ST_LOG_DELETE, SW_NONE, ROW_ENTRY, ST_LOG_FILTER},
    {IDC_LIST_TYPE, ST_LOG_FILTER},
    {IDC_LIST_MAIN, ST_MAIN_MENU},
};

}  // namespace

int16_t LogFilterOpen(PluginHandle h) {
    if (!LoadScreen(h, DLG_LOG_FILTER)) return PROCESS_MORE;
    InstanceRecord* record = LockRecord(h);
    if (record->logForUser == 1) {
        HostCheckItem(h, IDC_FILTER_NEW_USERS);
        HostCheckItem(h, IDC_FILTER_ADDED_CREDIT_ENTRY);
        HostCheckItem(h, IDC_FILTER_LOGGED_IN);
        // Read within the field even if it lost its NUL.
        char name[kUserNameSize];
        snprintf(name, sizeof name, "%.*s", static_cast<int>(kUserNameSize - 1), record->currentUserName);
        HostSetItemText(h, IDC_FILTER_HEADING, "Getting log entries for");
        HostSetItemText(h, IDC_FILTER_SUBHEADING, name);
    } else {
        HostCheckItem(h, IDC_FILTER_NEW_USERS);
        HostSetItemText(h, IDC_FILTER_HEADING, "Getting log entries for all users.");
        HostSetItemText(h, IDC_FILTER_SUBHEADING, "(A maximum of 3000 entries)");
    }
    HostCheckItem(h, IDC_FILTER_TODAYS_CALLS);
    HostShowDialog(h);
    ReleaseRecord(h);
    return PROCESS_WAIT;
}

int16_t LogFilterPress(PluginHandle h, uint16_t control) {
    InstanceRecord* record = LockRecord(h);
    record->rowCount = 0;
    int16_t result = DIALOG_HANDLED;
    if (control == IDC_FILTER_MAIN_MENU) {
        HostSetState(h, ST_MAIN_MENU);
    } else if (control == IDC_FILTER_EXECUTE) {
        ReadFilter(h, record);
        HostSetState(h, ST_LOG_QUERY);
    } else {
        result = DIALOG_TO_HOST;
    }
    ReleaseRecord(h);
    return result;
}

int16_t LogQuery(PluginHandle h) {
    HostSetState(h, ST_LOG_LIST_WAIT);
    InstanceRecord* record = LockRecord(h);
    record->rowsAdded = 0;
    record->rowCount = 0;
    if (record->logForUser == 1) {
        QueryById(h, kLogTable, layout::kFields, "UserID", record->currentUserId);
    } else {
        HostQuery(h, kLogTable, layout::kFields, nullptr);
    }
    ReleaseRecord(h);
    return PROCESS_MORE;
}

void LogListCreate(PluginHandle h) {
    LoadScreen(h, DLG_LOG_LIST);  // not examined: the fill goes on either way
    HostSetState(h, ST_LOG_LIST_FILL);
}

void LogListFill(PluginHandle h, int16_t more, const uint8_t* block) {
    InstanceRecord* record = LockRecord(h);
    CloseDateRange(record);

    const int32_t count = block ? ResultBlockCount(block) : 0;
    for (int32_t i = 0; i < count && record->rowsAdded < kRowCap; ++i) {
        FillOne(h, record, ResultBlockRecord(block, layout::kSize, i));
    }
    record->rowCount = record->rowsAdded;

    if (more == 0) {
        char summary[kSummarySize];
        ComposeSummary(record, summary, sizeof summary);
        HostSetItemText(h, IDC_LIST_SUMMARY, summary);
        HostListSetSelection(h, IDC_LIST_ROWS, 0);
        HostSetState(h, ST_LOG_LIST);
    }
    ReleaseRecord(h);
}

int16_t LogListShow(PluginHandle h) { return ShowCurrentScreen(h); }

int16_t LogListPress(PluginHandle h, uint16_t control) {
    return PressButton(h, kListButtons, control, IDC_LIST_ROWS);
}

int16_t LogDeleteOpen(PluginHandle h) { return OpenShowOnlyScreen(h, DLG_LOG_DELETE); }

int16_t LogDeletePress(PluginHandle h, uint16_t control) {
    if (control != IDC_YES && control != IDC_NO) return DIALOG_TO_HOST;
    InstanceRecord* record = LockRecord(h);
    // Either answer lists again with the filter of the last fill.
    HostSetState(h, ST_LOG_QUERY);
    const int16_t row = record->selectedRow;
    if (control == IDC_YES && row >= 0 && row < kRowCapacity) ExecuteDelete(h, "Log", record->rowRecordIds[row]);
    ReleaseRecord(h);
    return DIALOG_HANDLED;
}

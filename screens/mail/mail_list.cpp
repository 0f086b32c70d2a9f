/*
 * Lists the mails of the current user and deletes a selected one after a confirmation. MailOpen
 * resets the list counters and asks for the user's header data; MailQuery then asks for the mails,
 * and MailListFill adds them as they arrive, in one or more blocks, before the list is shown. The
 * user id, mail id and row counts live in the instance record, which carries them from one state
 * to the next. Either answer to the delete question starts the whole path again.
 */
#include "screens/mail/mail_list.h"

#include <stdio.h>
#include <string.h>

#include "commands/command_text.h"
#include "host/host_services.h"
#include "host/records.h"
#include "instance/instance_record.h"
#include "screens/shared/controls.h"
#include "screens/shared/buttons.h"
#include "screens/shared/screen.h"
#include "screens/shared/states.h"
#include "screens/shared/user_buttons.h"
#include "screens/mail/mail_layouts.h"
#include "screens/users/user_layouts.h"

namespace {

enum : uint16_t {
    DLG_MAIL_LIST = 19,
    DLG_MAIL_DELETE = 20,

    // "USERS MAIL" list
    IDC_MAIL_ROWS = 104,
    IDC_MAIL_READ = 105,
    IDC_MAIL_DELETE = 106,
};

enum : int16_t { kRowCap = 500 };

namespace layout = mail_list_record;
constexpr char kMailTable[] = "mail";

enum : size_t {
    kDateTextSize = 20,
    kRowTextSize = 160,
};

// Read Mail and Delete Mail work on the selected row; without one the list
// is built again. The other buttons act on the listed user, whatever row is
// selected.
constexpr ButtonRow kListButtons[] = {
    {IDC_MAIL_READ, ST_MAIL_READ_OPEN, SW_NONE, ROW_MAIL, ST_MAIL_OPEN},
    {IDC_MAIL_DELETE, ST_MAIL_DELETE, SW_NONE, ROW_MAIL, ST_MAIL_OPEN},
    kToSecurity, kToLimits, kToUserInfo, kToUsersLog, kToCredits, kToNewUser, kToMain,
};

// Builds one row: padded date, received mark, a tab, then sender and subject. Text beyond rowSize
// is cut by snprintf.
void ComposeRow(PluginHandle h, const uint8_t* mail, char* row, size_t rowSize) {
    char dateText[kDateTextSize];
    FormatDate(h, RecordInt32(mail, layout::kSent), dateText, sizeof dateText);
    char first[layout::kSendFirst.width + 1];
    char last[layout::kSendLast.width + 1];
    char subject[layout::kSubject.width + 1];
    RecordText(mail, layout::kSendFirst, first, sizeof first);
    RecordText(mail, layout::kSendLast, last, sizeof last);
    RecordText(mail, layout::kSubject, subject, sizeof subject);
    // Both texts are seven characters long, so the mark does not shift what follows it.
    const char* received = RecordInt32(mail, layout::kReceived) != kEmpty32 ? "    YES" : "       ";
    snprintf(row, rowSize, "%s%s%s\t%s %s - %s", DateColumnBlanks(strlen(dateText)), dateText, received, first, last,
             subject);
}

}  // namespace

int16_t MailOpen(PluginHandle h) {
    InstanceRecord* record = LockRecord(h);
    record->rowCount = 0;
    record->selectedRow = 0;
    record->rowsAdded = 0;
    // Clears the mail chosen earlier, since MailDeletePress takes its target from this field.
    record->currentMailId = 0;
    LoadScreen(h, DLG_MAIL_LIST);  // not examined: the header and list calls go ahead
    HostSetState(h, ST_MAIL_HEADER_WAIT);
    QueryById(h, "user", user_brief_record::kFields, "id", record->currentUserId);
    ReleaseRecord(h);
    return PROCESS_MORE;  // shown in ST_MAIL_LIST, once header and list are in
}

int16_t MailQuery(PluginHandle h) {
    InstanceRecord* record = LockRecord(h);
    const long user = record->currentUserId;
    ReleaseRecord(h);
    HostSetState(h, ST_MAIL_LIST_FILL);
    QueryById(h, kMailTable, layout::kFields, "userid", user);
    return PROCESS_MORE;
}

void MailListFill(PluginHandle h, int16_t more, const uint8_t* block) {
    InstanceRecord* record = LockRecord(h);
    // A delivery without a block counts as zero records, so it can still end the list below.
    const int32_t count = block ? ResultBlockCount(block) : 0;
    // The cap is checked against the rows of the whole list, not of this block: with 498 rows in,
    // a block of five adds two.
    for (int32_t i = 0; i < count && record->rowsAdded < kRowCap; ++i) {
        const uint8_t* mail = ResultBlockRecord(block, layout::kSize, i);
        char row[kRowTextSize];
        ComposeRow(h, mail, row, sizeof row);
        AddListRow(h, record, IDC_MAIL_ROWS, row, record->currentUserId, RecordInt32(mail, layout::kId));
    }
    record->rowCount = record->rowsAdded;
    // Only the last delivery, with more at 0, selects the first row and leaves the fill state.
    if (more == 0) {
        HostListSetSelection(h, IDC_MAIL_ROWS, 0);
        HostSetState(h, ST_MAIL_LIST);
    }
    ReleaseRecord(h);
}

int16_t MailListShow(PluginHandle h) { return ShowCurrentScreen(h); }

int16_t MailListPress(PluginHandle h, uint16_t control) {
    return PressButton(h, kListButtons, control, IDC_MAIL_ROWS);
}

int16_t MailDeleteOpen(PluginHandle h) { return OpenShowOnlyScreen(h, DLG_MAIL_DELETE); }

int16_t MailDeletePress(PluginHandle h, uint16_t control) {
    // Other controls go back to the host before the record is locked, so this return needs no
    // release.
    if (control != IDC_YES && control != IDC_NO) return DIALOG_TO_HOST;
    InstanceRecord* record = LockRecord(h);
    // No skips the delete but still rebuilds the list.
    if (control == IDC_YES) ExecuteDelete(h, "mail", record->currentMailId);
    // Either answer builds the mail screen again from the header on.
    HostSetState(h, ST_MAIL_OPEN);
    ReleaseRecord(h);
    return DIALOG_HANDLED;
}

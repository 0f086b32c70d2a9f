#include "screens/credits/credit_edit.h"

#include "commands/command_text.h"
#include "host/host_services.h"
#include "host/records.h"
#include "instance/instance_record.h"
#include "screens/shared/controls.h"
#include "screens/shared/buttons.h"
#include "screens/shared/save_step.h"
#include "screens/shared/screen.h"
#include "screens/shared/states.h"
#include "commands/text.h"
#include "screens/shared/user_buttons.h"
#include "commands/money_display.h"
#include "commands/shown_fields.h"
#include "screens/credits/credit_layouts.h"

namespace {

enum : uint16_t {
    DLG_CREDIT_EDIT = 10,
    DLG_CREDIT_DELETE = 11,

    // "CREDIT EDIT"
    IDC_EDIT_USER_NUMBER = 100,
    IDC_EDIT_USER_NAME = 101,
    IDC_EDIT_PURCHASE_DATE = 110,
    IDC_EDIT_AMOUNT = 103,
    IDC_EDIT_ITEM = 102,
    IDC_EDIT_PROCESSED_DATE = 111,
    IDC_EDIT_CARD_USED = 104,
    IDC_EDIT_CARD_NUMBER = 106,
    IDC_EDIT_EXPIRATION_DATE = 107,
    IDC_EDIT_HOLDER_NAME = 105,
    IDC_EDIT_HOLDER_ADDRESS = 109,
    IDC_EDIT_APPROVAL_CODE = 108,
    IDC_EDIT_UPDATE = 134,
    IDC_EDIT_DELETE = 139,
    IDC_EDIT_CREDIT_LIST = 135,
    IDC_EDIT_MAIN = 130,
};

using namespace credit_record;

enum : uint32_t { kEditDateTextSize = 11, kProcessedDateTextSize = 10 };

// Edits and their limits, set in this order when the screen opens.
constexpr EditLimit kEditLimits[] = {
    {IDC_EDIT_AMOUNT, 11},       {IDC_EDIT_ITEM, 40},          {IDC_EDIT_PROCESSED_DATE, 9},
    {IDC_EDIT_CARD_USED, 20},    {IDC_EDIT_CARD_NUMBER, 20},   {IDC_EDIT_EXPIRATION_DATE, 11},
    {IDC_EDIT_HOLDER_NAME, 40},  {IDC_EDIT_HOLDER_ADDRESS, 120}, {IDC_EDIT_APPROVAL_CODE, 10},
};

// Save step 1. The text edits are read with one byte more than they take, so
// a value at full length (as the record can hold it) is saved whole.
constexpr StepField kPaymentFields[] = {
    {IDC_EDIT_EXPIRATION_DATE, 12, KIND_DATE, "Expire"},
    {IDC_EDIT_AMOUNT, 15, KIND_MONEY, "Amount"},
    {IDC_EDIT_PROCESSED_DATE, 10, KIND_DATE, "Processed"},
    {IDC_EDIT_CARD_USED, 21, KIND_TEXT, "Card"},
    {IDC_EDIT_CARD_NUMBER, 21, KIND_TEXT, "Number"},
    {IDC_EDIT_APPROVAL_CODE, 20, KIND_TEXT, "Approval"},
};
constexpr SaveStep kPaymentStep = MakeSaveStep(kSaveToCredit, kPaymentFields);

// Save step 2. The address assignment is quoted whole, field name included.
constexpr StepField kItemFields[] = {
    {IDC_EDIT_ITEM, 41, KIND_TEXT, "Item"},
    {IDC_EDIT_HOLDER_NAME, 41, KIND_TEXT, "Holder"},
    {IDC_EDIT_HOLDER_ADDRESS, 125, KIND_QUOTED_ASSIGNMENT, "Address"},
};
constexpr SaveStep kItemStep = MakeSaveStep(kSaveToCredit, kItemFields);

// Edit screen buttons. UPDATE, DELETE and Users Log work under the record's
// lock; the others only move the state.
constexpr ButtonRow kEditButtons[] = {
    {IDC_EDIT_UPDATE, ST_CREDIT_SAVE_PAYMENT},
    {IDC_EDIT_DELETE, ST_CREDIT_DELETE},
    Unlocked(kToSecurity),
    Unlocked(kToLimits),
    Unlocked(kToUserInfo),
    Unlocked(kToUsersMail),
    kToUsersLog,  // the entry's user is already current
    Unlocked({IDC_EDIT_CREDIT_LIST, ST_CREDIT_QUERY}),
    Unlocked({IDC_EDIT_MAIN, ST_MAIN_MENU}),
};

// The credit behind the row that EDIT or DELETE chose, read afresh each time.
int32_t SelectedCreditId(const InstanceRecord* record) {
    const int16_t row = record->selectedRow;
    return (row >= 0 && row < kRowCapacity) ? record->rowRecordIds[row] : 0;
}

// The address has no width of its own: one that reaches the most this
// screen reads may go on, and is not written back untouched.
void ShowAddress(PluginHandle h, ShownFields* shown, const uint8_t* credit) {
    char text[kAddress.width + 1];
    RecordText(credit, kAddress, text, sizeof text);
    ShowTextEdit(h, shown, IDC_EDIT_HOLDER_ADDRESS, text, !FillsWidth(text, kAddress.width));
}

// The credit's save steps write the entry the list chose, and set their next
// state before the host takes the text.
constexpr SaveRun kSaveForSelectedCredit{SelectedCreditId, STATE_BEFORE_EXECUTE};

}  // namespace

int16_t CreditEditOpen(PluginHandle h) {
    LoadScreen(h, DLG_CREDIT_EDIT);  // not examined: the fill goes on
    LimitEdits(h, kEditLimits);
    InstanceRecord* record = LockRecord(h);
    QueryById(h, "Credit", kFields, "ID", SelectedCreditId(record));
    ReleaseRecord(h);
    return PROCESS_MORE;
}

void CreditEditFill(PluginHandle h, const uint8_t* credit) {
    if (!credit) return;
    InstanceRecord* record = LockRecord(h);

    SetNumber(h, IDC_EDIT_USER_NUMBER, RecordInt32(credit, kUserId));

    char name[kUserNameSize];
    RecordFirstLastName(credit, kFirst, kLast, name, sizeof name);
    HostSetItemText(h, IDC_EDIT_USER_NAME, name);
    CopyText(record->currentUserName, sizeof record->currentUserName, name);

    SetDateText(h, IDC_EDIT_PURCHASE_DATE, RecordInt32(credit, kDate));
    ShownFields* shown = &record->shown;
    ForgetShownFields(shown);
    char money[kMoneyTextSize];
    ShownMoneyText(h, RecordInt32(credit, kAmount), money);
    ShowValueEdit(h, shown, IDC_EDIT_AMOUNT, money, RecordInt32(credit, kAmount));

    ShowRecordTextEdit(h, shown, IDC_EDIT_ITEM, credit, kItem);
    // The processed date's edit takes 9 characters: its buffer holds no more
    // than the edit, so the host gives it the short form of a date.
    ShowDateEdit(h, shown, IDC_EDIT_PROCESSED_DATE, RecordInt32(credit, kProcessed), kProcessedDateTextSize);
    ShowRecordTextEdit(h, shown, IDC_EDIT_CARD_USED, credit, kCard);
    ShowRecordTextEdit(h, shown, IDC_EDIT_CARD_NUMBER, credit, kNumber);
    ShowDateEdit(h, shown, IDC_EDIT_EXPIRATION_DATE, RecordInt32(credit, kExpire), kEditDateTextSize);
    ShowRecordTextEdit(h, shown, IDC_EDIT_HOLDER_NAME, credit, kHolder);
    ShowAddress(h, shown, credit);
    ShowRecordTextEdit(h, shown, IDC_EDIT_APPROVAL_CODE, credit, kApproval);

    ReleaseRecord(h);
    HostSetState(h, ST_CREDIT_EDIT);
    HostShowDialog(h);
}

// Exit and controls this screen does not act on are the host's.
int16_t CreditEditPress(PluginHandle h, uint16_t control) { return PressButton(h, kEditButtons, control); }

int16_t CreditSavePayment(PluginHandle h) {
    return RunSaveStep(h, kSaveForSelectedCredit, kPaymentStep, ST_CREDIT_SAVE_ITEM, MORE_STEPS_FOLLOW);
}

int16_t CreditSaveItem(PluginHandle h) {
    return RunSaveStep(h, kSaveForSelectedCredit, kItemStep, ST_CREDIT_QUERY, LAST_SAVE_STEP);
}

int16_t CreditDeleteOpen(PluginHandle h) { return OpenShowOnlyScreen(h, DLG_CREDIT_DELETE); }

int16_t CreditDeletePress(PluginHandle h, uint16_t control) {
    if (control == IDC_YES) {
        InstanceRecord* record = LockRecord(h);
        // The list query follows whatever the host did with the command.
        HostSetState(h, ST_CREDIT_QUERY);
        ExecuteDelete(h, "credit", SelectedCreditId(record));
        ReleaseRecord(h);
        return DIALOG_HANDLED;
    }
    if (control == IDC_NO) {
        HostSetState(h, ST_CREDIT_QUERY);
        return DIALOG_HANDLED;
    }
    ReleaseRecord(h);
    return DIALOG_TO_HOST;
}

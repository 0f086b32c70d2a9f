// The user-information screen ("USER INFORMATION AND RECORDS") and its
// confirmation ("USER INFO UPDATE COMPLETE"): personal data, phone numbers and
// password of the current user, saved in two steps, and the call and transfer
// records shown read-only.
#include "screens/userinfo/user_info.h"

#include <stdio.h>

#include "commands/command_text.h"
#include "commands/money_display.h"
#include "commands/shown_fields.h"
#include "host/host_services.h"
#include "host/records.h"
#include "instance/instance_record.h"
#include "screens/shared/controls.h"
#include "screens/shared/buttons.h"
#include "screens/shared/screen.h"
#include "screens/shared/states.h"
#include "screens/shared/user_buttons.h"
#include "screens/limits/user_record.h"

namespace {

using namespace user_record;

enum : uint16_t {
    DLG_USER_INFO = 7,
    DLG_USER_INFO_DONE = 8,

    // Name, shown read-only
    IDC_USER_NUMBER = 101,
    IDC_FIRST = 150,
    IDC_LAST = 151,
    IDC_MIDDLE = 152,
    IDC_HANDLE = 154,

    // Editable fields
    IDC_PASSWORD = 119,
    IDC_TITLE = 153,
    IDC_COMPANY = 155,
    IDC_POSITION = 156,
    IDC_ADDRESS = 157,
    IDC_ADDRESS_LINE2 = 158,
    IDC_CITY = 159,
    IDC_STATE = 160,
    IDC_POSTAL = 161,
    IDC_COUNTRY = 162,
    IDC_DATE_OF_BIRTH = 163,
    IDC_PHONE_HOME = 165,
    IDC_PHONE_WORK = 166,
    IDC_PHONE_FAX = 167,
    IDC_PHONE_BBS = 168,

    // "Users Records", shown read-only
    IDC_FIRST_CALL = 169,
    IDC_FIRST_CALL_FROM = 170,
    IDC_LAST_CALL = 171,
    IDC_LAST_CALL_FROM = 172,
    IDC_TOTAL_CALLS = 173,
    IDC_FILES_UPLOADED = 174,
    IDC_BYTES_UPLOADED = 175,
    IDC_FILES_DOWNLOADED = 176,
    IDC_BYTES_DOWNLOADED = 177,
    IDC_TOTAL_REVENUE = 178,
};

// Character limits set when the screen opens, in the order they are set.
constexpr EditLimit kEditLimits[] = {
    {IDC_TITLE, 10},        {IDC_COMPANY, 50},       {IDC_POSITION, 20},   {IDC_ADDRESS, 40},
    {IDC_ADDRESS_LINE2, 40}, {IDC_CITY, 40},         {IDC_STATE, 2},       {IDC_POSTAL, 10},
    {IDC_COUNTRY, 40},      {IDC_DATE_OF_BIRTH, 10}, {IDC_PHONE_HOME, 40}, {IDC_PHONE_WORK, 40},
    {IDC_PHONE_FAX, 40},    {IDC_PHONE_BBS, 40},     {IDC_PASSWORD, 20},
};

// A text field of the record and the control that shows it.
struct ShownText {
    uint16_t control;
    RecordField field;
    bool editable;
};

// The fill up to the date of birth, in the order it is shown.
constexpr ShownText kNameAndAddress[] = {
    {IDC_FIRST, kFirst, false},        {IDC_MIDDLE, kMiddle, false},  {IDC_LAST, kLast, false},
    {IDC_TITLE, kTitle, true},         {IDC_HANDLE, kHandle, false},  {IDC_COMPANY, kCompany, true},
    {IDC_POSITION, kPosition, true},   {IDC_ADDRESS, kAddress1, true}, {IDC_ADDRESS_LINE2, kAddress2, true},
    {IDC_CITY, kCity, true},           {IDC_STATE, kState, true},     {IDC_POSTAL, kPostal, true},
    {IDC_COUNTRY, kCountry, true},
};

// After the date of birth and the password: the phones.
constexpr ShownText kPhones[] = {
    {IDC_PHONE_HOME, kPhoneHome, true}, {IDC_PHONE_WORK, kPhoneWork, true},
    {IDC_PHONE_FAX, kPhoneFax, true},   {IDC_PHONE_BBS, kPhoneBBS, true},
};

// The counts of the records frame: signed decimal whatever the value.
struct ShownCount {
    uint16_t control;
    RecordField field;  // 16 or 32 bits
};
constexpr ShownCount kCounts[] = {
    {IDC_TOTAL_CALLS, kTotalCalls},
    {IDC_FILES_UPLOADED, kFilesUploaded},
    {IDC_BYTES_UPLOADED, kBytesUploaded},
    {IDC_FILES_DOWNLOADED, kFilesDownloaded},
    {IDC_BYTES_DOWNLOADED, kBytesDownloaded},
};

// Save steps: one row a command, in the order each step builds them. The
// phone edits take 40 characters but at most 20 reach the record.
constexpr StepField kAddressFields[] = {
    {IDC_TITLE, 11, KIND_TEXT, "Title"},
    {IDC_COMPANY, 51, KIND_TEXT, "Company"},
    {IDC_POSITION, 21, KIND_TEXT, "Position"},
    {IDC_ADDRESS, 41, KIND_TEXT, "Address1"},
    {IDC_ADDRESS_LINE2, 41, KIND_TEXT, "Address2"},
    {IDC_CITY, 41, KIND_TEXT, "City"},
    {IDC_STATE, 3, KIND_TEXT, "State"},
};
constexpr SaveStep kSaveAddress = MakeSaveStep(kSaveToUser, kAddressFields);

constexpr StepField kContactFields[] = {
    {IDC_POSTAL, 11, KIND_TEXT, "Postal"},
    {IDC_COUNTRY, 41, KIND_TEXT, "Country"},
    {IDC_PASSWORD, 21, KIND_TEXT, "Password"},
    {IDC_DATE_OF_BIRTH, 21, KIND_DATE, "birth"},
    {IDC_PHONE_HOME, 21, KIND_TEXT, "PhoneHome"},
    {IDC_PHONE_WORK, 21, KIND_TEXT, "PhoneWork"},
    {IDC_PHONE_FAX, 21, KIND_TEXT, "PhoneFax"},
    {IDC_PHONE_BBS, 21, KIND_TEXT, "PhoneBBS"},
};
constexpr SaveStep kSaveContact = MakeSaveStep(kSaveToUser, kContactFields);

// Exit and every control not named here are the host's (result 2, nothing touched).
constexpr ButtonRow kUserInfoButtons[] = {
    {IDC_UPDATE, ST_USER_INFO_SAVE_ADDRESS},
    kToNewUser, kToSecurity, kToLimits, kToCredits, kToUsersMail, kToUsersLog, kToMain,
};

enum : uint32_t { kBirthTextSize = 11 };

// An edit's text is remembered for the save.
void ShowTexts(PluginHandle h, ShownFields* shown, const uint8_t* record, const ShownText* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (rows[i].editable) ShowRecordTextEdit(h, shown, rows[i].control, record, rows[i].field);
        else SetRecordText(h, rows[i].control, record, rows[i].field);
    }
}

}  // namespace

int16_t UserInfoOpen(PluginHandle h) {
    return OpenUserRecordScreen(h, DLG_USER_INFO, kEditLimits, CountOf(kEditLimits), ST_USER_INFO_WAIT);
}

void UserInfoFill(PluginHandle h, const uint8_t* record) {
    InstanceRecord* instance = LockRecord(h);
    // Not shown here, but the credit and call-log screens show it next.
    UserDisplayName(record, instance->currentUserName, sizeof instance->currentUserName);

    SetNumber(h, IDC_USER_NUMBER, RecordInt32(record, kId));
    ForgetShownFields(&instance->shown);
    ShowTexts(h, &instance->shown, record, kNameAndAddress, CountOf(kNameAndAddress));
    ShowDateEdit(h, &instance->shown, IDC_DATE_OF_BIRTH, RecordInt32(record, kBirth), kBirthTextSize);
    // What the record holds for the password (a host may hold a stand-in) is
    // never written back: only a password typed is sent.
    ShowRecordTextEdit(h, &instance->shown, IDC_PASSWORD, record, kPassword, false);
    ShowTexts(h, &instance->shown, record, kPhones, CountOf(kPhones));

    SetDateText(h, IDC_FIRST_CALL, RecordInt32(record, kFirstCall));
    SetRecordText(h, IDC_FIRST_CALL_FROM, record, kFirstCallFrom);
    SetDateText(h, IDC_LAST_CALL, RecordInt32(record, kLastCall));
    SetRecordText(h, IDC_LAST_CALL_FROM, record, kLastCallFrom);
    for (const ShownCount& count : kCounts) SetNumber(h, count.control, RecordNumber(record, count.field));
    ShowMoney(h, IDC_TOTAL_REVENUE, RecordInt32(record, kTotalRevenue));

    ReleaseRecord(h);
    HostSetState(h, ST_USER_INFO);
    HostShowDialog(h);
}

int16_t UserInfoPress(PluginHandle h, uint16_t control) {
    return PressButton(h, kUserInfoButtons, control);
}

int16_t UserInfoSaveAddress(PluginHandle h) {
    return RunSaveStep(h, kSaveForCurrentUser, kSaveAddress, ST_USER_INFO_SAVE_CONTACT, MORE_STEPS_FOLLOW);
}

int16_t UserInfoSaveContact(PluginHandle h) {
    return RunSaveStep(h, kSaveForCurrentUser, kSaveContact, ST_USER_INFO_DONE, LAST_SAVE_STEP);
}

int16_t UserInfoDoneOpen(PluginHandle h) { return OpenShowOnlyScreen(h, DLG_USER_INFO_DONE); }

int16_t UserInfoDonePress(PluginHandle h, uint16_t control) {
    return PressButton(h, kUserSavedButtons, control);
}

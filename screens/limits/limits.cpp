// The limits screen ("USERS LIMITS") and its confirmation ("LIMITS UPDATE
// COMPLETE"): time and byte limits, remaining quotas and account data of the
// current user, saved in three steps.
#include "screens/limits/limits.h"

#include <stdio.h>

#include "commands/command_text.h"
#include "commands/money_display.h"
#include "commands/shown_fields.h"
#include "host/host_services.h"
#include "host/records.h"
#include "instance/instance_record.h"
#include "screens/shared/buttons.h"
#include "screens/shared/controls.h"
#include "screens/shared/screen.h"
#include "screens/shared/states.h"
#include "screens/shared/user_buttons.h"
#include "screens/limits/user_record.h"

namespace {

using namespace user_record;

// The byte control of each pair is numbered one below its time control, such as 200 and 201 for
// the call. The periods are out of order, though: forever (204, 205) comes before month and week,
// so use the names and not arithmetic on the numbers.
enum : uint16_t {
    DLG_LIMITS = 5,
    DLG_LIMITS_DONE = 6,

    // Header
    IDC_USER_NUMBER = 100,
    IDC_NAME = 101,
    IDC_HANDLE = 102,
    IDC_LOCATION = 103,

    // "Limits" frame: Time and Bytes columns
    IDC_CALL_TIME = 201,
    IDC_CALL_BYTES = 200,
    IDC_DAY_TIME = 203,
    IDC_DAY_BYTES = 202,
    IDC_WEEK_TIME = 209,
    IDC_WEEK_BYTES = 208,
    IDC_MONTH_TIME = 207,
    IDC_MONTH_BYTES = 206,
    IDC_FOREVER_TIME = 205,
    IDC_FOREVER_BYTES = 204,

    // "Remaining" frame
    IDC_DAY_TIME_LEFT = 211,
    IDC_DAY_BYTES_LEFT = 210,
    IDC_WEEK_TIME_LEFT = 215,
    IDC_WEEK_BYTES_LEFT = 214,
    IDC_MONTH_TIME_LEFT = 213,
    IDC_MONTH_BYTES_LEFT = 212,

    // Account
    IDC_EXPIRATION = 231,
    IDC_BALANCE = 230,
    IDC_LOCAL_ID = 240,
    IDC_REMOTE_ID = 241,
    IDC_OTHER_MAIL_READABLE = 235,
};

// Character limits set when the screen opens, in the order they are set.
constexpr EditLimit kEditLimits[] = {
    {IDC_CALL_TIME, 5},       {IDC_DAY_TIME, 5},        {IDC_WEEK_TIME, 5},
    {IDC_MONTH_TIME, 5},      {IDC_FOREVER_TIME, 5},    {IDC_CALL_BYTES, 9},
    {IDC_DAY_BYTES, 9},       {IDC_WEEK_BYTES, 9},      {IDC_MONTH_BYTES, 9},
    {IDC_FOREVER_BYTES, 9},   {IDC_DAY_TIME_LEFT, 5},   {IDC_WEEK_TIME_LEFT, 5},
    {IDC_MONTH_TIME_LEFT, 5}, {IDC_DAY_BYTES_LEFT, 9},  {IDC_WEEK_BYTES_LEFT, 9},
    {IDC_MONTH_BYTES_LEFT, 9}, {IDC_OTHER_MAIL_READABLE, 10}, {IDC_LOCAL_ID, 20},
    {IDC_REMOTE_ID, 60},      {IDC_EXPIRATION, 10},     {IDC_BALANCE, 10},
};

// The number fields of the fill, in the order they are shown. A negative
// value (the empty value among them) shows an empty field.
struct ShownNumber {
    uint16_t control;
    RecordField field;  // 16 or 32 bits
};
// Widths come with the layout fields: kPermTime is 32 bits while the other time fields are 16.
// These 17 rows and the four edits LimitsFill shows one by one make up the 21 controls of
// kEditLimits.
constexpr ShownNumber kShownNumbers[] = {
    {IDC_CALL_TIME, kCallTime},
    {IDC_DAY_TIME, kDayTime},
    {IDC_WEEK_TIME, kWeekTime},
    {IDC_MONTH_TIME, kMonthTime},
    {IDC_FOREVER_TIME, kPermTime},
    {IDC_CALL_BYTES, kCallByte},
    {IDC_DAY_BYTES, kDayByte},
    {IDC_WEEK_BYTES, kWeekByte},
    {IDC_MONTH_BYTES, kMonthByte},
    {IDC_FOREVER_BYTES, kPermByte},
    {IDC_DAY_TIME_LEFT, kDayTimeLeft},
    {IDC_WEEK_TIME_LEFT, kWeekTimeLeft},
    {IDC_MONTH_TIME_LEFT, kMonthTimeLeft},
    {IDC_DAY_BYTES_LEFT, kDayByteLeft},
    {IDC_WEEK_BYTES_LEFT, kWeekByteLeft},
    {IDC_MONTH_BYTES_LEFT, kMonthByteLeft},
    {IDC_OTHER_MAIL_READABLE, kOtherMail},
};

// Save steps: one row a command, in the order each step builds them. A
// remaining-quota row names its period's limit.
constexpr StepField kTimeFields[] = {
    {IDC_CALL_TIME, 21, KIND_NUMBER16, "CallTime"},
    {IDC_DAY_TIME, 21, KIND_NUMBER16, "DayTime"},
    {IDC_WEEK_TIME, 21, KIND_NUMBER16, "WeekTime"},
    {IDC_MONTH_TIME, 21, KIND_NUMBER16, "MonthTime"},
    {IDC_FOREVER_TIME, 21, KIND_NUMBER32, "PermTime"},
    {IDC_DAY_TIME_LEFT, 21, KIND_QUOTA16, "DayTimeLeft", IDC_DAY_TIME},
    {IDC_WEEK_TIME_LEFT, 21, KIND_QUOTA16, "WeekTimeLeft", IDC_WEEK_TIME},
    {IDC_MONTH_TIME_LEFT, 21, KIND_QUOTA16, "MonthTimeLeft", IDC_MONTH_TIME},
};
// Each quota row stands below the limit it names: DayTimeLeft refers to IDC_DAY_TIME, four rows
// above it. The check that follows runs at compile time, so an order it refuses stops the build.
constexpr SaveStep kSaveTime = MakeSaveStep(kSaveToUser, kTimeFields);
static_assert(QuotasFollowTheirLimits(kSaveTime));

// The kinds follow the widths in user_layout.h: byte fields are all 32 bits, while among the time
// fields only PermTime is.
constexpr StepField kBytesFields[] = {
    {IDC_CALL_BYTES, 21, KIND_NUMBER32, "CallByte"},
    {IDC_DAY_BYTES, 21, KIND_NUMBER32, "DayByte"},
    {IDC_WEEK_BYTES, 21, KIND_NUMBER32, "WeekByte"},
    {IDC_MONTH_BYTES, 21, KIND_NUMBER32, "MonthByte"},
    {IDC_FOREVER_BYTES, 21, KIND_NUMBER32, "PermByte"},
    {IDC_DAY_BYTES_LEFT, 21, KIND_QUOTA32, "DayByteLeft", IDC_DAY_BYTES},
    {IDC_WEEK_BYTES_LEFT, 21, KIND_QUOTA32, "WeekByteLeft", IDC_WEEK_BYTES},
    {IDC_MONTH_BYTES_LEFT, 21, KIND_QUOTA32, "MonthByteLeft", IDC_MONTH_BYTES},
};
constexpr SaveStep kSaveBytes = MakeSaveStep(kSaveToUser, kBytesFields);
static_assert(QuotasFollowTheirLimits(kSaveBytes));

constexpr StepField kAccountFields[] = {
    {IDC_OTHER_MAIL_READABLE, 21, KIND_NUMBER32_PARENS, "OtherMail"},
    {IDC_LOCAL_ID, 21, KIND_TEXT, "LocalNet"},
    {IDC_REMOTE_ID, 60, KIND_TEXT, "NetID"},
    {IDC_BALANCE, 15, KIND_MONEY, "Balance"},
    {IDC_EXPIRATION, 21, KIND_DATE, "expiration"},
};
// There is no quota row here, hence no order check. These five rows and the eight in each of the
// other two steps cover the 21 controls of kEditLimits; a new edit needs a row in one of the steps
// to be saved.
constexpr SaveStep kSaveAccount = MakeSaveStep(kSaveToUser, kAccountFields);

// Exit and every control not named here are the host's (result 2, nothing touched).
constexpr ButtonRow kLimitsButtons[] = {
    {IDC_UPDATE, ST_LIMITS_SAVE_TIME},
    kToNewUser, kToSecurity, kToUserInfo, kToCredits, kToUsersMail, kToUsersLog, kToMain,
};

// The text stays empty for a negative value, but the value itself is still handed on with it. Zero
// counts as a real number: 0 shows "0", 60 shows "60", -1 shows nothing. The longest text,
// 2147483647, takes 11 of the 16 bytes with its terminator.
void ShowNumber(PluginHandle h, ShownFields* shown, const uint8_t* record, const ShownNumber& number) {
    const int32_t value = RecordNumber(record, number.field);
    char text[16] = "";
    if (value >= 0) snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    ShowValueEdit(h, shown, number.control, text, value);
}

}  // namespace

int16_t LimitsOpen(PluginHandle h) {
    return OpenUserRecordScreen(h, DLG_LIMITS, kEditLimits, CountOf(kEditLimits), ST_LIMITS_WAIT);
}

// Fills every control before the dialog is shown, and moves to ST_LIMITS last, so button presses
// are handled only once the fields are in place. The name is composed into the instance first
// because the header line is set from there.
void LimitsFill(PluginHandle h, const uint8_t* record) {
    InstanceRecord* instance = LockRecord(h);
    UserDisplayName(record, instance->currentUserName, sizeof instance->currentUserName);

    SetNumber(h, IDC_USER_NUMBER, RecordInt32(record, kId));
    HostSetItemText(h, IDC_NAME, instance->currentUserName);
    SetRecordText(h, IDC_HANDLE, record, kHandle);

    // One byte more than the field width leaves room for a terminator even if a field is filled to
    // its last byte.
    char city[kCity.width + 1], state[kState.width + 1], country[kCountry.width + 1];
    RecordText(record, kCity, city, sizeof city);
    RecordText(record, kState, state, sizeof state);
    RecordText(record, kCountry, country, sizeof country);
    // At full width the three parts and the five separator characters take 90 bytes, so nothing is
    // cut. The separators stay when a part is empty.
    char location[160];
    snprintf(location, sizeof location, "%s, %s   %s", city, state, country);
    HostSetItemText(h, IDC_LOCATION, location);

    // The calls below that show an edit all share this one set, so it has to be cleared before the
    // first of them and not between them.
    ForgetShownFields(&instance->shown);
    for (const ShownNumber& field : kShownNumbers) ShowNumber(h, &instance->shown, record, field);

    // Dates are always the host's text, the empty date too, so an untouched
    // field reads back to the value it came from.
    enum : uint32_t { kExpirationTextSize = 20 };
    ShowDateEdit(h, &instance->shown, IDC_EXPIRATION, RecordInt32(record, kExpiration), kExpirationTextSize);

    char money[kMoneyTextSize];
    ShownMoneyText(h, RecordInt32(record, kBalance), money);
    ShowValueEdit(h, &instance->shown, IDC_BALANCE, money, RecordInt32(record, kBalance));

    // The edit limits, 20 and 60 characters, are one less than the widths of these two fields, 21
    // and 61, which leaves the terminator its place.
    ShowRecordTextEdit(h, &instance->shown, IDC_LOCAL_ID, record, kLocalNet);
    ShowRecordTextEdit(h, &instance->shown, IDC_REMOTE_ID, record, kNetID);

    ReleaseRecord(h);
    HostShowDialog(h);
    HostSetState(h, ST_LIMITS);
}

int16_t LimitsPress(PluginHandle h, uint16_t control) {
    return PressButton(h, kLimitsButtons, control);
}

// First link of the save chain that Update starts: time, bytes, account, then ST_LIMITS_DONE. Each
// step names its successor, so a step added or removed means changing the one before it too.
int16_t LimitsSaveTime(PluginHandle h) {
    return RunSaveStep(h, kSaveForCurrentUser, kSaveTime, ST_LIMITS_SAVE_BYTES, MORE_STEPS_FOLLOW);
}

int16_t LimitsSaveBytes(PluginHandle h) {
    return RunSaveStep(h, kSaveForCurrentUser, kSaveBytes, ST_LIMITS_SAVE_ACCOUNT, MORE_STEPS_FOLLOW);
}

// The only step marked as last; the two before it announce that more follow. Its next state opens
// the confirmation.
int16_t LimitsSaveAccount(PluginHandle h) {
    return RunSaveStep(h, kSaveForCurrentUser, kSaveAccount, ST_LIMITS_DONE, LAST_SAVE_STEP);
}

int16_t LimitsDoneOpen(PluginHandle h) { return OpenShowOnlyScreen(h, DLG_LIMITS_DONE); }

int16_t LimitsDonePress(PluginHandle h, uint16_t control) {
    return PressButton(h, kUserSavedButtons, control);
}

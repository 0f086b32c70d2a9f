/*
 * Routes each host call to a screen function by looking up the instance's state, which the host
 * keeps and the functions change, in one of three constant tables. Process and dialog calls run
 * the first matching row and return its result, while a data call tests every row against the
 * current state, so one delivery can pass through several. The call log shows the path: LogQuery
 * sets the wait state and starts the query, deliveries create and fill the list, then LogListShow
 * and LogListPress serve the finished screen.
 */
#include "plugin/dispatch.h"

#include <stddef.h>

#include "host/host_services.h"
#include "screens/shared/states.h"
#include "screens/calllog/call_log.h"
#include "screens/credits/credit_edit.h"
#include "screens/credits/credit_list.h"
#include "screens/flags/flags.h"
#include "screens/limits/limits.h"
#include "screens/mail/mail_list.h"
#include "screens/mail/mail_reader.h"
#include "screens/menu/main_menu.h"
#include "screens/preferences/preferences.h"
#include "screens/userinfo/user_info.h"
#include "screens/users/user_lookups.h"
#include "screens/users/user_search.h"

namespace {

int16_t StartInstance(PluginHandle h) {
    HostSetState(h, ST_MAIN_MENU);  // the main menu is created by the next call
    return PROCESS_MORE;
}

// PLUGPROCESS: the one action of each state. States not listed have none.
struct ProcessRow {
    uint16_t state;
    int16_t (*action)(PluginHandle);
};
// The first match wins, so a state listed twice would never reach its second row.
// ST_CREDIT_RANGE_OPEN and ST_CREDIT_RANGE share one action, but only the latter also has a row in
// kDialog.
constexpr ProcessRow kProcess[] = {
    {ST_START, StartInstance},
    {ST_MAIN_MENU, MainMenuOpen},
    {ST_USER_SEARCH, UserSearchOpen},
    {ST_FLAGS_QUERY, FlagsQuery},
    {ST_FLAG_DELETE_QUERY, FlagDeleteQuery},
    {ST_FLAG_CLEAR, FlagClear},
    {ST_SECURITY_OPEN, SecurityOpen},
    {ST_LIMITS_OPEN, LimitsOpen},
    {ST_USER_INFO_OPEN, UserInfoOpen},
    {ST_CREDIT_RANGE_OPEN, CreditRangeOpen},
    {ST_LIMITS_SAVE_TIME, LimitsSaveTime},
    {ST_LIMITS_SAVE_BYTES, LimitsSaveBytes},
    {ST_LIMITS_SAVE_ACCOUNT, LimitsSaveAccount},
    {ST_USER_INFO_SAVE_ADDRESS, UserInfoSaveAddress},
    {ST_USER_INFO_SAVE_CONTACT, UserInfoSaveContact},
    {ST_LIMITS_DONE, LimitsDoneOpen},
    {ST_USER_INFO_DONE, UserInfoDoneOpen},
    {ST_CREDIT_QUERY, CreditQuery},
    {ST_CREDIT_LIST, CreditListShow},
    {ST_CREDIT_EDIT_OPEN, CreditEditOpen},
    {ST_CREDIT_SAVE_PAYMENT, CreditSavePayment},
    {ST_CREDIT_SAVE_ITEM, CreditSaveItem},
    {ST_CREDIT_DELETE, CreditDeleteOpen},
    {ST_CREDIT_RANGE, CreditRangeOpen},
    {ST_LOG_FILTER, LogFilterOpen},
    {ST_LOG_QUERY, LogQuery},
    {ST_LOG_LIST, LogListShow},
    {ST_LOG_DELETE, LogDeleteOpen},
    {ST_PREFERENCES, PreferencesOpen},
    {ST_PREFERENCES_SAVE, PreferencesSave},
    {ST_MAIL_OPEN, MailOpen},
    {ST_MAIL_QUERY, MailQuery},
    {ST_MAIL_LIST, MailListShow},
    {ST_MAIL_DELETE, MailDeleteOpen},
    {ST_MAIL_READ_OPEN, MailReadOpen},
    {ST_MAIL_READ, MailReadShow},
    {ST_USER_NAME_QUERY, UserNameQuery},
};

// PLUGDIALOG: the states whose screen takes presses.
struct DialogRow {
    uint16_t state;
    int16_t (*handler)(PluginHandle, uint16_t);
};
// The fill states have no row here: a press during ST_LOG_LIST_FILL goes back to the host until
// LogListFill has set ST_LOG_LIST.
constexpr DialogRow kDialog[] = {
    {ST_MAIN_MENU, MainMenuPress},
    {ST_PREFERENCES, PreferencesPress},
    {ST_USER_SEARCH, UserSearchPress},
    {ST_USER_LIST, UserListPress},
    {ST_FLAGS, FlagsPress},
    {ST_LIMITS, LimitsPress},
    {ST_LIMITS_DONE, LimitsDonePress},
    {ST_USER_INFO, UserInfoPress},
    {ST_USER_INFO_DONE, UserInfoDonePress},
    {ST_CREDIT_RANGE, CreditRangePress},
    {ST_CREDIT_LIST, CreditListPress},
    {ST_CREDIT_EDIT, CreditEditPress},
    {ST_CREDIT_DELETE, CreditDeletePress},
    {ST_LOG_FILTER, LogFilterPress},
    {ST_LOG_LIST, LogListPress},
    {ST_LOG_DELETE, LogDeletePress},
    {ST_MAIL_LIST, MailListPress},
    {ST_MAIL_DELETE, MailDeletePress},
    {ST_MAIL_READ, MailReadPress},
};

// PLUGDATA: walked in this order, reading the state afresh before each row,
// so that a list's first delivery creates its screen (which moves the state
// to the fill state) and the next row fills it in the same call.
struct DataRow {
    uint16_t state;
    void (*action)(PluginHandle, int16_t more, const uint8_t* data);
};
// A wait row must stand above its fill row, or the first block would create the screen and never
// be filled in. The lambdas drop the arguments a function does not take. ST_CREDIT_EDIT_OPEN and
// ST_USER_NAME_QUERY are in kProcess too, so those states take both process calls and deliveries.
constexpr DataRow kData[] = {
    {ST_MAIL_READ_WAIT, [](PluginHandle h, int16_t, const uint8_t* d) { MailReadFill(h, d); }},
    {ST_MAIL_LIST_FILL, MailListFill},
    {ST_LOG_LIST_WAIT, [](PluginHandle h, int16_t, const uint8_t*) { LogListCreate(h); }},
    {ST_LOG_LIST_FILL, LogListFill},
    {ST_FLAGS_FILL_WAIT, [](PluginHandle h, int16_t, const uint8_t* d) { FlagsFill(h, d); }},
    {ST_FLAG_DELETE_WAIT, [](PluginHandle h, int16_t, const uint8_t* d) { FlagPick(h, d); }},
    {ST_CREDIT_LIST_WAIT, [](PluginHandle h, int16_t, const uint8_t*) { CreditListCreate(h); }},
    {ST_CREDIT_LIST_FILL, CreditListFill},
    {ST_USER_LIST_WAIT, [](PluginHandle h, int16_t, const uint8_t*) { UserListCreate(h); }},
    {ST_USER_LIST, UserListFill},
    {ST_FLAGS_HEADER_WAIT, [](PluginHandle h, int16_t, const uint8_t* d) { FlagsHeaderFill(h, d); }},
    {ST_LIMITS_WAIT, [](PluginHandle h, int16_t, const uint8_t* d) { LimitsFill(h, d); }},
    {ST_USER_INFO_WAIT, [](PluginHandle h, int16_t, const uint8_t* d) { UserInfoFill(h, d); }},
    {ST_MAIL_HEADER_WAIT, [](PluginHandle h, int16_t, const uint8_t* d) { MailHeaderFill(h, d); }},
    {ST_CREDIT_EDIT_OPEN, [](PluginHandle h, int16_t, const uint8_t* d) { CreditEditFill(h, d); }},
    {ST_USER_NAME_QUERY, [](PluginHandle h, int16_t, const uint8_t* d) { UserNameLookup(h, d); }},
};

}  // namespace

int16_t DispatchProcess(PluginHandle h) {
    const uint16_t state = HostGetState(h);
    for (const ProcessRow& row : kProcess) {
        // Returning here ends the walk, so a state set by the action gets its own action only on
        // the next call.
        if (row.state == state) return row.action(h);
    }
    // Reached in states such as ST_LOG_LIST_WAIT, where the next step comes from a delivery
    // through DispatchData.
    return PROCESS_MORE;
}

int16_t DispatchDialog(PluginHandle h, uint16_t control) {
    const uint16_t state = HostGetState(h);
    for (const DialogRow& row : kDialog) {
        if (row.state == state) return row.handler(h, control);
    }
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}

void DispatchData(PluginHandle h, int16_t more, const uint8_t* data) {
    for (const DataRow& row : kData) {
        // With the log in ST_LOG_LIST_WAIT, LogListCreate sets ST_LOG_LIST_FILL and the next row
        // passes the same block to LogListFill. If more is 0, that sets ST_LOG_LIST, which no row
        // names, so the rest of the walk does nothing.
        if (HostGetState(h) == row.state) row.action(h, more, data);
    }
}

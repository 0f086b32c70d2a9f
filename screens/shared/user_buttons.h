// The buttons the user screens share, and their standard rows: each acts on
// the current user and reads no selection. The lists whose rows name users
// (the users listing, credits, the call log) take the same buttons from the
// selected row, below; the lists of credits and of the call log place their
// own Main at 130.
#pragma once
#include "screens/shared/buttons.h"
#include "screens/shared/states.h"

enum : uint16_t {
    IDC_NEW_USER = 130,
    IDC_SECURITY = 131,
    IDC_LIMITS = 132,
    IDC_USER_INFO = 133,
    IDC_UPDATE = 134,
    IDC_CREDITS = 135,
    IDC_USERS_LOG = 137,
    IDC_USERS_MAIL = 138,
    IDC_MAIN = 250,
};

inline constexpr ButtonRow kToNewUser = {IDC_NEW_USER, ST_USER_SEARCH};
inline constexpr ButtonRow kToSecurity = {IDC_SECURITY, ST_SECURITY_OPEN};
inline constexpr ButtonRow kToLimits = {IDC_LIMITS, ST_LIMITS_OPEN};
inline constexpr ButtonRow kToUserInfo = {IDC_USER_INFO, ST_USER_INFO_OPEN};
inline constexpr ButtonRow kToCredits = {IDC_CREDITS, ST_CREDIT_QUERY, SW_CREDIT_FOR_USER};
// The user is already current: straight to the filter, no name lookup.
inline constexpr ButtonRow kToUsersLog = {IDC_USERS_LOG, ST_LOG_FILTER, SW_LOG_FOR_USER};
inline constexpr ButtonRow kToUsersMail = {IDC_USERS_MAIL, ST_MAIL_OPEN};
inline constexpr ButtonRow kToMain = {IDC_MAIN, ST_MAIN_MENU};

// The screens shown once limits or user info are saved.
inline constexpr ButtonRow kUserSavedButtons[] = {
    kToNewUser, kToUserInfo, kToSecurity, kToLimits, kToCredits, kToUsersMail, kToUsersLog, kToMain,
};

// On a list whose rows name users, Credits and Users Log look the selected
// user's name up before their screen opens.
inline constexpr ButtonRow kLookUpThenCredits = {IDC_CREDITS, ST_USER_NAME_QUERY,
                                                 SW_CREDIT_FOR_USER | SW_LOOKUP_THEN_CREDITS};
inline constexpr ButtonRow kLookUpThenUsersLog = {IDC_USERS_LOG, ST_USER_NAME_QUERY,
                                                  SW_LOG_FOR_USER | SW_LOOKUP_THEN_LOG};

// The same row on a list whose rows name users: the selected row's user
// becomes current first (as use says), and with no row selected the press
// goes to withoutRow instead.
constexpr ButtonRow ForRowUser(ButtonRow row, uint16_t withoutRow, RowUse use = ROW_USER) {
    row.use = use;
    row.withoutRow = withoutRow;
    return row;
}

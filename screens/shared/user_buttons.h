// The buttons the user screens share, and their standard rows: each acts on
// the current user and reads no selection. The lists of credits and of the
// call log place Main at 130 and pick users from their rows; they keep their
// own rows.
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

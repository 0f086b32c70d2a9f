// The buttons the mail list and the mail reader share: they act on the user
// whose mail is shown and read no selection.
#pragma once
#include "plugin/buttons.h"
#include "plugin/states.h"

enum : uint16_t {
    IDC_MAIL_SECURITY = 131,
    IDC_MAIL_LIMITS = 132,
    IDC_MAIL_USER_INFO = 133,
    IDC_MAIL_USERS_LOG = 137,
    IDC_MAIL_CREDITS = 135,
    IDC_MAIL_NEW_USER = 130,
    IDC_MAIL_MAIN = 250,
};

inline constexpr ButtonRow kMailNavigation[] = {
    {IDC_MAIL_SECURITY, SW_NONE, ST_SECURITY_OPEN, DIALOG_HANDLED},
    {IDC_MAIL_LIMITS, SW_NONE, ST_LIMITS_OPEN, DIALOG_HANDLED},
    {IDC_MAIL_USER_INFO, SW_NONE, ST_USER_INFO_OPEN, DIALOG_HANDLED},
    {IDC_MAIL_USERS_LOG, SW_LOG_FOR_USER, ST_LOG_FILTER, DIALOG_HANDLED},
    {IDC_MAIL_CREDITS, SW_CREDIT_FOR_USER, ST_CREDIT_QUERY, DIALOG_HANDLED},
    {IDC_MAIL_NEW_USER, SW_NONE, ST_USER_SEARCH, DIALOG_HANDLED},
    {IDC_MAIL_MAIN, SW_NONE, ST_MAIN_MENU, DIALOG_HANDLED},
};

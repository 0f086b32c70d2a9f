// State numbers of an instance, kept by the host in its state slot.
// Numbers not listed here are never set.
#pragma once
#include <stdint.h>

enum State : uint16_t {
    ST_START = 0,
    ST_MAIN_MENU = 2,
    ST_USER_SEARCH = 3,
    ST_USER_LIST_WAIT = 4,
    ST_USER_LIST = 5,
    ST_FLAGS_HEADER_WAIT = 6,
    ST_FLAGS_QUERY = 7,
    ST_FLAGS_FILL_WAIT = 9,
    ST_FLAG_DELETE_QUERY = 10,
    ST_FLAG_DELETE_WAIT = 11,
    ST_FLAG_CLEAR = 12,
    ST_FLAGS = 13,
    ST_SECURITY_OPEN = 14,
    ST_LIMITS_OPEN = 15,
    ST_USER_INFO_OPEN = 16,
    ST_USER_INFO_WAIT = 17,
    ST_CREDIT_RANGE_OPEN = 18,
    ST_CREDIT_LIST_WAIT = 19,
    ST_CREDIT_LIST_FILL = 20,
    ST_LIMITS_WAIT = 22,
    ST_LIMITS = 23,
    ST_LIMITS_SAVE_TIME = 24,
    ST_LIMITS_SAVE_BYTES = 25,
    ST_LIMITS_SAVE_ACCOUNT = 26,
    ST_USER_INFO_SAVE_ADDRESS = 27,
    ST_USER_INFO_SAVE_CONTACT = 28,
    ST_LIMITS_DONE = 29,
    ST_USER_INFO = 30,
    ST_USER_INFO_DONE = 31,
    ST_CREDIT_QUERY = 32,
    ST_CREDIT_LIST = 33,
    ST_CREDIT_EDIT_OPEN = 34,
    ST_CREDIT_EDIT = 35,
    ST_CREDIT_SAVE_PAYMENT = 36,
    ST_CREDIT_SAVE_ITEM = 37,
    ST_CREDIT_DELETE = 38,
    ST_CREDIT_RANGE = 40,
    ST_LOG_FILTER = 41,
    ST_LOG_QUERY = 42,
    ST_LOG_LIST_WAIT = 43,
    ST_LOG_LIST_FILL = 44,
    ST_LOG_LIST = 45,
    ST_LOG_DELETE = 46,
    ST_PREFERENCES = 47,
    ST_PREFERENCES_SAVE = 48,
    ST_MAIL_OPEN = 49,
    ST_MAIL_HEADER_WAIT = 50,
    ST_MAIL_QUERY = 51,
    ST_MAIL_LIST_FILL = 52,
    ST_MAIL_LIST = 53,
    ST_MAIL_DELETE = 54,
    ST_MAIL_READ_OPEN = 55,
    ST_MAIL_READ_WAIT = 56,
    ST_MAIL_READ = 58,
    ST_USER_NAME_QUERY = 59,
};

// Results of PLUGPROCESS.
enum : int16_t {
    PROCESS_WAIT = 0,      // a screen is up; the instance waits for a press
    PROCESS_MORE = 1,      // step done, more to come (or nothing to do here)
    PROCESS_RANGE_FAILED = 2,  // the credit range screen failed to load
};

// Results of PLUGDIALOG.
enum : int16_t {
    DIALOG_HANDLED = 1,    // the press was acted on
    DIALOG_TO_HOST = 2,    // the press is the host's to handle
};

// Shared control ids. Yes and No of the confirmation screens arrive as their ids.
enum : uint16_t {
    IDC_EXIT = 143,
    IDC_YES = 6,
    IDC_NO = 7,
};

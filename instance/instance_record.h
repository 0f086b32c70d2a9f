// The per-instance working record. The host allocates it (HostAllocData), hands
// out its address on each HostLockData and may move it between calls, so it
// holds no pointers. Fields are packed in the order and widths the host was
// promised; the size passed to HostAllocData is sizeof(InstanceRecord).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "host/types.h"

enum : int {
    kSearchPrefixSize = 6,      // up to 5 characters
    kItemFilterSize = 21,       // up to 20 characters
    kUserNameSize = 141,        // up to 140 characters
    kFlagToClearSize = 11,      // up to 10 characters
    kRowCapacity = 7500,        // entries of rowRecordIds and rowUserIds
    kShownFieldCount = 24,      // the most edits one screen fills (the limits screen: 21)
    kShownTextSize = 258,       // the longest text a fill shows (a credit address), terminator included
};

#pragma pack(push, 1)
// What a fill put into one edit of the screen on display, so that a save can
// tell an untouched edit from an edited one and write the untouched value back
// exactly as it was delivered (or not at all).
struct ShownField {
    uint16_t control;            // 0: slot unused
    uint8_t writable;            // 0: the value cannot be written back as it was delivered
    int32_t value;               // number, money and date edits: the value delivered
    char text[kShownTextSize];   // the text the fill put into the edit
};

struct ShownFields {
    int16_t count;
    ShownField fields[kShownFieldCount];
};

struct InstanceRecord {
    char searchLetter;                     // 'A' to 'Z'
    int8_t searchByLastName;               // nonzero: last names; 0: handles
    char searchPrefix[kSearchPrefixSize];  // empty: search by letter
    char itemFilter[kItemFilterSize];      // empty: no item filter
    int16_t rowCount;
    int32_t currentUserId;
    char currentUserName[kUserNameSize];
    int16_t selectedRow;                   // negative: none
    char flagToClear[kFlagToClearSize];
    int16_t rowsAdded;
    int16_t dateMode;                      // 1 or 2, meaning per screen
    HostDate fromDate;                     // 0: not given
    HostDate toDate;                       // 0: not given
    int32_t rowRecordIds[kRowCapacity];
    int32_t rowUserIds[kRowCapacity];
    int32_t currentMailId;
    HostMoney creditTotal;
    int16_t logForUser;
    int16_t creditForUser;
    int16_t logShowNewUsers;               // log entry code 15
    int16_t logShowDownloads;              // code 8
    int16_t logShowUploads;                // code 7
    int16_t logShowCreditEntries;          // code 14
    int16_t logShowPagedSysop;             // code 17
    int16_t nameLookupThenCredits;         // nonzero: name lookup goes on to the credit list
    int16_t logShowLoggedIn;               // code 1
    // Beyond the fields above, which keep their promised offsets: the edits of
    // the screen on display as its fill left them.
    ShownFields shown;
};
#pragma pack(pop)

// The layout is part of the contract with the host; keep it from drifting.
static_assert(offsetof(InstanceRecord, searchLetter) == 0, "layout");
static_assert(offsetof(InstanceRecord, searchByLastName) == 1, "layout");
static_assert(offsetof(InstanceRecord, searchPrefix) == 2, "layout");
static_assert(offsetof(InstanceRecord, itemFilter) == 8, "layout");
static_assert(offsetof(InstanceRecord, rowCount) == 29, "layout");
static_assert(offsetof(InstanceRecord, currentUserId) == 31, "layout");
static_assert(offsetof(InstanceRecord, currentUserName) == 35, "layout");
static_assert(offsetof(InstanceRecord, selectedRow) == 176, "layout");
static_assert(offsetof(InstanceRecord, flagToClear) == 178, "layout");
static_assert(offsetof(InstanceRecord, rowsAdded) == 189, "layout");
static_assert(offsetof(InstanceRecord, dateMode) == 191, "layout");
static_assert(offsetof(InstanceRecord, fromDate) == 193, "layout");
static_assert(offsetof(InstanceRecord, toDate) == 197, "layout");
static_assert(offsetof(InstanceRecord, rowRecordIds) == 201, "layout");
static_assert(offsetof(InstanceRecord, rowUserIds) == 30201, "layout");
static_assert(offsetof(InstanceRecord, currentMailId) == 60201, "layout");
static_assert(offsetof(InstanceRecord, creditTotal) == 60205, "layout");
static_assert(offsetof(InstanceRecord, logForUser) == 60209, "layout");
static_assert(offsetof(InstanceRecord, creditForUser) == 60211, "layout");
static_assert(offsetof(InstanceRecord, logShowNewUsers) == 60213, "layout");
static_assert(offsetof(InstanceRecord, logShowPagedSysop) == 60221, "layout");
static_assert(offsetof(InstanceRecord, nameLookupThenCredits) == 60223, "layout");
static_assert(offsetof(InstanceRecord, logShowLoggedIn) == 60225, "layout");
static_assert(offsetof(InstanceRecord, shown) == 60227, "layout");

// Lock and release as every handler does; the host's lock does not nest.
InstanceRecord* LockRecord(PluginHandle h);
void ReleaseRecord(PluginHandle h);

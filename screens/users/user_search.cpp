// User search (dialog 2) and user listing (dialog 3). Search asks the host
// for every user; the listing's fill keeps the users that match the letter or
// the "Starting With" prefix, by last name or by handle.
#include "screens/users/user_search.h"

#include <stdio.h>
#include <string.h>

#include "host/host_services.h"
#include "host/records.h"
#include "instance/instance_record.h"
#include "screens/shared/buttons.h"
#include "screens/shared/controls.h"
#include "screens/shared/screen.h"
#include "screens/shared/states.h"
#include "commands/text.h"
#include "screens/shared/user_buttons.h"
#include "screens/users/user_layouts.h"

namespace {

enum : uint16_t {
    DLG_USER_SEARCH = 2,
    DLG_USER_LIST = 3,

    // Search screen.
    IDC_LETTERS = 101,
    IDC_STARTING_WITH = 12,
    IDC_SEARCH = 11,
    IDC_MAIN_MENU = 250,
    IDC_LAST_NAME = 102,
    IDC_HANDLE = 103,

    // User listing.
    IDC_USERS = 101,
};

namespace layout = user_index_record;

constexpr int16_t kPrefixMax = kSearchPrefixSize - 1;

// ---------------------------------------------------------------- search screen

constexpr ButtonRow kSearchButtons[] = {
    {IDC_MAIN_MENU, ST_MAIN_MENU},
    kExitToHost,
};

// Reads the "Starting With" edit into the prefix, without its leading blanks;
// trailing blanks stay, since they are part of what the sysop asked for.
void ReadPrefix(PluginHandle h, InstanceRecord* record) {
    char* prefix = record->searchPrefix;
    prefix[0] = '\0';
    if (HostGetItemTextLength(h, IDC_STARTING_WITH) > 0) {
        HostGetItemText(h, IDC_STARTING_WITH, prefix, kSearchPrefixSize);
    }
    // The edit's reported length may exceed what fits; only what was read counts.
    prefix[kPrefixMax] = '\0';
    size_t n = strlen(prefix);
    size_t lead = 0;
    while (lead < n && prefix[lead] == ' ') ++lead;
    memmove(prefix, prefix + lead, n - lead + 1);
}

int16_t Search(PluginHandle h) {
    InstanceRecord* record = LockRecord(h);
    const int16_t row = HostListGetSelection(h, IDC_LETTERS);
    ReadPrefix(h, record);
    record->searchLetter = static_cast<char>('A' + row);
    record->rowCount = 0;
    record->searchByLastName = HostIsItemChecked(h, IDC_LAST_NAME) ? 1 : 0;
    HostSetState(h, ST_USER_LIST_WAIT);
    // Every user comes back; the fill does the matching.
    HostQuery(h, "user", layout::kFields, nullptr);
    ReleaseRecord(h);
    return DIALOG_HANDLED;
}

// ---------------------------------------------------------------- matching

bool SameFolded(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (FoldUpper(a[i]) != FoldUpper(b[i])) return false;
    }
    return true;
}

bool MatchesLetter(const char* text, char letter) {
    // A letter outside A to Z (no row selected) matches nothing, so a name
    // that begins with anything but a letter never matches in letter mode.
    if (letter < 'A' || letter > 'Z') return false;
    return FoldUpper(text[0]) == letter;
}

// A last name must be at least as long as the prefix.
bool LastNameMatchesPrefix(const char* last, const char* prefix, size_t p) {
    return strlen(last) >= p && SameFolded(last, prefix, p);
}

// A handle is compared only over its own length, so a shorter handle that is
// the prefix's beginning matches, and an empty handle matches every prefix.
bool HandleMatchesPrefix(const char* handle, const char* prefix, size_t p) {
    const size_t n = strlen(handle);
    return SameFolded(handle, prefix, n < p ? n : p);
}

struct UserIndex {
    int32_t id;
    char last[layout::kLast.width + 1];
    char first[layout::kFirst.width + 1];
    char handle[layout::kHandle.width + 1];
};

void ReadUserIndex(const uint8_t* rec, UserIndex* out) {
    out->id = RecordInt32(rec, layout::kId);
    RecordText(rec, layout::kLast, out->last, sizeof out->last);
    RecordText(rec, layout::kFirst, out->first, sizeof out->first);
    RecordText(rec, layout::kHandle, out->handle, sizeof out->handle);
}

bool Matches(const InstanceRecord* record, const UserIndex& user, const char* prefix, size_t p) {
    const char* name = record->searchByLastName ? user.last : user.handle;
    if (p == 0) return MatchesLetter(name, record->searchLetter);
    return record->searchByLastName ? LastNameMatchesPrefix(name, prefix, p)
                                    : HandleMatchesPrefix(name, prefix, p);
}

// ---------------------------------------------------------------- listing buttons

// One row a button of the listing; a button that picks a user makes the
// selected row's user current first, or goes back to the search without one.
constexpr ButtonRow kListingButtons[] = {
    ForRowUser(kToSecurity, ST_USER_SEARCH),
    ForRowUser(kToLimits, ST_USER_SEARCH),
    ForRowUser(kToUserInfo, ST_USER_SEARCH),
    ForRowUser(kLookUpThenCredits, ST_USER_SEARCH),
    ForRowUser(kLookUpThenUsersLog, ST_USER_SEARCH),
    ForRowUser(kToUsersMail, ST_USER_SEARCH),
    kToMain,
    kToNewUser,
    kExitToHost,
};

}  // namespace

int16_t UserSearchOpen(PluginHandle h) {
    InstanceRecord* record = LockRecord(h);
    record->rowsAdded = 0;
    record->searchPrefix[0] = '\0';
    ReleaseRecord(h);
    if (!LoadScreen(h, DLG_USER_SEARCH)) return PROCESS_WAIT;

    record = LockRecord(h);
    record->rowCount = 0;
    HostLimitItemText(h, IDC_STARTING_WITH, kPrefixMax);
    // Row r of the letter list is the letter 'A' + r.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char text[2] = {letter, '\0'};
        HostListAddString(h, IDC_LETTERS, text);
    }
    HostCheckItem(h, IDC_LAST_NAME);
    HostListSetSelection(h, IDC_LETTERS, 0);
    ReleaseRecord(h);
    HostShowDialog(h);
    return PROCESS_WAIT;
}

int16_t UserSearchPress(PluginHandle h, uint16_t control) {
    if (control == IDC_SEARCH) return Search(h);
    return PressButton(h, kSearchButtons, control);
}

void UserListCreate(PluginHandle h) {
    LoadScreen(h, DLG_USER_LIST);  // a missing screen does not stop the fill
    HostSetState(h, ST_USER_LIST);
}

void UserListFill(PluginHandle h, int16_t more, const uint8_t* block) {
    InstanceRecord* record = LockRecord(h);
    const char* prefix = record->searchPrefix;
    const size_t p = strnlen(prefix, kPrefixMax);  // empty: letter mode

    // The rows go on from the count the listing holds; the search cleared it.
    record->rowsAdded = record->rowCount;
    const int32_t count = block ? ResultBlockCount(block) : 0;
    for (int32_t i = 0; i < count; ++i) {
        UserIndex user;
        ReadUserIndex(ResultBlockRecord(block, layout::kSize, i), &user);
        if (!Matches(record, user, prefix, p)) continue;
        char row[layout::kLast.width + 2 + layout::kFirst.width + 1];
        if (record->searchByLastName) snprintf(row, sizeof row, "%s, %s", user.last, user.first);
        else CopyText(row, sizeof row, user.handle);
        // The ids hold 7500 rows; matching users beyond them get no row. The
        // row's record is the user.
        AddListRow(h, record, IDC_USERS, row, user.id, user.id);
    }
    record->rowCount = record->rowsAdded;

    if (more == 0) {
        HostListSetSelection(h, IDC_USERS, 0);
        HostShowDialog(h);
    }
    ReleaseRecord(h);
}

int16_t UserListPress(PluginHandle h, uint16_t control) {
    // The listing acts on the controls it names and leaves everything else be.
    if (!FindButton(kListingButtons, CountOf(kListingButtons), control)) return DIALOG_HANDLED;
    return PressButton(h, kListingButtons, control, IDC_USERS);
}

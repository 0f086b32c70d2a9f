// User search (dialog 2) and user listing (dialog 3). Search asks the host
// for every user; the listing's fill keeps the users that match the letter or
// the "Starting With" prefix, by last name or by handle.
#include "screens/users/user_search.h"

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

// A user is matched on the delivered record itself, field by field within
// its width: a search reads every user of the BBS, most of whom it passes
// over, so nothing is copied before a record is known to match.

// The prefix as the fold compares it, its length p (at most kPrefixMax).
struct FoldedPrefix {
    char text[kSearchPrefixSize];
    size_t p;
};

// The name field a record is matched on.
RecordField NameField(const InstanceRecord* record) {
    return record->searchByLastName ? layout::kLast : layout::kHandle;
}

// Whether name (the field's bytes up to its NUL, never beyond width) matches.
//   Letter mode (p == 0): its first character, upper-cased, is the letter;
//   a letter outside A to Z (no row selected) matches nothing, so a name
//   that begins with anything but a letter never matches.
//   A last name must be at least as long as the prefix.
//   A handle is compared only over its own length, so a shorter handle that
//   is the prefix's beginning matches, and an empty handle matches every prefix.
bool Matches(const char* name, size_t width, bool byLastName, char letter, const FoldedPrefix& prefix) {
    if (prefix.p == 0) return letter >= 'A' && letter <= 'Z' && width > 0 && FoldUpper(name[0]) == letter;
    for (size_t i = 0; i < prefix.p; ++i) {
        // The prefix holds no NUL, so a name that ends first differs here.
        if (i == width || name[i] == '\0') return !byLastName;
        if (FoldUpper(name[i]) != prefix.text[i]) return false;
    }
    return true;
}

// The listing's row of a matching user: "last, first", or the handle alone.
// The row holds both fields whole, so neither is cut.
constexpr size_t kRowSize = layout::kLast.width + 2 + layout::kFirst.width + 1;
static_assert(kRowSize >= layout::kHandle.width, "a row holds a handle");

void RowText(const uint8_t* user, bool byLastName, char (&row)[kRowSize]) {
    if (!byLastName) {
        RecordText(user, layout::kHandle, row, kRowSize);
        return;
    }
    size_t n = RecordText(user, layout::kLast, row, kRowSize);
    row[n++] = ',';
    row[n++] = ' ';
    RecordText(user, layout::kFirst, row + n, kRowSize - n);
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
    FoldedPrefix prefix;
    prefix.p = strnlen(record->searchPrefix, kPrefixMax);  // empty: letter mode
    for (size_t i = 0; i < prefix.p; ++i) prefix.text[i] = FoldUpper(record->searchPrefix[i]);
    const bool byLastName = record->searchByLastName != 0;
    const RecordField name = NameField(record);

    // The rows go on from the count the listing holds; the search cleared it.
    record->rowsAdded = record->rowCount;
    const int32_t count = block ? ResultBlockCount(block) : 0;
    // The ids hold 7500 rows; matching users beyond them get no row, so
    // once the listing is full the rest of the users are not looked at.
    for (int32_t i = 0; i < count && ListHasRoom(record); ++i) {
        const uint8_t* user = ResultBlockRecord(block, layout::kSize, i);
        if (!Matches(reinterpret_cast<const char*>(user + name.offset), name.width, byLastName,
                     record->searchLetter, prefix))
            continue;
        char row[kRowSize];
        RowText(user, byLastName, row);
        // The row's record is the user.
        const int32_t id = RecordInt32(user, layout::kId);
        AddListRow(h, record, IDC_USERS, row, id, id);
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

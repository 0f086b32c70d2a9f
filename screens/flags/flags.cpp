// "Modify Users Flags" (dialog 4): the current user's security flags. Every
// add or remove is one host command, after which the whole screen is built
// again from fresh host data: header, then the flag record, then show.
#include "screens/flags/flags.h"

#include <string.h>

#include "commands/command_text.h"
#include "host/host_services.h"
#include "host/records.h"
#include "instance/instance_record.h"
#include "screens/shared/controls.h"
#include "screens/shared/buttons.h"
#include "screens/shared/screen.h"
#include "screens/shared/states.h"
#include "screens/shared/user_buttons.h"
#include "screens/flags/flag_layout.h"
#include "screens/users/user_layouts.h"

namespace {

enum : uint16_t {
    DLG_FLAGS = 4,
    IDC_FLAG_LIST = 106,
    IDC_FLAG_TO_ADD = 108,
    IDC_ADD_FLAG = 140,
    IDC_DELETE_FLAG = 141,
};

namespace layout = user_flag_record;

constexpr int16_t kFlagMax = layout::kEntryWidth - 1;

// Add Flag: an empty text or one that begins with a space sends nothing.
void SendTypedFlag(PluginHandle h, InstanceRecord* record) {
    char flag[layout::kEntryWidth];
    HostGetItemText(h, IDC_FLAG_TO_ADD, flag, sizeof flag);
    flag[kFlagMax] = '\0';
    if (flag[0] == '\0' || flag[0] == ' ') return;
    ExecuteFlagChange(h, SET_FLAG, record->currentUserId, flag);
}

// Delete Flag: the row picked is kept as the host gives it; the flag is read
// from a fresh record, not from the list.
void KeepSelectedFlag(PluginHandle h, InstanceRecord* record) {
    record->selectedRow = HostListGetSelection(h, IDC_FLAG_LIST);
}

constexpr ButtonRow kFlagButtons[] = {
    WithAction({IDC_ADD_FLAG, ST_SECURITY_OPEN}, SendTypedFlag),
    WithAction({IDC_DELETE_FLAG, ST_FLAG_DELETE_QUERY}, KeepSelectedFlag),
    kToLimits,
    kToUserInfo,
    kToCredits,
    kToUsersMail,
    kToUsersLog,
    kToNewUser,
    kToMain,
    kExitToHost,
};

void QueryFlags(PluginHandle h, const InstanceRecord* record) {
    QueryById(h, "userflag", layout::kFields, "id", record->currentUserId);
}

}  // namespace

int16_t SecurityOpen(PluginHandle h) {
    LoadScreen(h, DLG_FLAGS);  // not looked at: the header and flags follow anyway
    HostLimitItemText(h, IDC_FLAG_TO_ADD, kFlagMax);
    InstanceRecord* record = LockRecord(h);
    HostSetState(h, ST_FLAGS_HEADER_WAIT);
    QueryById(h, "user", user_brief_record::kFields, "id", record->currentUserId);
    ReleaseRecord(h);
    return PROCESS_MORE;
}

int16_t FlagsQuery(PluginHandle h) {
    InstanceRecord* record = LockRecord(h);
    QueryFlags(h, record);
    HostSetState(h, ST_FLAGS_FILL_WAIT);
    ReleaseRecord(h);
    return PROCESS_MORE;
}

void FlagsFill(PluginHandle h, const uint8_t* rec) {
    if (!rec) return;  // the screen is shown only once the flags arrive
    // Row n of the list is entry n of the record; nothing is selected.
    const uint16_t count = RecordUInt16(rec, layout::kCount);
    for (uint16_t i = 0; i < count; ++i) {
        char flag[layout::kEntryWidth];
        RecordText(rec, layout::Entry(i), flag, sizeof flag);
        HostListAddString(h, IDC_FLAG_LIST, flag);
    }
    HostShowDialog(h);
    HostSetState(h, ST_FLAGS);
}

int16_t FlagDeleteQuery(PluginHandle h) {
    // The flag to remove is taken from a fresh record, not from the list on display.
    InstanceRecord* record = LockRecord(h);
    HostSetState(h, ST_FLAG_DELETE_WAIT);
    QueryFlags(h, record);
    ReleaseRecord(h);
    return PROCESS_MORE;
}

void FlagPick(PluginHandle h, const uint8_t* rec) {
    if (!rec) return;
    InstanceRecord* record = LockRecord(h);
    const int32_t row = record->selectedRow;
    if (row >= 0 && row < RecordUInt16(rec, layout::kCount)) {
        RecordText(rec, layout::Entry(static_cast<size_t>(row)), record->flagToClear, kFlagToClearSize);
        HostSetState(h, ST_FLAG_CLEAR);
    } else {
        HostSetState(h, ST_SECURITY_OPEN);
    }
    ReleaseRecord(h);
}

int16_t FlagClear(PluginHandle h) {
    InstanceRecord* record = LockRecord(h);
    char flag[kFlagToClearSize];
    const size_t n = strnlen(record->flagToClear, kFlagToClearSize - 1);
    memcpy(flag, record->flagToClear, n);
    flag[n] = '\0';
    ExecuteFlagChange(h, CLEAR_FLAG, record->currentUserId, flag);  // the flag comes from the host's record
    HostSetState(h, ST_SECURITY_OPEN);
    ReleaseRecord(h);
    return PROCESS_MORE;
}

int16_t FlagsPress(PluginHandle h, uint16_t control) { return PressButton(h, kFlagButtons, control); }

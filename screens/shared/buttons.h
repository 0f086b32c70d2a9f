// Button tables: one row a button, walked by one small function, so that each
// screen's handler reads like its table.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "host/types.h"
#include "instance/instance_record.h"
#include "screens/shared/states.h"

// Switches a press writes into the instance record before it moves on.
enum ButtonSwitch : uint8_t {
    SW_NONE = 0,
    SW_CREDIT_FOR_USER = 1 << 0,      // creditForUser := 1
    SW_LOG_FOR_USER = 1 << 1,         // logForUser := 1
    SW_LOOKUP_THEN_CREDITS = 1 << 2,  // nameLookupThenCredits := 1
    SW_LOOKUP_THEN_LOG = 1 << 3,      // nameLookupThenCredits := 0
};

// How a press uses the selected row of the screen's list.
enum RowUse : uint8_t {
    ROW_NOT_READ,        // the selection is not asked for
    ROW_USER,            // the row's user becomes the current user
    ROW_ENTRY,           // as ROW_USER, and the row is the one to edit or delete
    ROW_MAIL,            // as ROW_ENTRY, and the row's mail becomes the current mail
    ROW_USER_OR_LISTED,  // as ROW_USER; with no row, a list of one user's credits
                         // keeps that user and the press goes ahead
};

// Whether a press takes the instance record's lock. A press without it only
// moves the state: it writes no switches and reads no row.
enum ButtonLock : uint8_t { LOCKS, NO_LOCK };

// nextState value that leaves the state as it is.
enum : uint16_t { kKeepState = 0xFFFF };

// What a press does beyond its switches, under the lock: a command handed to
// the host, a selection kept.
using ButtonAction = void (*)(PluginHandle h, InstanceRecord* record);

// One button. Rows name what they differ in; the rest default to a plain
// locked press that moves on and is handled.
struct ButtonRow {
    uint16_t control;
    uint16_t nextState = kKeepState;
    uint8_t switches = SW_NONE;         // ButtonSwitch bits, written when the press goes ahead
    RowUse use = ROW_NOT_READ;
    uint16_t withoutRow = kKeepState;   // next state when the row the press needs is missing
    int16_t result = DIALOG_HANDLED;    // PLUGDIALOG result
    ButtonLock lock = LOCKS;
    ButtonAction action = nullptr;      // run when the press goes ahead, before the switches
};

// The same row without the lock.
constexpr ButtonRow Unlocked(ButtonRow row) {
    row.lock = NO_LOCK;
    return row;
}

// The same row with an action (it keeps the lock the action needs).
constexpr ButtonRow WithAction(ButtonRow row, ButtonAction action) {
    row.action = action;
    return row;
}

// Exit is the host's, as on every screen.
inline constexpr ButtonRow kExitToHost = {IDC_EXIT, kKeepState, SW_NONE, ROW_NOT_READ, kKeepState, DIALOG_TO_HOST};

template <typename T, size_t N>
constexpr size_t CountOf(const T (&)[N]) { return N; }

// The row of a control, or null when the table does not name it.
const ButtonRow* FindButton(const ButtonRow* table, size_t count, uint16_t control);

void ApplySwitches(InstanceRecord* record, uint8_t switches);

// The selected row of a list, or -1 when none is selected (or the host names
// a row the list never added).
int16_t SelectedListRow(PluginHandle h, const InstanceRecord* record, uint16_t list);

// The press of a table's row: lock (unless the row says not), read the
// list's selection if the row uses it, run the row's action, write the
// switches, set the next state, release, return the row's result. A control the table does not name
// returns 2 and touches nothing.
int16_t PressButton(PluginHandle h, const ButtonRow* table, size_t count, uint16_t control, uint16_t list = 0);

template <size_t N>
int16_t PressButton(PluginHandle h, const ButtonRow (&table)[N], uint16_t control, uint16_t list = 0) {
    return PressButton(h, table, N, control, list);
}

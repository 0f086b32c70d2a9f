// Button tables: one row a button, walked by one small function, so that each
// screen's handler reads like its table.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "host/types.h"
#include "instance/instance_record.h"

// Switches a press writes into the instance record before it moves on.
enum ButtonSwitch : uint8_t {
    SW_NONE = 0,
    SW_CREDIT_FOR_USER = 1 << 0,      // creditForUser := 1
    SW_LOG_FOR_USER = 1 << 1,         // logForUser := 1
    SW_LOOKUP_THEN_CREDITS = 1 << 2,  // nameLookupThenCredits := 1
    SW_LOOKUP_THEN_LOG = 1 << 3,      // nameLookupThenCredits := 0
};

// nextState value that leaves the state as it is.
enum : uint16_t { kKeepState = 0xFFFF };

struct ButtonRow {
    uint16_t control;
    uint8_t switches;     // ButtonSwitch bits
    uint16_t nextState;   // or kKeepState
    int16_t result;       // PLUGDIALOG result
};

template <size_t N>
constexpr size_t CountOf(const ButtonRow (&)[N]) { return N; }

// The row of a control, or null when the table does not name it.
const ButtonRow* FindButton(const ButtonRow* table, size_t count, uint16_t control);

void ApplySwitches(InstanceRecord* record, uint8_t switches);

// The common press: lock, write the row's switches, set its next state,
// release, return its result. A control the table does not name returns 2
// and touches nothing.
int16_t PressButton(PluginHandle h, const ButtonRow* table, size_t count, uint16_t control);

/*
 * Looks up a pressed control in a screen's table and carries out its row on the locked instance
 * record.
 */
#include "plugin/buttons.h"

#include "host/host_services.h"
#include "plugin/states.h"

const ButtonRow* FindButton(const ButtonRow* table, size_t count, uint16_t control) {
    for (size_t i = 0; i < count; ++i) {
        if (table[i].control == control) return &table[i];
    }
    return nullptr;
}

// Clear bits leave their fields unchanged. SW_LOOKUP_THEN_LOG is tested last, so it wins if both
// lookup bits are set: 4 | 8 ends with nameLookupThenCredits at 0.
void ApplySwitches(InstanceRecord* record, uint8_t switches) {
    if (switches & SW_CREDIT_FOR_USER) record->creditForUser = 1;
    if (switches & SW_LOG_FOR_USER) record->logForUser = 1;
    if (switches & SW_LOOKUP_THEN_CREDITS) record->nameLookupThenCredits = 1;
    if (switches & SW_LOOKUP_THEN_LOG) record->nameLookupThenCredits = 0;
}

int16_t PressButton(PluginHandle h, const ButtonRow* table, size_t count, uint16_t control) {
    const ButtonRow* row = FindButton(table, count, control);
    if (!row) return DIALOG_TO_HOST;
    InstanceRecord* record = LockRecord(h);
    ApplySwitches(record, row->switches);
    if (row->nextState != kKeepState) HostSetState(h, row->nextState);
    ReleaseRecord(h);
    return row->result;
}

/*
 * Turns a press into a row lookup, an update of the instance record and a state change. The row
 * picks the path: an unlocked row only moves the state, while a locked one resolves the list
 * selection first, because its action and switches run only if that succeeds.
 */
#include "screens/shared/buttons.h"

#include "host/host_services.h"
#include "screens/shared/states.h"

const ButtonRow* FindButton(const ButtonRow* table, size_t count, uint16_t control) {
    for (size_t i = 0; i < count; ++i) {
        if (table[i].control == control) return &table[i];
    }
    return nullptr;
}

void ApplySwitches(InstanceRecord* record, uint8_t switches) {
    if (switches & SW_CREDIT_FOR_USER) record->creditForUser = 1;
    if (switches & SW_LOG_FOR_USER) record->logForUser = 1;
    if (switches & SW_LOOKUP_THEN_CREDITS) record->nameLookupThenCredits = 1;
    // Written after the line above, so this 0 wins if a row carries both lookup bits.
    if (switches & SW_LOOKUP_THEN_LOG) record->nameLookupThenCredits = 0;
}

int16_t SelectedListRow(PluginHandle h, const InstanceRecord* record, uint16_t list) {
    const int16_t row = HostListGetSelection(h, list);
    // Bounds the index by the rows counted and by the id arrays, so TakeRow can index with it
    // unchecked.
    if (row < 0 || row >= record->rowCount || row >= kRowCapacity) return -1;
    return row;
}

namespace {

// Makes the row's user (and, as the row asks, the row and its mail) current.
void TakeRow(InstanceRecord* record, RowUse use, int16_t row) {
    record->currentUserId = record->rowUserIds[row];
    if (use == ROW_ENTRY || use == ROW_MAIL) record->selectedRow = row;
    if (use == ROW_MAIL) record->currentMailId = record->rowRecordIds[row];
}

}  // namespace

int16_t PressButton(PluginHandle h, const ButtonRow* table, size_t count, uint16_t control, uint16_t list) {
    const ButtonRow* row = FindButton(table, count, control);
    if (!row) return DIALOG_TO_HOST;
    if (row->lock == NO_LOCK) {
        if (row->nextState != kKeepState) HostSetState(h, row->nextState);
        return row->result;
    }
    InstanceRecord* record = LockRecord(h);
    uint16_t next = row->nextState;
    bool goesAhead = true;
    if (row->use != ROW_NOT_READ) {
        const int16_t selected = SelectedListRow(h, record, list);
        if (selected >= 0) {
            TakeRow(record, row->use, selected);
        } else if (!(row->use == ROW_USER_OR_LISTED && record->creditForUser)) {
            goesAhead = false;
            next = row->withoutRow;
        }
    }
    if (goesAhead) {
        // Runs after TakeRow, so the action sees the ids of the row just selected.
        if (row->action) row->action(h, record);
        ApplySwitches(record, row->switches);
    }
    if (next != kKeepState) HostSetState(h, next);
    ReleaseRecord(h);
    return row->result;
}

/*
 * Opens a dialog over the current user's full record and supplies the name and id helpers that go
 * with it. The record asked for here arrives later, in the wait state the caller names.
 */
#include "screens/limits/user_record.h"

#include "host/host_services.h"
#include "instance/instance_record.h"
#include "screens/shared/controls.h"
#include "screens/shared/screen.h"
#include "screens/shared/states.h"

void UserDisplayName(const uint8_t* record, char* out, size_t outSize) {
    RecordDisplayName(record, user_record::kFirst, user_record::kMiddle, user_record::kLast, out, outSize);
}

int16_t OpenUserRecordScreen(PluginHandle h, uint16_t dialog, const EditLimit* limits, size_t count,
                             uint16_t waitState) {
    InstanceRecord* instance = LockRecord(h);
    LoadScreen(h, dialog);
    LimitEdits(h, limits, count);
    // Set before the query, so the answer finds the screen already waiting.
    HostSetState(h, waitState);
    QueryById(h, "user", user_record::kFields, "id", instance->currentUserId);
    ReleaseRecord(h);
    return PROCESS_MORE;
}

int32_t CurrentUserId(const InstanceRecord* record) { return record->currentUserId; }

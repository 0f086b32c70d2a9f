#include "screens/limits/user_record.h"

#include <stdio.h>

#include "commands/command_text.h"
#include "commands/shown_fields.h"
#include "host/host_services.h"
#include "host/records.h"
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
    HostSetState(h, waitState);
    QueryById(h, "user", user_record::kFields, "id", instance->currentUserId);
    ReleaseRecord(h);
    return PROCESS_MORE;
}

int16_t RunUserSaveStep(PluginHandle h, const SaveStep& step, uint16_t nextState, SaveStepPlace place) {
    InstanceRecord* instance = LockRecord(h);
    CommandText text;
    BuildCommandStep(h, step, instance->currentUserId, &instance->shown, &text);
    if (place == LAST_SAVE_STEP) ForgetShownFields(&instance->shown);
    ExecuteCommandText(h, &text);
    HostSetState(h, nextState);
    ReleaseRecord(h);
    return PROCESS_MORE;
}

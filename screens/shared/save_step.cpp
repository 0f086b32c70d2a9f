/*
 * Builds a step's command text from the record and the shown fields, then executes it and advances
 * the state.
 */
#include "screens/shared/save_step.h"

#include "host/host_services.h"
#include "screens/shared/states.h"

int16_t RunSaveStep(PluginHandle h, const SaveRun& run, const SaveStep& step, uint16_t nextState,
                    SaveStepPlace place) {
    InstanceRecord* record = LockRecord(h);
    CommandText text;
    BuildCommandStep(h, step, run.recordId ? run.recordId(record) : 0, &record->shown, &text);
    // Follows the build, which reads these fields; earlier steps keep them for the next one.
    if (place == LAST_SAVE_STEP) ForgetShownFields(&record->shown);
    if (run.order == STATE_BEFORE_EXECUTE) HostSetState(h, nextState);
    ExecuteCommandText(h, &text);
    if (run.order == STATE_AFTER_EXECUTE) HostSetState(h, nextState);
    ReleaseRecord(h);
    return PROCESS_MORE;
}

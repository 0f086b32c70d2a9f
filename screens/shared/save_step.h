// The one way a screen runs a save step: its commands built for the screen's
// record, handed to the host once, and the next state set.
#pragma once
#include <stdint.h>

#include "commands/command_text.h"
#include "commands/shown_fields.h"
#include "host/types.h"
#include "instance/instance_record.h"

// When a save step sets its next state: once the host has taken the text (the
// user screens and the preferences), or before it is handed over (the credit
// screen). The host sees the difference, so it is kept.
enum NextStateOrder : uint8_t { STATE_AFTER_EXECUTE, STATE_BEFORE_EXECUTE };

// What a screen's save steps share: whose record they write, read under the
// lock (null for the settings, which name no record), and when they set their
// next state.
struct SaveRun {
    int32_t (*recordId)(const InstanceRecord* record);
    NextStateOrder order;
};

// Under the instance record's lock: builds the step's commands for run's
// record, forgets the shown fields after the screen's last step, hands the
// text to the host once and sets nextState in run's order. Result 1.
int16_t RunSaveStep(PluginHandle h, const SaveRun& run, const SaveStep& step, uint16_t nextState,
                    SaveStepPlace place);

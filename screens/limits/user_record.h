// The steps the limits and user-information screens share over the full
// user record (its layout: user_layout.h).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "commands/shown_fields.h"
#include "host/types.h"
#include "screens/limits/user_layout.h"
#include "screens/shared/controls.h"
#include "screens/shared/save_step.h"

// The display name: last name, ", ", first name, a space, middle name.
void UserDisplayName(const uint8_t* record, char* out, size_t outSize);

// Opens a screen over the current user's full record: creates the dialog
// (whatever the host did, the limits and the query follow), sets the limits in
// order, moves to waitState and asks for the record. Result 1.
int16_t OpenUserRecordScreen(PluginHandle h, uint16_t dialog, const EditLimit* limits, size_t count,
                             uint16_t waitState);

// The user screens' save steps write the current user's record, and set
// their next state once the host has taken the text.
int32_t CurrentUserId(const InstanceRecord* record);
constexpr SaveRun kSaveForCurrentUser{CurrentUserId, STATE_AFTER_EXECUTE};

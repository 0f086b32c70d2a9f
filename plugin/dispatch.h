// Dispatch by state: each working entry point hands the call to the screen
// family that owns the instance's current state.
#pragma once
#include <stdint.h>

#include "host/types.h"

int16_t DispatchProcess(PluginHandle h);
int16_t DispatchDialog(PluginHandle h, uint16_t control);
void DispatchData(PluginHandle h, int16_t more, const uint8_t* data);

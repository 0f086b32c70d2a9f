// The BBS preferences: host settings shown, the BBS name saved.
#pragma once
#include <stdint.h>

#include "host/types.h"

int16_t PreferencesOpen(PluginHandle h);                       // ST_PREFERENCES
int16_t PreferencesPress(PluginHandle h, uint16_t control);    // ST_PREFERENCES
int16_t PreferencesSave(PluginHandle h);                       // ST_PREFERENCES_SAVE

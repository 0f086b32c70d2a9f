// Time and byte limits, remaining quotas and account data of the current user.
#pragma once
#include <stdint.h>

#include "host/types.h"

int16_t LimitsOpen(PluginHandle h);                            // ST_LIMITS_OPEN
void    LimitsFill(PluginHandle h, const uint8_t* record);     // ST_LIMITS_WAIT
int16_t LimitsPress(PluginHandle h, uint16_t control);         // ST_LIMITS
int16_t LimitsSaveTime(PluginHandle h);                        // ST_LIMITS_SAVE_TIME
int16_t LimitsSaveBytes(PluginHandle h);                       // ST_LIMITS_SAVE_BYTES
int16_t LimitsSaveAccount(PluginHandle h);                     // ST_LIMITS_SAVE_ACCOUNT
int16_t LimitsDoneOpen(PluginHandle h);                        // ST_LIMITS_DONE
int16_t LimitsDonePress(PluginHandle h, uint16_t control);     // ST_LIMITS_DONE

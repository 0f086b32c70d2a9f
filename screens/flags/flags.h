// Security flags of the current user: show, add, delete.
#pragma once
#include <stdint.h>

#include "host/types.h"

int16_t SecurityOpen(PluginHandle h);                          // ST_SECURITY_OPEN
int16_t FlagsQuery(PluginHandle h);                            // ST_FLAGS_QUERY
void    FlagsFill(PluginHandle h, const uint8_t* record);      // ST_FLAGS_FILL_WAIT
int16_t FlagDeleteQuery(PluginHandle h);                       // ST_FLAG_DELETE_QUERY
void    FlagPick(PluginHandle h, const uint8_t* record);       // ST_FLAG_DELETE_WAIT
int16_t FlagClear(PluginHandle h);                             // ST_FLAG_CLEAR
int16_t FlagsPress(PluginHandle h, uint16_t control);          // ST_FLAGS

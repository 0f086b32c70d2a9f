// Call-log filter, the filtered log list and log-entry deletion.
#pragma once
#include <stdint.h>

#include "host/types.h"

int16_t LogFilterOpen(PluginHandle h);                         // ST_LOG_FILTER
int16_t LogFilterPress(PluginHandle h, uint16_t control);      // ST_LOG_FILTER
int16_t LogQuery(PluginHandle h);                              // ST_LOG_QUERY
void    LogListCreate(PluginHandle h);                         // first delivery in ST_LOG_LIST_WAIT
void    LogListFill(PluginHandle h, int16_t more, const uint8_t* block);  // ST_LOG_LIST_FILL
int16_t LogListShow(PluginHandle h);                           // ST_LOG_LIST
int16_t LogListPress(PluginHandle h, uint16_t control);        // ST_LOG_LIST
int16_t LogDeleteOpen(PluginHandle h);                         // ST_LOG_DELETE
int16_t LogDeletePress(PluginHandle h, uint16_t control);      // ST_LOG_DELETE

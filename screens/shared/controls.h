// Small steps the screens share to fill their controls and ask for records.
#pragma once
#include <stdint.h>

#include "host/types.h"
#include "instance/instance_record.h"

// Shows a number in a control, in decimal.
void SetNumber(PluginHandle h, uint16_t control, long value);

// Asks the host for the records of table whose idField equals id.
void QueryById(PluginHandle h, const char* table, const char* fields, const char* idField, long id);

// Adds a row to a list and keeps its user and record beside it, at
// rowsAdded. A count outside the ids' room adds nothing and returns false.
bool AddListRow(PluginHandle h, InstanceRecord* record, uint16_t list, const char* text, int32_t userId,
                int32_t recordId);

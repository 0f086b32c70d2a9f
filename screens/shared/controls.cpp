#include "screens/shared/controls.h"

#include <stdio.h>

#include "host/host_services.h"

void SetNumber(PluginHandle h, uint16_t control, long value) {
    char text[24];
    snprintf(text, sizeof text, "%ld", value);
    HostSetItemText(h, control, text);
}

void QueryById(PluginHandle h, const char* table, const char* fields, const char* idField, long id) {
    char filter[48];
    snprintf(filter, sizeof filter, "%s==%ld", idField, id);
    HostQuery(h, table, fields, filter);
}

bool AddListRow(PluginHandle h, InstanceRecord* record, uint16_t list, const char* text, int32_t userId,
                int32_t recordId) {
    const int16_t at = record->rowsAdded;
    if (at < 0 || at >= kRowCapacity) return false;
    HostListAddString(h, list, text);
    record->rowUserIds[at] = userId;
    record->rowRecordIds[at] = recordId;
    record->rowsAdded = static_cast<int16_t>(at + 1);
    return true;
}

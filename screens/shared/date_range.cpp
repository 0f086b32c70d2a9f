/*
 * Reads typed date bounds and completes half-open ranges, with 0 meaning no bound.
 */
#include "screens/shared/date_range.h"

#include "host/host_services.h"

namespace {

enum : HostDate { kEarliestFrom = 1440 };

}  // namespace

HostDate DateBound(PluginHandle h, const char* text) {
    if (text[0] == '\0') return 0;
    HostDate value = 0;
    HostParseDate(h, &value, text);
    return value;
}

void CloseDateRange(InstanceRecord* record) {
    // Two zeros stay zeros, leaving the range unbounded; two given bounds are kept unordered.
    if (record->fromDate != 0 && record->toDate == 0) record->toDate = HostToday();
    else if (record->fromDate == 0 && record->toDate != 0) record->fromDate = kEarliestFrom;
}

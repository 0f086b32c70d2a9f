// The date range a list's filter reads (the credit and call-log lists): two
// typed bounds kept in the instance record, 0 for a bound not given.
#pragma once
#include "host/types.h"
#include "instance/instance_record.h"

// A typed bound: an empty text, or one the host cannot read, is no bound (0).
HostDate DateBound(PluginHandle h, const char* text);

// A range with one bound gets the other: an open end runs to today, an open
// start from the earliest date. Written back, so that later deliveries and
// queries use it as if it had been typed.
void CloseDateRange(InstanceRecord* record);

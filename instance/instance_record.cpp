/*
 * Wraps the host's data lock, typing the locked block as InstanceRecord.
 */
#include "instance/instance_record.h"

#include "host/host_services.h"

InstanceRecord* LockRecord(PluginHandle h) {
    return static_cast<InstanceRecord*>(HostLockData(h));
}

void ReleaseRecord(PluginHandle h) {
    HostUnlockData(h);
}

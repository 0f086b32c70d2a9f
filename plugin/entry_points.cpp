// The ten entry points. The working three hand the call to the dispatch.
#include "plugin/entry_points.h"

#include "host/host_services.h"
#include "instance/instance_record.h"
#include "plugin/dispatch.h"
#include "screens/shared/module.h"
#include "screens/shared/states.h"

// Zero until LIBMAIN stores the instance it is given.
uint16_t moduleInstance = 0;

static const char kPluginName[] = "Velloran";

extern "C" {

int16_t WEP(int16_t) {
    return 1;
}

int16_t LIBMAIN(uint16_t instance, uint16_t, uint16_t, const char*) {
    moduleInstance = instance;
    return 1;
}

// ST_START makes the first PLUGPROCESS run StartInstance. The allocation provides the record that
// later handlers lock, so it must cover the whole of InstanceRecord, shown included.
int16_t PLUGTYPE(PluginHandle h, uint32_t) {
    HostSetPluginName(h, kPluginName);
    HostSetState(h, ST_START);
    HostAllocData(h, sizeof(InstanceRecord));
    return 1;
}

int16_t PLUGPROCESS(PluginHandle h) {
    return DispatchProcess(h);
}

int16_t PLUGDESTROY(PluginHandle h) {
    // Unlocking comes first, so that the record is not freed while still locked.
    HostUnlockData(h);
    return HostFreeData(h);
}

int16_t PLUGUNIQUE(PluginHandle, uint64_t) {
    return 1;
}

int16_t PLUGDIALOG(PluginHandle h, uint16_t control) {
    return DispatchDialog(h, control);
}

int16_t PLUGBUTTON(PluginHandle, uint16_t) {
    return 0;
}

int16_t PLUGDATA(PluginHandle h, int16_t more, const void* data) {
    DispatchData(h, more, static_cast<const uint8_t*>(data));
    // The handlers return nothing, so the host gets its own value back whatever they did.
    return more;
}

int16_t PLUGMOUSE(PluginHandle, uint32_t) {
    return 0;
}

}  // extern "C"

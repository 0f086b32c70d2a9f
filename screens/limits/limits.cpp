// Not built yet: every state of this screen family behaves as "no action".
#include "screens/limits/limits.h"

#include "host/host_services.h"
#include "plugin/screen.h"
#include "plugin/states.h"

int16_t LimitsOpen(PluginHandle) { return PROCESS_MORE; }
void LimitsFill(PluginHandle, const uint8_t*) {}
int16_t LimitsPress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}
int16_t LimitsSaveTime(PluginHandle) { return PROCESS_MORE; }
int16_t LimitsSaveBytes(PluginHandle) { return PROCESS_MORE; }
int16_t LimitsSaveAccount(PluginHandle) { return PROCESS_MORE; }
int16_t LimitsDoneOpen(PluginHandle h) { return OpenShowOnlyScreen(h, 6); }
int16_t LimitsDonePress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}

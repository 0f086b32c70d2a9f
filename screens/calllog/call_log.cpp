// Not built yet: every state of this screen family behaves as "no action".
#include "screens/calllog/call_log.h"

#include "host/host_services.h"
#include "plugin/screen.h"
#include "plugin/states.h"

int16_t LogFilterOpen(PluginHandle) { return PROCESS_MORE; }
int16_t LogFilterPress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}
int16_t LogQuery(PluginHandle) { return PROCESS_MORE; }
void LogListCreate(PluginHandle) {}
void LogListFill(PluginHandle, int16_t, const uint8_t*) {}
int16_t LogListShow(PluginHandle h) { return ShowCurrentScreen(h); }
int16_t LogListPress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}
int16_t LogDeleteOpen(PluginHandle h) { return OpenShowOnlyScreen(h, 16); }
int16_t LogDeletePress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}

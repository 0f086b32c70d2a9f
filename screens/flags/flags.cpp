// Not built yet: every state of this screen family behaves as "no action".
#include "screens/flags/flags.h"

#include "host/host_services.h"
#include "plugin/states.h"

int16_t SecurityOpen(PluginHandle) { return PROCESS_MORE; }
int16_t FlagsQuery(PluginHandle) { return PROCESS_MORE; }
void FlagsFill(PluginHandle, const uint8_t*) {}
int16_t FlagDeleteQuery(PluginHandle) { return PROCESS_MORE; }
void FlagPick(PluginHandle, const uint8_t*) {}
int16_t FlagClear(PluginHandle) { return PROCESS_MORE; }
int16_t FlagsPress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}

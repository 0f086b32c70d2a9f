// Not built yet: every state of this screen family behaves as "no action".
#include "screens/preferences/preferences.h"

#include "host/host_services.h"
#include "plugin/states.h"

int16_t PreferencesOpen(PluginHandle) { return PROCESS_MORE; }
int16_t PreferencesPress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}
int16_t PreferencesSave(PluginHandle) { return PROCESS_MORE; }

// Not built yet: every state of this screen family behaves as "no action".
#include "screens/credits/credit_list.h"

#include "host/host_services.h"
#include "plugin/screen.h"
#include "plugin/states.h"

int16_t CreditRangeOpen(PluginHandle) { return PROCESS_MORE; }
int16_t CreditRangePress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}
int16_t CreditQuery(PluginHandle) { return PROCESS_MORE; }
void CreditListCreate(PluginHandle) {}
void CreditListFill(PluginHandle, int16_t, const uint8_t*) {}
int16_t CreditListShow(PluginHandle h) { return ShowCurrentScreen(h); }
int16_t CreditListPress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}

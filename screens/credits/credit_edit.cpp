// Not built yet: every state of this screen family behaves as "no action".
#include "screens/credits/credit_edit.h"

#include "host/host_services.h"
#include "plugin/screen.h"
#include "plugin/states.h"

int16_t CreditEditOpen(PluginHandle) { return PROCESS_MORE; }
void CreditEditFill(PluginHandle, const uint8_t*) {}
int16_t CreditEditPress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}
int16_t CreditSavePayment(PluginHandle) { return PROCESS_MORE; }
int16_t CreditSaveItem(PluginHandle) { return PROCESS_MORE; }
int16_t CreditDeleteOpen(PluginHandle h) { return OpenShowOnlyScreen(h, 11); }
int16_t CreditDeletePress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}

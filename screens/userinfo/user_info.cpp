// Not built yet: every state of this screen family behaves as "no action".
#include "screens/userinfo/user_info.h"

#include "host/host_services.h"
#include "plugin/screen.h"
#include "plugin/states.h"

int16_t UserInfoOpen(PluginHandle) { return PROCESS_MORE; }
void UserInfoFill(PluginHandle, const uint8_t*) {}
int16_t UserInfoPress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}
int16_t UserInfoSaveAddress(PluginHandle) { return PROCESS_MORE; }
int16_t UserInfoSaveContact(PluginHandle) { return PROCESS_MORE; }
int16_t UserInfoDoneOpen(PluginHandle h) { return OpenShowOnlyScreen(h, 8); }
int16_t UserInfoDonePress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}

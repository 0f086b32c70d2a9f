// Not built yet: every state of this screen family behaves as "no action".
#include "screens/users/user_search.h"

#include "host/host_services.h"
#include "plugin/states.h"

int16_t UserSearchOpen(PluginHandle) { return PROCESS_MORE; }
int16_t UserSearchPress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}
void UserListCreate(PluginHandle) {}
void UserListFill(PluginHandle, int16_t, const uint8_t*) {}
int16_t UserListPress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}

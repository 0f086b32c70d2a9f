// Not built yet: every state of this screen family behaves as "no action".
#include "screens/users/user_lookups.h"

#include "host/host_services.h"
#include "plugin/states.h"

void FlagsHeaderFill(PluginHandle, const uint8_t*) {}
void MailHeaderFill(PluginHandle, const uint8_t*) {}
int16_t UserNameQuery(PluginHandle) { return PROCESS_MORE; }
void UserNameLookup(PluginHandle, const uint8_t*) {}

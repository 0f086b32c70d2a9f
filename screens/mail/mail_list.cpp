// Not built yet: every state of this screen family behaves as "no action".
#include "screens/mail/mail_list.h"

#include "host/host_services.h"
#include "plugin/screen.h"
#include "plugin/states.h"

int16_t MailOpen(PluginHandle) { return PROCESS_MORE; }
int16_t MailQuery(PluginHandle) { return PROCESS_MORE; }
void MailListFill(PluginHandle, int16_t, const uint8_t*) {}
int16_t MailListShow(PluginHandle h) { return ShowCurrentScreen(h); }
int16_t MailListPress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}
int16_t MailDeleteOpen(PluginHandle h) { return OpenShowOnlyScreen(h, 20); }
int16_t MailDeletePress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}

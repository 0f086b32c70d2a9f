// Not built yet: every state of this screen family behaves as "no action".
#include "screens/mail/mail_reader.h"

#include "host/host_services.h"
#include "plugin/screen.h"
#include "plugin/states.h"

int16_t MailReadOpen(PluginHandle) { return PROCESS_MORE; }
void MailReadFill(PluginHandle, const uint8_t*) {}
int16_t MailReadShow(PluginHandle h) { return ShowCurrentScreen(h); }
int16_t MailReadPress(PluginHandle h, uint16_t) {
    HostUnlockData(h);
    return DIALOG_TO_HOST;
}

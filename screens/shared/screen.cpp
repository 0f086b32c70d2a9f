/*
 * Loads dialogs from this module's templates and shows them, returning the result that tells the
 * host whether to wait.
 */
#include "screens/shared/screen.h"

#include "host/host_services.h"
#include "screens/shared/module.h"
#include "screens/shared/states.h"

int16_t LoadScreen(PluginHandle h, uint16_t dialog) {
    return HostLoadDialog(h, DialogName(dialog), moduleInstance);
}

int16_t OpenShowOnlyScreen(PluginHandle h, uint16_t dialog) {
    // PROCESS_MORE leaves the state unchanged.
    if (!LoadScreen(h, dialog)) return PROCESS_MORE;
    HostShowDialog(h);
    return PROCESS_WAIT;
}

int16_t ShowCurrentScreen(PluginHandle h) {
    HostShowDialog(h);
    return PROCESS_WAIT;
}

/*
 * Formats amounts through the host and puts them into controls.
 */
#include "commands/money_display.h"

#include "host/host_services.h"

void ShownMoneyText(PluginHandle h, HostMoney cents, char* out) {
    // An amount not shown leaves this, so ShowMoney blanks the control.
    out[0] = '\0';
    if (AmountIsShown(cents)) HostFormatMoney(h, out, cents);
}

void ShowMoney(PluginHandle h, uint16_t control, HostMoney cents) {
    char text[kMoneyTextSize];
    ShownMoneyText(h, cents, text);
    HostSetItemText(h, control, text);
}

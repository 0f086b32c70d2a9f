// How screens show an amount in cents: read as unsigned, amounts from
// 20,000,000 up (so every negative amount and the empty value) show as an
// empty text; the others as the host's money text.
#pragma once
#include <stdint.h>

#include "host/types.h"

enum : int { kMoneyTextSize = 64 };  // HostFormatMoney takes no size; give it ample room

inline bool AmountIsShown(HostMoney cents) {
    return static_cast<uint32_t>(cents) < 20000000u;
}

// The amount's text into out (kMoneyTextSize bytes), empty when it is not shown.
void ShownMoneyText(PluginHandle h, HostMoney cents, char* out);

// The same text into an edit or static control.
void ShowMoney(PluginHandle h, uint16_t control, HostMoney cents);

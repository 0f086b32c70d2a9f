// How the credit screens show an amount in cents.
#pragma once
#include <stdint.h>

#include "host/host_services.h"

enum : uint32_t {
    // Read as unsigned, amounts from here up (every negative amount and the
    // empty value among them) are not shown.
    kShownAmountLimit = 20000000u,
};

enum : int { kMoneyTextSize = 32 };

inline bool AmountIsShown(int32_t cents) {
    return static_cast<uint32_t>(cents) < kShownAmountLimit;
}

// The amount's money text (kMoneyTextSize bytes), or the empty text when it is not shown.
inline void CreditMoneyText(PluginHandle h, int32_t cents, char* out) {
    out[0] = '\0';
    if (AmountIsShown(cents)) HostFormatMoney(h, out, cents);
}

// Integer widths shared by the plug-in and any host that loads it; C and C++.
#pragma once
#include <stdint.h>

// Opaque to the plug-in: it only passes the handle back to the host.
typedef uint32_t PluginHandle;

// Host date values: 32-bit numbers made and read only by the host services.
typedef int32_t HostDate;

// Money: 32-bit amounts in cents.
typedef int32_t HostMoney;

// The lowest values stand for an empty number, money or date field.
enum {
    kEmpty16 = -32768,
    kEmpty32 = -2147483647 - 1,
};

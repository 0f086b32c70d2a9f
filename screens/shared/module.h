// The one library-wide value: the module instance LIBMAIN received, passed
// with every HostLoadDialog so the host finds the templates among our resources.
#pragma once
#include <stdint.h>

extern uint16_t moduleInstance;

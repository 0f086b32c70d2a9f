// Screen steps shared by the screen families.
#pragma once
#include "host/types.h"

// Creates the dialog with the given template number; nonzero on success.
int16_t LoadScreen(PluginHandle h, uint16_t dialog);

// A confirmation or completion screen: create and show it (result 0), or, when
// the template fails to load, do nothing else and return 1 so the next call tries again.
int16_t OpenShowOnlyScreen(PluginHandle h, uint16_t dialog);

// Shows the screen an earlier step created and filled; result 0.
int16_t ShowCurrentScreen(PluginHandle h);

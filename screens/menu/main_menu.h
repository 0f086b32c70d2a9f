// Main menu: the first screen of every instance; picks a tool.
#pragma once
#include <stdint.h>

#include "host/types.h"

int16_t MainMenuOpen(PluginHandle h);                    // ST_MAIN_MENU
int16_t MainMenuPress(PluginHandle h, uint16_t control);  // ST_MAIN_MENU

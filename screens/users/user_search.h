// User search screen and user listing.
#pragma once
#include <stdint.h>

#include "host/types.h"

int16_t UserSearchOpen(PluginHandle h);                          // ST_USER_SEARCH
int16_t UserSearchPress(PluginHandle h, uint16_t control);        // ST_USER_SEARCH
void    UserListCreate(PluginHandle h);                           // first delivery in ST_USER_LIST_WAIT
void    UserListFill(PluginHandle h, int16_t more, const uint8_t* block);  // ST_USER_LIST
int16_t UserListPress(PluginHandle h, uint16_t control);          // ST_USER_LIST

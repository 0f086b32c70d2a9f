// The user header of the flags and mail screens, and the display-name lookup.
#pragma once
#include <stdint.h>

#include "host/types.h"

void    FlagsHeaderFill(PluginHandle h, const uint8_t* record);   // ST_FLAGS_HEADER_WAIT
void    MailHeaderFill(PluginHandle h, const uint8_t* record);    // ST_MAIL_HEADER_WAIT
int16_t UserNameQuery(PluginHandle h);                            // ST_USER_NAME_QUERY
void    UserNameLookup(PluginHandle h, const uint8_t* record);    // ST_USER_NAME_QUERY

// A user's mail list and mail deletion.
#pragma once
#include <stdint.h>

#include "host/types.h"

int16_t MailOpen(PluginHandle h);                              // ST_MAIL_OPEN
int16_t MailQuery(PluginHandle h);                             // ST_MAIL_QUERY
void    MailListFill(PluginHandle h, int16_t more, const uint8_t* block);  // ST_MAIL_LIST_FILL
int16_t MailListShow(PluginHandle h);                          // ST_MAIL_LIST
int16_t MailListPress(PluginHandle h, uint16_t control);       // ST_MAIL_LIST
int16_t MailDeleteOpen(PluginHandle h);                        // ST_MAIL_DELETE
int16_t MailDeletePress(PluginHandle h, uint16_t control);     // ST_MAIL_DELETE

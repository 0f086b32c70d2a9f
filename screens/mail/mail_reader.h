// The mail reader: one mail, its body wrapped to 80 columns.
#pragma once
#include <stdint.h>

#include "host/types.h"

int16_t MailReadOpen(PluginHandle h);                          // ST_MAIL_READ_OPEN
void    MailReadFill(PluginHandle h, const uint8_t* record);   // ST_MAIL_READ_WAIT
int16_t MailReadShow(PluginHandle h);                          // ST_MAIL_READ
int16_t MailReadPress(PluginHandle h, uint16_t control);       // ST_MAIL_READ

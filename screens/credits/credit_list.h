// Credit range screen and the credit list with its filters and total.
#pragma once
#include <stdint.h>

#include "host/types.h"

int16_t CreditRangeOpen(PluginHandle h);                       // ST_CREDIT_RANGE_OPEN, ST_CREDIT_RANGE
int16_t CreditRangePress(PluginHandle h, uint16_t control);    // ST_CREDIT_RANGE
int16_t CreditQuery(PluginHandle h);                           // ST_CREDIT_QUERY
void    CreditListCreate(PluginHandle h);                      // first delivery in ST_CREDIT_LIST_WAIT
void    CreditListFill(PluginHandle h, int16_t more, const uint8_t* block);  // ST_CREDIT_LIST_FILL
int16_t CreditListShow(PluginHandle h);                        // ST_CREDIT_LIST
int16_t CreditListPress(PluginHandle h, uint16_t control);     // ST_CREDIT_LIST

// Editing and deleting one credit entry.
#pragma once
#include <stdint.h>

#include "host/types.h"

int16_t CreditEditOpen(PluginHandle h);                        // ST_CREDIT_EDIT_OPEN
void    CreditEditFill(PluginHandle h, const uint8_t* record); // ST_CREDIT_EDIT_OPEN
int16_t CreditEditPress(PluginHandle h, uint16_t control);     // ST_CREDIT_EDIT
int16_t CreditSavePayment(PluginHandle h);                     // ST_CREDIT_SAVE_PAYMENT
int16_t CreditSaveItem(PluginHandle h);                        // ST_CREDIT_SAVE_ITEM
int16_t CreditDeleteOpen(PluginHandle h);                      // ST_CREDIT_DELETE
int16_t CreditDeletePress(PluginHandle h, uint16_t control);   // ST_CREDIT_DELETE

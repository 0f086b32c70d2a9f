// Personal information, phone numbers and password of the current user.
#pragma once
#include <stdint.h>

#include "host/types.h"

int16_t UserInfoOpen(PluginHandle h);                          // ST_USER_INFO_OPEN
void    UserInfoFill(PluginHandle h, const uint8_t* record);   // ST_USER_INFO_WAIT
int16_t UserInfoPress(PluginHandle h, uint16_t control);       // ST_USER_INFO
int16_t UserInfoSaveAddress(PluginHandle h);                   // ST_USER_INFO_SAVE_ADDRESS
int16_t UserInfoSaveContact(PluginHandle h);                   // ST_USER_INFO_SAVE_CONTACT
int16_t UserInfoDoneOpen(PluginHandle h);                      // ST_USER_INFO_DONE
int16_t UserInfoDonePress(PluginHandle h, uint16_t control);   // ST_USER_INFO_DONE

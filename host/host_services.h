// The services the host offers its plug-ins. The plug-in calls them as
// undefined C symbols; any host provides them by exporting these names
// (an executable linked with exported symbols, or a library loaded first).
// Every service but HostToday takes the PluginHandle first.
#pragma once
#include "types.h"  // beside this file, here and where it is installed

#ifdef __cplusplus
extern "C" {
#endif

// Instance naming, state slot and instance memory.
void     HostSetPluginName(PluginHandle h, const char* name);
uint16_t HostGetState(PluginHandle h);
void     HostSetState(PluginHandle h, uint16_t state);
int16_t  HostAllocData(PluginHandle h, uint32_t size);
int16_t  HostFreeData(PluginHandle h);
void*    HostLockData(PluginHandle h);
void     HostUnlockData(PluginHandle h);

// Screens. The template is a resource name: the dialog number in a
// pointer-sized value whose high word is 0 (see DialogName below).
int16_t  HostLoadDialog(PluginHandle h, const char* templateName, uint16_t moduleInstance);
void     HostShowDialog(PluginHandle h);

// Controls of the current screen.
void     HostSetItemText(PluginHandle h, uint16_t control, const char* text);
void     HostGetItemText(PluginHandle h, uint16_t control, char* buffer, uint32_t size);
int16_t  HostGetItemTextLength(PluginHandle h, uint16_t control);
void     HostLimitItemText(PluginHandle h, uint16_t control, int16_t maxChars);
void     HostCheckItem(PluginHandle h, uint16_t control);
int16_t  HostIsItemChecked(PluginHandle h, uint16_t control);
void     HostListAddString(PluginHandle h, uint16_t control, const char* text);
int16_t  HostListGetSelection(PluginHandle h, uint16_t control);
void     HostListSetSelection(PluginHandle h, uint16_t control, int16_t row);

// Data: results come back later through PLUGDATA.
void     HostQuery(PluginHandle h, const char* table, const char* fields, const char* filter);
void     HostExecute(PluginHandle h, const char* command);

// Dates and money.
HostDate HostToday(void);
int16_t  HostParseDate(PluginHandle h, HostDate* out, const char* text);
void     HostFormatDate(PluginHandle h, HostDate value, char* buffer, uint32_t size);
void     HostFormatTime(PluginHandle h, HostDate value, char* buffer, uint32_t size);
void     HostFormatMoney(PluginHandle h, char* buffer, HostMoney cents);

// BBS settings.
void     HostGetSystemName(PluginHandle h, char* buffer, uint32_t size);
void     HostGetCreditCards(PluginHandle h, char* buffer, uint32_t size);
void     HostGetSysopMailTopic(PluginHandle h, char* buffer, uint32_t size);
void     HostGetScreenDirectory(PluginHandle h, char* buffer, uint32_t size);
void     HostGetUserDirectory(PluginHandle h, char* buffer, uint32_t size);
int16_t  HostGetPreviewCharge(PluginHandle h);
int16_t  HostGetAdultAge(PluginHandle h);
int16_t  HostGetMinimumTime(PluginHandle h);
int16_t  HostGetChargePartial(PluginHandle h);
int16_t  HostGetStopClockUpload(PluginHandle h);
int16_t  HostGetCreditUploadsNow(PluginHandle h);
int16_t  HostGetNoAttachments(PluginHandle h);
int16_t  HostGetAllowHandles(PluginHandle h);

#ifdef __cplusplus
}

// A dialog number as the resource name HostLoadDialog takes.
inline const char* DialogName(uint16_t number) {
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(number));
}
// The number back from such a name; 0 when the name is a real text pointer.
inline uint16_t DialogNumber(const char* name) {
    uintptr_t v = reinterpret_cast<uintptr_t>(name);
    return (v >> 16) == 0 ? static_cast<uint16_t>(v) : 0;
}
#endif

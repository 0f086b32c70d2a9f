// The ten entry points the host calls. Nothing else of the library is visible.
#pragma once
#include "../host/types.h"  // relative, so the installed copy finds it too

#define VELLORAN_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

VELLORAN_EXPORT int16_t WEP(int16_t exitCode);
VELLORAN_EXPORT int16_t LIBMAIN(uint16_t moduleInstance, uint16_t dataSegment, uint16_t heapSize,
                                const char* commandLine);
VELLORAN_EXPORT int16_t PLUGTYPE(PluginHandle h, uint32_t unused);
VELLORAN_EXPORT int16_t PLUGPROCESS(PluginHandle h);
VELLORAN_EXPORT int16_t PLUGDESTROY(PluginHandle h);
VELLORAN_EXPORT int16_t PLUGUNIQUE(PluginHandle h, uint64_t unused);
VELLORAN_EXPORT int16_t PLUGDIALOG(PluginHandle h, uint16_t control);
VELLORAN_EXPORT int16_t PLUGBUTTON(PluginHandle h, uint16_t unused);
VELLORAN_EXPORT int16_t PLUGDATA(PluginHandle h, int16_t more, const void* data);
VELLORAN_EXPORT int16_t PLUGMOUSE(PluginHandle h, uint32_t unused);

// The resource script holding the dialog templates, as NUL-terminated text.
VELLORAN_EXPORT extern const char PluginResourceScript[];

#ifdef __cplusplus
}
#endif

// A bare host of nobody's in particular: it exports the services by name,
// loads the library by path, finds the entry points by the names of the
// ordinal table, and attaches one instance.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/host_services.h"
#include "host/ordinals.h"

namespace {
// Starts at a value no check below expects, so the later gState == 0 shows that attaching set the
// state.
uint16_t gState = 0xFFFF;
// One static block serves as the data of the one instance: HostAllocData only compares the wanted
// size with it, and HostLockData hands out the same address each time.
unsigned char gData[70000];
int gLoaded = 0, gShown = 0;
std::string gName;
}  // namespace

extern "C" {
// C linkage keeps these names unmangled, so the library can bind to them by name when it is
// loaded.
void HostSetPluginName(PluginHandle, const char* name) { gName = name; }
uint16_t HostGetState(PluginHandle) { return gState; }
void HostSetState(PluginHandle, uint16_t s) { gState = s; }
int16_t HostAllocData(PluginHandle, uint32_t size) { return size <= sizeof gData ? 1 : 0; }
int16_t HostFreeData(PluginHandle) { return 0; }
void* HostLockData(PluginHandle) { return gData; }
void HostUnlockData(PluginHandle) {}
int16_t HostLoadDialog(PluginHandle, const char* name, uint16_t) { gLoaded = DialogNumber(name); return 1; }
void HostShowDialog(PluginHandle) { ++gShown; }
void HostSetItemText(PluginHandle, uint16_t, const char*) {}
// An empty text still needs its NUL, and with n at 0 there is no room even for that.
void HostGetItemText(PluginHandle, uint16_t, char* b, uint32_t n) { if (n) b[0] = 0; }
int16_t HostGetItemTextLength(PluginHandle, uint16_t) { return 0; }
void HostLimitItemText(PluginHandle, uint16_t, int16_t) {}
void HostCheckItem(PluginHandle, uint16_t) {}
int16_t HostIsItemChecked(PluginHandle, uint16_t) { return 0; }
void HostListAddString(PluginHandle, uint16_t, const char*) {}
// -1 is the answer for no row selected.
int16_t HostListGetSelection(PluginHandle, uint16_t) { return -1; }
void HostListSetSelection(PluginHandle, uint16_t, int16_t) {}
void HostQuery(PluginHandle, const char*, const char*, const char*) {}
void HostExecute(PluginHandle, const char*) {}
HostDate HostToday(void) { return 0; }
int16_t HostParseDate(PluginHandle, HostDate*, const char*) { return 0; }
void HostFormatDate(PluginHandle, HostDate, char* b, uint32_t n) { if (n) b[0] = 0; }
void HostFormatTime(PluginHandle, HostDate, char* b, uint32_t n) { if (n) b[0] = 0; }
void HostFormatMoney(PluginHandle, char* b, HostMoney) { b[0] = 0; }
void HostGetSystemName(PluginHandle, char* b, uint32_t n) { if (n) b[0] = 0; }
void HostGetCreditCards(PluginHandle, char* b, uint32_t n) { if (n) b[0] = 0; }
void HostGetSysopMailTopic(PluginHandle, char* b, uint32_t n) { if (n) b[0] = 0; }
void HostGetScreenDirectory(PluginHandle, char* b, uint32_t n) { if (n) b[0] = 0; }
void HostGetUserDirectory(PluginHandle, char* b, uint32_t n) { if (n) b[0] = 0; }
int16_t HostGetPreviewCharge(PluginHandle) { return 0; }
int16_t HostGetAdultAge(PluginHandle) { return 0; }
int16_t HostGetMinimumTime(PluginHandle) { return 0; }
int16_t HostGetChargePartial(PluginHandle) { return 0; }
int16_t HostGetStopClockUpload(PluginHandle) { return 0; }
int16_t HostGetCreditUploadsNow(PluginHandle) { return 0; }
int16_t HostGetNoAttachments(PluginHandle) { return 0; }
int16_t HostGetAllowHandles(PluginHandle) { return 0; }
}

// Returns 1 from the function it stands in, so it fits main and not a void function; the do-while
// makes it one statement under an unbraced if.
#define CHECK(cond)                                                  \
    do {                                                             \
        if (!(cond)) {                                               \
            std::fprintf(stderr, "check failed: %s\n", #cond);       \
            return 1;                                                \
        }                                                            \
    } while (0)

int main(int argc, char** argv) {
    CHECK(argc == 2);
    // RTLD_NOW resolves the library's undefined functions here, so a service it needs and cannot
    // find fails the load, not a later call. RTLD_LOCAL keeps its own symbols out of the global
    // scope; they are reached through dlsym on lib.
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    // Names are checked before anything is called; the first one missing ends the run with its
    // ordinal.
    for (const OrdinalEntry& e : kEntryPointOrdinals) {
        if (!dlsym(lib, e.name)) {
            std::fprintf(stderr, "entry point %s (ordinal %u) is missing\n", e.name, e.ordinal);
            return 1;
        }
    }
    using LibMain = int16_t (*)(uint16_t, uint16_t, uint16_t, const char*);
    using PlugType = int16_t (*)(PluginHandle, uint32_t);
    using PlugProcess = int16_t (*)(PluginHandle);
    // dlsym gives a bare address, so these signatures must agree with the library's own.
    auto libMain = reinterpret_cast<LibMain>(dlsym(lib, "LIBMAIN"));
    auto plugType = reinterpret_cast<PlugType>(dlsym(lib, "PLUGTYPE"));
    auto plugProcess = reinterpret_cast<PlugProcess>(dlsym(lib, "PLUGPROCESS"));
    // The symbol is the text itself, so its address is used directly as the string.
    auto script = static_cast<const char*>(dlsym(lib, "PluginResourceScript"));
    CHECK(script && std::strstr(script, "1 DIALOG"));

    CHECK(libMain(3, 0, 0, "") == 1);
    CHECK(plugType(1, 0) == 1);
    CHECK(gName == "Velloran");
    CHECK(gState == 0);
    // The first call moves state 0 to 2 and returns 1; the second returns 0, and by then dialog 1
    // has been loaded and shown once.
    CHECK(plugProcess(1) == 1);
    CHECK(gState == 2);
    CHECK(plugProcess(1) == 0);
    CHECK(gLoaded == 1 && gShown == 1);
    dlclose(lib);
    std::puts("bare host: attached, ST_START moved to ST_MAIN_MENU, dialog 1 shown");
    return 0;
}

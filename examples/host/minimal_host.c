/* A minimal host of the Velloran plug-in, in C, built against the installed
 * interface: it provides every host service the plug-in imports, loads the
 * library, attaches one instance, lets it open its main menu and prints that
 * screen's controls, read from the plug-in's own dialog template.
 *
 *   cc minimal_host.c $(pkg-config --cflags --libs velloran) -o minimal_host
 *   ./minimal_host "$(pkg-config --variable=plugin velloran)"
 *
 * A real host keeps its BBS behind HostQuery and HostExecute and draws the
 * screens; here queries find nothing and commands are only printed.
 */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <velloran/host/host_services.h>
#include <velloran/host/ordinals.h>
#include <velloran/plugin/entry_points.h>

/* ---- the one instance this host runs */

enum { kMaxControls = 64 };

static struct {
    uint16_t state;
    void *data;
    char name[64];
    int dialog; /* the template number of the screen loaded, 0 for none */
    int shown;
    struct {
        uint16_t id;
        int checked;
        char text[128];
        int hasText;
    } controls[kMaxControls];
    int controlCount;
} host;

static void copyText(char *buffer, uint32_t size, const char *text) {
    if (size == 0) return;
    strncpy(buffer, text, size - 1);
    buffer[size - 1] = '\0';
}

/* The host's record of a control the plug-in touched. */
static int controlSlot(uint16_t id) {
    for (int i = 0; i < host.controlCount; ++i)
        if (host.controls[i].id == id) return i;
    if (host.controlCount == kMaxControls) return -1;
    memset(&host.controls[host.controlCount], 0, sizeof host.controls[0]);
    host.controls[host.controlCount].id = id;
    return host.controlCount++;
}

/* ---- the host services, exported by name (pkg-config's Libs export them) */

void HostSetPluginName(PluginHandle h, const char *name) { (void)h; copyText(host.name, sizeof host.name, name); }
uint16_t HostGetState(PluginHandle h) { (void)h; return host.state; }
void HostSetState(PluginHandle h, uint16_t state) { (void)h; host.state = state; }
int16_t HostAllocData(PluginHandle h, uint32_t size) {
    (void)h;
    free(host.data);
    host.data = calloc(1, size);
    return host.data != NULL;
}
int16_t HostFreeData(PluginHandle h) {
    (void)h;
    free(host.data);
    host.data = NULL;
    return 0;
}
void *HostLockData(PluginHandle h) { (void)h; return host.data; }
void HostUnlockData(PluginHandle h) { (void)h; }

int16_t HostLoadDialog(PluginHandle h, const char *templateName, uint16_t moduleInstance) {
    (void)h;
    (void)moduleInstance;
    /* The template is named by its number in a pointer whose high word is 0. */
    uintptr_t number = (uintptr_t)templateName;
    if (number >> 16) return 0;
    host.dialog = (int)number;
    host.shown = 0;
    host.controlCount = 0;
    return 1;
}
void HostShowDialog(PluginHandle h) { (void)h; host.shown = 1; }

void HostSetItemText(PluginHandle h, uint16_t control, const char *text) {
    (void)h;
    int i = controlSlot(control);
    if (i < 0) return;
    copyText(host.controls[i].text, sizeof host.controls[i].text, text);
    host.controls[i].hasText = 1;
}
void HostGetItemText(PluginHandle h, uint16_t control, char *buffer, uint32_t size) {
    (void)h;
    int i = controlSlot(control);
    copyText(buffer, size, i >= 0 ? host.controls[i].text : "");
}
int16_t HostGetItemTextLength(PluginHandle h, uint16_t control) {
    (void)h;
    int i = controlSlot(control);
    return i >= 0 ? (int16_t)strlen(host.controls[i].text) : 0;
}
void HostLimitItemText(PluginHandle h, uint16_t control, int16_t maxChars) { (void)h; (void)control; (void)maxChars; }
void HostCheckItem(PluginHandle h, uint16_t control) {
    (void)h;
    int i = controlSlot(control);
    if (i >= 0) host.controls[i].checked = 1;
}
int16_t HostIsItemChecked(PluginHandle h, uint16_t control) {
    (void)h;
    int i = controlSlot(control);
    return i >= 0 ? (int16_t)host.controls[i].checked : 0;
}
void HostListAddString(PluginHandle h, uint16_t control, const char *text) { (void)h; (void)control; (void)text; }
int16_t HostListGetSelection(PluginHandle h, uint16_t control) { (void)h; (void)control; return -1; }
void HostListSetSelection(PluginHandle h, uint16_t control, int16_t row) { (void)h; (void)control; (void)row; }

void HostQuery(PluginHandle h, const char *table, const char *fields, const char *filter) {
    (void)h;
    printf("query %s (%s) where %s\n", table, fields, filter);
}
void HostExecute(PluginHandle h, const char *command) { (void)h; printf("execute %s\n", command); }

HostDate HostToday(void) { return 0; }
int16_t HostParseDate(PluginHandle h, HostDate *out, const char *text) { (void)h; (void)out; (void)text; return 0; }
void HostFormatDate(PluginHandle h, HostDate value, char *buffer, uint32_t size) { (void)h; (void)value; copyText(buffer, size, ""); }
void HostFormatTime(PluginHandle h, HostDate value, char *buffer, uint32_t size) { (void)h; (void)value; copyText(buffer, size, ""); }
/* The plug-in gives no size: a money text is short. */
void HostFormatMoney(PluginHandle h, char *buffer, HostMoney cents) {
    (void)h;
    snprintf(buffer, 16, "$%ld.%02ld", (long)(cents / 100), (long)labs(cents % 100));
}

void HostGetSystemName(PluginHandle h, char *buffer, uint32_t size) { (void)h; copyText(buffer, size, "Example BBS"); }
void HostGetCreditCards(PluginHandle h, char *buffer, uint32_t size) { (void)h; copyText(buffer, size, ""); }
void HostGetSysopMailTopic(PluginHandle h, char *buffer, uint32_t size) { (void)h; copyText(buffer, size, ""); }
void HostGetScreenDirectory(PluginHandle h, char *buffer, uint32_t size) { (void)h; copyText(buffer, size, ""); }
void HostGetUserDirectory(PluginHandle h, char *buffer, uint32_t size) { (void)h; copyText(buffer, size, ""); }
int16_t HostGetPreviewCharge(PluginHandle h) { (void)h; return 0; }
int16_t HostGetAdultAge(PluginHandle h) { (void)h; return 18; }
int16_t HostGetMinimumTime(PluginHandle h) { (void)h; return 0; }
int16_t HostGetChargePartial(PluginHandle h) { (void)h; return 0; }
int16_t HostGetStopClockUpload(PluginHandle h) { (void)h; return 0; }
int16_t HostGetCreditUploadsNow(PluginHandle h) { (void)h; return 0; }
int16_t HostGetNoAttachments(PluginHandle h) { (void)h; return 0; }
int16_t HostGetAllowHandles(PluginHandle h) { (void)h; return 1; }

/* ---- the dialog template, from the plug-in's resource script */

/* Reads a quoted resource text at *p ("" is a quote) into out; advances *p. */
static int readQuoted(const char **p, char *out, size_t size) {
    const char *s = *p;
    size_t n = 0;
    if (*s != '"') return 0;
    for (++s; *s && *s != '\n'; ++s) {
        if (*s == '"') {
            if (s[1] != '"') break;
            ++s;
        }
        if (n + 1 < size) out[n++] = *s;
    }
    out[n] = '\0';
    if (*s != '"') return 0;
    *p = s + 1;
    return 1;
}

static const char *skipBlanks(const char *s) {
    while (*s == ' ' || *s == '\t' || *s == ',') ++s;
    return s;
}

/* Prints the controls of template `number`, each with what the plug-in set. */
static int printDialog(const char *script, int number) {
    char head[32];
    snprintf(head, sizeof head, "%d DIALOG", number);
    const char *line = script;
    while (line && strncmp(line, head, strlen(head)) != 0) {
        line = strchr(line, '\n');
        if (line) ++line;
    }
    if (!line) {
        fprintf(stderr, "the resource script has no dialog %d\n", number);
        return 0;
    }
    for (; line && strncmp(line, "END", 3) != 0; line = strchr(line, '\n') ? strchr(line, '\n') + 1 : NULL) {
        const char *s = skipBlanks(line);
        char text[128], kind[32];
        if (strncmp(s, "CAPTION ", 8) == 0) {
            s += 8;
            if (readQuoted(&s, text, sizeof text)) printf("dialog %d \"%s\"\n", number, text);
            continue;
        }
        if (strncmp(s, "CONTROL ", 8) != 0) continue;
        s = skipBlanks(s + 8);
        if (!readQuoted(&s, text, sizeof text)) continue;
        char *end;
        long id = strtol(skipBlanks(s), &end, 10);
        s = skipBlanks(end);
        if (!readQuoted(&s, kind, sizeof kind)) continue;
        if (id == -1 && text[0] == '\0') continue; /* a frame */
        int checked = 0;
        for (int i = 0; i < host.controlCount; ++i) {
            if (host.controls[i].id != (uint16_t)id) continue;
            if (host.controls[i].hasText) snprintf(text, sizeof text, "%s", host.controls[i].text);
            checked = host.controls[i].checked;
        }
        printf("  %4ld  %-9s \"%s\"%s\n", id, kind, text, checked ? " (checked)" : "");
    }
    return 1;
}

/* ---- loading and running */

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s PLUGIN (pkg-config --variable=plugin velloran)\n", argv[0]);
        return 2;
    }
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    for (size_t i = 0; i < sizeof kEntryPointOrdinals / sizeof kEntryPointOrdinals[0]; ++i) {
        if (!dlsym(lib, kEntryPointOrdinals[i].name)) {
            fprintf(stderr, "the plug-in lacks entry point %s (ordinal %u)\n", kEntryPointOrdinals[i].name,
                    kEntryPointOrdinals[i].ordinal);
            return 1;
        }
    }
    /* The entry points' types come from the installed header. */
    __typeof__(&LIBMAIN) libMain = (__typeof__(&LIBMAIN))dlsym(lib, "LIBMAIN");
    __typeof__(&PLUGTYPE) plugType = (__typeof__(&PLUGTYPE))dlsym(lib, "PLUGTYPE");
    __typeof__(&PLUGPROCESS) plugProcess = (__typeof__(&PLUGPROCESS))dlsym(lib, "PLUGPROCESS");
    __typeof__(&PLUGDESTROY) plugDestroy = (__typeof__(&PLUGDESTROY))dlsym(lib, "PLUGDESTROY");
    __typeof__(&WEP) wep = (__typeof__(&WEP))dlsym(lib, "WEP");
    const char *script = (const char *)dlsym(lib, "PluginResourceScript");
    if (!script) {
        fprintf(stderr, "the plug-in has no PluginResourceScript\n");
        return 1;
    }

    const PluginHandle handle = 1;
    const uint16_t moduleInstance = 7;
    if (libMain(moduleInstance, 0, 0, "") != 1 || plugType(handle, 0) != 1) {
        fprintf(stderr, "the plug-in did not start\n");
        return 1;
    }
    /* PLUGPROCESS until a screen is up and waits for the sysop (result 0). */
    int steps = 0;
    while (plugProcess(handle) != 0)
        if (++steps == 20) {
            fprintf(stderr, "the plug-in showed no screen in %d steps\n", steps);
            return 1;
        }
    printf("%s attached; state %u, dialog %d %s\n", host.name, host.state, host.dialog, host.shown ? "shown" : "not shown");
    int ok = host.shown && printDialog(script, host.dialog);
    plugDestroy(handle);
    wep(0);
    dlclose(lib);
    free(host.data);
    return ok ? 0 : 1;
}

#include "screens/preferences/preferences.h"

#include <stdio.h>

#include "commands/command_text.h"
#include "commands/shown_fields.h"
#include "host/host_services.h"
#include "instance/instance_record.h"
#include "screens/shared/save_step.h"
#include "screens/shared/screen.h"
#include "screens/shared/states.h"

namespace {

enum : uint16_t {
    DLG_PREFERENCES = 18,

    IDC_BBS_NAME = 105,
    IDC_UPDATE = 134,
    IDC_MAIN_MENU = 130,
};

enum : size_t { kSettingTextSize = 256 };

// The texts, in the order they are limited and filled.
struct TextSetting {
    uint16_t control;
    int16_t limit;
    void (*read)(PluginHandle, char*, uint32_t);
    uint32_t bufferSize;
};
constexpr TextSetting kTexts[] = {
    {105, 100, HostGetSystemName, 100},       // "BBS Name"
    {108, 255, HostGetScreenDirectory, 255},  // "Screen Directory"
    {107, 255, HostGetCreditCards, 255},      // "Credit Cards"
    {109, 255, HostGetUserDirectory, 255},    // "User Storage Directory"
    {110, 40, HostGetSysopMailTopic, 41},     // "Default Sysop Mail Topic"
};

// The numbers, shown unsigned in the width the host keeps them.
struct NumberSetting {
    uint16_t control;
    int16_t limit;
    int16_t (*read)(PluginHandle);
    bool eightBit;
};
constexpr NumberSetting kNumbers[] = {
    {116, 3, HostGetPreviewCharge, false},  // "% Preview Charge:"
    {117, 3, HostGetAdultAge, true},        // "&Adult Age:"
    {118, 3, HostGetMinimumTime, true},     // "Minimum Time:"
};

// Switches: checked only when the host answers exactly 1.
struct SwitchSetting {
    uint16_t control;
    int16_t (*read)(PluginHandle);
};
constexpr SwitchSetting kSwitches[] = {
    {111, HostGetStopClockUpload},   // "Stop Clock while Uploading"
    {112, HostGetCreditUploadsNow},  // "Credit Uploads Immediately"
    {113, HostGetChargePartial},     // "Charge for partial downloads"
    {114, HostGetAllowHandles},      // "Allow &Handles"
    {115, HostGetNoAttachments},     // "No &File Attachments"
};

// The one value the screen writes back.
constexpr StepField kSaveFields[] = {
    {IDC_BBS_NAME, 100, KIND_TEXT, "SystemName"},
};
constexpr SaveStep kSaveStep = MakeSaveStep(kSaveToSettings, kSaveFields);
// The settings name no record; the main menu follows once the host has the text.
constexpr SaveRun kSaveForSettings{nullptr, STATE_AFTER_EXECUTE};

}  // namespace

int16_t PreferencesOpen(PluginHandle h) {
    LoadScreen(h, DLG_PREFERENCES);  // not examined: the fill goes on
    for (const TextSetting& s : kTexts) HostLimitItemText(h, s.control, s.limit);
    for (const NumberSetting& s : kNumbers) HostLimitItemText(h, s.control, s.limit);

    // Only the BBS name is saved; a name that fills its buffer may go on, and
    // is not written back untouched.
    InstanceRecord* record = LockRecord(h);
    ForgetShownFields(&record->shown);
    for (const TextSetting& s : kTexts) {
        char text[kSettingTextSize] = "";
        s.read(h, text, s.bufferSize);
        text[s.bufferSize - 1] = '\0';
        if (s.control == IDC_BBS_NAME) ShowTextEdit(h, &record->shown, s.control, text, !FillsWidth(text, s.bufferSize));
        else HostSetItemText(h, s.control, text);
    }
    ReleaseRecord(h);
    for (const NumberSetting& s : kNumbers) {
        const uint16_t raw = static_cast<uint16_t>(s.read(h));
        const unsigned value = s.eightBit ? static_cast<uint8_t>(raw) : raw;
        char text[8];
        snprintf(text, sizeof text, "%u", value);
        HostSetItemText(h, s.control, text);
    }
    for (const SwitchSetting& s : kSwitches) {
        if (s.read(h) == 1) HostCheckItem(h, s.control);
    }
    HostShowDialog(h);
    return PROCESS_WAIT;
}

int16_t PreferencesPress(PluginHandle h, uint16_t control) {
    LockRecord(h);
    if (control == IDC_UPDATE) {
        HostSetState(h, ST_PREFERENCES_SAVE);
        ReleaseRecord(h);
        return DIALOG_HANDLED;
    }
    if (control == IDC_MAIN_MENU) {
        ReleaseRecord(h);
        HostSetState(h, ST_MAIN_MENU);
        return DIALOG_HANDLED;
    }
    return DIALOG_TO_HOST;  // EXIT and the rest are the host's; the lock does not nest
}

int16_t PreferencesSave(PluginHandle h) {
    return RunSaveStep(h, kSaveForSettings, kSaveStep, ST_MAIN_MENU, LAST_SAVE_STEP);
}

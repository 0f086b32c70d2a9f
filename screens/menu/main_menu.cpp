#include "screens/menu/main_menu.h"

#include "host/host_services.h"
#include "instance/instance_record.h"
#include "screens/shared/screen.h"
#include "screens/shared/states.h"

namespace {

enum : uint16_t {
    DLG_MAIN_MENU = 1,
    IDC_USERS = 136,
    IDC_CREDIT = 135,
    IDC_CALL_LOG = 148,
    IDC_EMAIL = 151,
    IDC_EXECUTE = 138,
};

// Execute: the first checked tool, tested in this order, decides.
struct Tool {
    uint16_t radio;
    uint16_t nextState;
};
constexpr Tool kTools[] = {
    {IDC_USERS, ST_USER_SEARCH},
    {IDC_EMAIL, ST_USER_SEARCH},  // a user's mail is opened from that user's screens
    {IDC_CREDIT, ST_CREDIT_RANGE_OPEN},
    {IDC_CALL_LOG, ST_LOG_FILTER},
};

}  // namespace

int16_t MainMenuOpen(PluginHandle h) {
    if (!LoadScreen(h, DLG_MAIN_MENU)) return PROCESS_WAIT;
    InstanceRecord* record = LockRecord(h);
    // Every tool starts from a clean list.
    record->rowsAdded = 0;
    record->rowCount = 0;
    record->selectedRow = 0;
    record->logForUser = 0;
    record->nameLookupThenCredits = 0;
    record->creditTotal = 0;
    HostCheckItem(h, IDC_USERS);
    HostShowDialog(h);
    ReleaseRecord(h);
    return PROCESS_WAIT;
}

int16_t MainMenuPress(PluginHandle h, uint16_t control) {
    if (control != IDC_EXECUTE) return DIALOG_TO_HOST;
    for (const Tool& tool : kTools) {
        if (!HostIsItemChecked(h, tool.radio)) continue;
        // Credit and Call Log start over all users.
        if (tool.radio == IDC_CREDIT || tool.radio == IDC_CALL_LOG) {
            InstanceRecord* record = LockRecord(h);
            if (tool.radio == IDC_CREDIT) record->creditForUser = 0;
            else record->logForUser = 0;
            ReleaseRecord(h);
        }
        HostSetState(h, tool.nextState);
        return DIALOG_HANDLED;
    }
    return DIALOG_TO_HOST;
}

// The user header of the flags and mail screens (controls 100 to 103), and
// the name lookup that the credit list and call log of one user start with.
// Both store the user's display name, last name first, in currentUserName.
#include "screens/users/user_lookups.h"

#include <stdio.h>

#include "host/host_services.h"
#include "host/records.h"
#include "instance/instance_record.h"
#include "screens/shared/controls.h"
#include "screens/shared/states.h"
#include "screens/users/user_layouts.h"

namespace {

enum : uint16_t {
    IDC_HEADER_ID = 100,
    IDC_HEADER_NAME = 101,
    IDC_HEADER_HANDLE = 102,
    IDC_HEADER_LOCATION = 103,
};

namespace brief = user_brief_record;
namespace name_only = user_name_record;

void FillHeader(PluginHandle h, const uint8_t* rec, uint16_t nextState) {
    if (!rec) return;  // nothing delivered: keep waiting
    InstanceRecord* record = LockRecord(h);

    RecordDisplayName(rec, brief::kFirst, brief::kMiddle, brief::kLast, record->currentUserName, kUserNameSize);

    char city[brief::kCity.width + 1], state[brief::kState.width + 1], country[brief::kCountry.width + 1];
    RecordText(rec, brief::kCity, city, sizeof city);
    RecordText(rec, brief::kState, state, sizeof state);
    RecordText(rec, brief::kCountry, country, sizeof country);
    char location[sizeof city + 2 + sizeof state + 3 + sizeof country];
    snprintf(location, sizeof location, "%s, %s   %s", city, state, country);

    SetNumber(h, IDC_HEADER_ID, RecordInt32(rec, brief::kId));
    HostSetItemText(h, IDC_HEADER_NAME, record->currentUserName);
    SetRecordText(h, IDC_HEADER_HANDLE, rec, brief::kHandle);
    HostSetItemText(h, IDC_HEADER_LOCATION, location);
    // The screen is shown later, once its own list has arrived.
    HostSetState(h, nextState);
    ReleaseRecord(h);
}

}  // namespace

void FlagsHeaderFill(PluginHandle h, const uint8_t* record) {
    FillHeader(h, record, ST_FLAGS_QUERY);
}

void MailHeaderFill(PluginHandle h, const uint8_t* record) {
    FillHeader(h, record, ST_MAIL_QUERY);
}

int16_t UserNameQuery(PluginHandle h) {
    InstanceRecord* record = LockRecord(h);
    const long user = record->currentUserId;
    ReleaseRecord(h);
    // The state stays; the delivery moves it on.
    QueryById(h, "user", name_only::kFields, "id", user);
    return PROCESS_MORE;
}

void UserNameLookup(PluginHandle h, const uint8_t* rec) {
    if (!rec) return;  // nothing delivered: keep waiting
    InstanceRecord* record = LockRecord(h);
    RecordDisplayName(rec, name_only::kFirst, name_only::kMiddle, name_only::kLast, record->currentUserName,
                      kUserNameSize);
    HostSetState(h, record->nameLookupThenCredits ? ST_CREDIT_QUERY : ST_LOG_FILTER);
    // Every caller sets the switch afresh before it enters.
    record->nameLookupThenCredits = 0;
    record->rowsAdded = 0;
    record->rowCount = 0;
    ReleaseRecord(h);
}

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

namespace {

enum : uint16_t {
    IDC_HEADER_ID = 100,
    IDC_HEADER_NAME = 101,
    IDC_HEADER_HANDLE = 102,
    IDC_HEADER_LOCATION = 103,
};

enum : size_t {
    kNameWidth = 21,
    kLongTextWidth = 41,
    kStateWidth = 3,
};

// UserBriefRecord: table "user", fields "id,first,middle,last,handle,city,state,country".
enum : size_t {
    kBriefId = 0,
    kBriefFirst = 4,
    kBriefMiddle = 25,
    kBriefLast = 46,
    kBriefHandle = 67,
    kBriefCity = 108,
    kBriefState = 149,
    kBriefCountry = 152,
};

// UserNameRecord: table "user", fields "first,middle,last".
enum : size_t {
    kNameFirst = 0,
    kNameMiddle = 21,
    kNameLast = 42,
};

struct NameParts {
    char first[kNameWidth + 1];
    char middle[kNameWidth + 1];
    char last[kNameWidth + 1];
};

void ReadName(const uint8_t* rec, size_t first, size_t middle, size_t last, NameParts* out) {
    RecordText(rec, first, kNameWidth, out->first, sizeof out->first);
    RecordText(rec, middle, kNameWidth, out->middle, sizeof out->middle);
    RecordText(rec, last, kNameWidth, out->last, sizeof out->last);
}

// "Last, First Middle": the blank before an empty middle name stays.
void StoreDisplayName(InstanceRecord* record, const NameParts& name) {
    snprintf(record->currentUserName, kUserNameSize, "%s, %s %s", name.last, name.first, name.middle);
}

void FillHeader(PluginHandle h, const uint8_t* rec, uint16_t nextState) {
    if (!rec) return;  // nothing delivered: keep waiting
    InstanceRecord* record = LockRecord(h);

    NameParts name;
    ReadName(rec, kBriefFirst, kBriefMiddle, kBriefLast, &name);
    StoreDisplayName(record, name);

    char id[16];
    snprintf(id, sizeof id, "%ld", static_cast<long>(RecordInt32(rec, kBriefId)));
    char handle[kLongTextWidth + 1];
    RecordText(rec, kBriefHandle, kLongTextWidth, handle, sizeof handle);
    char city[kLongTextWidth + 1], state[kStateWidth + 1], country[kLongTextWidth + 1];
    RecordText(rec, kBriefCity, kLongTextWidth, city, sizeof city);
    RecordText(rec, kBriefState, kStateWidth, state, sizeof state);
    RecordText(rec, kBriefCountry, kLongTextWidth, country, sizeof country);
    char location[sizeof city + 2 + sizeof state + 3 + sizeof country];
    snprintf(location, sizeof location, "%s, %s   %s", city, state, country);

    HostSetItemText(h, IDC_HEADER_ID, id);
    HostSetItemText(h, IDC_HEADER_NAME, record->currentUserName);
    HostSetItemText(h, IDC_HEADER_HANDLE, handle);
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
    QueryById(h, "user", "first,middle,last", "id", user);
    return PROCESS_MORE;
}

void UserNameLookup(PluginHandle h, const uint8_t* rec) {
    if (!rec) return;  // nothing delivered: keep waiting
    InstanceRecord* record = LockRecord(h);
    NameParts name;
    ReadName(rec, kNameFirst, kNameMiddle, kNameLast, &name);
    StoreDisplayName(record, name);
    HostSetState(h, record->nameLookupThenCredits ? ST_CREDIT_QUERY : ST_LOG_FILTER);
    // Every caller sets the switch afresh before it enters.
    record->nameLookupThenCredits = 0;
    record->rowsAdded = 0;
    record->rowCount = 0;
    ReleaseRecord(h);
}

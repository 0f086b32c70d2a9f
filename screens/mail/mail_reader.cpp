#include "screens/mail/mail_reader.h"

#include <stdint.h>
#include <stdio.h>

#include "host/host_services.h"
#include "host/records.h"
#include "instance/instance_record.h"
#include "screens/shared/controls.h"
#include "screens/shared/buttons.h"
#include "screens/shared/screen.h"
#include "screens/shared/states.h"
#include "commands/text.h"
#include "screens/shared/user_buttons.h"
#include "screens/mail/mail_body.h"
#include "screens/mail/mail_layouts.h"

namespace {

enum : uint16_t {
    DLG_MAIL_READER = 21,

    // "USERS MAIL" reader
    IDC_READ_FROM_NUMBER = 100,
    IDC_READ_TO_NUMBER = 101,
    IDC_READ_FROM_NAME = 102,
    IDC_READ_TO_NAME = 103,
    IDC_READ_SENT = 104,
    IDC_READ_RECEIVED = 105,
    IDC_READ_SUBJECT = 107,
    IDC_READ_ATTACH = 108,
    IDC_READ_BODY = 109,
    IDC_READ_DELETE_MAIL = 106,
};

namespace layout = mail_record;
constexpr char kMailTable[] = "mail";

// The host hands over the record without its length: the body ends at its
// NUL, and nothing past that NUL is read.
constexpr size_t kMailBodyBound = SIZE_MAX - layout::kBody;

enum : size_t {
    kDateTextSize = 10,
    kTimeTextSize = 20,
    kStampSize = kDateTextSize + 2 + kTimeTextSize,
    kNameSize = 48,       // "%s  %s" of two 20-character names
};

// The reader's buttons act on the user whose mail is shown.
constexpr ButtonRow kReaderButtons[] = {
    kToUsersMail,
    {IDC_READ_DELETE_MAIL, ST_MAIL_DELETE},  // currentMailId names the mail shown
    kToSecurity, kToLimits, kToUserInfo, kToUsersLog, kToCredits, kToNewUser, kToMain,
};

// Date, two blanks, time, for any value the field holds (the not-received
// value included: the host gives its texts).
void SetStamp(PluginHandle h, uint16_t control, HostDate value) {
    char date[kDateTextSize];
    char time[kTimeTextSize];
    FormatDate(h, value, date, sizeof date);
    FormatTime(h, value, time, sizeof time);
    char stamp[kStampSize];
    snprintf(stamp, sizeof stamp, "%s  %s", date, time);
    HostSetItemText(h, control, stamp);
}

struct BodySink {
    PluginHandle h;
};

void AddBodyRow(void* context, const char* row) {
    HostListAddString(static_cast<BodySink*>(context)->h, IDC_READ_BODY, row);
}

}  // namespace

int16_t MailReadOpen(PluginHandle h) {
    InstanceRecord* record = LockRecord(h);
    LoadScreen(h, DLG_MAIL_READER);  // not examined: the fill goes on either way
    HostSetState(h, ST_MAIL_READ_WAIT);
    QueryById(h, kMailTable, layout::kFields, "ID", record->currentMailId);
    ReleaseRecord(h);
    return PROCESS_MORE;
}

void MailReadFill(PluginHandle h, const uint8_t* mail) {
    if (!mail) return;  // nothing delivered: keep waiting
    // The record stays locked after the fill; the lock does not nest, so the
    // next handler's lock and release are unaffected.
    InstanceRecord* record = LockRecord(h);
    SetNumber(h, IDC_READ_TO_NUMBER, RecordInt32(mail, layout::kUserId));

    char name[kNameSize];
    RecordFirstLastName(mail, layout::kFirst, layout::kLast, name, sizeof name);
    HostSetItemText(h, IDC_READ_TO_NAME, name);
    CopyText(record->currentUserName, sizeof record->currentUserName, name);

    SetNumber(h, IDC_READ_FROM_NUMBER, RecordInt32(mail, layout::kFromId));
    RecordFirstLastName(mail, layout::kSendFirst, layout::kSendLast, name, sizeof name);
    HostSetItemText(h, IDC_READ_FROM_NAME, name);

    SetStamp(h, IDC_READ_SENT, RecordInt32(mail, layout::kSent));
    SetStamp(h, IDC_READ_RECEIVED, RecordInt32(mail, layout::kReceived));
    SetRecordText(h, IDC_READ_SUBJECT, mail, layout::kSubject);
    SetRecordText(h, IDC_READ_ATTACH, mail, layout::kAttach);

    // The delivered record is the host's: the wrap reads the body as the
    // cleaning would leave it instead of cleaning it in place.
    BodySink sink = {h};
    WrapMailBody(reinterpret_cast<const char*>(mail + layout::kBody), kMailBodyBound, AddBodyRow, &sink);

    HostSetState(h, ST_MAIL_READ);
}

int16_t MailReadShow(PluginHandle h) { return ShowCurrentScreen(h); }

int16_t MailReadPress(PluginHandle h, uint16_t control) { return PressButton(h, kReaderButtons, control); }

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

// MailRecord: fields 0 to 15 of one mail, asked for by number. The body
// runs from offset 525 to the end of the record, which the host sizes.
constexpr char kMailTable[] = "mail";
constexpr char kMailFields[] = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";
enum : size_t {
    kMailId = 0,                                     // not shown
    kMailToNumber = 4,
    kMailToFirst = 8, kMailToFirstWidth = 21,
    kMailToMiddle = 29,                              // not shown
    kMailToLast = 50, kMailToLastWidth = 21,
    kMailToHandle = 71,                              // not shown
    kMailFromNumber = 112,
    kMailFromFirst = 116, kMailFromFirstWidth = 21,
    kMailFromMiddle = 137,                           // not shown
    kMailFromLast = 158, kMailFromLastWidth = 21,
    kMailFromHandle = 179,                           // not shown
    kMailSent = 220,
    kMailReceived = 224,
    kMailAttach = 228, kMailAttachWidth = 256,
    kMailSubject = 484, kMailSubjectWidth = 41,
    kMailBody = 525,
};

// The host hands over the record without its length: the body ends at its
// NUL, and nothing past that NUL is read.
constexpr size_t kMailBodyBound = SIZE_MAX - kMailBody;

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

// "first  last", two blanks between.
void PersonName(const uint8_t* mail, size_t first, size_t firstWidth, size_t last, size_t lastWidth, char* out,
                size_t outSize) {
    char firstText[kMailToFirstWidth + 1];
    char lastText[kMailToLastWidth + 1];
    RecordText(mail, first, firstWidth, firstText, sizeof firstText);
    RecordText(mail, last, lastWidth, lastText, sizeof lastText);
    snprintf(out, outSize, "%s  %s", firstText, lastText);
}

// Date, two blanks, time, for any value the field holds (the not-received
// value included: the host gives its texts).
void SetStamp(PluginHandle h, uint16_t control, HostDate value) {
    char date[kDateTextSize] = "";
    char time[kTimeTextSize] = "";
    HostFormatDate(h, value, date, sizeof date);
    date[sizeof date - 1] = '\0';
    HostFormatTime(h, value, time, sizeof time);
    time[sizeof time - 1] = '\0';
    char stamp[kStampSize];
    snprintf(stamp, sizeof stamp, "%s  %s", date, time);
    HostSetItemText(h, control, stamp);
}

void SetRecordText(PluginHandle h, uint16_t control, const uint8_t* mail, size_t offset, size_t width) {
    char text[kMailAttachWidth + 1];
    RecordText(mail, offset, width, text, sizeof text);
    HostSetItemText(h, control, text);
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
    QueryById(h, kMailTable, kMailFields, "ID", record->currentMailId);
    ReleaseRecord(h);
    return PROCESS_MORE;
}

void MailReadFill(PluginHandle h, const uint8_t* mail) {
    if (!mail) return;  // nothing delivered: keep waiting
    // The record stays locked after the fill; the lock does not nest, so the
    // next handler's lock and release are unaffected.
    InstanceRecord* record = LockRecord(h);
    SetNumber(h, IDC_READ_TO_NUMBER, RecordInt32(mail, kMailToNumber));

    char name[kNameSize];
    PersonName(mail, kMailToFirst, kMailToFirstWidth, kMailToLast, kMailToLastWidth, name, sizeof name);
    HostSetItemText(h, IDC_READ_TO_NAME, name);
    CopyText(record->currentUserName, sizeof record->currentUserName, name);

    SetNumber(h, IDC_READ_FROM_NUMBER, RecordInt32(mail, kMailFromNumber));
    PersonName(mail, kMailFromFirst, kMailFromFirstWidth, kMailFromLast, kMailFromLastWidth, name, sizeof name);
    HostSetItemText(h, IDC_READ_FROM_NAME, name);

    SetStamp(h, IDC_READ_SENT, RecordInt32(mail, kMailSent));
    SetStamp(h, IDC_READ_RECEIVED, RecordInt32(mail, kMailReceived));
    SetRecordText(h, IDC_READ_SUBJECT, mail, kMailSubject, kMailSubjectWidth);
    SetRecordText(h, IDC_READ_ATTACH, mail, kMailAttach, kMailAttachWidth);

    // The delivered record is the host's: the wrap reads the body as the
    // cleaning would leave it instead of cleaning it in place.
    BodySink sink = {h};
    WrapMailBody(reinterpret_cast<const char*>(mail + kMailBody), kMailBodyBound, AddBodyRow, &sink);

    HostSetState(h, ST_MAIL_READ);
}

int16_t MailReadShow(PluginHandle h) { return ShowCurrentScreen(h); }

int16_t MailReadPress(PluginHandle h, uint16_t control) { return PressButton(h, kReaderButtons, control); }

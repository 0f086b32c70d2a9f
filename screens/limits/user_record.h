// UserRecord: the full user record the host delivers for table "user" with
// field list "all". Numbers are little-endian and signed; each text is
// NUL-terminated within its width. The limits and user-information screens
// read it only through these offsets and host/records.h.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "commands/shown_fields.h"
#include "host/types.h"

namespace user_record {

// Number fields: offsets (32-bit unless marked 16).
enum : size_t {
    kId = 0,
    kBytesUploaded = 4,
    kFilesUploaded = 8,      // 16
    kBytesDownloaded = 10,
    kFilesDownloaded = 14,   // 16
    kBalance = 16,           // money
    kTotalRevenue = 20,      // money
    kLastCall = 24,          // date
    kTotalCalls = 28,        // 16
    kDayByteLeft = 30,
    kWeekByteLeft = 34,
    kMonthByteLeft = 38,
    kPermByte = 42,
    kDayTimeLeft = 46,       // 16
    kWeekTimeLeft = 48,      // 16
    kMonthTimeLeft = 50,     // 16
    kPermTime = 52,
    kFirstCall = 160,        // date
    kExpiration = 164,       // date
    kCallByte = 172,
    kDayByte = 176,
    kWeekByte = 180,
    kMonthByte = 184,
    kCallTime = 188,         // 16
    kDayTime = 190,          // 16
    kWeekTime = 192,         // 16
    kMonthTime = 194,        // 16
    kBirth = 198,            // date
    kOtherMail = 202,
};

// Text fields: offset and width (terminator included).
struct TextField {
    size_t offset;
    size_t width;
};
constexpr TextField kFirst{56, 21};
constexpr TextField kMiddle{77, 21};
constexpr TextField kLast{98, 21};
constexpr TextField kHandle{119, 41};
constexpr TextField kPassword{206, 21};
constexpr TextField kTitle{227, 11};
constexpr TextField kPosition{238, 21};
constexpr TextField kCompany{259, 51};
constexpr TextField kAddress1{310, 41};
constexpr TextField kAddress2{351, 41};
constexpr TextField kCity{392, 41};
constexpr TextField kState{433, 3};
constexpr TextField kCountry{436, 41};
constexpr TextField kPostal{477, 11};
constexpr TextField kPhoneHome{488, 21};
constexpr TextField kPhoneWork{509, 21};
constexpr TextField kPhoneFax{530, 21};
constexpr TextField kPhoneBBS{551, 21};
constexpr TextField kFirstCallFrom{572, 21};
constexpr TextField kLastCallFrom{593, 21};
constexpr TextField kLocalNet{614, 21};
// The last field read; the screen takes up to 60 characters of it.
constexpr TextField kNetID{635, 61};

// Room for the widest text field above when it fills its whole width.
enum : size_t { kLongestText = 62 };

}  // namespace user_record

// Copies one text field of the record into out (always terminated).
void UserText(const uint8_t* record, user_record::TextField field, char* out, size_t outSize);

// The display name: last name, ", ", first name, a space, middle name.
void UserDisplayName(const uint8_t* record, char* out, size_t outSize);

// A character limit set on an edit when its screen opens.
struct EditLimit {
    uint16_t control;
    int16_t maxChars;
};

// Opens a screen over the current user's full record: creates the dialog
// (whatever the host did, the limits and the query follow), sets the limits in
// order, moves to waitState and asks for the record. Result 1.
int16_t OpenUserRecordScreen(PluginHandle h, uint16_t dialog, const EditLimit* limits, size_t count,
                             uint16_t waitState);

struct SaveStep;

// One save step of a user screen: build the step's commands for the current
// user, hand them to the host once, then move to nextState. Result 1.
int16_t RunUserSaveStep(PluginHandle h, const SaveStep& step, uint16_t nextState, SaveStepPlace place);

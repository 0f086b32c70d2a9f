// The mail records: one a row of a user's mail list, and one whole mail for
// the reader. These chains are the one definition of the layouts: the
// screens read them, the tests and fuzz targets build records with them,
// and the host packs its "all" record with these offsets (bbs/query).
#pragma once
#include "host/records.h"

// MailListRecord: table "mail", fields
// "ID,first,middle,last,handle,sent,sendfirst,sendlast,received,subject";
// a list. first to handle name the addressee and are not shown.
//
//   Offset  Size  Field
//        0     4  ID, signed
//        4    21  first
//       25    21  middle
//       46    21  last
//       67    41  handle
//      108     4  sent, date and time
//      112    21  sendfirst
//      133    21  sendlast
//      154     4  received, date and time; the empty value when not yet
//      158    41  subject
//   199 bytes
namespace mail_list_record {
constexpr char kFields[] = "ID,first,middle,last,handle,sent,sendfirst,sendlast,received,subject";
constexpr RecordField kId = FirstField(kInt32Width);
constexpr RecordField kFirst = FieldAfter(kId, kNameWidth);
constexpr RecordField kMiddle = FieldAfter(kFirst, kNameWidth);
constexpr RecordField kLast = FieldAfter(kMiddle, kNameWidth);
constexpr RecordField kHandle = FieldAfter(kLast, kLongTextWidth);
constexpr RecordField kSent = FieldAfter(kHandle, kInt32Width);
constexpr RecordField kSendFirst = FieldAfter(kSent, kNameWidth);
constexpr RecordField kSendLast = FieldAfter(kSendFirst, kNameWidth);
constexpr RecordField kReceived = FieldAfter(kSendLast, kInt32Width);
constexpr RecordField kSubject = FieldAfter(kReceived, kLongTextWidth);
constexpr size_t kSize = FieldEnd(kSubject);
static_assert(kSize == 199, "MailListRecord is 199 bytes");
}  // namespace mail_list_record

// MailRecord: table "mail", fields 0 to 15 by number (the same as "all");
// one record, whose body runs from offset 525 to its NUL.
//
//   Offset  Size  No.  Field
//        0     4    0  ID, signed
//        4     4    1  userid: the addressee
//        8    21    2  first
//       29    21    3  middle
//       50    21    4  last
//       71    41    5  handle
//      112     4    6  fromid: the sender
//      116    21    7  sendfirst
//      137    21    8  sendmiddle
//      158    21    9  sendlast
//      179    41   10  sendhandle
//      220     4   11  sent, date and time
//      224     4   12  received, date and time; the empty value when not yet
//      228   256   13  attach
//      484    41   14  subject
//      525         15  body, as long as the host makes it, then a NUL
namespace mail_record {
constexpr char kFields[] = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";
constexpr RecordField kId = FirstField(kInt32Width);
constexpr RecordField kUserId = FieldAfter(kId, kInt32Width);
constexpr RecordField kFirst = FieldAfter(kUserId, kNameWidth);
constexpr RecordField kMiddle = FieldAfter(kFirst, kNameWidth);
constexpr RecordField kLast = FieldAfter(kMiddle, kNameWidth);
constexpr RecordField kHandle = FieldAfter(kLast, kLongTextWidth);
constexpr RecordField kFromId = FieldAfter(kHandle, kInt32Width);
constexpr RecordField kSendFirst = FieldAfter(kFromId, kNameWidth);
constexpr RecordField kSendMiddle = FieldAfter(kSendFirst, kNameWidth);
constexpr RecordField kSendLast = FieldAfter(kSendMiddle, kNameWidth);
constexpr RecordField kSendHandle = FieldAfter(kSendLast, kLongTextWidth);
constexpr RecordField kSent = FieldAfter(kSendHandle, kInt32Width);
constexpr RecordField kReceived = FieldAfter(kSent, kInt32Width);
constexpr RecordField kAttach = FieldAfter(kReceived, 256);
constexpr RecordField kSubject = FieldAfter(kAttach, kLongTextWidth);
// The body has no width of its own: the fixed part ends where it starts.
constexpr size_t kBody = FieldEnd(kSubject);
static_assert(kBody == 525, "the mail body starts at offset 525");
}  // namespace mail_record

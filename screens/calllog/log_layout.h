// LogListRecord: table "Log", fields
// "ID,UserID,First,Middle,Last,Handle,Date,Second,Code"; a list. The host's
// "all" record of the table is the same. This chain is the one definition
// of the layout: the call log reads it, the tests and fuzz targets build
// records with it, and the host packs its "all" record with these offsets
// (bbs/query).
//
//   Offset  Size  Field
//        0     4  ID, signed
//        4     4  UserID, signed
//        8    21  First
//       29    21  Middle
//       50    21  Last
//       71    41  Handle (not shown)
//      112     4  Date, date and time
//      116     1  Second (not shown)
//      117     1  Code: the kind of action logged
//   118 bytes
#pragma once
#include "host/records.h"

namespace log_list_record {
constexpr char kFields[] = "ID,UserID,First,Middle,Last,Handle,Date,Second,Code";
constexpr RecordField kId = FirstField(kInt32Width);
constexpr RecordField kUserId = FieldAfter(kId, kInt32Width);
constexpr RecordField kFirst = FieldAfter(kUserId, kNameWidth);
constexpr RecordField kMiddle = FieldAfter(kFirst, kNameWidth);
constexpr RecordField kLast = FieldAfter(kMiddle, kNameWidth);
constexpr RecordField kHandle = FieldAfter(kLast, kLongTextWidth);
constexpr RecordField kDate = FieldAfter(kHandle, kInt32Width);
constexpr RecordField kSecond = FieldAfter(kDate, kInt8Width);
constexpr RecordField kCode = FieldAfter(kSecond, kInt8Width);
constexpr size_t kSize = FieldEnd(kCode);
static_assert(kSize == 118, "LogListRecord is 118 bytes");
}  // namespace log_list_record

// The credit records: one a row of the credit list, and the full record the
// edit screen reads. These chains are the one definition of the layouts: the
// screens read them, the tests and fuzz targets build records with them, and
// the host packs its "all" record with these offsets (bbs/query).
#pragma once
#include "host/records.h"

// CreditListRecord: table "Credit", fields
// "ID,UserID,First,Last,Amount,Date,Processed,Approval,Item"; a list.
//
//   Offset  Size  Field
//        0     4  ID, signed
//        4     4  UserID, signed
//        8    21  First
//       29    21  Last
//       50     4  Amount, cents
//       54     4  Date, date
//       58     4  Processed, date
//       62    11  Approval
//       73    41  Item
//   114 bytes
namespace credit_list_record {
constexpr char kFields[] = "ID,UserID,First,Last,Amount,Date,Processed,Approval,Item";
constexpr RecordField kId = FirstField(kInt32Width);
constexpr RecordField kUserId = FieldAfter(kId, kInt32Width);
constexpr RecordField kFirst = FieldAfter(kUserId, kNameWidth);
constexpr RecordField kLast = FieldAfter(kFirst, kNameWidth);
constexpr RecordField kAmount = FieldAfter(kLast, kInt32Width);
constexpr RecordField kDate = FieldAfter(kAmount, kInt32Width);
constexpr RecordField kProcessed = FieldAfter(kDate, kInt32Width);
constexpr RecordField kApproval = FieldAfter(kProcessed, 11);
constexpr RecordField kItem = FieldAfter(kApproval, kLongTextWidth);
constexpr size_t kSize = FieldEnd(kItem);
static_assert(kSize == 114, "CreditListRecord is 114 bytes");
}  // namespace credit_list_record

// CreditRecord: table "Credit", fields "all", one record.
//
//   Offset  Size  Field
//        0     4  ID, signed
//        4     4  UserID, signed
//        8    21  First
//       29    21  (not used, zero)
//       50    21  Last
//       71    41  (not used, zero)
//      112     4  Expire, date
//      116     4  Amount, cents
//      120     4  Date, date
//      124     4  Processed, date
//      128    21  Card
//      149    21  Number
//      170    11  Approval
//      181    41  Item
//      222    41  Holder
//      263   256  Address, may hold line breaks
//   519 bytes
//
// The address is read to the end of its 256 bytes, so that one longer than
// the edit takes is still written back whole.
namespace credit_record {
constexpr char kFields[] = "all";
constexpr RecordField kId = FirstField(kInt32Width);
constexpr RecordField kUserId = FieldAfter(kId, kInt32Width);
constexpr RecordField kFirst = FieldAfter(kUserId, kNameWidth);
constexpr RecordField kUnused29 = FieldAfter(kFirst, kNameWidth);
constexpr RecordField kLast = FieldAfter(kUnused29, kNameWidth);
constexpr RecordField kUnused71 = FieldAfter(kLast, kLongTextWidth);
constexpr RecordField kExpire = FieldAfter(kUnused71, kInt32Width);
constexpr RecordField kAmount = FieldAfter(kExpire, kInt32Width);
constexpr RecordField kDate = FieldAfter(kAmount, kInt32Width);
constexpr RecordField kProcessed = FieldAfter(kDate, kInt32Width);
constexpr RecordField kCard = FieldAfter(kProcessed, kNameWidth);
constexpr RecordField kNumber = FieldAfter(kCard, kNameWidth);
constexpr RecordField kApproval = FieldAfter(kNumber, 11);
constexpr RecordField kItem = FieldAfter(kApproval, kLongTextWidth);
constexpr RecordField kHolder = FieldAfter(kItem, kLongTextWidth);
constexpr RecordField kAddress = FieldAfter(kHolder, 256);
constexpr size_t kSize = FieldEnd(kAddress);
static_assert(kSize == 519, "CreditRecord is 519 bytes");
}  // namespace credit_record

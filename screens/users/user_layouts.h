// The user records of the search, the user header and the name lookup, as
// the host delivers them for each field list: the fields of the list in its
// order, each at its width, one after another. These chains are the one
// definition of the layouts: the screens read them, the tests and fuzz
// targets build records with them, and the host's query tests hold its
// packing to them.
#pragma once
#include "host/records.h"

// UserIndexRecord: table "user", fields "id,last,first,handle"; a list.
//
//   Offset  Size  Field
//        0     4  id, signed
//        4    21  last name
//       25    21  first name
//       46    41  handle
//   87 bytes
namespace user_index_record {
constexpr char kFields[] = "id,last,first,handle";
constexpr RecordField kId = FirstField(kInt32Width);
constexpr RecordField kLast = FieldAfter(kId, kNameWidth);
constexpr RecordField kFirst = FieldAfter(kLast, kNameWidth);
constexpr RecordField kHandle = FieldAfter(kFirst, kLongTextWidth);
constexpr size_t kSize = FieldEnd(kHandle);
static_assert(kSize == 87, "UserIndexRecord is 87 bytes");
}  // namespace user_index_record

// UserBriefRecord: table "user", fields
// "id,first,middle,last,handle,city,state,country"; one record.
//
//   Offset  Size  Field
//        0     4  id, signed
//        4    21  first name
//       25    21  middle name
//       46    21  last name
//       67    41  handle
//      108    41  city
//      149     3  state
//      152    41  country
//   193 bytes
namespace user_brief_record {
constexpr char kFields[] = "id,first,middle,last,handle,city,state,country";
constexpr RecordField kId = FirstField(kInt32Width);
constexpr RecordField kFirst = FieldAfter(kId, kNameWidth);
constexpr RecordField kMiddle = FieldAfter(kFirst, kNameWidth);
constexpr RecordField kLast = FieldAfter(kMiddle, kNameWidth);
constexpr RecordField kHandle = FieldAfter(kLast, kLongTextWidth);
constexpr RecordField kCity = FieldAfter(kHandle, kLongTextWidth);
constexpr RecordField kState = FieldAfter(kCity, kStateWidth);
constexpr RecordField kCountry = FieldAfter(kState, kLongTextWidth);
constexpr size_t kSize = FieldEnd(kCountry);
static_assert(kSize == 193, "UserBriefRecord is 193 bytes");
}  // namespace user_brief_record

// UserNameRecord: table "user", fields "first,middle,last"; one record.
//
//   Offset  Size  Field
//        0    21  first name
//       21    21  middle name
//       42    21  last name
//   63 bytes
namespace user_name_record {
constexpr char kFields[] = "first,middle,last";
constexpr RecordField kFirst = FirstField(kNameWidth);
constexpr RecordField kMiddle = FieldAfter(kFirst, kNameWidth);
constexpr RecordField kLast = FieldAfter(kMiddle, kNameWidth);
constexpr size_t kSize = FieldEnd(kLast);
static_assert(kSize == 63, "UserNameRecord is 63 bytes");
}  // namespace user_name_record

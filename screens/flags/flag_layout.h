// UserFlagRecord: table "userflag", fields "all", one record for one user.
// A header, then one entry a flag in the order the flags were added. This is
// the one definition of the layout: the flags screen reads it, and the host
// packs it (bbs/query) with these offsets.
//
//   Offset      Size  Field
//        0         4  user id, signed (the screen does not read it)
//        4         2  flag count, unsigned
//   6 + 11*i      11  flag i: up to 10 characters and a NUL
//   6 + 11 * count bytes
#pragma once
#include "host/records.h"

namespace user_flag_record {
constexpr char kFields[] = "all";
constexpr RecordField kUserId = FirstField(kInt32Width);
constexpr RecordField kCount = FieldAfter(kUserId, kInt16Width);
constexpr size_t kHeaderSize = FieldEnd(kCount);
constexpr size_t kEntryWidth = 11;

constexpr RecordField Entry(size_t i) { return {kHeaderSize + kEntryWidth * i, kEntryWidth}; }
constexpr size_t SizeFor(size_t count) { return kHeaderSize + kEntryWidth * count; }

static_assert(kHeaderSize == 6, "the flag entries start at offset 6");
}  // namespace user_flag_record

// The full records that the field list "all" delivers, as named offsets.
// Bytes between fields are zero. Other field lists pack their fields one
// after the other at the widths of the catalog (bbs/store/catalog.h).
//
// Record sizes:
//   UserIndexRecord   "id,last,first,handle"                         87
//   UserBriefRecord   "id,first,middle,last,handle,city,state,country" 193
//   UserNameRecord    "first,middle,last"                            63
//   UserFlagRecord    userflag "all": 6 + 11 per flag (see below)
//   UserRecord        user "all"                                     696 (NetID 61 wide at 635)
//   CreditListRecord  "ID,UserID,First,Last,Amount,Date,Processed,Approval,Item" 114
//   CreditRecord      Credit "all"                                   519 (Address 256 wide at 263)
//   LogListRecord     Log "all" or "ID,UserID,First,Middle,Last,Handle,Date,Second,Code" 118
//   MailListRecord    "ID,first,middle,last,handle,sent,sendfirst,sendlast,received,subject" 199
//   MailRecord        mail "all" or "0,...,15": 525 + body length + 1
//
// UserFlagRecord: 0 user id (4), 4 flag count (unsigned 16-bit), 6 + 11 * i
// flag i (10 characters and a NUL), in the order the flags were added.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bbs/store/catalog.h"

namespace bbs::query {

struct LayoutField {
    const char* field;  // catalog name
    std::uint16_t offset;
};

struct RecordLayout {
    const char* name;
    std::vector<LayoutField> fields;  // in offset order
    std::size_t size;                 // fixed size; for a record ending in a body, the offset of the body
};

// The "all" record of a table; null for userflag, which has its own shape.
const RecordLayout* fullRecordLayout(const store::TableDef& table);

constexpr std::size_t kUserFlagHeader = 6;

}  // namespace bbs::query

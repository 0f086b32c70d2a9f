// The full records that the field list "all" delivers, as named offsets.
//
// One definition: the layouts are the plug-in's, in the header beside the
// screen that reads each record (screens/limits/user_layout.h,
// screens/credits/credit_layouts.h, screens/calllog/log_layout.h,
// screens/mail/mail_layouts.h, screens/flags/flag_layout.h), and the host
// packs to them. Bytes between fields are zero. Other field lists pack their
// fields one after the other at the widths of the catalog
// (bbs/store/catalog.h), which is how the plug-in's other layouts are chained.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bbs/store/catalog.h"
#include "host/records.h"
#include "screens/flags/flag_layout.h"

namespace bbs::query {

struct LayoutField {
    LayoutField(const char* name, RecordField at)
        : field(name), offset(static_cast<std::uint16_t>(at.offset)), width(static_cast<std::uint16_t>(at.width)) {}
    const char* field;     // catalog name
    std::uint16_t offset;
    std::uint16_t width;   // as the plug-in reads it; 0 for a body, which runs to its NUL
};

struct RecordLayout {
    const char* name;
    std::vector<LayoutField> fields;  // in offset order
    std::size_t size;                 // fixed size; for a record ending in a body, the offset of the body
};

// The "all" record of a table; null for userflag, which has its own shape.
const RecordLayout* fullRecordLayout(const store::TableDef& table);

static_assert(store::kFlagWidth == user_flag_record::kEntryWidth, "a stored flag fills one entry of the record");

}  // namespace bbs::query

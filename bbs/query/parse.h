// A query as the plug-in words it, read once: the table, where each field of
// the record stands, and which records. The query engine runs what this
// reads; the shown-values check reads a delivery back by the same placing, so
// the two cannot disagree on where a field is.
//
// The texts are those of query.h: a table name, a field list ("all", names,
// or catalog numbers) and a filter field==integer or none. Nothing here
// reaches SQL; a query that is not understood carries the sysop's words why.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bbs/store/catalog.h"

namespace bbs::query {

struct PlacedField {
    const store::FieldDef* field;
    std::size_t offset;  // in the record
};

struct ParsedQuery {
    const store::TableDef* table = nullptr;
    // The record's fields in the order of the list; none for userflag, whose
    // record has a shape of its own.
    std::vector<PlacedField> fields;
    std::size_t recordSize = 0;  // for a record ending in a body, the body's offset
    const store::FieldDef* filterField = nullptr;  // null: every record
    std::int64_t filterValue = 0;
    bool keyed = false;  // the filter names the table's key: one bare record
    bool flags = false;  // userflag "all": the user's flags record
    std::string error;   // why the query is refused; empty when understood

    bool ok() const { return error.empty(); }
    bool endsInBody() const { return !fields.empty() && fields.back().field->kind == store::FieldKind::Body; }
};

// filter may be null (every record).
ParsedQuery parseQuery(const std::string& table, const std::string& fields, const char* filter);

}  // namespace bbs::query

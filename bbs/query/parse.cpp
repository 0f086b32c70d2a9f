/*
 * Turns the three texts of a query into a ParsedQuery, or into a refusal with its reason. The
 * table is found first, since names mean something only within it; the filter comes next because
 * it sets keyed, which the userflag and body checks depend on; the fields come last. The helpers
 * fill the query as they go and return an empty string on success, so after a refusal other
 * members may be half set and a caller must test ok() first.
 */
#include "bbs/query/parse.h"

#include "bbs/query/layouts.h"

namespace bbs::query {

using store::FieldDef;
using store::FieldKind;
using store::TableDef;

namespace {

// Line breaks are not blanks: one left in a field or filter name makes isName refuse it.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Empty text is no number, so a lone sign fails in parseInteger.
bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isName(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// A signed decimal number of at most 10 digits.
bool parseInteger(const std::string& s, std::int64_t& out) {
    std::size_t i = 0;
    bool negative = false;
    // For "-42" the sign is noted and skipped, and the digits build 4, then 42, then -42. A second
    // sign stays among the digits and is refused.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    const std::string digits = s.substr(i);
    // Ten digits reach at most 9999999999, which fits 64 bits, so the sum cannot overflow; inRange
    // narrows it later. Leading zeros count towards the ten.
    if (!allDigits(digits) || digits.size() > 10) return false;
    std::int64_t v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    out = negative ? -v : v;
    return true;
}

// Int8 is unsigned here, 0 to 255, while the wider kinds are signed.
bool inRange(const FieldDef& f, std::int64_t v) {
    switch (f.kind) {
    case FieldKind::Int8: return v >= 0 && v <= 255;
    case FieldKind::Int16: return v >= INT16_MIN && v <= INT16_MAX;
    default: return v >= INT32_MIN && v <= INT32_MAX;
    }
}

// Exactly  field==integer; the error names what is wrong.
std::string readFilter(const TableDef& table, const std::string& f, ParsedQuery& q) {
    const std::string tname = table.name;
    const std::size_t eq = f.find("==");
    // A second "==" is refused, but "id===5" passes this test and fails later, as "=5" is not a
    // number.
    if (eq == std::string::npos || f.find("==", eq + 2) != std::string::npos)
        return tname + ": filter '" + f + "' not understood; only field==number is";
    const std::string name = trim(f.substr(0, eq));
    const std::string value = trim(f.substr(eq + 2));
    if (!isName(name)) return tname + ": filter '" + f + "' not understood; only field==number is";
    const FieldDef* field = table.field(name);
    if (!field) return tname + ": filter on '" + name + "': no such field";
    if (!field->isNumber()) return tname + ": filter on " + field->name + ": only number fields can be filtered";
    if (!parseInteger(value, q.filterValue)) return tname + ": filter on " + field->name + ": '" + value + "' is not a number";
    if (!inRange(*field, q.filterValue)) return tname + ": filter on " + field->name + ": " + value + " is out of range";
    q.filterField = field;
    // A filter on the key means one bare record; on another field it still gives a list.
    q.keyed = field == table.key();
    return "";
}

// "all" places the table's full record; names and numbers are packed one
// after the other at their widths.
std::string placeFields(const TableDef& table, const std::string& list, ParsedQuery& q) {
    const std::string tname = table.name;
    // "all" counts only when it is the whole list; beside other names it is looked up as a field.
    if (store::sameName(list, "all")) {
        const RecordLayout* layout = fullRecordLayout(table);
        if (!layout) return tname + ": no full record";
        for (const LayoutField& lf : layout->fields) q.fields.push_back({table.field(lf.field), lf.offset});
        q.recordSize = layout->size;
        return "";
    }
    if (list.empty()) return tname + ": the field list is empty";
    std::size_t offset = 0, start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        // The last token runs to the end of the text. A trailing comma therefore leaves an empty
        // token, which is refused.
        const std::string token = trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        const FieldDef* f = nullptr;
        if (token.empty()) return tname + ": empty name in the field list '" + list + "'";
        if (allDigits(token)) {
            // Longer tokens become a number meant to be too high, so stoul never meets one it
            // cannot hold.
            const unsigned long n = token.size() > 4 ? 99999 : std::stoul(token);
            if (n >= table.fields.size())
                return tname + ": no field number " + token + " (0 to " + std::to_string(table.fields.size() - 1) + ")";
            f = &table.fields[n];
        } else {
            f = isName(token) ? table.field(token) : nullptr;
            if (!f) return tname + ": no field '" + token + "'";
        }
        // Tested before the new field is added, so it asks whether the previous one was a body.
        if (q.endsInBody()) return tname + ": body must be the last field of the list";
        // Widths of 4, 21 and 2 give offsets 0, 4 and 25 and a size of 27. A field named twice is
        // placed twice.
        q.fields.push_back({f, offset});
        offset += f->width;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    q.recordSize = offset;
    return "";
}

}  // namespace

ParsedQuery parseQuery(const std::string& tableName, const std::string& fieldList, const char* filter) {
    ParsedQuery q;
    // Moves the query out, so each use must return at once.
    auto refuse = [&q](std::string message) {
        q.error = std::move(message);
        q.fields.clear();
        return std::move(q);
    };
    const TableDef* table = store::findTable(trim(tableName));
    if (!table)
        return refuse("Query: no table '" + tableName + "' (tables: user, userflag, Credit, Log, mail)");
    q.table = table;
    const std::string tname = table->name;
    // Null means every record; an empty filter text is not null and is refused for lacking "==".
    if (filter) {
        if (std::string why = readFilter(*table, filter, q); !why.empty()) return refuse(std::move(why));
    }
    const std::string list = trim(fieldList);
    // Handled before placeFields, which would find no full layout for this table.
    if (table == &store::userFlagTable()) {
        if (!store::sameName(list, "all")) return refuse("userflag: only the field list 'all' is known");
        if (!q.keyed) return refuse("userflag: give one user with the filter id==number");
        q.flags = true;
        return q;
    }
    if (std::string why = placeFields(*table, list, q); !why.empty()) return refuse(std::move(why));
    // Lists are packed in steps of one fixed record size, which a body of varying length would
    // break.
    if (q.endsInBody() && !q.keyed)
        return refuse(tname + ": body can be read only for one record (" + table->keyField + "==number)");
    return q;
}

}  // namespace bbs::query

/*
 * Builds the SQL for the bare-engine side of a benchmark and counts what comes back, leaving the
 * engine calls to the subclass that open picks from the form of the target. For reads, scan and
 * mailRows have selectOf turn a field list into one SELECT plus a matching list of column kinds,
 * and hand both to readAll. For writes, applySets has parseSets cut each command text into sets
 * and runs one UPDATE a set, inside one transaction a text. A failure comes back as -1 with its
 * message in error_, which the steps share.
 */
#include "bench/floor.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "screens/mail/mail_body.h"

namespace bench {

using bbs::store::FieldDef;
using bbs::store::FieldKind;
using bbs::store::TableDef;

bool hasNameJoin(const TableDef& table) { return std::strstr(table.sqlFrom, " JOIN ") != nullptr; }

// The names come through the join as u (the record's user) and s (a mail's sender).
bool ownColumn(const FieldDef& f) { return !std::strstr(f.column, "(u.") && !std::strstr(f.column, "(s."); }

std::unique_ptr<Floor> Floor::open(const std::string& target, std::string& error) {
    return bbs::store::isPostgresTarget(target) ? openPostgresFloor(target, error) : openSqliteFloor(target, error);
}

namespace {

// The SELECT of a host query of table/fields (field names or numbers as the
// screen sends them), with the join or without; null with error on a bad field.
bool selectOf(const TableDef& table, const std::string& fields, const char* filterField, Floor::Join join,
              std::string& sql, std::vector<bool>& numeric, std::string& error) {
    // Fields keep the order they were asked for, because mailRows relies on the last one being the
    // body.
    std::vector<const FieldDef*> columns;
    std::size_t start = 0;
    // The end is passed, not reached: for "a,b" start goes 0, 2, 4 and stops past size 3. An empty
    // list or a trailing comma therefore still yields one empty token, which is looked up as a
    // name.
    while (start <= fields.size()) {
        std::size_t comma = fields.find(',', start);
        if (comma == std::string::npos) comma = fields.size();
        const std::string token = fields.substr(start, comma - start);
        const FieldDef* f = !token.empty() && token[0] >= '0' && token[0] <= '9'
                                ? &table.fields[std::strtoul(token.c_str(), nullptr, 10)]
                                : table.field(token);
        if (!f) {
            error = "no field " + token;
            return false;
        }
        // Moves on before the skip below; otherwise a skipped column would be read again without
        // end.
        start = comma + 1;
        // Without the join, the user names are not read at all: the scan of the table alone.
        if (join == Floor::Join::Without && !ownColumn(*f)) continue;
        columns.push_back(f);
    }
    sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + std::string(columns[i]->column);
        // One entry for each selected column, in the same order: readAll takes both the column
        // count and the way to fetch each from this list.
        numeric.push_back(columns[i]->isNumber());
    }
    sql += " FROM ";
    sql += join == Floor::Join::With ? table.sqlFrom : std::string(table.sqlTable) + " t";
    // The filter is the statement's only parameter, so callers bind exactly one value when they
    // pass filterField, which must name a field of the table. Filter and key must also resolve
    // without the join, since both clauses are added either way.
    if (filterField) sql += std::string(" WHERE ") + table.field(filterField)->column + " = ?1";
    sql += std::string(" ORDER BY ") + table.key()->column;
    return true;
}

}  // namespace

std::int64_t Floor::scan(const TableDef& table, const std::string& fields, const char* filterField,
                         std::int64_t filterValue, Join join) {
    std::string sql;
    std::vector<bool> numeric;
    if (!selectOf(table, fields, filterField, join, sql, numeric, error_)) return -1;
    Values values;
    // Without a filterField the SQL has no parameter, and filterValue is ignored.
    if (filterField) values.emplace_back(filterValue);
    return readAll(sql, values, numeric);
}

std::int64_t Floor::mailRows(const TableDef& table, const std::string& fields, std::int64_t id) {
    std::string sql;
    std::vector<bool> numeric;
    if (!selectOf(table, fields, table.keyField, Join::With, sql, numeric, error_)) return -1;
    // The rows in one buffer, each where it starts: no allocation a row.
    struct Rows {
        std::string text;
        // Offsets into text rather than pointers, so they stay right when text grows and moves.
        std::vector<std::uint32_t> starts;
    } rows;
    const LastText wrap = {[](void* context, const char* text, std::size_t size) {
                               auto& r = *static_cast<Rows*>(context);
                               // Room for the body plus one byte in 64 for row ends, and one start
                               // for every 40 bytes: a body of 1,048,576 bytes reserves 1,064,960
                               // bytes and 26,214 starts. More rows than that still fit, at the
                               // cost of growing.
                               r.text.reserve(size + size / 64);
                               r.starts.reserve(size / 40);
                               // The reader's own wrap: the same rows by the same rules.
                               WrapMailBody(text, size, [](void* c, const char* row) {
                                   auto& into = *static_cast<Rows*>(c);
                                   into.starts.push_back(static_cast<std::uint32_t>(into.text.size()));
                                   // The extra byte copies the terminating zero, so each start
                                   // points at a complete C string.
                                   into.text.append(row, std::strlen(row) + 1);
                               }, context);
                           },
                           &rows};
    // The wrap runs inside this call, while the engine's text is still valid. An id with no mail
    // never reaches it and gives 0 rows, not an error.
    if (readAll(sql, {id}, numeric, &wrap) < 0) return -1;
    return static_cast<std::int64_t>(rows.starts.size());
}

namespace {

struct Set {
    std::string table, field, value;
    std::int64_t id;
    bool quoted;
};

// "[set(user,17,CallTime=30)][set(user,17,City="Rome")]" into its sets.
std::vector<Set> parseSets(const std::string& text) {
    std::vector<Set> out;
    std::size_t p = 0;
    while ((p = text.find("[set(", p)) != std::string::npos) {
        p += 5;
        Set s;
        // In "[set(user,17,CallTime=30)]" p is 5, c1 is 9, c2 is 12 and eq is 21, giving table
        // user, id 17, field CallTime and a value from 22 up to the ")]" at 24.
        const std::size_t c1 = text.find(',', p), c2 = text.find(',', c1 + 1), eq = text.find('=', c2 + 1);
        // A set cut short ends the parsing; the sets before it are still returned.
        if (c1 == std::string::npos || c2 == std::string::npos || eq == std::string::npos) break;
        s.table = text.substr(p, c1 - p);
        s.id = std::strtoll(text.c_str() + c1 + 1, nullptr, 10);
        s.field = text.substr(c2 + 1, eq - c2 - 1);
        std::size_t v = eq + 1;
        s.quoted = v < text.size() && text[v] == '"';
        // A quoted value runs to the first quote followed by ")]", so a lone bracket or comma
        // inside it does not end it.
        const std::size_t end = s.quoted ? text.find("\")]", v + 1) : text.find(")]", v);
        if (end == std::string::npos) break;
        s.value = s.quoted ? text.substr(v + 1, end - v - 1) : text.substr(v, end - v);
        out.push_back(s);
        p = end;
    }
    return out;
}

}  // namespace

std::int64_t Floor::applySets(const std::vector<std::string>& texts) {
    // Counts UPDATEs that ran without error, whether or not a row had that id. When a later text
    // fails, the texts before it stay committed, though the result is -1.
    std::int64_t written = 0;
    for (const std::string& text : texts) {
        if (!run(beginWrite())) return -1;
        for (const Set& s : parseSets(text)) {
            const TableDef* t = bbs::store::findTable(s.table);
            const FieldDef* f = t ? t->field(s.field) : nullptr;
            if (!f) {
                error_ = "no field " + s.table + "." + s.field;
                run("ROLLBACK");
                return -1;
            }
            Values values;
            if (f->isNumber()) values.emplace_back(std::int64_t{std::strtoll(s.value.c_str(), nullptr, 10)});
            else values.emplace_back(s.value);
            values.emplace_back(s.id);
            // Only table, field and key names go into the SQL, so each further set of the same
            // field reuses the kept statement. The bare field name is used because column can be
            // an expression over the join.
            if (!run(std::string("UPDATE \"") + t->sqlTable + "\" SET \"" + f->name + "\" = ?1 WHERE \"" +
                         t->keyField + "\" = ?2",
                     values)) {
                // The rollback is a statement too and may overwrite error_, so the UPDATE's own
                // message is put back after it.
                const std::string why = error_;
                run("ROLLBACK");
                error_ = why;
                return -1;
            }
            ++written;
        }
        if (!run("COMMIT")) return -1;
    }
    return written;
}

}  // namespace bench

#include "bench/floor.h"

#include <cstdlib>
#include <cstring>

namespace bench {

using bbs::store::FieldDef;
using bbs::store::FieldKind;
using bbs::store::TableDef;

bool hasNameJoin(const TableDef& table) { return std::strstr(table.sqlFrom, " JOIN ") != nullptr; }

// The names come through the join as u (the record's user) and s (a mail's sender).
bool ownColumn(const FieldDef& f) { return !std::strstr(f.column, "(u.") && !std::strstr(f.column, "(s."); }

std::unique_ptr<RawDb> RawDb::open(const std::string& path, std::string& error) {
    std::unique_ptr<RawDb> db(new RawDb());
    // The host's flags and settings (bbs/store/sqlite.cpp), so both sides run on equal footing.
    if (sqlite3_open_v2(path.c_str(), &db->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        error = path + ": " + (db->db_ ? sqlite3_errmsg(db->db_) : "cannot open");
        return nullptr;
    }
    sqlite3_busy_timeout(db->db_, 5000);
    for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL"}) {
        if (!db->exec(pragma)) {
            error = path + ": " + db->error();
            return nullptr;
        }
    }
    return db;
}

RawDb::~RawDb() {
    for (auto& [sql, s] : statements_) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
}

bool RawDb::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error_ = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        return false;
    }
    return true;
}

sqlite3_stmt* RawDb::prepared(const std::string& sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) {
        sqlite3_reset(it->second);
        return it->second;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        error_ = sql + ": " + sqlite3_errmsg(db_);
        sqlite3_finalize(s);
        return nullptr;
    }
    statements_.emplace(sql, s);
    return s;
}

std::int64_t RawDb::number(const std::string& sql, std::int64_t bind1, std::int64_t fallback) {
    sqlite3_stmt* s = prepared(sql);
    if (!s) return fallback;
    if (sqlite3_bind_parameter_count(s) > 0) sqlite3_bind_int64(s, 1, bind1);
    std::int64_t v = fallback;
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL) v = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return v;
}

std::int64_t RawDb::scan(const TableDef& table, const std::string& fields, const char* filterField,
                         std::int64_t filterValue, Join join) {
    std::vector<const FieldDef*> columns;
    std::size_t start = 0;
    while (start <= fields.size()) {
        std::size_t comma = fields.find(',', start);
        if (comma == std::string::npos) comma = fields.size();
        const std::string token = fields.substr(start, comma - start);
        const FieldDef* f = !token.empty() && token[0] >= '0' && token[0] <= '9'
                                ? &table.fields[std::strtoul(token.c_str(), nullptr, 10)]
                                : table.field(token);
        if (!f) {
            error_ = "no field " + token;
            return -1;
        }
        // Without the join, the user names are not read at all: the scan of the table alone.
        if (join == Join::Without && !ownColumn(*f)) {
            start = comma + 1;
            continue;
        }
        columns.push_back(f);
        start = comma + 1;
    }
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + std::string(columns[i]->column);
    sql += " FROM ";
    sql += join == Join::With ? table.sqlFrom : std::string(table.sqlTable) + " t";
    if (filterField) sql += std::string(" WHERE ") + table.field(filterField)->column + " = ?1";
    sql += std::string(" ORDER BY ") + table.key()->column;
    sqlite3_stmt* s = prepared(sql);
    if (!s) return -1;
    if (filterField) sqlite3_bind_int64(s, 1, filterValue);
    std::int64_t rows = 0;
    std::uint64_t touched = 0;  // keeps the column reads from being optimised away
    const int n = static_cast<int>(columns.size());
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            if (columns[c]->isNumber()) {
                touched += static_cast<std::uint64_t>(sqlite3_column_int64(s, c));
            } else {
                const unsigned char* t = sqlite3_column_text(s, c);
                touched += static_cast<std::uint64_t>(sqlite3_column_bytes(s, c)) + (t ? t[0] : 0);
            }
        }
        ++rows;
    }
    sqlite3_reset(s);
    touchedSink_ += touched;
    return rows;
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
        const std::size_t c1 = text.find(',', p), c2 = text.find(',', c1 + 1), eq = text.find('=', c2 + 1);
        if (c1 == std::string::npos || c2 == std::string::npos || eq == std::string::npos) break;
        s.table = text.substr(p, c1 - p);
        s.id = std::strtoll(text.c_str() + c1 + 1, nullptr, 10);
        s.field = text.substr(c2 + 1, eq - c2 - 1);
        std::size_t v = eq + 1;
        s.quoted = v < text.size() && text[v] == '"';
        const std::size_t end = s.quoted ? text.find("\")]", v + 1) : text.find(")]", v);
        if (end == std::string::npos) break;
        s.value = s.quoted ? text.substr(v + 1, end - v - 1) : text.substr(v, end - v);
        out.push_back(s);
        p = end;
    }
    return out;
}

}  // namespace

std::int64_t RawDb::applySets(const std::vector<std::string>& texts) {
    std::int64_t written = 0;
    for (const std::string& text : texts) {
        if (!exec("BEGIN IMMEDIATE")) return -1;
        for (const Set& s : parseSets(text)) {
            const TableDef* t = bbs::store::findTable(s.table);
            const FieldDef* f = t ? t->field(s.field) : nullptr;
            if (!f) {
                error_ = "no field " + s.table + "." + s.field;
                exec("ROLLBACK");
                return -1;
            }
            sqlite3_stmt* st = prepared(std::string("UPDATE \"") + t->sqlTable + "\" SET \"" + f->name +
                                        "\" = ?1 WHERE \"" + t->keyField + "\" = ?2");
            if (!st) {
                exec("ROLLBACK");
                return -1;
            }
            if (f->isNumber())
                sqlite3_bind_int64(st, 1, std::strtoll(s.value.c_str(), nullptr, 10));
            else
                sqlite3_bind_text(st, 1, s.value.data(), static_cast<int>(s.value.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, s.id);
            if (sqlite3_step(st) != SQLITE_DONE) {
                error_ = sqlite3_errmsg(db_);
                sqlite3_reset(st);
                exec("ROLLBACK");
                return -1;
            }
            sqlite3_reset(st);
            ++written;
        }
        if (!exec("COMMIT")) return -1;
    }
    return written;
}

}  // namespace bench

// The floor of each benchmark: the same rows read (or the same rows written)
// by SQLite alone, through one bare prepared statement on a connection of
// its own, with no record packing, no plug-in and no screen.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bbs/store/catalog.h"

namespace bench {

// True when the table's reads join the user table for names (credits, the call log, mail).
bool hasNameJoin(const bbs::store::TableDef& table);
// A column of the table itself, not a name read through the join.
bool ownColumn(const bbs::store::FieldDef& field);

class RawDb {
public:
    // Null with a message when the file cannot be opened.
    static std::unique_ptr<RawDb> open(const std::string& path, std::string& error);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    sqlite3* get() { return db_; }
    // Runs SQL without results; false with the message in error().
    bool exec(const std::string& sql);
    // The first column of the first row as a number; fallback when there is none.
    std::int64_t number(const std::string& sql, std::int64_t bind1, std::int64_t fallback);
    const std::string& error() const { return error_; }

    // Every row a host query of table/fields (field names as the screen
    // sends them) with an optional filter field == value would read, in key
    // order, each column fetched as its kind. Returns the rows read, -1 on error.
    // Without the join: the table alone, its own columns, no user names (the
    // physical limit of a scan of that table).
    enum class Join { With, Without };
    std::int64_t scan(const bbs::store::TableDef& table, const std::string& fields, const char* filterField,
                      std::int64_t filterValue, Join join = Join::With);

    // The writes of command texts of set commands on one table: one
    // transaction a text, one UPDATE a field, as prepared statements kept.
    // Returns the fields written, -1 on error.
    std::int64_t applySets(const std::vector<std::string>& texts);

private:
    RawDb() = default;
    sqlite3_stmt* prepared(const std::string& sql);
    sqlite3* db_ = nullptr;
    std::string error_;
    std::uint64_t touchedSink_ = 0;  // keeps the column reads from being optimised away
    std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace bench

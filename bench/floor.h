// The floor of each benchmark: the same rows read (or the same rows written)
// by the database engine alone, through one bare prepared statement on a
// connection of its own, opened as the host opens its own, with no record
// packing, no plug-in and no screen: SQLite through its C API, PostgreSQL
// through libpq. Every value is bound; SQL is written once for both, with
// parameters as ?1, ?2 ... as the store writes its own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bbs/store/backend.h"
#include "bbs/store/catalog.h"

namespace bench {

// True when the table's reads join the user table for names (credits, the call log, mail).
bool hasNameJoin(const bbs::store::TableDef& table);
// A column of the table itself, not a name read through the join.
bool ownColumn(const bbs::store::FieldDef& field);

using Values = std::vector<bbs::store::FieldValue>;

class Floor {
public:
    // An SQLite file or a PostgreSQL connection string (bbs::store::isPostgresTarget).
    // Null with a message when it cannot be opened.
    static std::unique_ptr<Floor> open(const std::string& target, std::string& error);
    virtual ~Floor() = default;
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    // Runs one statement with its values bound, its rows (if any) dropped;
    // false with the message in error().
    virtual bool run(const std::string& sql, const Values& values = {}) = 0;
    // The first column of the first row as a number; fallback when there is none.
    virtual std::int64_t number(const std::string& sql, const Values& values, std::int64_t fallback) = 0;
    const std::string& error() const { return error_; }

    // Every row a host query of table/fields (field names as the screen
    // sends them) with an optional filter field == value would read, in key
    // order, each column fetched as its kind. Returns the rows read, -1 on error.
    // Without the join: the table alone, its own columns, no user names (the
    // physical limit of a scan of that table).
    enum class Join { With, Without };
    std::int64_t scan(const bbs::store::TableDef& table, const std::string& fields, const char* filterField,
                      std::int64_t filterValue, Join join = Join::With);

    // The mail reader's rows: the mail record read whole as the host reads it
    // (scan's columns, filtered on its key), and its body, the last field,
    // wrapped into the rows the reader lists, each kept as a string, as a
    // program that shows them must. Returns the rows made, -1 on error.
    std::int64_t mailRows(const bbs::store::TableDef& table, const std::string& fields, std::int64_t id);

    // The writes of command texts of set commands on one table: one
    // transaction a text, one UPDATE a field, as prepared statements kept.
    // Returns the fields written, -1 on error.
    std::int64_t applySets(const std::vector<std::string>& texts);

protected:
    Floor() = default;
    // What becomes of the text of each row's last column beyond touching it.
    struct LastText {
        void (*use)(void* context, const char* text, std::size_t size);
        void* context;
    };
    // Reads every row of sql; numeric[c] tells how column c is fetched.
    // Returns the rows read, -1 on error.
    virtual std::int64_t readAll(const std::string& sql, const Values& values, const std::vector<bool>& numeric,
                                 const LastText* last = nullptr) = 0;
    // What opens the transaction of one text: the write lock from its start.
    virtual const char* beginWrite() const = 0;

    std::string error_;
    std::uint64_t touchedSink_ = 0;  // keeps the column reads from being optimised away
};

std::unique_ptr<Floor> openSqliteFloor(const std::string& path, std::string& error);
std::unique_ptr<Floor> openPostgresFloor(const std::string& conninfo, std::string& error);

}  // namespace bench

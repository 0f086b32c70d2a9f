// A BBS's tables whole, as the engines hold them: for moving a BBS from one
// database to another (bbshost copy) and for comparing two databases.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sodium.h>

#include "bbs/store/store.h"

namespace bbs::store {

// One SQL table of the schema: its name and the columns that order its rows.
struct SqlTable {
    const char* name;
    const char* orderBy;
};

// Every table of the schema, each after the tables it refers to. A table a
// migration adds is added here too (a test compares this list with the
// tables a new database has).
const std::vector<SqlTable>& bbsTables();

// One row: each column's value as stored (null, an integer or a text).
using TableRow = std::vector<std::optional<FieldValue>>;

// The names of a table's columns, in the database's order; a failure when
// the table is not there or cannot be read.
Result<std::vector<std::string>> tableColumns(Store& store, const SqlTable& table);
// Calls onRow for every row, in key order. False with a message on failure.
Status readTable(Store& store, const SqlTable& table, const std::vector<std::string>& columns,
                 const std::function<void(const TableRow&)>& onRow);

// A checksum of a table's rows in key order (BLAKE2b over every value with
// its kind and length), the same for the same rows on either engine.
class TableChecksum {
public:
    TableChecksum();
    void add(const TableRow& row);
    std::string hex();
    std::int64_t rows() const { return rows_; }
private:
    crypto_generichash_state state_;
    std::int64_t rows_ = 0;
};

struct CopiedTable {
    std::string table;
    std::int64_t rows = 0;
    std::string checksum;  // hex, the same on both sides
};

// Copies a whole BBS into a database that holds none (no rows but the
// settings a new database starts with), in one transaction of the target:
// on any failure the target is left as it was. The rows read back from the
// target before the commit must match the source's in number and checksum,
// table by table.
Status copyBbs(Store& from, Store& to, std::vector<CopiedTable>& copied);

}  // namespace bbs::store

// Owners for SQLite handles and statements. Every value is bound, never
// spliced into the SQL text.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace bbs::store {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

// A prepared statement, reset before each use so it can be kept and reused.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const std::string& sql);  // ok() false on a prepare error
    Statement(Statement&&) noexcept = default;
    Statement& operator=(Statement&&) noexcept = default;

    bool ok() const { return stmt_ != nullptr; }
    const std::string& error() const { return error_; }

    Statement& reset();
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, const std::string& value);
    Statement& bindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Runs to completion; true when it ended with SQLITE_DONE.
    bool run();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    // The text in place, valid until the next step or reset: no copy.
    std::string_view textView(int column) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
    };
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
    std::string error_;
};

}  // namespace bbs::store

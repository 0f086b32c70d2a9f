// The floor on SQLite: its C API on a connection opened as the host opens its own.
#include <sqlite3.h>

#include <map>

#include "bench/floor.h"

namespace bench {
namespace {

// One connection and the statements prepared on it. Each call gets its statement from bound, steps
// it and resets it before returning, so no finished read keeps a snapshot or lock open into the
// next measurement.
class SqliteFloor final : public Floor {
public:
    static std::unique_ptr<Floor> open(const std::string& path, std::string& error) {
        // Owned from the start, so every early return below closes the connection through the
        // destructor. SQLite usually hands back a handle even when opening fails, and that handle
        // carries the message.
        std::unique_ptr<SqliteFloor> db(new SqliteFloor());
        // The host's flags and settings (bbs/store/sqlite.cpp), so both sides run on equal footing.
        if (sqlite3_open_v2(path.c_str(), &db->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            error = path + ": " + (db->db_ ? sqlite3_errmsg(db->db_) : "cannot open");
            return nullptr;
        }
        sqlite3_busy_timeout(db->db_, 5000);
        for (const char* pragma :
             {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL"}) {
            if (!db->run(pragma, {})) {
                error = path + ": " + db->error();
                return nullptr;
            }
        }
        return db;
    }

    ~SqliteFloor() override {
        // Statements go before their connection: sqlite3_close_v2 would otherwise keep it alive
        // until the last one is finalized.
        for (auto& [sql, s] : statements_) sqlite3_finalize(s);
        sqlite3_close_v2(db_);
    }

    bool run(const std::string& sql, const Values& values) override {
        sqlite3_stmt* s = bound(sql, values);
        if (!s) return false;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        // After a failed step the reset reports the same error again, so the message read below is
        // still the step's.
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) {
            error_ = sqlite3_errmsg(db_);
            return false;
        }
        return true;
    }

    std::int64_t number(const std::string& sql, const Values& values, std::int64_t fallback) override {
        sqlite3_stmt* s = bound(sql, values);
        if (!s) return fallback;
        std::int64_t v = fallback;
        // A failed statement, an empty result and a NULL all give fallback.
        if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL) v = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        return v;
    }

protected:
    std::int64_t readAll(const std::string& sql, const Values& values, const std::vector<bool>& numeric,
                         const LastText* last) override {
        sqlite3_stmt* s = bound(sql, values);
        if (!s) return -1;
        std::int64_t rows = 0;
        std::uint64_t touched = 0;
        // With an empty numeric no column is fetched, but the rows are still stepped through and
        // counted.
        const int n = static_cast<int>(numeric.size());
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                if (numeric[static_cast<std::size_t>(c)]) {
                    // Summed unsigned, so negative values and overflow simply wrap.
                    touched += static_cast<std::uint64_t>(sqlite3_column_int64(s, c));
                } else {
                    // The host's own way to read a text: one call into the statement.
                    sqlite3_value* value = sqlite3_column_value(s, c);
                    // Text first, then its length: the first call may convert the value, and the
                    // byte count is that of the converted text. The pointer lasts only until the
                    // next step or reset, so last must copy what it keeps. A NULL gives no
                    // pointer, adds nothing and is not passed on.
                    const unsigned char* t = sqlite3_value_text(value);
                    const int bytes = sqlite3_value_bytes(value);
                    touched += static_cast<std::uint64_t>(bytes) + (t ? t[0] : 0);
                    if (last && c == n - 1 && t)
                        last->use(last->context, reinterpret_cast<const char*>(t), static_cast<std::size_t>(bytes));
                }
            }
            ++rows;
        }
        sqlite3_reset(s);
        touchedSink_ += touched;
        if (rc != SQLITE_DONE) {
            error_ = sqlite3_errmsg(db_);
            return -1;
        }
        return rows;
    }

    // A plain BEGIN would take the write lock only at the first UPDATE; this way any wait for
    // another writer falls on the opening statement.
    const char* beginWrite() const override { return "BEGIN IMMEDIATE"; }

private:
    SqliteFloor() = default;

    // The kept statement for sql, reset, with the values bound in order.
    sqlite3_stmt* bound(const std::string& sql, const Values& values) {
        sqlite3_stmt* s = nullptr;
        auto it = statements_.find(sql);
        if (it != statements_.end()) {
            s = it->second;
            // SQLite refuses to bind to a statement still being stepped, and old bindings outlive
            // a reset, so both are cleared before new values go in.
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        } else {
            if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
                error_ = sql + ": " + sqlite3_errmsg(db_);
                // A statement that failed to prepare is never kept, so the same SQL is tried
                // afresh next time.
                sqlite3_finalize(s);
                return nullptr;
            }
            statements_.emplace(sql, s);
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Parameters count from 1: values[0] goes to ?1.
            const int at = static_cast<int>(i + 1);
            if (const auto* n = std::get_if<std::int64_t>(&values[i])) {
                sqlite3_bind_int64(s, at, *n);
            } else {
                const std::string& t = std::get<std::string>(values[i]);
                // SQLite takes its own copy, so the kept statement never points into a caller's
                // values after they are gone.
                sqlite3_bind_text(s, at, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            }
        }
        return s;
    }

    sqlite3* db_ = nullptr;
    // Keyed by the exact SQL text and owned here; entries stay until the destructor finalizes
    // them.
    std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<Floor> openSqliteFloor(const std::string& path, std::string& error) {
    return SqliteFloor::open(path, error);
}

}  // namespace bench

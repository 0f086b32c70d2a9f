#include "bbs/store/sqlite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bbs::store {
namespace {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

Failure failureOf(int rc) {
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return Failure::None;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Failure::Busy;
    default: return Failure::Other;
    }
}

class SqliteStatement final : public Statement {
public:
    SqliteStatement(sqlite3* db, const std::string& sql, Failure& lastFailure) : db_(db), lastFailure_(lastFailure) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
            error_ = sqlite3_errmsg(db);
            sqlite3_finalize(raw);
            return;
        }
        stmt_.reset(raw);
    }

    bool ok() const override { return stmt_ != nullptr; }
    const std::string& error() const override { return error_; }

    Statement& reset() override {
        if (!stmt_) return *this;
        sqlite3_reset(stmt_.get());
        sqlite3_clear_bindings(stmt_.get());
        return *this;
    }
    Statement& bind(int index, std::int64_t value) override {
        sqlite3_bind_int64(stmt_.get(), index, value);
        return *this;
    }
    Statement& bind(int index, const std::string& value) override {
        sqlite3_bind_text(stmt_.get(), index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindNull(int index) override {
        sqlite3_bind_null(stmt_.get(), index);
        return *this;
    }
    // SQLite keeps each value's own type in a column without one.
    Statement& bindVariant(int index, const std::optional<FieldValue>& value) override {
        Statement::bind(index, value);
        return *this;
    }

    Step step() override {
        if (!stmt_) return Step::Failed;
        const int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW) return Step::Row;
        if (rc == SQLITE_DONE) {
            changes_ = sqlite3_changes(db_);
            return Step::Done;
        }
        error_ = sqlite3_errmsg(db_);
        lastFailure_ = failureOf(rc);
        sqlite3_reset(stmt_.get());
        return Step::Failed;
    }
    std::int64_t changes() const override { return changes_; }

    int columnCount() const override { return stmt_ ? sqlite3_column_count(stmt_.get()) : 0; }
    std::string columnName(int column) const override { return sqlite3_column_name(stmt_.get(), column); }
    ValueKind kind(int column) const override {
        switch (sqlite3_column_type(stmt_.get(), column)) {
        case SQLITE_NULL: return ValueKind::Null;
        case SQLITE_INTEGER: return ValueKind::Integer;
        default: return ValueKind::Text;
        }
    }
    std::int64_t integer(int column) const override { return sqlite3_column_int64(stmt_.get(), column); }
    std::string_view textView(int column) const override {
        // Text first, then its length: the length of the text form.
        const unsigned char* p = sqlite3_column_text(stmt_.get(), column);
        const int n = sqlite3_column_bytes(stmt_.get(), column);
        return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
    }
    std::optional<FieldValue> variant(int column) const override { return value(column); }

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
    };
    sqlite3* db_;
    Failure& lastFailure_;
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
    std::string error_;
    std::int64_t changes_ = 0;
};

class SqliteBackend final : public Backend {
public:
    explicit SqliteBackend(DbHandle db) : db_(std::move(db)) {}

    const char* name() const override { return "sqlite"; }

    std::unique_ptr<Statement> prepare(const std::string& sql) override {
        return std::make_unique<SqliteStatement>(db_.get(), sql, lastFailure_);
    }

    Status exec(const std::string& sql) override {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            std::string m = message ? message : sqlite3_errmsg(db_.get());
            sqlite3_free(message);
            lastFailure_ = failureOf(rc);
            return Status::failure(m);
        }
        return Status::success();
    }

    // BEGIN IMMEDIATE takes the write lock at once (waiting up to the busy timeout).
    Status beginWrite() override { return exec("BEGIN IMMEDIATE"); }
    Status commit() override { return exec("COMMIT"); }
    void rollback() override { exec("ROLLBACK"); }

    int schemaVersion() override {
        SqliteStatement s(db_.get(), "PRAGMA user_version", lastFailure_);
        return s.step() == Step::Row ? static_cast<int>(s.integer(0)) : -1;
    }
    Status setSchemaVersion(int version) override { return exec("PRAGMA user_version = " + std::to_string(version)); }

    Failure lastFailure() const override { return lastFailure_; }
    bool takeReconnected() override { return false; }  // a file is never lost

private:
    DbHandle db_;
    Failure lastFailure_ = Failure::None;
};

}  // namespace

std::unique_ptr<Backend> openSqlite(const std::string& path, const SqliteOptions& options, std::string& error) {
    const bool inMemory = path == ":memory:";
    if (!inMemory) {
        // Create the file ourselves so it is private from the first byte.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        } else if (errno != EEXIST) {
            error = path + ": " + std::strerror(errno);
            return nullptr;
        }
    }
    sqlite3* raw = nullptr;
    // One connection, used by one thread at a time: SQLite's per-call
    // locking of the connection would only cost time on every column read.
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    DbHandle db(raw);
    if (rc != SQLITE_OK) {
        error = path + ": " + (raw ? sqlite3_errmsg(raw) : "cannot open the database");
        return nullptr;
    }
    sqlite3_busy_timeout(db.get(), options.busyTimeoutMs);
    sqlite3_extended_result_codes(db.get(), 1);
    auto backend = std::make_unique<SqliteBackend>(std::move(db));
    Status s = backend->exec("PRAGMA foreign_keys = ON");
    if (s && !inMemory) s = backend->exec("PRAGMA journal_mode = WAL");
    if (s) s = backend->exec("PRAGMA synchronous = NORMAL");
    if (!s) {
        error = path + ": " + s.message;
        return nullptr;
    }
    return backend;
}

}  // namespace bbs::store

#include "bbs/store/sqlite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace bbs::store {
namespace {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
struct StatementCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementCloser>;

Code codeOf(int rc) {
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return Code::Ok;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Code::Busy;
    case SQLITE_CONSTRAINT: return Code::Conflict;
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
    case SQLITE_TOOBIG: return Code::Invalid;
    default: return Code::Internal;
    }
}

// The connection's last failure as a Status.
Status failureOf(sqlite3* db, const char* message = nullptr) {
    const int rc = sqlite3_extended_errcode(db);
    return Status::failure(codeOf(rc), describeSqliteProblem(rc, message ? message : sqlite3_errmsg(db)));
}

// A column's text: its value once, then the value's text and length, the
// bytes sqlite3_column_text and sqlite3_column_bytes give, for one call into
// the statement instead of two (a list of a million users reads three
// million texts). The value is used as SQLite lets it be on a connection
// that one thread at a time uses, which this one, opened without SQLite's
// mutex, must be anyway.
std::string_view textOf(sqlite3_stmt* s, int column) {
    sqlite3_value* v = sqlite3_column_value(s, column);
    const unsigned char* p = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
}

class SqliteStatement final : public Statement {
public:
    SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
            failure_ = failureOf(db);
            sqlite3_finalize(raw);
            return;
        }
        stmt_.reset(raw);
    }

    bool ok() const override { return stmt_ != nullptr; }
    const Status& failure() const override { return failure_; }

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
        return rc == SQLITE_ROW ? Step::Row : ended(rc);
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
    void integers(const int* columns, std::size_t count, std::int64_t* out) const override {
        sqlite3_stmt* s = stmt_.get();
        for (std::size_t i = 0; i < count; ++i) out[i] = sqlite3_column_int64(s, columns[i]);
    }
    Step stepAndRead(const RowReads& r) override {
        if (!stmt_) return Step::Failed;
        sqlite3_stmt* s = stmt_.get();
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW) return ended(rc);
        // Kept in registers across the calls into SQLite, not read again from r after each.
        const int* const numberColumns = r.numberColumns;
        std::int64_t* const numbers = r.numbersOut;
        for (std::size_t i = 0, n = r.numbers; i < n; ++i) numbers[i] = sqlite3_column_int64(s, numberColumns[i]);
        const int* const textColumns = r.textColumns;
        std::string_view* const texts = r.textsOut;
        for (std::size_t i = 0, n = r.texts; i < n; ++i) texts[i] = textOf(s, textColumns[i]);
        return Step::Row;
    }
    std::string_view textView(int column) const override { return textOf(stmt_.get(), column); }
    std::optional<FieldValue> variant(int column) const override { return value(column); }

private:
    // A step that gave no row: the statement is done, or failed.
    Step ended(int rc) {
        if (rc == SQLITE_DONE) {
            changes_ = sqlite3_changes(db_);
            return Step::Done;
        }
        failure_ = failureOf(db_);
        sqlite3_reset(stmt_.get());
        return Step::Failed;
    }
    sqlite3* db_;
    StatementHandle stmt_;
    Status failure_;
    std::int64_t changes_ = 0;
};

class SqliteBackend final : public Backend {
public:
    SqliteBackend(DbHandle db, bool readOnly) : db_(std::move(db)), readOnly_(readOnly) {}

    const char* name() const override { return "sqlite"; }

    std::unique_ptr<Statement> prepare(const std::string& sql) override {
        return std::make_unique<SqliteStatement>(db_.get(), sql);
    }

    Status exec(const std::string& sql) override {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            Status s = failureOf(db_.get(), message);
            sqlite3_free(message);
            return s;
        }
        return Status::success();
    }

    Status control(const char* sql) override {
        auto it = std::find_if(controls_.begin(), controls_.end(), [&](const auto& c) { return c.first == sql; });
        if (it == controls_.end()) {
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
                sqlite3_finalize(raw);
                return failureOf(db_.get());
            }
            it = controls_.emplace(controls_.end(), sql, StatementHandle(raw));
        }
        sqlite3_stmt* s = it->second.get();
        const int rc = sqlite3_step(s);
        const Status done = rc == SQLITE_DONE || rc == SQLITE_ROW ? Status::success() : failureOf(db_.get());
        sqlite3_reset(s);
        return done;
    }

    // BEGIN IMMEDIATE takes the write lock at once (waiting up to the busy timeout).
    Status beginWrite() override { return control("BEGIN IMMEDIATE"); }
    Status commit() override { return control("COMMIT"); }
    // Nothing to report: a transaction already ended (by a failure) has nothing to roll back.
    void rollback() override { (void)control("ROLLBACK"); }

    Result<int> schemaVersion() override {
        SqliteStatement s(db_.get(), "PRAGMA user_version");
        if (s.step() != Step::Row) return s.failure();
        return static_cast<int>(s.integer(0));
    }
    // The mark that tells our files from another program's goes with every version.
    Status setSchemaVersion(int version) override {
        Status s = exec("PRAGMA user_version = " + std::to_string(version));
        return s ? exec("PRAGMA application_id = " + std::to_string(kApplicationId)) : s;
    }
    bool readOnly() const override { return readOnly_; }

    bool takeReconnected() override { return false; }  // a file is never lost
    bool pagesByLimit() const override { return false; }

private:
    DbHandle db_;
    bool readOnly_;
    // The prepared statements of control(), by their text; finalized before the connection closes.
    std::vector<std::pair<std::string, StatementHandle>> controls_;
};

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A database another session left with wider modes, or reached through a
// symlink, becomes owner-only like a new one. Bits are only taken away: a
// file the owner made read-only stays read-only.
void makeOwnerOnly(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string p = path + suffix;
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(p.c_str(), st.st_mode & 0700);
    }
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// "file:PATH?immutable=1", the path's %, ? and # escaped as URIs need.
std::string immutableUri(const std::string& path) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            uri += buf;
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

// One integer a pragma reads, or why it cannot be read.
Result<std::int64_t> pragmaNumber(sqlite3* db, const char* pragma) {
    sqlite3_stmt* raw = nullptr;
    const Result<std::int64_t> v =
        sqlite3_prepare_v2(db, (std::string("PRAGMA ") + pragma).c_str(), -1, &raw, nullptr) == SQLITE_OK &&
                sqlite3_step(raw) == SQLITE_ROW
            ? Result<std::int64_t>(sqlite3_column_int64(raw, 0))
            : failureOf(db);
    sqlite3_finalize(raw);
    return v;
}

// Whether the query finds a row, or why it cannot be asked.
Result<bool> hasRow(sqlite3* db, const char* sql, const char* a, const char* b) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(raw, 1, a, -1, SQLITE_STATIC);
        if (b) sqlite3_bind_text(raw, 2, b, -1, SQLITE_STATIC);
        rc = sqlite3_step(raw);
    }
    const Result<bool> found = rc == SQLITE_ROW || rc == SQLITE_DONE ? Result<bool>(rc == SQLITE_ROW) : failureOf(db);
    sqlite3_finalize(raw);
    return found;
}

Result<bool> hasTable(sqlite3* db, const char* table) {
    return hasRow(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1", table, nullptr);
}

constexpr const char* kMakeOne = "make a Velloran database with: bbshost init FILE (empty) or bbshost demo FILE";

// Whose file it is, settled before anything is written to it: a file of
// another program is left exactly as it was.
Status recognise(sqlite3* db) {
    const auto pages = pragmaNumber(db, "page_count");
    if (!pages) return Status{pages.code(), pages.message() + "; " + kMakeOne};
    if (*pages == 0) return Status::failure(Code::Invalid, std::string("an empty file, not a Velloran database; ") + kMakeOne);
    const auto application = pragmaNumber(db, "application_id");
    if (!application) return application.status();
    const auto version = pragmaNumber(db, "user_version");
    if (!version) return version.status();
    if (*application == kApplicationId) {
        if (*version < 1)
            return Status::failure(Code::Invalid, "the schema version is " + std::to_string(*version) +
                                   ", which Velloran never writes: another program has changed this database; "
                                   "restore it from a backup");
        return Status::success();
    }
    const std::string leftAlone = "; it was left unchanged. ";
    if (*application != 0)
        return Status::failure(Code::Invalid, "not a Velloran database (it belongs to another program, application id " +
                               std::to_string(*application) + ")" + leftAlone + kMakeOne);
    // Databases made before the mark (schema 1 to 3) carry our version numbers and tables.
    const Result<bool> earlier = [&]() -> Result<bool> {
        if (*version < 1 || *version > 3) return false;
        for (const char* table : {"user", "userflag", "credit", "log", "mail", "settings"}) {
            const Result<bool> there = hasTable(db, table);
            if (!there || !*there) return there;
        }
        return hasRow(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", "user", "PasswordHash");
    }();
    if (!earlier) return earlier.status();  // the schema could not be read: whose file it is is not known
    if (*earlier) return Status::success();
    const Result<bool> users = hasTable(db, "user");
    if (!users) return users.status();
    return Status::failure(Code::Invalid, std::string("not a Velloran database (another program's SQLite file") +
                                              (*users ? ", though it has a user table)" : ")") + leftAlone + kMakeOne);
}

}  // namespace

std::string describeSqliteProblem(int code, const std::string& sqliteMessage) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return kBusyMessage;
    case SQLITE_FULL:
        return "the disk is full; free some space and try again";
    case SQLITE_READONLY:
        return "the database is read-only here, so nothing can be saved (the user running bbshost needs write "
               "access to the file and its folder)";
    case SQLITE_NOTADB:
        return "not a database file";
    case SQLITE_CORRUPT:
        return "the database file is damaged; restore it from a backup";
    case SQLITE_CANTOPEN:
        return "the file cannot be opened (does its folder exist, and may this user write there?)";
    case SQLITE_IOERR:
        if (code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC || code == SQLITE_IOERR_TRUNCATE)
            return "the database could not be written (is the disk full?); free some space and try again";
        return "the database could not be read or written (" + sqliteMessage + "); check the disk";
    default:
        return sqliteMessage;
    }
}

std::unique_ptr<Backend> adoptSqlite(sqlite3* db, bool readOnly) {
    return std::make_unique<SqliteBackend>(DbHandle(db), readOnly);
}

Result<std::unique_ptr<Backend>> openSqlite(const std::string& path, const SqliteOptions& options) {
    const bool inMemory = path == ":memory:";
    const bool fresh = inMemory || options.create;
    if (!inMemory && options.create) {
        // Create the file ourselves so it is private from the first byte.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return errno == EEXIST
                       ? Status::failure(Code::Conflict, path + ": the file exists already; a new database needs a new name")
                       : Status::failure(Code::Internal, path + ": " + std::strerror(errno));
        ::fchmod(fd, 0600);
        ::close(fd);
    } else if (!inMemory) {
        if (!fileExists(path)) return Status::failure(Code::NotFound, path + ": no such database; " + kMakeOne);
        makeOwnerOnly(path);
    }
    const bool folderWritable = inMemory || ::access(folderOf(path).c_str(), W_OK) == 0;
    const bool walExists = !inMemory && fileExists(path + "-wal");
    // A file this user may not write, or in a folder where the write-ahead
    // log cannot be made, is browsed read-only rather than refused.
    const bool readOnly =
        !fresh && (options.readOnly || ::access(path.c_str(), W_OK) != 0 || (!walExists && !folderWritable));
    // SQLite reads a database in WAL mode only through its -shm file; where
    // that cannot be made and no log is open beside the file, nothing is
    // being written to it by anyone we could see, so it is read as immutable.
    const bool immutable = readOnly && !walExists && !folderWritable && !fileExists(path + "-shm");
    sqlite3* raw = nullptr;
    // One connection, used by one thread at a time: SQLite's per-call
    // locking of the connection would only cost time on every column read.
    // Never SQLITE_OPEN_CREATE: the file was made above or exists.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX |
                      (immutable ? SQLITE_OPEN_URI : 0) | (inMemory ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(immutable ? immutableUri(path).c_str() : path.c_str(), &raw, flags, options.vfs);
    DbHandle db(raw);
    auto fail = [&](const Status& why) -> Result<std::unique_ptr<Backend>> {
        if (options.create && !inMemory) std::remove(path.c_str());
        return why.within(path + ": ");
    };
    if (rc != SQLITE_OK) {
        const int code = raw ? sqlite3_extended_errcode(raw) : rc;
        return fail(Status::failure(codeOf(code), describeSqliteProblem(code, raw ? sqlite3_errmsg(raw)
                                                                                 : "cannot open the database")));
    }
    sqlite3_busy_timeout(db.get(), options.busyTimeoutMs);
    sqlite3_extended_result_codes(db.get(), 1);
    // Column names are quoted for both engines; SQLite would otherwise read a
    // quoted name it does not find (a column another program dropped) as a text.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    if (!fresh)
        if (const Status s = recognise(db.get()); !s) return fail(s);
    auto backend = adoptSqlite(db.release(), readOnly);
    Status s = backend->exec("PRAGMA foreign_keys = ON");
    if (s && !inMemory && !readOnly) s = backend->exec("PRAGMA journal_mode = WAL");
    if (s && !readOnly) s = backend->exec("PRAGMA synchronous = NORMAL");
    if (!s) return fail(s);
    return std::unique_ptr<Backend>(std::move(backend));
}

}  // namespace bbs::store

// The store on SQLite: one file on this machine, in WAL mode.
#pragma once
#include <sqlite3.h>

#include <memory>
#include <string>

#include "bbs/store/backend.h"

namespace bbs::store {

struct SqliteOptions {
    int busyTimeoutMs = 5000;
    // Make a new file (which must not exist), mode 0600 from its first byte.
    // Otherwise the file must exist and be a Velloran database.
    bool create = false;
    // Browse only: nothing is written. A file this user may not write is
    // opened so without asking.
    bool readOnly = false;
    const char* vfs = nullptr;  // SQLite's VFS by name (tests give a failing disk); null: the default
};

// Opens an existing database file, or makes a new one (options.create).
// An existing file is refused, left exactly as it was, when it is not a
// Velloran database (another program's SQLite file, an empty file): it must
// carry kApplicationId, or be a database of the version before that mark
// (known by its schema version and tables). An existing file (or the one a
// symlink names) ends owner-only. ":memory:" opens a private new database in
// memory. The failure in words a sysop can act on when the file cannot be used.
Result<std::unique_ptr<Backend>> openSqlite(const std::string& path, const SqliteOptions& options);

// A backend over a connection opened elsewhere, which it closes; the
// connection's settings stay as they are (openSqlite sets the store's own).
std::unique_ptr<Backend> adoptSqlite(sqlite3* db, bool readOnly);

// The mark in the database header (PRAGMA application_id) that tells a
// Velloran database from another program's SQLite file: "Vell". Written
// with every schema version.
constexpr std::int64_t kApplicationId = 0x56656c6c;

// An SQLite result code (extended) in words a sysop can act on: a full disk,
// a read-only file, a busy or damaged database; otherwise SQLite's message.
std::string describeSqliteProblem(int code, const std::string& sqliteMessage);

}  // namespace bbs::store

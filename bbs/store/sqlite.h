// The store on SQLite: one file on this machine, in WAL mode.
#pragma once
#include <sqlite3.h>

#include <memory>
#include <string>

#include "bbs/store/backend.h"

namespace bbs::store {

struct SqliteOptions {
    int busyTimeoutMs = 5000;
};

// Opens (and on first use creates, with mode 0600) the database file.
// ":memory:" opens a private database in memory. Null with a message when
// the file cannot be used.
std::unique_ptr<Backend> openSqlite(const std::string& path, const SqliteOptions& options, std::string& error);

}  // namespace bbs::store

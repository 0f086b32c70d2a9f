// Numbered schema changes. Migration n brings a database from version n - 1
// to n (SQLite's PRAGMA user_version, PostgreSQL's schema_version table);
// each runs in its own transaction. Every migration is written for both
// engines and gives them the same tables, columns and defaults. Append new
// migrations; never edit one that has shipped.
#pragma once
#include <vector>

namespace bbs::store {

struct Migration {
    int version;
    const char* sqlite;
    const char* postgres;
};

const std::vector<Migration>& migrations();

}  // namespace bbs::store

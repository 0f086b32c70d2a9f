// Numbered schema changes. Migration n brings a database from version n - 1
// to n (PRAGMA user_version); each runs in its own transaction. Append new
// migrations; never edit one that has shipped.
#pragma once
#include <vector>

namespace bbs::store {

struct Migration {
    int version;
    const char* sql;
};

const std::vector<Migration>& migrations();

}  // namespace bbs::store

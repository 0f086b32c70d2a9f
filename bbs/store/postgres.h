// The store on a PostgreSQL server, for a BBS whose nodes and sysops sit on
// several machines: one database that all of them reach.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "bbs/store/backend.h"

namespace bbs::store {

struct PostgresOptions {
    int busyTimeoutMs = 5000;
};

// Connects with a libpq connection string ("postgresql://user@host/db" or
// "host=... dbname=..."). The failure in plain words (the server cannot be
// reached, the password is wrong, the database does not exist) never
// repeats a password.
Result<std::unique_ptr<Backend>> openPostgres(const std::string& conninfo, const PostgresOptions& options);

// Loads the PostgreSQL client library (libpq_loader.cpp) if it is not yet;
// the reason when the machine has none. Call it before any libpq function:
// openPostgres does.
Status loadLibpq();

// Appends text as one value of COPY's text format: the backslash and the
// line and field separators escaped, every other byte as it is.
void appendCopyText(std::string& out, std::string_view text);

}  // namespace bbs::store

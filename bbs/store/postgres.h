// The store on a PostgreSQL server, for a BBS whose nodes and sysops sit on
// several machines: one database that all of them reach.
#pragma once
#include <memory>
#include <string>

#include "bbs/store/backend.h"

namespace bbs::store {

struct PostgresOptions {
    int busyTimeoutMs = 5000;
};

// Connects with a libpq connection string ("postgresql://user@host/db" or
// "host=... dbname=..."). Null with a message in plain words (the server
// cannot be reached, the password is wrong, the database does not exist)
// that never repeats a password.
std::unique_ptr<Backend> openPostgres(const std::string& conninfo, const PostgresOptions& options, std::string& error);

// Loads the PostgreSQL client library (libpq_loader.cpp) if it is not yet;
// false with the reason when the machine has none. Call it before any libpq
// function: openPostgres does.
bool loadLibpq(std::string& error);

}  // namespace bbs::store

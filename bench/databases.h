// Benchmark databases: made once by the demo generator at a size and kept in
// a cache folder, keyed by family and size, so later runs start at once.
#pragma once
#include <cstdint>
#include <string>

#include "host/types.h"

namespace bench {

// Which table a family scales; the others stay small.
enum class Family { Users, Credits, Log };

const char* familyName(Family f);

struct DbSizes {
    Family family;
    std::int64_t size;  // rows of the scaled table
    std::int64_t users, credits, log, mail;
};

// The scaled table at size; the others hold their usual rows (10,000 users,
// 2,000 of the rest), or size rows when that is fewer.
DbSizes sizesFor(Family family, std::int64_t size);

// The pinned day of every benchmark database: 15 June 2025, noon.
HostDate benchToday();

// The user every per-user benchmark works on: found by the prefix "ZZBEN",
// with credits, call-log entries and mail of its own; its oldest mail has a
// body of about 1 MB.
constexpr const char* kBenchLast = "Zzbench";
constexpr const char* kBenchPrefix = "ZZBEN";
constexpr int kBenchMails = 1000;
constexpr std::size_t kBigBody = 1024 * 1024;

// The cached database for these sizes under dir, made first when missing. Empty with
// a message on failure.
std::string ensureDatabase(const std::string& dir, const DbSizes& sizes, std::string& error);

// The same BBS on a PostgreSQL server: a database of its own on the server
// that server (a connection string to its maintenance database) reaches,
// made the first time it is asked for from the SQLite file at sqlitePath, row
// for row, checked table by table by row count and checksum; its card key is
// the file's (keyFileFor(sqlitePath)). Its connection string; empty with a
// message on failure.
std::string ensurePostgres(const std::string& server, const std::string& sqlitePath, const DbSizes& sizes,
                           std::string& error);

}  // namespace bench

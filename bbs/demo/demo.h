// A plausible BBS for a new database: users across the alphabet with flags,
// limits and account data, credits new and processed, call-log entries and
// mail. The same seed and day give the same database; the sizes scale to
// millions of rows for benchmarks.
#pragma once
#include <cstdint>
#include <string>

#include "bbs/store/store.h"
#include "host/types.h"

namespace bbs::demo {

struct DemoOptions {
    std::int64_t users = 300;
    std::int64_t credits = 600;
    std::int64_t log = 3000;
    std::int64_t mail = 500;
    std::uint64_t seed = 1994;
    // The day the data leads up to; kEmpty32 means now. Credits, call-log
    // entries and mail include this day.
    HostDate today = kEmpty32;
};

// Every demo user's password (stored as a hash, like any other).
constexpr const char* kDemoPassword = "demo";

// Why a demo of these sizes cannot be made (there is always the sysop, user 1,
// and every credit, call-log entry and mail belongs to a user); success when it can.
bbs::Status checkSizes(const DemoOptions& options);

// Fills an empty database, in bulk (Store::Loader); refuses, before it writes
// a row, one that already holds users, sizes that checkSizes refuses, and
// credits when there is no card key to seal their numbers with.
bbs::Status fillDemo(store::Store& store, const DemoOptions& options);

}  // namespace bbs::demo

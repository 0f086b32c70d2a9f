// For tests that must reach an SQLite file behind the store's back: change
// or read it as another program would, or give the store a disk that is
// full. Everything else a test does goes through the Store.
#pragma once
#include <memory>
#include <string>

#include "bbs/store/backend.h"

namespace bbs::store::testing {

// The file opened as it is, with SQLite's defaults: no mark checked, no
// schema made or migrated, no busy timeout; a missing file is made (unless
// read-only), as any program's would be. SQLite's words when it cannot be
// opened.
Result<std::unique_ptr<Backend>> openAsAnotherProgram(const std::string& path, bool readOnly = false);

// A disk that takes no more bytes: while one lives, the SQLite file system
// named by vfs() (for Store::Options::vfs) passes every call on to the
// default one but refuses every write as full.
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    static const char* vfs() { return "velloran-full-disk"; }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

}  // namespace bbs::store::testing

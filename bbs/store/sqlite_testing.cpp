/*
 * Opens an SQLite file with plain SQLite calls, outside the checks and settings of openSqlite, and
 * adds a second SQLite file system whose writes fail with SQLITE_FULL. That file system is a copy
 * of the default one with its open replaced: fullOpen lets the default open the real file, then
 * gives SQLite a method table that forwards to it, apart from xWrite. The registration rests on
 * one static object, set up by FullDisk's constructor and taken out by its destructor.
 */
#include "bbs/store/sqlite_testing.h"

#include <sqlite3.h>

#include "bbs/store/sqlite.h"

namespace bbs::store::testing {

Result<std::unique_ptr<Backend>> openAsAnotherProgram(const std::string& path, bool readOnly) {
    sqlite3* db = nullptr;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still leaves a handle, which carries the message and has to be
        // closed; it is null only when SQLite could not allocate one. The message is copied before
        // the close.
        const Status failed = Status::failure(Code::Internal, path + ": " + (db ? sqlite3_errmsg(db) : "cannot open the database"));
        sqlite3_close(db);
        return failed;
    }
    return adoptSqlite(db, readOnly);
}

namespace {

// Each file of the full disk: SQLite's own file, placed right after this struct.
struct FullFile {
    // This must stay the first member: SQLite knows only the sqlite3_file pointer, and realOf
    // casts it back to the struct.
    sqlite3_file base;
    sqlite3_file* real;
};
sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<FullFile*>(f)->real; }

// The entries are positional and follow the order of sqlite3_io_methods. Version 3 announces the
// shared-memory methods that WAL mode uses and the xFetch pair, so the default file system's files
// must have them too.
const sqlite3_io_methods kFullMethods = {
    3,
    [](sqlite3_file* f) {
        sqlite3_file* r = realOf(f);
        const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
        f->pMethods = nullptr;
        return rc;
    },
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return realOf(f)->pMethods->xRead(realOf(f), b, n, o); },
    [](sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_FULL; },
    [](sqlite3_file* f, sqlite3_int64 n) { return realOf(f)->pMethods->xTruncate(realOf(f), n); },
    [](sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* n) { return realOf(f)->pMethods->xFileSize(realOf(f), n); },
    [](sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); },
    [](sqlite3_file* f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); },
    [](sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); },
    [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); },
    [](sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); },
    [](sqlite3_file* f, int pg, int sz, int ext, void volatile** p) {
        return realOf(f)->pMethods->xShmMap(realOf(f), pg, sz, ext, p);
    },
    [](sqlite3_file* f, int o, int n, int flags) { return realOf(f)->pMethods->xShmLock(realOf(f), o, n, flags); },
    [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); },
    [](sqlite3_file* f, int del) { return realOf(f)->pMethods->xShmUnmap(realOf(f), del); },
    [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return realOf(f)->pMethods->xFetch(realOf(f), o, n, p); },
    [](sqlite3_file* f, sqlite3_int64 o, void* p) { return realOf(f)->pMethods->xUnfetch(realOf(f), o, p); },
};

int fullOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* f = reinterpret_cast<FullFile*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    const int rc = real->xOpen(real, name, f->real, flags, outFlags);
    // SQLite calls xClose on whatever has pMethods set, even after a failed open, so a failure
    // leaves it null.
    file->pMethods = rc == SQLITE_OK && f->real->pMethods ? &kFullMethods : nullptr;
    return rc;
}

sqlite3_vfs fullDiskVfs;

}  // namespace

FullDisk::FullDisk() {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    if (!real) return;
    fullDiskVfs = *real;
    fullDiskVfs.zName = vfs();
    fullDiskVfs.pAppData = real;
    // SQLite allocates this many bytes for each file: the struct and, right behind it, the default
    // file system's own file.
    fullDiskVfs.szOsFile = static_cast<int>(sizeof(FullFile)) + real->szOsFile;
    fullDiskVfs.xOpen = fullOpen;
    // The 0 keeps the default file system as the default, so only connections that name vfs() meet
    // the full disk.
    ok_ = sqlite3_vfs_register(&fullDiskVfs, 0) == SQLITE_OK;
}

FullDisk::~FullDisk() {
    if (ok_) sqlite3_vfs_unregister(&fullDiskVfs);
}

}  // namespace bbs::store::testing

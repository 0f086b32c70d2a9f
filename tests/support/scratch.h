// Where a test keeps its files. A passing test leaves nothing behind in the
// temporary folder; a failing one keeps its folder, and says where, so that
// the database it failed on can be looked at.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bbs::testing {

// A new folder of the test's own under $TMPDIR (or /tmp), named
// "velloran-NAME-XXXXXX"; removed when the current test has not failed.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velloran-" + name + "-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
        else ADD_FAILURE() << "cannot make a folder like " << pattern;
    }
    ~ScratchDir() {
        if (path_.empty()) return;
        if (::testing::Test::HasFailure()) {
            std::fprintf(stderr, "kept for a look: %s\n", path_.c_str());
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // A file in the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// An SQLite database's files: the file, its write-ahead log and shared
// memory, and the card key beside it.
inline void removeDatabaseFiles(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", ".key"}) std::remove((path + suffix).c_str());
}

}  // namespace bbs::testing

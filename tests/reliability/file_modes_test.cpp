// The database and the files SQLite keeps beside it are readable by their
// owner only, whatever the umask, whether the store or `bbshost demo` makes them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bbs/script/executor.h"
#include "bbs/store/store.h"
#include "tests/support/opened.h"
#include "tests/support/scratch.h"

namespace {

// A failed stat gives 07777, whose bits above 0777 the success path masks off, so a missing file
// can never compare equal to 0600.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 07777;
    return st.st_mode & 0777;
}

class FileModes : public ::testing::Test {
protected:
    void SetUp() override {
        // The umask belongs to the whole process and child processes inherit it, so the old value
        // is kept here and put back in TearDown.
        old_ = umask(0);  // the loosest: every bit a file is created with shows
    }
    void TearDown() override {
        umask(old_);
    }
    bbs::testing::ScratchDir scratch_{"modes"};
    std::filesystem::path dir_ = scratch_.path();
    mode_t old_ = 022;
};

TEST_F(FileModes, TheDatabaseAndItsJournalFilesAreTheOwnersOnly) {
    const std::string db = (dir_ / "bbs.db").string();
    std::string error;
    bbs::store::Store::Options options;
    options.passwordCost = bbs::store::PasswordCost::Minimum;
    auto s = bbs::testing::opened(bbs::store::Store::create(db, options), error);
    ASSERT_TRUE(s) << error;
    bbs::store::UserRow u;
    u.first = "Una";
    u.last = "Zzyzx";
    const auto id = s->insertUser(u);
    ASSERT_TRUE(id) << id.message();
    bbs::script::Executor executor(*s);
    ASSERT_TRUE(executor.execute("[set(user," + std::to_string(*id) + ",Password=\"n3w\")]").committed);
    // The store is still open during this walk, so journal files that SQLite keeps only while a
    // connection is open are listed and checked too.
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(modeOf(entry.path().string()), 0600u) << entry.path();
    // Names the database itself, because the loop would also pass over an empty directory.
    EXPECT_EQ(modeOf(db), 0600u);
}

TEST_F(FileModes, TheDemoDatabaseIsTheOwnersOnly) {
    const std::string db = (dir_ / "demo.db").string();
    // The child started by std::system inherits the umask of 0 set in SetUp, so the demo command
    // runs under the loosest setting as well.
    ASSERT_EQ(std::system((std::string(BBSHOST_PATH) + " demo " + db + " >/dev/null 2>&1").c_str()), 0);
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(modeOf(entry.path().string()), 0600u) << entry.path();
}

}  // namespace

// Two sysops on one database, each in a bbshost process of their own, both
// on the limits screen of the same user. Whoever saves later changes only the
// fields they typed into; a field both changed is refused for the later one
// with a message naming it; a database locked by a third writer gives a
// message and saves nothing. On PostgreSQL the two processes share one
// database of the server, as two machines of a BBS would. Each process reads its script from a terminal,
// so that its output arrives line by line and the test can wait for a screen.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "bbs/store/journal.h"
#include "bbs/store/store.h"
#include "tests/support/backends.h"
#include "tests/support/opened.h"
#include "tests/support/scratch.h"

namespace {

using bbs::store::Store;

// One bbshost --script - session on a terminal; a busy timeout given is how
// long its saves wait for another writer's lock, in milliseconds.
class HostProcess {
public:
    explicit HostProcess(const std::string& db, const char* busyTimeoutMs = nullptr) {
        termios t{};
        cfmakeraw(&t);  // no echo, no line editing: the lines go in as written
        pid_ = forkpty(&fd_, nullptr, &t, nullptr);
        if (pid_ == 0) {
            if (busyTimeoutMs) setenv("VELLORAN_BUSY_TIMEOUT", busyTimeoutMs, 1);
            execl(BBSHOST_PATH, BBSHOST_PATH, "--db", db.c_str(), "--script", "-", "--plugin", VELLORAN_PLUGIN_PATH,
                  "--today", "6/15/2025", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~HostProcess() {
        if (fd_ >= 0) close(fd_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    void send(std::initializer_list<std::string> lines) {
        for (const std::string& l : lines) {
            const std::string s = l + "\n";
            ASSERT_EQ(write(fd_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
        }
    }
    // Reads until the output since the last wait holds text; false after a
    // minute without it (the host is stuck or the screen never came).
    bool waitFor(const std::string& text) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (out_.find(text, seen_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return false;
            out_.append(buf, static_cast<std::size_t>(n));
        }
        const std::size_t at = out_.find(text, seen_);
        last_ = out_.substr(seen_, at + text.size() - seen_);
        seen_ = at + text.size();
        return true;
    }
    // Reads to the end of the output and gives the exit status (-1 when the
    // process did not end within a minute).
    int exitStatus() {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < give_up) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            out_.append(buf, static_cast<std::size_t>(n));
        }
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The output up to the text of the last wait.
    const std::string& last() const { return last_; }
    const std::string& all() const { return out_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string out_, last_;
    std::size_t seen_ = 0;
};

enum : int { kCallTime = 201, kDayTime = 203 };
const char* const kLimitsScreen = "--- dialog 5 ";
const char* const kLimitsDone = "--- dialog 6 ";

class TwoSysops : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        db_ = bbs::testing::freshTarget((dir_ / "bbs.db").string(), error);
        ASSERT_FALSE(db_.empty()) << error;
        auto s = bbs::testing::opened(Store::create(db_), error);
        ASSERT_TRUE(s) << error;
        bbs::store::UserRow u;
        u.first = "Una";
        u.last = "Zzyzx";
        u.handle = "UnaZ";
        u.fields["CallTime"] = std::int64_t{10};
        u.fields["DayTime"] = std::int64_t{20};
        const auto id = s->insertUser(u);
        ASSERT_TRUE(id) << id.message();
        user_ = *id;
    }

    // From the main menu to the limits screen of the user.
    static void openLimits(HostProcess& p) {
        p.send({"press \"Execute\"", "type 12 zzyzx", "press \"Search\"", "press \"Limits\"", "show"});
        ASSERT_TRUE(p.waitFor(kLimitsScreen)) << p.all();
    }
    static void save(HostProcess& p) {
        p.send({"press \"UPDATE\"", "show"});
        ASSERT_TRUE(p.waitFor(kLimitsDone)) << p.all();
    }
    std::int64_t field(const char* name) {
        std::string error;
        auto s = bbs::testing::opened(Store::open(db_), error);
        EXPECT_TRUE(s) << error;
        const auto v = s->readField(bbs::store::userTable(), user_, *bbs::store::userTable().field(name));
        return v ? std::get<std::int64_t>(*v) : -1;
    }

    bbs::testing::ScratchDir scratch_{"two"};
    std::filesystem::path dir_ = scratch_.path();
    std::string db_;
    std::int64_t user_ = 0;
};

TEST_F(TwoSysops, EachKeepsTheOthersChangeOfAnotherField) {
    HostProcess a(db_), b(db_);
    openLimits(a);
    openLimits(b);
    b.send({"type " + std::to_string(kCallTime) + " 45"});
    save(b);
    EXPECT_EQ(field("CallTime"), 45);

    // A opened the screen before B saved, and changes only the day time.
    a.send({"type " + std::to_string(kDayTime) + " 99"});
    save(a);
    EXPECT_EQ(field("CallTime"), 45) << "A's save undid B's call time";
    EXPECT_EQ(field("DayTime"), 99);
    EXPECT_EQ(a.last().find("! "), std::string::npos) << a.last();
}

TEST_F(TwoSysops, AFieldBothChangedIsRefusedForTheLaterSaveByName) {
    HostProcess a(db_), b(db_);
    openLimits(a);
    openLimits(b);
    b.send({"type " + std::to_string(kCallTime) + " 45"});
    save(b);

    a.send({"type " + std::to_string(kCallTime) + " 30", "type " + std::to_string(kDayTime) + " 99"});
    save(a);
    EXPECT_EQ(field("CallTime"), 45);
    EXPECT_EQ(field("DayTime"), 99) << "the field only A changed is saved";
    EXPECT_NE(a.last().find("! CallTime: changed by another session"), std::string::npos) << a.last();

    // Opened afresh, A sees B's value and may change it.
    a.send({"press \"Limits\"", "show"});
    ASSERT_TRUE(a.waitFor(kLimitsScreen));
    a.send({"type " + std::to_string(kCallTime) + " 30"});
    save(a);
    EXPECT_EQ(field("CallTime"), 30);
}

TEST_F(TwoSysops, SavingTheSameScreenTwiceIsNoConflict) {
    HostProcess a(db_);
    openLimits(a);
    a.send({"type " + std::to_string(kCallTime) + " 31"});
    save(a);
    a.send({"press \"Limits\"", "show"});
    ASSERT_TRUE(a.waitFor(kLimitsScreen));
    a.send({"type " + std::to_string(kCallTime) + " 32"});
    save(a);
    EXPECT_EQ(field("CallTime"), 32);
    EXPECT_EQ(a.all().find("! "), std::string::npos) << a.all();
}

TEST_F(TwoSysops, ALockedDatabaseSavesNothingAndSaysSo) {
    HostProcess a(db_, "200");
    openLimits(a);
    // A third client holds the write lock: a writing transaction of its own.
    std::string error;
    auto other = bbs::testing::opened(Store::open(db_), error);
    ASSERT_TRUE(other) << error;
    auto begun = other->begin();
    ASSERT_TRUE(begun) << begun.message();
    std::optional<Store::Transaction> held(begun.take());
    a.send({"type " + std::to_string(kCallTime) + " 45"});
    save(a);
    held.reset();
    EXPECT_EQ(field("CallTime"), 10);
    EXPECT_NE(a.last().find("! Nothing was saved"), std::string::npos) << a.last();
    // The same words on every engine.
    EXPECT_NE(a.last().find(bbs::store::kBusyMessage), std::string::npos) << a.last();
}

// A record another process deleted under a screen: the words, the screen
// the sysop lands on, and nothing else changed.
TEST_F(TwoSysops, AUserDeletedByAnotherProgramStopsTheScriptWithWords) {
    HostProcess a(db_);
    a.send({"press \"Execute\"", "type 12 zzyzx", "press \"Search\"", "show"});
    ASSERT_TRUE(a.waitFor("--- dialog 3 "));
    {
        std::string error;
        auto other = bbs::testing::opened(Store::open(db_), error);
        ASSERT_TRUE(other) << error;
        const bbs::Status deleted = other->deleteRecord(bbs::store::userTable(), user_);
        ASSERT_TRUE(deleted) << deleted.message;
    }
    a.send({"press \"Limits\""});
    const std::string words = "user " + std::to_string(user_) + " was deleted since the list was shown";
    EXPECT_EQ(a.exitStatus(), 1) << a.all();
    EXPECT_NE(a.all().find("! " + words), std::string::npos) << a.all();
    EXPECT_NE(a.all().find("line 5: " + words), std::string::npos) << a.all();
}

TEST_F(TwoSysops, ACreditTheOtherDeletedIsAlreadyGoneAndTheListComesBack) {
    std::int64_t credit = 0;
    {
        std::string error;
        auto s = bbs::testing::opened(Store::open(db_), error);
        ASSERT_TRUE(s) << error;
        bbs::store::CreditRow row;
        row.userId = user_;
        row.amount = 1500;
        row.date = 1440 * 10;
        row.item = "Gold";
        const auto id = s->insertCredit(row);
        ASSERT_TRUE(id) << id.message();
        credit = *id;
    }
    HostProcess a(db_), b(db_);
    for (HostProcess* p : {&a, &b}) {
        p->send({"press \"Execute\"", "type 12 zzyzx", "press \"Search\"", "press \"Credits\"", "select 114 0",
                 "show"});
        ASSERT_TRUE(p->waitFor("--- dialog 9 ")) << p->all();
    }
    b.send({"press \"DELETE\"", "press 6", "show"});
    ASSERT_TRUE(b.waitFor("--- dialog 9 ")) << b.all();
    a.send({"press \"DELETE\"", "press 6", "show"});
    ASSERT_TRUE(a.waitFor("--- dialog 9 ")) << a.all();
    EXPECT_NE(a.last().find("! credit entry " + std::to_string(credit) + " was already deleted"), std::string::npos)
        << a.last();
    ASSERT_TRUE(a.waitFor("0 rows")) << a.all();

    std::string error;
    auto s = bbs::testing::opened(Store::open(db_), error);
    ASSERT_TRUE(s) << error;
    bbs::store::Journal journal(*s);
    std::size_t deletes = 0;
    for (const bbs::store::JournalEntry& e : journal.entries({}).value_or({})) deletes += e.action == bbs::store::JournalAction::Delete;
    EXPECT_EQ(deletes, 1u) << "one delete, B's";
}

TEST_F(TwoSysops, AFlagTheOtherRemovedIsNotReplacedByItsNeighbour) {
    {
        std::string error;
        auto s = bbs::testing::opened(Store::open(db_), error);
        ASSERT_TRUE(s) << error;
        for (const char* f : {"a", "b", "c"}) ASSERT_TRUE(s->addFlag(user_, f).ok());
    }
    HostProcess a(db_), b(db_);
    for (HostProcess* p : {&a, &b}) {
        p->send({"press \"Execute\"", "type 12 zzyzx", "press \"Search\"", "press \"Security\"",
                 "select 106 \"b\"", "show"});
        ASSERT_TRUE(p->waitFor("--- dialog 4 ")) << p->all();
    }
    b.send({"press \"Delete Flag\"", "show"});
    ASSERT_TRUE(b.waitFor("--- dialog 4 ")) << b.all();
    a.send({"press \"Delete Flag\"", "show"});
    ASSERT_TRUE(a.waitFor("--- dialog 4 ")) << a.all();
    EXPECT_NE(a.last().find("! flag b of user " + std::to_string(user_) + " was already removed"),
              std::string::npos)
        << a.last();
    ASSERT_TRUE(a.waitFor("2 rows")) << a.all();

    std::string error;
    auto s = bbs::testing::opened(Store::open(db_), error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->flags(user_), (std::vector<std::string>{"a", "c"}));
}

}  // namespace

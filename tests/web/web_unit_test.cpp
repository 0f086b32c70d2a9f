// The browser console's pieces that need no browser: texts on their way to
// the page and the keys it sends, the login throttle, sessions, sysop accounts
// and the plug-in thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "bbs/store/journal.h"
#include "bbs/store/sqlite_testing.h"
#include "bbs/store/store.h"
#include "bbs/store/sysops.h"
#include "bbs/web/desks.h"
#include "bbs/web/login_throttle.h"
#include "bbs/web/page_text.h"
#include "bbs/web/plugin_thread.h"
#include "bbs/web/web_sessions.h"
#include "tests/support/opened.h"
#include "tests/support/scratch.h"

namespace bbs::web {
namespace {

TEST(PageText, DatabaseBytesBecomeInertText) {
    struct Case {
        std::string bytes;
        bool multiline;
        std::string json;
    } cases[] = {
        {"<script>alert(1)</script>", false, "\"\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""},
        {"&amp; \"quoted\" 'single'", false, "\"\\u0026amp; \\\"quoted\\\" 'single'\""},
        {"back\\slash", false, "\"back\\\\slash\""},
        {"tab\there", false, "\"tab\xe2\x90\x89here\""},         // U+2409
        {"nul\x01" "bell\x07", false, "\"nul\xe2\x90\x81" "bell\xe2\x90\x87\""},
        {"del\x7f", false, "\"del\xe2\x90\xa1\""},                // U+2421
        {"c1\x85", false, "\"c1\xef\xbf\xbd\""},                  // U+FFFD
        {"caf\xe9", false, "\"caf\xc3\xa9\""},                    // Latin-1 e acute
        {"one\r\ntwo\nthree", true, "\"one\\ntwo\\nthree\""},
        {"one\r\ntwo", false, "\"one\xe2\x90\x8d\xe2\x90\x8atwo\""},  // CR LF shown, not obeyed
    };
    for (const Case& c : cases) EXPECT_EQ(jsonString(toPage(c.bytes, c.multiline)), c.json) << c.bytes;
}

TEST(PageText, TypedTextComesBackAsBytes) {
    struct Case {
        std::string utf8;
        bool multiline;
        std::string bytes;
        std::size_t outside;  // characters left out
    } cases[] = {
        {"plain", false, "plain", 0},
        {"caf\xc3\xa9", false, "caf\xe9", 0},
        {"euro \xe2\x82\xac 5", false, "euro  5", 1},        // beyond Latin-1
        {"a\nb", true, "a\r\nb", 0},
        {"a\r\nb", true, "a\r\nb", 0},
        {"\xe2\x90\x89" "x", false, "\tx", 0},                // a stand-in goes back to its byte
        {"bad \xff\xfe end", false, "bad  end", 2},          // not UTF-8
        {"cut \xc3", false, "cut ", 1},
    };
    for (const Case& c : cases) {
        std::size_t outside = 99;
        EXPECT_EQ(fromPage(c.utf8, c.multiline, outside), c.bytes) << c.utf8;
        EXPECT_EQ(outside, c.outside) << c.utf8;
    }
}

// The keys of an action, one a line as the page sends them. A line the host
// cannot read refuses the action whole, naming the line, so no key of a
// half-read burst is pressed.
TEST(PageKeys, KnownKeysAreReadAndAnyOtherLineRefusesThemAll) {
    const Result<std::vector<dialogs::KeyEvent>> keys = readKeys("key Tab 1 0 0\nchar 233 0 0 1\n\nkey PageDown 0 1 0\n");
    ASSERT_TRUE(keys) << keys.message();
    ASSERT_EQ(keys->size(), 3u);
    EXPECT_TRUE((*keys)[0].key == dialogs::Key::Tab && (*keys)[0].shift && !(*keys)[0].ctrl);
    EXPECT_TRUE((*keys)[1].key == dialogs::Key::Character && (*keys)[1].ch == '\xe9' && (*keys)[1].alt);
    EXPECT_TRUE((*keys)[2].key == dialogs::Key::PageDown && (*keys)[2].ctrl && !(*keys)[2].shift);

    const struct {
        const char* lines;
        const char* named;
    } refused[] = {
        {"key Tab 0 0 0\nkey Frob 0 0 0", "'key Frob 0 0 0'"},
        {"char 0 0 0 0", "'char 0 0 0 0'"},
        {"char 256 0 0 0", "'char 256 0 0 0'"},
        {"char 6x 0 0 0", "'char 6x 0 0 0'"},
        {"char 65", "'char 65'"},  // no modifiers
        {"press Tab 0 0 0", "'press Tab 0 0 0'"},
    };
    for (const auto& c : refused) {
        const auto r = readKeys(c.lines);
        EXPECT_FALSE(r) << c.lines;
        EXPECT_EQ(r.code(), Code::Invalid) << c.lines;
        EXPECT_EQ(r.message(), std::string("the page sent a key the host does not know: ") + c.named) << c.lines;
    }
}

TEST(LoginThrottle, BacksOffPerAddressAndPerAccount) {
    LoginThrottle t;
    auto now = LoginThrottle::Clock::now();
    // Each attempt let through counts until it succeeds.
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) {
        EXPECT_EQ(t.begin("10.0.0.1", "anne", now).count(), 0);
        EXPECT_EQ(t.wait("10.0.0.1", "anne", now).count(), 0);
    }
    EXPECT_EQ(t.begin("10.0.0.1", "anne", now).count(), 0);
    EXPECT_EQ(t.wait("10.0.0.1", "anne", now).count(), 1);
    // The account is held from any address, the address for any account; case does not matter.
    EXPECT_EQ(t.wait("10.0.0.2", "ANNE", now).count(), 1);
    EXPECT_EQ(t.wait("10.0.0.1", "bob", now).count(), 1);
    EXPECT_EQ(t.wait("10.0.0.2", "bob", now).count(), 0);
    now += std::chrono::seconds(1);
    EXPECT_EQ(t.begin("10.0.0.1", "anne", now).count(), 0);
    EXPECT_EQ(t.wait("10.0.0.1", "anne", now).count(), 2);
    // Failing again as soon as each wait is over doubles it, up to the longest.
    for (int i = 0; i < 30; ++i) {
        now += t.wait("10.0.0.1", "anne", now);
        EXPECT_EQ(t.begin("10.0.0.1", "anne", now).count(), 0);
    }
    EXPECT_EQ(t.wait("10.0.0.1", "anne", now), LoginThrottle::kLongestWait);
    EXPECT_EQ(t.wait("10.0.0.1", "anne", now + LoginThrottle::kLongestWait).count(), 0);
    t.succeeded("10.0.0.1", "anne");
    EXPECT_EQ(t.wait("10.0.0.1", "anne", now).count(), 0);
}

// Guesses sent all at once: each counts from the moment it is let through,
// so those after the free ones wait as if each had been judged a failure.
TEST(LoginThrottle, AttemptsAtOnceAreHeldAsIfOneAfterAnother) {
    LoginThrottle t;
    auto now = LoginThrottle::Clock::now();
    for (int i = 0; i <= LoginThrottle::kFreeFailures; ++i) EXPECT_EQ(t.begin("10.0.0.1", "anne", now).count(), 0) << i;
    EXPECT_EQ(t.begin("10.0.0.1", "anne", now).count(), 1);
    EXPECT_EQ(t.begin("10.0.0.2", "Anne", now).count(), 1);  // held for the account from anywhere
    // A refused attempt counts nothing: the wait is still the first one's.
    EXPECT_EQ(t.wait("10.0.0.1", "anne", now + std::chrono::seconds(1)).count(), 0);
    // An attempt that could not be judged is taken back.
    t.takeBack("10.0.0.1", "anne");
    EXPECT_EQ(t.wait("10.0.0.1", "anne", now).count(), 0);
    EXPECT_EQ(t.begin("10.0.0.1", "anne", now).count(), 0);
    t.succeeded("10.0.0.1", "anne");
    EXPECT_EQ(t.begin("10.0.0.1", "anne", now).count(), 0);
}

TEST(LoginThrottle, AFloodOfNamesStaysBounded) {
    LoginThrottle t;
    auto now = LoginThrottle::Clock::now();
    for (std::size_t i = 0; i < LoginThrottle::kMaxTracked + 50; ++i) {
        const std::string name = "n" + std::to_string(i);
        now += t.wait("10.0.0.9", name, now);
        EXPECT_EQ(t.begin("10.0.0.9", name, now).count(), 0);
    }
    // The address is still held, whatever name comes next.
    EXPECT_GT(t.wait("10.0.0.9", "fresh", now).count(), 0);
}

TEST(SessionTable, TokensIdleTimeoutAndEnd) {
    SessionTable table(std::chrono::seconds(10));
    const auto t0 = Clock::now();
    auto s = table.create("anne", "$hash-a", t0);
    EXPECT_EQ(s->token.size(), 64u);
    EXPECT_NE(s->token, s->csrf);
    EXPECT_EQ(table.find(s->token, t0 + std::chrono::seconds(9), true), s);
    // Renewed at 9 s: still there at 18 s, gone 11 s after the last request.
    EXPECT_EQ(table.find(s->token, t0 + std::chrono::seconds(18), false), s);
    EXPECT_EQ(table.find(s->token, t0 + std::chrono::seconds(20), false), nullptr);
    EXPECT_EQ(table.expire(t0 + std::chrono::seconds(20)).size(), 1u);
    EXPECT_TRUE(s->ended);
    EXPECT_EQ(table.size(), 0u);

    auto b = table.create("bob", "$hash-b", t0);
    EXPECT_EQ(table.find("", t0, true), nullptr);
    EXPECT_EQ(table.find(b->token.substr(1), t0, true), nullptr);
    EXPECT_EQ(table.end(b->token), b);
    EXPECT_EQ(table.find(b->token, t0, true), nullptr);
    EXPECT_FALSE(sameToken("", ""));
    EXPECT_TRUE(sameToken(b->csrf, std::string(b->csrf)));
}

// However busy, a session lasts twelve hours from its sign-in; then the
// sysop signs in again. A session signed in later goes on.
TEST(SessionTable, ASessionInUseEndsTwelveHoursAfterItsSignIn) {
    SessionTable table(std::chrono::minutes(15));
    const auto t0 = Clock::now();
    auto s = table.create("anne", "$hash-a", t0);
    const auto laterSignIn = t0 + std::chrono::hours(1);
    auto later = table.create("anne", "$hash-a", laterSignIn);
    const auto last = t0 + std::chrono::hours(12);
    for (auto t = t0; t <= last; t += std::chrono::minutes(5)) {
        ASSERT_EQ(table.find(s->token, t, true), s) << "at minute " << (t - t0) / std::chrono::minutes(1);
        if (t >= laterSignIn) {
            ASSERT_EQ(table.find(later->token, t, true), later);
        }
    }
    EXPECT_TRUE(table.expire(last).empty());
    const auto past = last + std::chrono::seconds(1);
    EXPECT_EQ(table.find(s->token, past, true), nullptr);
    const auto ended = table.expire(past);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], s);
    EXPECT_TRUE(s->ended);
    EXPECT_EQ(table.find(later->token, past, true), later);
}

TEST(SessionTable, ARemovedAccountOrANewPasswordEndsItsSessionsOnly) {
    SessionTable table(std::chrono::seconds(60));
    auto anne = table.create("anne", "$hash-a", Clock::now());
    auto bob1 = table.create("bob", "$hash-b", Clock::now());
    auto bob2 = table.create("bob", "$hash-b", Clock::now());
    auto carl = table.create("carl", "$hash-c", Clock::now());
    EXPECT_EQ(table.endAllBut({{"anne", "$hash-a"}, {"carl", "$hash-c"}}).size(), 2u);
    EXPECT_TRUE(bob1->ended && bob2->ended);
    EXPECT_FALSE(anne->ended);
    EXPECT_EQ(table.find(anne->token, Clock::now(), false), anne);
    // carl's password changed: his session, opened with the old one, ends.
    EXPECT_EQ(table.endAllBut({{"anne", "$hash-a"}, {"carl", "$hash-c2"}}).size(), 1u);
    EXPECT_TRUE(carl->ended);
    EXPECT_FALSE(anne->ended);
}

TEST(SessionTable, AStreamWakesOnANewViewAndOnTheEnd) {
    SessionTable table(std::chrono::seconds(60));
    auto s = table.create("anne", "$hash-a", Clock::now());
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        table.publish(*s, "{\"screen\":null}");
    });
    Published p = table.waitForChange(*s, 0, std::chrono::minutes(2));
    later.join();
    EXPECT_EQ(p.version, 1u);
    EXPECT_EQ(p.view, "{\"screen\":null}");
    std::thread ending([&] { table.end(s->token); });
    p = table.waitForChange(*s, 1, std::chrono::minutes(2));
    ending.join();
    EXPECT_TRUE(p.ended);
}

// A database file with the account anne, which another program can change
// behind the store's back.
class SysopAccountsOnFile : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir ? dir : "/tmp") + "/bbs_sysops_" + std::to_string(getpid()) + ".db";
        bbs::testing::removeDatabaseFiles(path_);
        std::string error;
        store::Store::Options o;
        o.passwordCost = store::PasswordCost::Minimum;
        db_ = bbs::testing::opened(store::Store::create(path_, o), error);
        ASSERT_TRUE(db_) << error;
        accounts_.emplace(*db_);
        ASSERT_TRUE(accounts_->add("anne", "correct horse"));
    }
    void TearDown() override {
        accounts_.reset();
        db_.reset();
        bbs::testing::removeDatabaseFiles(path_);
    }
    // Runs each statement as another program would.
    void asAnotherProgram(std::initializer_list<const char*> sql) {
        std::string error;
        auto other = bbs::testing::opened(store::testing::openAsAnotherProgram(path_), error);
        ASSERT_TRUE(other) << error;
        for (const char* statement : sql) ASSERT_TRUE(other->exec(statement)) << statement;
    }
    store::SysopAccounts& accounts() { return *accounts_; }

private:
    std::string path_;
    std::unique_ptr<store::Store> db_;
    std::optional<store::SysopAccounts> accounts_;
};

// Accounts that cannot be read are not taken for a missing account: a sign-in
// would be told "wrong password" and counted against the sysop, and add would
// go on as if the name were free.
TEST_F(SysopAccountsOnFile, AccountsThatCannotBeReadAreNotSaidMissing) {
    EXPECT_EQ(accounts().credentials("bert").code(), bbs::Code::NotFound);
    asAnotherProgram({"ALTER TABLE sysop RENAME TO sysop_elsewhere"});
    const auto read = accounts().credentials("anne");
    EXPECT_FALSE(read);
    EXPECT_NE(read.code(), bbs::Code::NotFound) << read.message();
    EXPECT_FALSE(accounts().list()) << "not an empty list of accounts";
    const bbs::Status added = accounts().add("bert", "battery staple");
    EXPECT_FALSE(added);
    EXPECT_NE(added.code, bbs::Code::Conflict) << added.message;
    EXPECT_NE(accounts().remove("anne").code, bbs::Code::NotFound);
}

// A password change or removal that reaches no account is no success, even
// when the account was there when looked for: another program's triggers
// here keep every row as it is, as a removal just before the change would.
TEST_F(SysopAccountsOnFile, AChangeThatReachesNoAccountIsNoSuccess) {
    asAnotherProgram({"CREATE TRIGGER keep_hash BEFORE UPDATE ON sysop BEGIN SELECT RAISE(IGNORE); END",
                      "CREATE TRIGGER keep_row BEFORE DELETE ON sysop BEGIN SELECT RAISE(IGNORE); END"});
    for (const bbs::Status& s : {accounts().setPassword("anne", "battery staple"), accounts().remove("anne")}) {
        EXPECT_EQ(s.code, bbs::Code::NotFound) << s.message;
        EXPECT_EQ(s.message, "there is no sysop 'anne'; nothing changed");
    }
    EXPECT_TRUE(store::verifyPassword(accounts().credentials("anne")->second, "correct horse"));
}

TEST(SysopAccounts, AddListPasswdRemove) {
    std::string error;
    store::Store::Options o;
    o.passwordCost = store::PasswordCost::Minimum;
    auto db = bbs::testing::opened(store::Store::open(":memory:", o), error);
    ASSERT_TRUE(db) << error;
    store::SysopAccounts accounts(*db);
    EXPECT_TRUE(accounts.list()->empty());  // no built-in account
    EXPECT_TRUE(accounts.add("anne", "correct horse"));
    EXPECT_EQ(accounts.add("ANNE", "another one").code, bbs::Code::Conflict);  // names ignore case
    struct Bad {
        std::string name, password;
        const char* message;
    } bad[] = {{"", "long enough", "a sysop name has 1 to 32 characters"},
               {std::string(33, 'a'), "long enough", "a sysop name has 1 to 32 characters"},
               {"a b", "long enough", "a sysop name has only letters, digits, '.', '-' and '_'"},
               {"x<y>", "long enough", "a sysop name has only letters, digits, '.', '-' and '_'"},
               {"carl", "short", "a sysop password has at least 8 characters"},
               {"carl", std::string(1025, 'p'), "a sysop password has at most 1024 characters"}};
    for (const Bad& b : bad) {
        const bbs::Status s = accounts.add(b.name, b.password);
        EXPECT_EQ(s.code, bbs::Code::Invalid) << b.name << " / " << b.password.size();
        EXPECT_EQ(s.message, b.message) << b.name << " / " << b.password.size();
    }
    EXPECT_EQ(accounts.setPassword("anne", "short").message, "a sysop password has at least 8 characters");
    auto creds = accounts.credentials("Anne");
    ASSERT_TRUE(creds);
    EXPECT_EQ(creds->first, "anne");
    EXPECT_EQ(creds->second.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(creds->second.find("correct horse"), std::string::npos);
    EXPECT_TRUE(store::verifyPassword(creds->second, "correct horse"));
    EXPECT_TRUE(accounts.setPassword("anne", "battery staple"));
    EXPECT_FALSE(store::verifyPassword(accounts.credentials("anne")->second, "correct horse"));
    EXPECT_FALSE(accounts.setPassword("nobody", "battery staple"));
    ASSERT_EQ(accounts.list()->size(), 1u);
    EXPECT_TRUE(accounts.remove("anne"));
    EXPECT_FALSE(accounts.remove("anne"));
    EXPECT_FALSE(accounts.credentials("anne"));
}

TEST(Journal, KeepsTheSysopOfEachChange) {
    std::string error;
    auto db = bbs::testing::opened(store::Store::open(":memory:"), error);
    ASSERT_TRUE(db) << error;
    store::Session who;
    who.instance = 3;
    who.sysop = "anne";
    store::Journal journal(*db, who);
    store::JournalEntry e;
    e.action = store::JournalAction::Set;
    e.table = "settings";
    e.field = "SystemName";
    ASSERT_TRUE(journal.append(e));
    EXPECT_EQ(journal.entry(e.id)->session.sysop, "anne");
}

TEST(PluginThread, RunsEveryCallOnItsOneThreadInOrder) {
    PluginThread plugin;
    const std::thread::id pluginId = plugin.call([] { return std::this_thread::get_id(); });
    std::vector<int> order;
    std::atomic<int> wrongThread{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < 100; ++i)
                plugin.call([&, w, i] {
                    if (std::this_thread::get_id() != pluginId) ++wrongThread;
                    order.push_back(w * 1000 + i);  // no lock: only the plug-in thread touches it
                });
        });
    for (auto& t : workers) t.join();
    EXPECT_EQ(wrongThread, 0);
    EXPECT_EQ(order.size(), 800u);
    EXPECT_NE(pluginId, std::this_thread::get_id());
}

}  // namespace
}  // namespace bbs::web

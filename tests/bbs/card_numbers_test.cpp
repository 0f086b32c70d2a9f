// Card numbers at rest: sealed under a key kept beside the database, never in
// it; read back only for the record asked for; a missing, wrong or changed
// key or value loses nothing and says so; rekey and the one-time sealing of
// an earlier database's clear numbers round-trip every number.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "bbs/demo/demo.h"
#include "bbs/query/query.h"
#include "bbs/script/executor.h"
#include "bbs/script/history.h"
#include "bbs/store/card_cipher.h"
#include "bbs/store/journal.h"
#include "bbs/store/tables.h"
#include "fixture.h"
#include "tests/support/opened.h"
#include "tests/support/scratch.h"

namespace bbs::testing {
namespace {

using store::CardKey;
using store::FieldValue;
using store::Store;

// The number as the file holds it, read past the store.
std::string rawNumber(const std::string& path, std::int64_t id) {
    std::string error;
    // A connection of its own, not the store's, so the column comes back as stored, sealed or
    // clear. A failed open fails the test and gives an empty string; a credit that does not exist
    // gives an empty string too.
    auto db = bbs::testing::opened(store::testing::openAsAnotherProgram(path, true), error);
    EXPECT_TRUE(db) << error;
    if (!db) return "";
    auto s = db->prepare("SELECT Number FROM credit WHERE ID = ?1");
    s->bind(1, id);
    return s->step() == store::Step::Row ? s->text(0) : "";
}

TEST(CardKey, SealsEachValueAfreshAndOpensOnlyWhatItSealed) {
    const CardKey key = CardKey::generate();
    const std::string number = "4111 1111 1111 1111";
    // The second argument is the credit's id. It is bound into the seal, so the value opens again
    // only with the same id.
    const std::string a = key.seal(number, 5), b = key.seal(number, 5);
    EXPECT_TRUE(store::isSealed(a));
    EXPECT_NE(a, b) << "a random nonce for every value";
    EXPECT_EQ(a.find("1111"), std::string::npos);
    EXPECT_EQ(key.open(a, 5), number);
    EXPECT_EQ(key.open(b, 5), number);
    EXPECT_EQ(key.seal("", 5), "") << "an empty number stays empty";

    std::string changed = a;
    // Picks a letter that differs from the one in place: A becomes B, and anything else becomes A,
    // so the value is changed whatever the nonce made of it.
    changed[10] = changed[10] == 'A' ? 'B' : 'A';
    const struct {
        const char* what;
        std::string value;
        std::int64_t id;
        // Null stands for the other key, which is generated after this table.
        const CardKey* with;
    } refused[] = {
        {"a changed byte", changed, 5, &key},
        {"cut short", a.substr(0, a.size() - 4), 5, &key},
        {"another credit's", a, 6, &key},
        {"not sealed", number, 5, &key},
        {"another key", a, 5, nullptr},
    };
    const CardKey other = CardKey::generate();
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE((r.with ? *r.with : other).open(r.value, r.id));
    }
    // check() tells two keys apart; the next test uses it to see that a loaded key is the one
    // saved.
    EXPECT_NE(key.check(), other.check());
}

TEST(CardKey, TheKeyFileIsTheOwnersOnlyAndNeverOverwritten) {
    const ScratchDir scratch("key");
    const std::string path = scratch / "card.key";
    // With a umask of 0 the process strips no permission bits, so the 0600 found below must come
    // from save itself. The old mask returns straight after the save.
    const mode_t old = umask(0);
    const CardKey key = CardKey::generate();
    ASSERT_TRUE(key.save(path));
    umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(CardKey::generate().save(path)) << "an existing key file is never replaced";
    // Opened up to 0644 on purpose: load must still accept the key, and must leave the file at
    // 0600.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const auto loaded = CardKey::load(path);
    ASSERT_TRUE(loaded) << loaded.message();
    EXPECT_EQ(loaded->check(), key.check());
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a key file others could read ends owner-only";
    // Truncating keeps the file and replaces its content, so the refusal is about what the file
    // holds, not about a missing file.
    std::ofstream(path, std::ios::trunc) << "not a key\n";
    const auto refused = CardKey::load(path);
    EXPECT_EQ(refused.code(), bbs::Code::Invalid);
    EXPECT_NE(refused.message().find("not a card key file"), std::string::npos) << refused.message();
}

// Each test gets a new fixture and so its own scratch directory. The store looks for the key at
// the database's path plus .key unless Options::keyFile names another, which is why key_ is built
// that way.
class CardFile : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = (dir_ / "bbs.db").string();
        key_ = db_ + ".key";
    }
    Store::Options options() const {
        Store::Options o;
        // No test here looks at passwords, so the cheapest cost will do for the demo's users.
        o.passwordCost = store::PasswordCost::Minimum;
        return o;
    }
    // The store closes when the returned pointer goes out of scope. Tests that move key files or
    // edit the database behind the store's back open it in an inner block for that reason.
    std::unique_ptr<Store> open() {
        std::string error;
        auto s = bbs::testing::opened(Store::open(db_, options()), error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    void makeDemo() {
        demo::DemoOptions d;
        d.users = 40;
        d.credits = 60;
        d.log = 10;
        d.mail = 10;
        // A fixed day, so the demo does not depend on when the test runs. The 60 credits above are
        // counted on by the tests below, in the notice texts too.
        d.today = 65000000;
        ASSERT_TRUE(store::buildDatabase(db_, options(), [&](Store& s) { return demo::fillDemo(s, d); }));
    }
    // Every credit's number, as the store reads it.
    std::map<std::int64_t, std::string> numbers(Store& s) {
        std::map<std::int64_t, std::string> out;
        const auto& t = store::creditTable();
        // Ids are taken to run from 1 to the count without a gap. A field that cannot be read is
        // left out of the map, so comparing it with an earlier map shows the loss.
        for (std::int64_t id = 1; id <= s.count(t).value_or(0); ++id)
            if (const auto v = s.readField(t, id, *t.field("Number"))) out[id] = std::get<std::string>(*v);
        return out;
    }
    // The Number of a credit record as the plug-in gets it.
    std::string shownNumber(Store& s, std::int64_t id) {
        query::QueryEngine engine(s);
        query::QueryRun run = engine.run("Credit", "all", ("ID==" + std::to_string(id)).c_str());
        query::Delivery d;
        EXPECT_TRUE(run.next(d));
        // The text starts at byte 149 of the delivery and runs to its NUL, so a number shown empty
        // comes back as an empty string.
        return std::string(reinterpret_cast<const char*>(d.bytes.data()) + 149);
    }
    // Must stay ahead of dir_: members are initialised in the order declared, and dir_ takes its
    // path from this one.
    bbs::testing::ScratchDir scratch_{"cards"};
    std::filesystem::path dir_ = scratch_.path();
    std::string db_, key_;
};

// A list that asks for the number reads each one opened with its own
// credit's key, in small deliveries too: the same numbers a keyed read gives.
TEST_F(CardFile, AListOfCreditsReadsEachNumberOpened) {
    makeDemo();
    auto s = open();
    const auto want = numbers(*s);
    // The limit is in bytes: 1000 records allow 25000, room for all 60 credits at 1500, while 7
    // records allow 175 and force several deliveries.
    for (const std::size_t perDelivery : {std::size_t{1000}, std::size_t{7}}) {
        query::QueryEngine::Options o;
        constexpr std::size_t kRecord = 4 + 21;  // ID, then Number
        o.maxDeliveryBytes = perDelivery * kRecord;
        query::QueryEngine engine(*s, o);
        query::QueryRun run = engine.run("Credit", "ID,Number", nullptr);
        ASSERT_FALSE(run.refused()) << run.message();
        std::map<std::int64_t, std::string> got;
        query::Delivery d;
        while (run.next(d)) {
            // A list delivery opens with a 4-byte count, and the packed records follow: record 0
            // at byte 4, record 1 at byte 29. They are not aligned for an int32, hence the memcpy.
            std::int32_t count = 0;
            std::memcpy(&count, d.bytes.data(), 4);
            for (std::int32_t i = 0; i < count; ++i) {
                const std::uint8_t* record = d.bytes.data() + 4 + kRecord * static_cast<std::size_t>(i);
                std::int32_t id = 0;
                std::memcpy(&id, record, 4);
                got[id] = std::string(reinterpret_cast<const char*>(record) + 4);
            }
        }
        EXPECT_EQ(got, want) << perDelivery << " records a delivery";
    }
}

// Nothing of a demo's card numbers is in the database file or its WAL, as digits.
TEST_F(CardFile, NoDemoCardNumberIsInTheDatabaseFileOrItsLog) {
    makeDemo();
    auto s = open();
    const auto clear = numbers(*s);
    ASSERT_EQ(clear.size(), 60u);
    // A save through the command language, so the WAL holds a freshly written number too.
    ASSERT_TRUE(script::Executor(*s).execute("[set(credit,7,Number=\"4999888877776666\")]").committed);
    // The store is still open here, and that matters: SQLite normally removes the WAL when the
    // last connection closes.
    ASSERT_TRUE(std::filesystem::exists(db_ + "-wal"));
    const std::string bytes = fileBytes(db_) + fileBytes(db_ + "-wal");
    for (const auto& [id, number] : clear) {
        // The length check gives the searches meaning: an empty number would be found in any file,
        // and a short one would make the ten-digit search no more than the search before it.
        ASSERT_GE(number.size(), 12u) << id;
        EXPECT_EQ(bytes.find(number), std::string::npos) << "credit " << id;
        // The first ten digits alone would betray a number stored cut short or with a different
        // ending.
        EXPECT_EQ(bytes.find(number.substr(0, 10)), std::string::npos) << "credit " << id;
    }
    EXPECT_EQ(bytes.find("4999888877776666"), std::string::npos);
    // The first eight digits of the number just saved, in case only part of it was written.
    EXPECT_EQ(bytes.find("49998888"), std::string::npos);
    EXPECT_EQ(shownNumber(*s, 7), "4999888877776666") << "the screen shows the number as saved";
    EXPECT_EQ(shownNumber(*s, 3), clear.at(3));
    // The key is beside, owner-only, and nowhere in the database.
    struct stat st {};
    ASSERT_EQ(::stat(key_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string key = fileBytes(key_).substr(0, 64);
    EXPECT_EQ(bytes.find(key), std::string::npos);

    // A copy carries the sealed values as they are: no number in its file or WAL either.
    const std::string copy = (dir_ / "copy.db").string();
    Store::Options o = options();
    // The copy would look for copy.db.key by default. Its values are carried over still sealed, so
    // it has to be given the key that sealed them.
    o.keyFile = key_;
    std::vector<store::CopiedTable> copied;
    ASSERT_TRUE(store::buildDatabase(copy, o, [&](Store& target) { return store::copyBbs(*s, target, copied); }));
    std::string copyBytes = fileBytes(copy);
    if (std::filesystem::exists(copy + "-wal")) copyBytes += fileBytes(copy + "-wal");
    for (const auto& [id, number] : clear) {
        EXPECT_EQ(copyBytes.find(number.substr(0, 10)), std::string::npos) << "copied credit " << id;
    }
    EXPECT_EQ(copyBytes.find("49998888"), std::string::npos);
    const std::string sealed = rawNumber(db_, 3);
    // An empty string would be found in any file, and the search below would then prove nothing.
    ASSERT_FALSE(sealed.empty());
    EXPECT_NE(copyBytes.find(sealed), std::string::npos) << "the sealed value is carried unchanged";
}

// Without its key (a copy of the file alone) the database opens, shows the
// numbers empty with a message, refuses to overwrite them, and loses nothing.
TEST_F(CardFile, AMissingOrWrongKeyLosesNothingAndSaysSo) {
    makeDemo();
    std::map<std::int64_t, std::string> before;
    {
        // The inner block closes the store before its key file is moved away.
        auto s = open();
        before = numbers(*s);
    }
    const std::string kept = (dir_ / "kept.key").string();
    std::filesystem::rename(key_, kept);
    const std::string other = (dir_ / "other.key").string();
    // A well-formed key that never sealed anything in this database, so the second case fails on
    // the match and not on the file's format.
    ASSERT_TRUE(CardKey::generate().save(other));
    struct Case {
        const char* what;
        std::string keyFile;  // empty: the default, which is missing
        bbs::Code code;
        const char* message;
    };
    for (const Case& c : {Case{"missing", "", bbs::Code::NotFound, " is missing: card numbers are shown empty and cannot be saved"},
                          Case{"wrong", other, bbs::Code::Invalid, " is not this database's key: card numbers are shown empty"}}) {
        SCOPED_TRACE(c.what);
        Store::Options o = options();
        o.keyFile = c.keyFile;
        std::string error;
        auto s = bbs::testing::opened(Store::open(db_, o), error);
        // Opening succeeds in both cases. The trouble is reported by cardKeyStatus for the
        // database and by cardNumberStatus for one credit, with the same code from both.
        ASSERT_TRUE(s) << error;
        const bbs::Status key = s->cardKeyStatus();
        EXPECT_EQ(key.code, c.code) << key.message;
        EXPECT_NE(key.message.find(c.message), std::string::npos) << key.message;
        EXPECT_EQ(shownNumber(*s, 3), "");
        const bbs::Status number = s->cardNumberStatus(3);
        EXPECT_EQ(number.code, c.code) << number.message;
        EXPECT_NE(number.message.find(c.message), std::string::npos) << number.message;
        script::Executor ex(*s);
        // Untouched (sent back empty as shown), the number stays; typed, it is refused; the rest saves.
        auto r = ex.execute("[set(credit,3,Number=\"\")][set(credit,3,Item=\"Item " + std::string(c.what) + "\")]");
        EXPECT_TRUE(r.committed);
        // Of the two commands only the Item counts as applied; the empty Number leaves the sealed
        // value alone.
        EXPECT_EQ(r.applied(), 1) << r.messages();
        r = ex.execute("[set(credit,3,Number=\"4000123412341234\")]");
        EXPECT_EQ(r.applied(), 0);
        EXPECT_NE(r.messages().find("Number: the card key"), std::string::npos) << r.messages();
        EXPECT_NE(r.messages().find("not saved"), std::string::npos) << r.messages();
    }
    // With the first key back under its default name, the whole map is compared, credit 3
    // included, so neither case may have altered a stored number.
    std::filesystem::rename(kept, key_);
    auto s = open();
    EXPECT_TRUE(s->cardKeyStatus()) << s->cardKeyStatus().message;
    EXPECT_EQ(numbers(*s), before) << "every number is there again with its key";
}

TEST_F(CardFile, ATamperedOrMovedNumberIsRefusedNotShown) {
    makeDemo();
    std::string three;
    {
        auto s = open();
        three = numbers(*s).at(3);
    }
    std::string sealed = rawNumber(db_, 4);
    // Always a real change, whichever character stood there.
    sealed[8] = sealed[8] == 'A' ? 'B' : 'A';
    // Two kinds of damage: credit 4 gets an altered value, while credit 5 gets credit 3's intact
    // one, which must fail because it was sealed for id 3.
    rawSql(db_, "UPDATE credit SET Number = '" + sealed + "' WHERE ID = 4;"
                "UPDATE credit SET Number = (SELECT Number FROM credit WHERE ID = 3) WHERE ID = 5");
    auto s = open();
    for (std::int64_t id : {4, 5}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(shownNumber(*s, id), "");
        const bbs::Status number = s->cardNumberStatus(id);
        // The key itself is right here, so the code is Internal, unlike the NotFound and Invalid
        // of a missing or wrong key.
        EXPECT_EQ(number.code, bbs::Code::Internal);
        EXPECT_EQ(number.message, "credit " + std::to_string(id) +
                                      ": the card number fails its check (changed outside Velloran, or "
                                      "taken from another credit), so it is shown empty; type it again or "
                                      "restore the database from a backup");
    }
    EXPECT_EQ(shownNumber(*s, 3), three) << "the credit it was taken from is unharmed";
    EXPECT_TRUE(s->cardNumberStatus(3));
    const bbs::Status rekeyed = s->rekey();
    EXPECT_EQ(rekeyed.code, bbs::Code::Internal) << "rekey refuses rather than seal an unreadable number again";
    // Credit 5 is unreadable as well, but the message names credit 4 alone.
    EXPECT_EQ(rekeyed.message, "credit 4: the card number fails its check; nothing changed");
}

TEST_F(CardFile, RekeyAndTheOneTimeSealingRoundTripEveryNumber) {
    makeDemo();
    std::map<std::int64_t, std::string> before;
    {
        auto s = open();
        before = numbers(*s);
        // An ordinary open with the key in place has nothing to announce.
        EXPECT_TRUE(s->notices().empty());
    }
    // As the version before sealing wrote it: clear numbers, no key.
    {
        auto s = open();
        for (const auto& [id, number] : before)
            rawSql(db_, "UPDATE credit SET Number = '" + number + "' WHERE ID = " + std::to_string(id));
    }
    // The stored key check and the key file both go, so the next open meets clear numbers and no
    // sign of an earlier key. With sealed values still there it would be the missing-key case
    // instead.
    rawSql(db_, "DELETE FROM settings WHERE name = 'CardKeyCheck'");
    std::filesystem::remove(key_);
    {
        // The open itself makes the key and seals the numbers: one notice, the same numbers read
        // back, and a sealed value in the column.
        auto s = open();
        ASSERT_EQ(s->notices().size(), 1u);
        EXPECT_EQ(s->notices()[0], "60 card numbers are now encrypted at rest with the key " + key_ +
                                       " (keep it apart from the database, and back it up: without it they are lost)");
        EXPECT_EQ(numbers(*s), before);
        EXPECT_TRUE(store::isSealed(rawNumber(db_, 1)));
    }
    {
        auto s = open();
        EXPECT_TRUE(s->notices().empty()) << "once";
        // Kept from before the rekey, to show that the .old file holds exactly this key and that
        // the key file now holds a different one.
        const std::string oldKey = fileBytes(key_);
        const bbs::Status r = s->rekey();
        ASSERT_TRUE(r) << r.message;
        EXPECT_EQ(r.message, "60 card numbers encrypted with a new key in " + key_ + " (the old key is kept in " +
                                 key_ + ".old for older backups)");
        EXPECT_NE(fileBytes(key_), oldKey);
        EXPECT_EQ(fileBytes(key_ + ".old"), oldKey);
        // The store that did the rekey reads with the new key at once; the open after this block
        // shows that the key file on disk serves as well.
        EXPECT_EQ(numbers(*s), before);
    }
    auto s = open();
    EXPECT_EQ(numbers(*s), before);
    Store::Options o = options();
    // After a rekey the old key counts as a wrong key for this database: it opens, but
    // cardKeyStatus says Invalid.
    o.keyFile = key_ + ".old";
    std::string error;
    auto withOld = bbs::testing::opened(Store::open(db_, o), error);
    ASSERT_TRUE(withOld) << error;
    EXPECT_EQ(withOld->cardKeyStatus().code, bbs::Code::Invalid);
    EXPECT_NE(withOld->cardKeyStatus().message.find("is not this database's key"), std::string::npos);
}

// A rekey that committed but was stopped before its key file took the old one's place finishes at the next open.
TEST_F(CardFile, AnInterruptedRekeyFinishesAtTheNextOpen) {
    makeDemo();
    std::map<std::int64_t, std::string> before;
    {
        auto s = open();
        before = numbers(*s);
        // Runs to its end, so the numbers are sealed under the new key; only the file names are
        // turned back afterwards.
        ASSERT_TRUE(s->rekey());
    }
    // Put things as they were between the commit and the rename.
    std::filesystem::rename(key_, key_ + ".new");
    // This rename has to come second: done first, it would replace the new key at key_ before that
    // was moved to .new.
    std::filesystem::rename(key_ + ".old", key_);
    // The store now finds the old key at key_ and the new one at .new, and must put the new one in
    // place without being asked.
    auto s = open();
    EXPECT_TRUE(s->cardKeyStatus()) << s->cardKeyStatus().message;
    ASSERT_EQ(s->notices().size(), 1u);
    EXPECT_EQ(s->notices()[0], "the key change was finished: " + key_ + " holds the new key");
    EXPECT_EQ(numbers(*s), before);
}

// The history keeps only the last four digits, and an undone delete seals them again.
TEST_F(CardFile, TheHistoryKeepsTheLastFourDigitsOnly) {
    makeDemo();
    auto s = open();
    // The full number is read before the delete, since the history cannot give it back afterwards.
    const std::string number = numbers(*s).at(9);
    ASSERT_TRUE(script::Executor(*s).execute("[delete(credit,9)]").committed);
    const auto entries = store::Journal(*s).entries({}).value_or({});
    ASSERT_FALSE(entries.empty());
    for (const auto& [name, value] : store::Journal(*s).keptRecord(entries[0].id).value_or({}))
        if (name == "Number") {
            // A number ending in 1234 is kept as 1234 alone.
            EXPECT_EQ(std::get<std::string>(*value), number.substr(number.size() - 4));
        }
    ASSERT_TRUE(script::undoEntry(*s, {}, entries[0].id));
    // The undo restores what the history kept, so the credit returns with four digits for its
    // number, and those are sealed under its id like any other number.
    EXPECT_EQ(numbers(*s).at(9), number.substr(number.size() - 4));
    EXPECT_TRUE(store::isSealed(rawNumber(db_, 9)));
}

}  // namespace
}  // namespace bbs::testing

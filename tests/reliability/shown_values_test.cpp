// The values an instance was shown, checked on its saves: two stores on one
// database file stand for two hosts, each with its own memory of what its
// instance was shown. Each row: what B saves after both opened the record,
// what A then saves, and what the database and A's outcome show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bbs/query/query.h"
#include "bbs/script/executor.h"
#include "bbs/script/shown_values.h"
#include "bbs/store/store.h"
#include "tests/support/backends.h"
#include "tests/support/opened.h"
#include "tests/support/scratch.h"

namespace {

using bbs::script::Executor;
using bbs::script::ShownValues;
using bbs::store::Store;

// The executor is built with a reference to the store and a pointer to this object's own shown
// member, so a Host has to stay where it was constructed. Members are destroyed in reverse order,
// which ends the executor before the two objects it points to.
struct Host {
    std::unique_ptr<Store> store;
    ShownValues shown;
    std::unique_ptr<Executor> executor;

    explicit Host(const std::string& path) {
        std::string error;
        Store::Options options;
        options.passwordCost = bbs::store::PasswordCost::Minimum;
        // The first Host on a path creates the database and later ones open the existing file.
        // That is how two Hosts in one test come to share a database while each keeps its own
        // ShownValues.
        store = ::access(path.c_str(), F_OK) == 0 ? bbs::testing::opened(Store::open(path, options), error) : bbs::testing::opened(Store::create(path, options), error);
        EXPECT_TRUE(store) << error;
        executor = std::make_unique<Executor>(*store, &shown);
    }
    // Delivers the user's full record to an instance, as the limits screen asks for it.
    void open(std::uint32_t instance, std::int64_t user) {
        bbs::query::QueryEngine engine(*store);
        const std::string filter = "id==" + std::to_string(user);
        auto run = engine.run("user", "all", filter.c_str());
        bbs::query::Delivery d;
        ASSERT_TRUE(run.next(d));
        // The same table, field list and filter go to the engine and to the memory, since the
        // delivered bytes are read back according to that wording. A different list here would
        // place the fields wrongly.
        shown.delivered(instance, "user", "all", filter, d.bytes);
        // The BBS name is a setting and no part of the user record, so it is remembered by a call
        // of its own.
        shown.shownSetting(instance, "SystemName", store->setting("SystemName").value_or(""));
    }
    // The executor takes no instance number, so beginText tells the shared memory whose text is
    // running before execute, and endText closes it with the outcome. Calling the executor
    // directly, without this pair, runs a command that belongs to no instance.
    bbs::script::ExecuteResult save(std::uint32_t instance, const std::string& text) {
        shown.beginText(instance);
        auto r = executor->execute(text);
        shown.endText(r.committed);
        return r;
    }
    // Reads the database through the store and not the remembered values, so it shows what really
    // survived the saves. Numbers come back as decimal text and a failed read as "(none)", so one
    // string comparison serves both kinds of field.
    std::string field(std::int64_t user, const char* name) {
        const auto& t = bbs::store::userTable();
        const auto v = store->readField(t, user, *t.field(name));
        if (!v) return "(none)";
        return std::holds_alternative<std::int64_t>(*v) ? std::to_string(std::get<std::int64_t>(*v))
                                                       : std::get<std::string>(*v);
    }
};

// An empty field name means the SystemName setting is looked at in place of a user field. In
// aSaves, %S stands for the BBS name as it was before B saved.
struct Row {
    const char* what;
    const char* bSaves;   // "" for nothing; %d stands for the user id
    const char* aSaves;
    const char* field;    // the field looked at afterwards
    const char* expected;
    const char* aMessage;  // part of A's messages; "" for none
};

std::string withUser(const char* text, std::int64_t user) {
    std::string s = text;
    // Each pass searches from the start and replaces one %d, and the loop ends because a decimal
    // number never contains %d. For user 1, "[set(user,%d,CallTime=45)]" becomes
    // "[set(user,1,CallTime=45)]".
    for (std::size_t at; (at = s.find("%d")) != std::string::npos;) s.replace(at, 2, std::to_string(user));
    return s;
}

class ShownValuesTable : public ::testing::Test {
protected:
    void SetUp() override { makeDatabase(); }
    // A fresh database with the one user.
    void makeDatabase() {
        // This runs once from SetUp and again for each row of the table test, so the files of the
        // previous round go first. path_ and user_ are set anew each time and must be read after
        // the call.
        bbs::testing::removeDatabaseFiles((dir_ / "bbs.db").string());
        std::string error;
        path_ = bbs::testing::freshTarget((dir_ / "bbs.db").string(), error);
        ASSERT_FALSE(path_.empty()) << error;
        // A local Host, closed when this function returns. The Hosts a test makes afterwards open
        // the finished file and start with nothing remembered.
        Host setup(path_);
        bbs::store::UserRow u;
        u.first = "Una";
        u.last = "Zzyzx";
        u.fields["CallTime"] = std::int64_t{10};
        u.fields["DayTime"] = std::int64_t{-5};  // shown as an empty edit
        u.fields["City"] = std::string("Rome");
        const auto id = setup.store->insertUser(u);
        ASSERT_TRUE(id) << id.message();
        user_ = *id;
    }
    bbs::testing::ScratchDir scratch_{"shown"};
    std::filesystem::path dir_ = scratch_.path();
    std::string path_;
    std::int64_t user_ = 0;
};

TEST_F(ShownValuesTable, LaterSavesKeepOtherSessionsChanges) {
    const Row rows[] = {
        {"A writes back the value it was shown: B's change stays",
         "[set(user,%d,CallTime=45)]", "[set(user,%d,CallTime=10)][set(user,%d,City=\"Oslo\")]", "CallTime", "45", ""},
        {"A's own change of another field is saved",
         "[set(user,%d,CallTime=45)]", "[set(user,%d,CallTime=10)][set(user,%d,City=\"Oslo\")]", "City", "Oslo", ""},
        {"both changed the field: A is refused by name",
         "[set(user,%d,CallTime=45)]", "[set(user,%d,CallTime=30)]", "CallTime", "45",
         "CallTime: changed by another session since this screen showed it; not saved"},
        {"both changed a text field", "[set(user,%d,City=\"Milan\")]", "[set(user,%d,City=\"Paris\")]", "City",
         "Milan", "City: changed by another session"},
        {"both wrote the same new value: nothing to refuse", "[set(user,%d,CallTime=45)]",
         "[set(user,%d,CallTime=45)]", "CallTime", "45", ""},
        {"a negative number shown empty and written back empty stays", "",
         "[set(user,%d,DayTime=-32768)]", "DayTime", "-5", ""},
        {"nobody else saved: A's change is written", "", "[set(user,%d,CallTime=30)]", "CallTime", "30", ""},
        {"the BBS name renamed by B, A writes back what it was shown", "[set(settings,SystemName=\"B's BBS\")]",
         "[set(settings,SystemName=\"%S\")]", "", "B's BBS", ""},
        {"the BBS name renamed by both", "[set(settings,SystemName=\"B's BBS\")]",
         "[set(settings,SystemName=\"A's BBS\")]", "", "B's BBS", "SystemName: changed by another session"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new database for each row keeps one row's saved values out of the next. The Hosts of
        // the previous row are already gone, since they live inside the loop body.
        makeDatabase();
        Host a(path_), b(path_);
        // Both sides open the record before either saves, so both remember the same starting
        // values, such as CallTime 10. B's save then makes A's memory out of date, which is the
        // situation under test.
        a.open(1, user_);
        b.open(1, user_);
        // Taken before B can rename the BBS, so it equals the name A was shown a moment ago.
        const std::string name = a.store->setting("SystemName").value_or("");
        if (*r.bSaves) {
            ASSERT_TRUE(b.save(1, withUser(r.bSaves, user_)).committed);
        }
        std::string aText = withUser(r.aSaves, user_);
        if (const auto at = aText.find("%S"); at != std::string::npos) aText.replace(at, 2, name);
        const auto result = a.save(1, aText);
        // A refused field does not fail the text: it still commits, and the refusal appears in
        // rejected() and messages(). With CallTime shown as 10, stored as 45 by B and sent as 30
        // by A, the save commits but 45 stays.
        ASSERT_TRUE(result.committed) << result.failure.message;
        const std::string now = *r.field ? a.field(user_, r.field) : a.store->setting("SystemName").value_or("");
        EXPECT_EQ(now, r.expected);
        if (*r.aMessage) EXPECT_NE(result.messages().find(r.aMessage), std::string::npos) << result.messages();
        else EXPECT_EQ(result.rejected(), 0) << result.messages();
    }
}

TEST_F(ShownValuesTable, ASecondSaveOfTheSameScreenIsNoConflict) {
    Host a(path_);
    a.open(1, user_);
    EXPECT_EQ(a.save(1, withUser("[set(user,%d,CallTime=31)]", user_)).rejected(), 0);
    // The first save has to move the remembered CallTime from 10 to 31. If the memory stayed at
    // 10, the stored 31 would look like another session's change and this save of 32 would be
    // refused.
    const auto again = a.save(1, withUser("[set(user,%d,CallTime=32)]", user_));
    EXPECT_EQ(again.rejected(), 0) << again.messages();
    EXPECT_EQ(a.field(user_, "CallTime"), "32");
}

TEST_F(ShownValuesTable, TwoInstancesOfOneHostAreTwoSysops) {
    Host host(path_);
    host.open(1, user_);
    host.open(2, user_);
    EXPECT_EQ(host.save(1, withUser("[set(user,%d,CallTime=45)]", user_)).rejected(), 0);
    // Instance 2 still remembers 10 while the database holds 45, and it sends 30. The refusal
    // shows that instance 1's save did not refresh instance 2's memory, although both use one
    // executor and one ShownValues.
    const auto second = host.save(2, withUser("[set(user,%d,CallTime=30)]", user_));
    EXPECT_NE(second.messages().find("CallTime: changed by another session"), std::string::npos);
    EXPECT_EQ(host.field(user_, "CallTime"), "45");
    // A command of no instance (a script of the host's own) is not checked.
    EXPECT_EQ(host.executor->execute(withUser("[set(user,%d,CallTime=50)]", user_)).rejected(), 0);
    // A forgotten instance is checked no more.
    host.shown.forget(2);
    // The database holds 50 by now and instance 2 was last shown 10, so this save would be refused
    // if anything were still remembered for it.
    EXPECT_EQ(host.save(2, withUser("[set(user,%d,CallTime=30)]", user_)).rejected(), 0);
}

// However a screen words its query, each field is read back from where the
// engine put it: a field of the list is remembered with its stored value,
// and a field the list left out is not remembered at all.
TEST_F(ShownValuesTable, EachFieldIsReadBackWhereTheEngineWroteIt) {
    const auto& t = bbs::store::userTable();
    // Gives a field's position in the table definition by pointer difference, because a field list
    // may name fields by number as well as by name.
    auto number = [&t](const char* name) { return std::to_string(t.field(name) - t.fields.data()); };
    // The shown names use the spelling of the table definition, whatever the query used: "
    // calltime , FIRST " is expected as CallTime and first.
    struct Case {
        std::string table, fields, filter;
        std::vector<std::string> shown;  // empty: the whole record
    };
    const std::string id = std::to_string(user_);
    const Case cases[] = {
        {"user", "all", "id==" + id, {}},
        {"user", "ALL", "id==" + id, {}},
        {"USER ", " All ", " ID == " + id, {}},
        {"user", "City,CallTime", "id==" + id, {"City", "CallTime"}},
        {"user", " calltime , FIRST ", "id==" + id, {"CallTime", "first"}},
        {"user", number("DayTime") + "," + number("City"), "id==" + id, {"DayTime", "City"}},
        {"user", "first,middle,last", "id==+" + id, {"first", "middle", "last"}},
    };
    Host host(path_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table + " / " + c.fields + " / " + c.filter);
        bbs::query::QueryEngine engine(*host.store);
        auto run = engine.run(c.table, c.fields, c.filter.c_str());
        bbs::query::Delivery d;
        ASSERT_TRUE(run.next(d)) << run.message();
        // One Host serves all the cases, so the memory is emptied first. Otherwise a field left
        // over from the whole-record case could pass as remembered in a case that did not list it.
        host.shown.forget(1);
        host.shown.delivered(1, c.table, c.fields, c.filter, d.bytes);
        for (const bbs::store::FieldDef& f : t.fields) {
            if (!f.writable || f.kind == bbs::store::FieldKind::Password) continue;
            // An empty shown list stands for the whole record, so there every field counts as
            // listed.
            const bool listed = c.shown.empty() || std::find(c.shown.begin(), c.shown.end(), f.name) != c.shown.end();
            const auto remembered = host.shown.shown(1, t, user_, f);
            if (!listed) {
                EXPECT_FALSE(remembered) << f.name;
                continue;
            }
            ASSERT_TRUE(remembered) << f.name;
            // The record holds a text cut to its width, as the screen shows it.
            auto stored = *host.store->readField(t, user_, f);
            // The width includes one byte for the end of the text, so at most width - 1 characters
            // are kept. With a width of 10, a text of 10 characters is cut to 9 and one of 9 is
            // left alone.
            if (auto* text = std::get_if<std::string>(&stored); text && text->size() >= f.width) text->resize(f.width - 1u);
            EXPECT_EQ(*remembered, stored) << f.name;
        }
    }
}

}  // namespace

namespace {

// The credit screen writes the address padded with a blank each side; the
// padding taken off, an untouched address is the one shown and is kept.
TEST(ShownValuesCredit, AnUntouchedPaddedAddressKeepsTheOthersChange) {
    // Declared before any Host, so the directory outlives the stores opened in it.
    const bbs::testing::ScratchDir scratch("shown-credit");
    const std::filesystem::path dir = scratch.path();
    std::string error;
    const std::string path = bbs::testing::freshTarget((dir / "bbs.db").string(), error);
    ASSERT_FALSE(path.empty()) << error;
    std::int64_t credit = 0;
    {
        // The inner block closes the setup Host before a and b open the file; only the credit id
        // is carried out of it.
        Host setup(path);
        bbs::store::UserRow u;
        u.first = "Una";
        u.last = "Zzyzx";
        bbs::store::CreditRow c;
        const auto user = setup.store->insertUser(u);
        ASSERT_TRUE(user) << user.message();
        c.userId = *user;
        c.amount = 1999;
        c.address = "1 Main St";
        const auto id = setup.store->insertCredit(c);
        ASSERT_TRUE(id) << id.message();
        credit = *id;
    }
    {
        Host a(path), b(path);
        for (Host* h : {&a, &b}) {
            bbs::query::QueryEngine engine(*h->store);
            // The query says Credit and ID while the saves below say credit, so the test also
            // needs both spellings to lead to the same remembered record.
            const std::string filter = "ID==" + std::to_string(credit);
            auto run = engine.run("Credit", "all", filter.c_str());
            bbs::query::Delivery d;
            ASSERT_TRUE(run.next(d));
            h->shown.delivered(1, "Credit", "all", filter, d.bytes);
        }
        const std::string id = std::to_string(credit);
        ASSERT_EQ(b.save(1, "[set(credit," + id + ",\"Address= 9 Elm Rd \")]").rejected(), 0);
        // Without its padding the address equals the "1 Main St" A was shown, so it counts as
        // untouched and B's "9 Elm Rd" stays. Compared with the blanks on, it would differ from
        // both the shown and the stored text and be refused. Amount was 1999 for both sides, so
        // 2500 is simply written.
        const auto r = a.save(1, "[set(credit," + id + ",\"Address= 1 Main St \")][set(credit," + id + ",Amount=2500)]");
        EXPECT_EQ(r.rejected(), 0) << r.messages();
        const auto& t = bbs::store::creditTable();
        EXPECT_EQ(std::get<std::string>(*a.store->readField(t, credit, *t.field("Address"))), "9 Elm Rd");
        EXPECT_EQ(std::get<std::int64_t>(*a.store->readField(t, credit, *t.field("Amount"))), 2500);
    }
}

}  // namespace

namespace {

TEST(ShownValuesMemory, AnInstanceKeepsTheLastRecordOfATableOnly) {
    const bbs::testing::ScratchDir scratch("shown-mem");
    const std::filesystem::path dir = scratch.path();
    {
        std::string error;
        const std::string path = bbs::testing::freshTarget((dir / "bbs.db").string(), error);
        ASSERT_FALSE(path.empty()) << error;
        Host h(path);
        bbs::store::UserRow u;
        u.first = "Una";
        u.last = "Zzyzx";
        u.fields["CallTime"] = std::int64_t{10};
        // The two users differ only in id and both hold CallTime 10, so the checks below ask
        // whether a value is remembered for a given record, not which value it is.
        const auto one = h.store->insertUser(u), two = h.store->insertUser(u);
        ASSERT_TRUE(one && two) << one.message() << two.message();
        const std::int64_t first = *one, second = *two;
        const auto& t = bbs::store::userTable();
        h.open(1, first);
        EXPECT_TRUE(h.shown.shown(1, t, first, *t.field("CallTime")));
        // Opening a second user in the same instance replaces the first one, so the lookup for the
        // first must now come back empty.
        h.open(1, second);
        EXPECT_FALSE(h.shown.shown(1, t, first, *t.field("CallTime")));
        EXPECT_TRUE(h.shown.shown(1, t, second, *t.field("CallTime")));
        h.open(2, first);  // another instance keeps its own
        EXPECT_TRUE(h.shown.shown(1, t, second, *t.field("CallTime")));
    }
}

}  // namespace

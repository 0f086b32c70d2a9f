// End to end: a record holding what the screens cannot show as it is (written
// as another program would write it) survives a save with nothing typed on
// every edit screen, and an edit of one field changes that field alone.
#include <algorithm>
#include <map>

#include "bbs/script/history.h"
#include "bbs/values/values.h"
#include "tests/integration/runtime_fixture.h"

namespace integration {
namespace {

using bbs::store::creditTable;
using bbs::store::FieldValue;
using bbs::store::userTable;
using Record = std::map<std::string, std::string>;

// Gives the number itself, ready to be stored as a FieldValue; the date must be valid.
std::int64_t date(int y, int m, int d) { return *bbs::values::makeDate({y, m, d}); }

// Extends the fixture with awkward values in Quill's user and credit records and in the system
// name, and with a snapshot of all three plus the history length. The tests take one before and
// one after a save and compare them.
class Untouched : public Tour {
protected:
    void SetUp() override {
        Tour::SetUp();
        // A fatal failure in the base SetUp still returns here, possibly with no runtime, and db()
        // below would dereference it.
        if (HasFatalFailure()) return;
        // Written straight to the store, past the rules the edits apply: a parenthesis typed on a
        // screen is saved as a bracket, so a save that wrote back the shown text could alter
        // these. The 60 and 80 character texts are counted in kLongTexts, and WeekTime with its
        // empty quota is what the "type 209 90" case relies on.
        const std::map<std::string, FieldValue> user = {
            {"Company", std::string("Acme (East) Widgets, Inc.")},
            {"City", std::string("Rome (Italy)")},
            {"PhoneWork", std::string("(555) 010-2000 x12")},
            {"Position", std::string("[Chief]")},
            {"Title", std::string("Say \"hi\"")},            // cannot go into a command
            {"Address1", std::string(60, 'A')},              // longer than the record carries
            {"NetID", std::string(80, 'n')},
            {"LocalNet", std::string("a(b)")},
            {"Balance", std::int64_t{25000000}},             // $250,000.00: shown empty
            {"CallTime", std::int64_t{-5}},                  // negative: shown empty
            {"WeekTime", std::int64_t{120}},
            {"WeekTimeLeft", std::int64_t{kEmpty16}},        // an empty quota under a limit
            {"PermByte", std::int64_t{-3}},
            {"OtherMail", std::int64_t{-11}},
            {"expiration", date(2031, 6, 30)},
            {"birth", date(1937, 2, 10)},
        };
        for (const auto& [name, value] : user)
            ASSERT_TRUE(db().writeField(userTable(), known.userId, *userTable().field(name), value).ok()) << name;
        // Replaces values that fill gave the credit. Amount goes from 1999 to 25000000, so typing
        // 19.99 later is a real change.
        const std::map<std::string, FieldValue> credit = {
            {"Amount", std::int64_t{25000000}},
            {"Item", std::string("Gold (1 yr)")},
            {"Number", std::string("4111(1111)1111")},
            {"Address", std::string(140, 'a')},
            {"Processed", date(1999, 12, 31)},
            {"Expire", date(2045, 1, 31)},
        };
        for (const auto& [name, value] : credit)
            ASSERT_TRUE(db().writeField(creditTable(), known.creditId, *creditTable().field(name), value).ok()) << name;
        ASSERT_TRUE(db().setSetting("SystemName", std::string("Joe (Rome) BBS")).ok());
    }

    struct Snapshot {
        Record user, credit;
        std::string systemName;
        std::size_t history = 0;
        bool operator==(const Snapshot& o) const {
            return user == o.user && credit == o.credit && systemName == o.systemName && history == o.history;
        }
    };
    // Reads the store, not the screen, so it can be taken whichever screen is up.
    Snapshot snapshot() {
        bbs::store::HistoryFilter all;
        return {record(userTable(), known.userId), record(creditTable(), known.creditId), db().setting("SystemName").value_or("(unreadable)"),
                bbs::script::historyLines(db(), all).value_or({}).size()};
    }
    // No refusal and nothing kept "as another session saved it": nobody else is
    // here. The texts longer than the record carries are said as the screens open.
    void expectNoComplaint() {
        for (const std::string& m : inst().messages)
            if (m.find(kLongTexts) == std::string::npos) ADD_FAILURE() << "message: " << m;
    }
    // Starts at the colon, leaving out the part before it, which names the record. The counts
    // follow from the lengths written in SetUp.
    static constexpr const char* kLongTexts =
        ": Address1, NetID are longer than their fields hold (60 of 40, 80 of 60 characters)";
};

TEST_F(Untouched, EverySaveWithNothingTypedLeavesTheDatabaseAsItWas) {
    const Snapshot before = snapshot();
    ASSERT_TRUE(toListing());
    // The blank after "expect 230" asks for an empty edit: the Balance of 25000000 is not shown,
    // and saving that empty edit must not clear it. The Amount in control 103 is tested in the
    // same way.
    ASSERT_TRUE(run({"press \"Limits\"", "expect-screen 5", "expect 230 ", "press \"UPDATE\"", "expect-screen 6"}));
    ASSERT_TRUE(run({"press \"User Info\"", "expect-screen 7", "press \"UPDATE\"", "expect-screen 8"}));
    ASSERT_TRUE(run({"press \"Credits\"", "expect-screen 9", "select 114 0", "press \"EDIT\"", "expect-screen 10",
                     "expect 103 ", "press \"UPDATE\"", "expect-screen 9"}));
    ASSERT_TRUE(run({"press \"Main\"", "preferences", "expect 105 Joe (Rome) BBS", "press \"UPDATE\"",
                     "expect-screen 1"}));
    const Snapshot after = snapshot();
    // The parts are compared one by one, so that a failure names the field that moved.
    EXPECT_EQ(changed(before.user, after.user), Record{});
    EXPECT_EQ(changed(before.credit, after.credit), Record{});
    EXPECT_EQ(after.systemName, before.systemName);
    EXPECT_EQ(after.history, before.history) << "nothing was written, so nothing was journalled";
    expectNoComplaint();
    // expectNoComplaint lets this message through but does not ask for it; this check makes sure
    // it was said.
    EXPECT_NE(std::find_if(inst().messages.begin(), inst().messages.end(),
                           [](const std::string& m) { return m.find(kLongTexts) != std::string::npos; }),
              inst().messages.end());
}

// All cases run on one database and one session, so each pass restores the record and returns to
// the main menu for the next.
TEST_F(Untouched, AnEditOfOneFieldChangesThatFieldAlone) {
    struct Case {
        std::vector<std::string> open;
        std::string typing;
        const bbs::store::TableDef* table;
        Record expected;
    };
    const std::vector<std::string> limits = {"press \"Limits\"", "expect-screen 5"};
    const std::vector<std::string> info = {"press \"User Info\"", "expect-screen 7"};
    const std::vector<std::string> credit = {"press \"Credits\"", "select 114 0", "press \"EDIT\"", "expect-screen 10"};
    // Expected holds the whole difference, not just the typed field. Typing $12.50 counts as a
    // change because SetUp raised Balance from 1250 to 25000000.
    const Case cases[] = {
        {limits, "type 201 45", &userTable(), {{"CallTime", "45"}}},
        {limits, "type 230 $12.50", &userTable(), {{"Balance", "1250"}}},
        {limits, "type 204 7", &userTable(), {{"PermByte", "7"}}},
        {limits, "type 231 1/2/2030", &userTable(), {{"expiration", std::to_string(date(2030, 1, 2))}}},
        // A typed limit of a period with an empty remaining quota: the quota becomes 0.
        {limits, "type 209 90", &userTable(), {{"WeekTime", "90"}, {"WeekTimeLeft", "0"}}},
        {info, "type 159 Paris", &userTable(), {{"City", "Paris"}}},
        {info, "type 165 555-0100", &userTable(), {{"PhoneHome", "555-0100"}}},
        {info, "type 163 2/11/1937", &userTable(), {{"birth", std::to_string(date(1937, 2, 11))}}},
        {credit, "type 103 19.99", &creditTable(), {{"Amount", "1999"}}},
        {credit, "type 102 Silver", &creditTable(), {{"Item", "Silver"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typing);
        const Snapshot before = snapshot();
        ASSERT_TRUE(toListing());
        for (const std::string& line : c.open) ASSERT_TRUE(run({line}));
        ASSERT_TRUE(run({c.typing, "press \"UPDATE\""}));
        const Snapshot after = snapshot();
        const bool onUser = c.table == &userTable();
        EXPECT_EQ(changed(onUser ? before.user : before.credit, onUser ? after.user : after.credit), c.expected);
        // The record the case does not edit has to stay as it was too.
        EXPECT_EQ(changed(onUser ? before.credit : before.user, onUser ? after.credit : after.user), Record{});
        // Put the record back for the next row.
        for (const auto& [field, value] : changed(onUser ? after.user : after.credit, onUser ? before.user : before.credit)) {
            // With its arguments swapped, changed() gives the old values: after "type 159 Paris"
            // it yields City as "Rome (Italy)".
            const bbs::store::FieldDef* f = c.table->field(field);
            // Undoes the text form made by record(), so a number field gets an integer again.
            FieldValue v = f->isNumber() ? FieldValue(std::stoll(value)) : FieldValue(value);
            ASSERT_TRUE(db().writeField(*c.table, onUser ? known.userId : known.creditId, *f, v).ok());
        }
        // The way back depends on the screen the save ended on, so the second button is tried when
        // the first is refused.
        if (!attempt("press \"Main\"").empty()) attempt("press \"Main Menu\"");
        // The next pass begins with toListing, which needs screen 1; stopping here keeps one stuck
        // case from failing the rest.
        ASSERT_EQ(screenNumber(), 1);
    }
}

}  // namespace
}  // namespace integration

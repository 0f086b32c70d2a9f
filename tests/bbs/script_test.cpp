// The command language: a table of command texts, good and bad, each run on
// a fresh small database, with the outcome of every command and the state after.
#include <gtest/gtest.h>

#include "bbs/script/executor.h"
#include "fixture.h"

namespace bbs::testing {
namespace {

using script::Executor;
using script::Outcome;
using store::FieldValue;

// Each call builds a new in-memory store with the same four records: user 17, credit 5, log 7 and
// mail 9. The rows and tests below refer to these ids and values, so a change here changes what
// they expect. The checks are EXPECT rather than ASSERT because an ASSERT returns without a value
// and cannot stand in a function that returns one.
std::unique_ptr<store::Store> commandFixture() {
    auto db = memoryStore();
    store::UserRow u;
    u.id = 17;
    u.first = "John";
    u.last = "Smith";
    // CallTime 30 and City "Old" are the starting values that rejected commands must leave in
    // place. Fields not given here still read as a number: the rows expect DayTime at -32768 and
    // birth at -2147483648 when nothing was saved to them.
    u.fields = {{"CallTime", 30}, {"City", std::string("Old")}};
    EXPECT_EQ(db->insertUser(u), 17);
    EXPECT_TRUE(db->setPassword(17, "secret"));
    EXPECT_TRUE(db->addFlag(17, "abc"));
    store::CreditRow c;
    c.id = 5;
    c.userId = 17;
    c.amount = 1999;
    c.address = "1 Main St";
    EXPECT_EQ(db->insertCredit(c), 5);
    store::LogRow l;
    l.id = 7;
    l.userId = 17;
    EXPECT_EQ(db->insertLog(l), 7);
    store::MailRow m;
    m.id = 9;
    m.userId = 17;
    EXPECT_EQ(db->insertMail(m), 9);
    return db;
}

// One fact about the database after the text ran. field "" asks whether the
// record exists (1 or 0); "flags" gives the user's flags joined by commas;
// "SystemName" on table "settings" the setting.
struct Fact {
    const char* table;
    std::int64_t id;
    const char* field;
    FieldValue value;
};

// Reads back the one value a Fact speaks of, in the same type the Fact holds. The special cases
// come first, since "settings" and "flags" must not reach the table and field lookup below.
FieldValue stateOf(store::Store& db, const Fact& f) {
    // The id and field of the Fact play no part here; SystemName is the setting read. A setting
    // without a value reads as an empty text.
    if (std::string(f.table) == "settings") return db.setting("SystemName").value_or("");
    if (std::string(f.field) == "flags") {
        std::string all;
        // The comma goes in only once something is there, so "abc" and "vip" give "abc,vip" and no
        // flags give "". The order is the one the store returns, and the rows depend on it: after
        // adding a flag that begins with a tab, "abc" is still expected first.
        for (const std::string& flag : db.flags(f.id).value_or({})) all += (all.empty() ? "" : ",") + flag;
        return all;
    }
    // The table and, further down, the field are dereferenced as found, so a row has to name ones
    // that exist. The rows write "credit" where the table's own name is "Credit".
    const store::TableDef* t = store::findTable(f.table);
    // The bool becomes a 64-bit number so that it compares with the 1 or 0 written in the Fact.
    // Any status other than ok counts as 0.
    if (std::string(f.field).empty()) return std::int64_t{db.exists(*t, f.id).ok()};
    return db.readField(*t, f.id, *t->field(f.field)).value_or(FieldValue(std::string("<none>")));
}

// Texts get quotes and numbers do not, so the number 45 and the text "45" never look equal. The
// table test compares values in this form, and the recorder below builds its lines with it.
std::string show(const FieldValue& v) {
    return std::holds_alternative<std::int64_t>(v) ? std::to_string(std::get<std::int64_t>(v))
                                                   : "\"" + std::get<std::string>(v) + "\"";
}

struct Case {
    std::string text;
    // Stray text between commands counts as a command of its own, so "garbage" before a good one
    // gives "RA". A line break between two commands adds no letter.
    std::string results;  // one letter a command: A applied, U unchanged, R rejected
    // In these rows an applied command has no message, while an unchanged or rejected one has
    // exactly one.
    std::vector<std::string> messages;  // the non-empty messages, in order
    // Left empty where the outcome and message are all the row checks.
    std::vector<Fact> after;
};

// Squeezes the outcomes into one letter each, in command order, so a whole text can be compared at
// once: applied, rejected, applied reads "ARA". Whatever is neither applied nor unchanged counts
// as R.
std::string results(const script::ExecuteResult& r) {
    std::string s;
    for (const Outcome& o : r.outcomes)
        s += o.result == Outcome::Result::Applied ? 'A' : o.result == Outcome::Result::Unchanged ? 'U' : 'R';
    return s;
}

// One character more than the 40 that City takes. It has to stand before the table, because
// objects in one source file are initialized in the order they are defined and a row copies it.
const std::string k41(41, 'x');

// Each row starts from the fixture above, never from the row before it. Within a row, a command is
// judged against what the earlier ones left: CallTime set to 1 and then back to 30 gives "AA",
// while setting 30 at once gives "U". Limits are tested on both sides, such as 32767 accepted and
// 32768 rejected for CallTime. The lowest 32-bit number is written -2147483647 - 1 because
// 2147483648 does not fit an int. The last row shows that an empty text yields no outcomes.
const Case kCases[] = {
    // Numbers
    {"[set(user,17,CallTime=45)]", "A", {}, {{"user", 17, "CallTime", 45}}},
    {"[set(user,17,CallTime=-32768)]", "A", {}, {{"user", 17, "CallTime", -32768}}},
    {"[set(user,17,CallTime=32767)]", "A", {}, {{"user", 17, "CallTime", 32767}}},
    {"[set(user,17,CallTime=abc)]", "R", {"CallTime: 'abc' is not a number; not saved"}, {{"user", 17, "CallTime", 30}}},
    {"[set(user,17,CallTime=3,0)]", "R", {"CallTime: '3,0' is not a number; not saved"}, {{"user", 17, "CallTime", 30}}},
    {"[set(user,17,CallTime=+5)]", "R", {"CallTime: '+5' is not a number; not saved"}, {}},
    {"[set(user,17,CallTime= 5)]", "R", {"CallTime: ' 5' is not a number; not saved"}, {}},
    {"[set(user,17,CallTime=)]", "R", {"CallTime: '' is not a number; not saved"}, {}},
    {"[set(user,17,CallTime=-)]", "R", {"CallTime: '-' is not a number; not saved"}, {}},
    {"[set(user,17,CallTime=32768)]", "R", {"CallTime: 32768 is out of range (-32768 to 32767); not saved"}, {{"user", 17, "CallTime", 30}}},
    {"[set(user,17,DayTimeLeft=-32769)]", "R", {"DayTimeLeft: -32769 is out of range (-32768 to 32767); not saved"}, {}},
    {"[set(user,17,PermTime=2147483647)]", "A", {}, {{"user", 17, "PermTime", 2147483647}}},
    {"[set(user,17,PermTime=2147483648)]", "R", {"PermTime: 2147483648 is out of range (-2147483648 to 2147483647); not saved"}, {}},
    {"[set(user,17,CallByte=99999999999999999999999)]", "R", {"CallByte: 99999999999999999999999 is out of range (-2147483648 to 2147483647); not saved"}, {}},
    {"[set(user,17,OtherMail=0)][set(user,17,OtherMail=-2147483648)]", "AA", {}, {{"user", 17, "OtherMail", -2147483647 - 1}}},
    {"[set(user,17,CallTime=\"30\")]", "R", {"CallTime: a number is written without quotes; not saved"}, {}},
    {"[set(user,17,CallTime=30)]", "U", {"CallTime: unchanged"}, {{"user", 17, "CallTime", 30}}},
    // Dates and money
    {"[set(user,17,birth=20000000)]", "A", {}, {{"user", 17, "birth", 20000000}}},
    {"[set(user,17,birth=-2147483647)]", "R", {"birth: the date typed could not be read (type it as M/D/YY, M/D/YYYY or M-D-YY); not saved"}, {{"user", 17, "birth", -2147483647 - 1}}},
    {"[set(user,17,Balance=125050)]", "A", {}, {{"user", 17, "Balance", 125050}}},
    {"[set(credit,5,Amount=-2147483648)]", "A", {}, {{"credit", 5, "Amount", -2147483647 - 1}}},
    {"[set(credit,5,Processed=60000000)]", "A", {}, {{"credit", 5, "Processed", 60000000}}},
    // Texts
    {"[set(user,17,City=\"Acme [East], (x)\r\nz\")]", "A", {}, {{"user", 17, "City", std::string("Acme [East], (x)\r\nz")}}},
    {"[set(user,17,City=\"\")]", "A", {}, {{"user", 17, "City", std::string("")}}},
    {"[set(user,17,City=Springfield)]", "R", {"City: a text is written in double quotes; not saved"}, {{"user", 17, "City", std::string("Old")}}},
    {"[set(user,17,City=\"" + k41 + "\")]", "R", {"City: 41 characters, at most 40 fit; not saved"}, {{"user", 17, "City", std::string("Old")}}},
    {"[set(user,17,NetID=\"" + std::string(60, 'n') + "\")]", "A", {}, {{"user", 17, "NetID", std::string(60, 'n')}}},
    {"[set(Credit,5,Item=\"Gold\")]", "A", {}, {{"credit", 5, "Item", std::string("Gold")}}},
    // The address form: one padding blank comes off each side
    {"[set(credit,5,\"Address= 1 Oak\r\nTown \")]", "A", {}, {{"credit", 5, "Address", std::string("1 Oak\r\nTown")}}},
    {"[set(credit,5,\"Address=  x  \")]", "A", {}, {{"credit", 5, "Address", std::string(" x ")}}},
    {"[set(credit,5,\"Address=\")]", "A", {}, {{"credit", 5, "Address", std::string("")}}},
    {"[set(credit,5,\"Address\")]", "R", {"set: no \"=\" in the quoted assignment; skipped"}, {{"credit", 5, "Address", std::string("1 Main St")}}},
    // Records, tables and fields
    {"[set(user,99,City=\"x\")]", "R", {"user 99: no such record; not saved"}, {}},
    {"[set(user,abc,City=\"x\")]", "R", {"user: 'abc' is not a record id; not saved"}, {}},
    {"[set(user,17,Bogus=1)]", "R", {"user: no field 'Bogus'; not saved"}, {}},
    {"[set(user,17,id=5)]", "R", {"id: cannot be changed; not saved"}, {{"user", 17, "", 1}, {"user", 5, "", 0}}},
    {"[set(user,17,last=\"Jones\")]", "R", {"last: cannot be changed; not saved"}, {}},
    {"[set(Log,7,Code=1)]", "R", {"Code: cannot be changed; not saved"}, {}},
    {"[set(userflag,17,flag=\"x\")]", "R", {"userflag: flags are changed with setflag and clearflag; not saved"}, {}},
    {"[set(accounts,17,City=\"x\")]", "R", {"set: no table 'accounts'; not saved"}, {}},
    // Settings
    {"[set(settings,SystemName=\"My [Board]\")]", "A", {}, {{"settings", 0, "SystemName", std::string("My [Board]")}}},
    {"[set(settings,SystemName=\"\")]", "A", {}, {{"settings", 0, "SystemName", std::string("")}}},
    {"[set(settings,AdultAge=\"21\")]", "R", {"settings: 'AdultAge' cannot be changed by command; not saved"}, {}},
    // Passwords
    {"[set(user,17,Password=\"********\")]", "U", {"Password: unchanged"}, {}},
    {"[set(user,17,Password=\"\")]", "R", {"Password: an empty password is not allowed; not saved"}, {}},
    // Flags
    {"[setflag(17,vip)]", "A", {}, {{"user", 17, "flags", std::string("abc,vip")}}},
    {"[setflag(17,\tx)]", "A", {}, {{"user", 17, "flags", std::string("abc,\tx")}}},
    {"[setflag(17,abc)]", "U", {"setflag: user 17 already has flag abc"}, {{"user", 17, "flags", std::string("abc")}}},
    {"[clearflag(17,abc)]", "A", {}, {{"user", 17, "flags", std::string("")}}},
    {"[clearflag(17,zzz)]", "U", {"clearflag: user 17 has no flag zzz"}, {{"user", 17, "flags", std::string("abc")}}},
    {"[setflag(17,a,b)]", "R", {"setflag: 'a,b' holds a character a flag cannot hold; not saved"}, {}},
    {"[setflag(17,a\"b)]", "R", {"setflag: 'a\"b' holds a character a flag cannot hold; not saved"}, {}},
    {"[setflag(17,abcdefghijk)]", "R", {"setflag: 'abcdefghijk' is longer than 10 characters; not saved"}, {}},
    {"[setflag(17,)]", "R", {"setflag: the flag is empty; not saved"}, {}},
    {"[setflag(99,x)]", "R", {"setflag: user 99: no such record; not saved"}, {}},
    // Deletes
    {"[delete(credit,5)]", "A", {}, {{"credit", 5, "", 0}}},
    {"[delete(Log,7)][delete(mail,9)]", "AA", {}, {{"Log", 7, "", 0}, {"mail", 9, "", 0}}},
    {"[delete(credit,99)]", "R", {"delete: credit 99: no such record; nothing deleted"}, {}},
    {"[delete(user,17)]", "R", {"delete: user records are not deleted by command; nothing deleted"}, {{"user", 17, "", 1}}},
    // Several commands: rejected ones are skipped, the rest applied
    {"[set(user,17,CallTime=31)][set(user,17,DayTime=x)][set(user,17,WeekTime=60)]", "ARA",
     {"DayTime: 'x' is not a number; not saved"},
     {{"user", 17, "CallTime", 31}, {"user", 17, "DayTime", -32768}, {"user", 17, "WeekTime", 60}}},
    {"[set(user,17,City=\"a\")]\r\n[set(user,17,DayTime=5)]", "AA", {}, {{"user", 17, "City", std::string("a")}, {"user", 17, "DayTime", 5}}},
    {"[set(user,17,CallTime=1)][set(user,17,CallTime=2)]", "AA", {}, {{"user", 17, "CallTime", 2}}},
    {"[set(user,17,CallTime=31)][set(credit,5,Amount=5)][set(user,99,City=\"x\")][set(user,17,City=\"b\")][set(credit,5,Amount=6)]",
     "AARAA", {"user 99: no such record; not saved"},
     {{"user", 17, "CallTime", 31}, {"user", 17, "City", std::string("b")}, {"credit", 5, "Amount", 6}}},
    {"[set(user,17,CallTime=1)][set(user,17,CallTime=30)]", "AA", {}, {{"user", 17, "CallTime", 30}}},
    // Broken text
    {"garbage[set(user,17,CallTime=45)]", "RA", {"'garbage' is not a command; skipped"}, {{"user", 17, "CallTime", 45}}},
    {"[set(user,17,CallTime=45", "R", {"set: no \")]\" after the value; skipped"}, {{"user", 17, "CallTime", 30}}},
    {"[set(user,17,City=\"open)][set(user,17,CallTime=45)]", "RA",
     {"set: the text has no closing double quote; skipped"}, {{"user", 17, "City", std::string("Old")}, {"user", 17, "CallTime", 45}}},
    {"[set(user,17,City)][set(user,17,CallTime=45)]", "RA", {"set: no \"=\" after the field name; skipped"}, {{"user", 17, "CallTime", 45}}},
    {"[frobnicate(1)]", "R", {"'frobnicate' is not a command (set, setflag, clearflag, delete); skipped"}, {}},
    {"[set(user,17,City=\"x\"); DROP TABLE user; --\")]", "R", {"set: no \")]\" after the value; skipped"},
     {{"user", 17, "City", std::string("Old")}, {"user", 17, "", 1}}},
    {"[SET(user,17,CallTime=45)]", "A", {}, {{"user", 17, "CallTime", 45}}},
    {"", "", {}, {}},
};

TEST(CommandTable, EachTextGivesItsOutcomesAndState) {
    for (const Case& c : kCases) {
        // Adds the command text to every failure in this pass, since all rows share the same
        // checks.
        SCOPED_TRACE(c.text);
        // A new store for each row keeps changes and deletes from leaking into the next, so rows
        // can be added or reordered freely.
        auto db = commandFixture();
        Executor ex(*db);
        const script::ExecuteResult r = ex.execute(c.text);
        // Holds for every row, even one whose commands are all rejected: a rejected command is an
        // outcome, not a failure of the whole text.
        EXPECT_TRUE(r.committed) << r.failure.message;
        EXPECT_EQ(results(r), c.results);
        std::vector<std::string> messages;
        for (const Outcome& o : r.outcomes)
            if (!o.message.empty()) messages.push_back(o.message);
        EXPECT_EQ(messages, c.messages);
        // Runs after the text is done, so the facts describe the final state and not the steps
        // between.
        for (const Fact& f : c.after)
            EXPECT_EQ(show(stateOf(*db, f)), show(f.value)) << f.table << " " << f.id << " " << f.field;
    }
}

TEST(CommandPasswords, HashedKeptAndReplaced) {
    auto db = commandFixture();
    Executor ex(*db);
    EXPECT_TRUE(db->checkPassword(17, "secret"));
    // Eight asterisks stand for the password already set. Were they taken literally, the check for
    // "secret" after this would fail.
    ex.execute("[set(user,17,Password=\"********\")]");
    EXPECT_TRUE(db->checkPassword(17, "secret")) << "the placeholder keeps the password";
    ex.execute("[set(user,17,Password=\"\")]");
    EXPECT_TRUE(db->checkPassword(17, "secret")) << "an empty text is refused";
    // The brackets inside the quotes belong to the password and must not end the command.
    const auto r = ex.execute("[set(user,17,Password=\"n3w [pw]\")]");
    EXPECT_EQ(results(r), "A");
    EXPECT_TRUE(db->checkPassword(17, "n3w [pw]"));
    // The new password replaces the old one, so both the old text and an empty one must now fail.
    EXPECT_FALSE(db->checkPassword(17, "secret"));
    EXPECT_FALSE(db->checkPassword(17, ""));
}

TEST(CommandPasswords, OnlyTheHashIsStored) {
    const auto h1 = store::hashPassword("secret", store::PasswordCost::Minimum);
    const auto h2 = store::hashPassword("secret", store::PasswordCost::Minimum);
    // Both results are dereferenced from here on, so the test has to stop if either hash could not
    // be made.
    ASSERT_TRUE(h1 && h2);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(h1->rfind("$argon2id$", 0), 0u) << *h1;
    EXPECT_EQ(h1->find("secret"), std::string::npos);
    // Equal passwords give different hashes, so two stored texts cannot be compared to check a
    // password; verifyPassword has to do it.
    EXPECT_NE(*h1, *h2) << "each hash has its own salt";
    EXPECT_TRUE(store::verifyPassword(*h1, "secret"));
    EXPECT_FALSE(store::verifyPassword(*h1, "Secret"));
}

// What a later change journal or lost-update check sees: one Change per
// applied command, with table, record, field and both values; a refusal
// skips just that command.
TEST(CommandObserver, SeesEveryChangeAndMayRefuseOne) {
    // Writes down each change as one line of text and refuses those to City, so a single run shows
    // both what an observer is told and what its refusal does.
    struct Recorder : script::ChangeObserver {
        std::vector<std::string> lines;
        bbs::Status onChange(const script::Change& c) override {
            std::string line;
            // Which members of a Change are read depends on its kind: before and after values for
            // a field, a name and the after value for a setting, a name and user id for a flag, a
            // table and id for a delete.
            switch (c.kind) {
            case script::Change::Kind::SetField:
                line = std::string(c.table->name) + " " + std::to_string(c.id) + " " + c.field->name + " " +
                       show(*c.before) + " -> " + show(*c.after);
                break;
            case script::Change::Kind::SetSetting: line = "settings " + c.name + " " + show(*c.after); break;
            case script::Change::Kind::AddFlag: line = "setflag " + std::to_string(c.id) + " " + c.name; break;
            case script::Change::Kind::RemoveFlag: line = "clearflag " + std::to_string(c.id) + " " + c.name; break;
            case script::Change::Kind::DeleteRecord: line = std::string("delete ") + c.table->name + " " + std::to_string(c.id); break;
            }
            // Recorded before the refusal is decided, so the refused City change is among the
            // lines too.
            lines.push_back(line);
            // The field is tested first because a change to a flag, a setting or a whole record
            // need not carry one. A failure returned here turns that command into a rejected one.
            if (c.field && std::string(c.field->name) == "City") return bbs::Status::failure(bbs::Code::Conflict, "City: changed meanwhile");
            return bbs::Status::success();
        }
    } recorder;
    auto db = commandFixture();
    // The executor gets the address of the recorder, which is declared earlier and so outlives it.
    Executor ex(*db, &recorder);
    const auto r = ex.execute("[set(user,17,CallTime=45)][set(user,17,City=\"New\")][set(user,17,Password=\"pw\")]"
                              "[setflag(17,vip)][clearflag(17,abc)][delete(credit,5)][set(settings,SystemName=\"B\")]");
    // Only the second letter is R, for the refused City; the five commands after it are still
    // applied.
    EXPECT_EQ(results(r), "ARAAAAA");
    // Seven commands give seven lines, the refused one included. The password shows as the
    // placeholder on both sides, so neither the old nor the new text reaches an observer.
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{
                                  "user 17 CallTime 30 -> 45",
                                  "user 17 City \"Old\" -> \"New\"",
                                  "user 17 Password \"********\" -> \"********\"",
                                  "setflag 17 vip",
                                  "clearflag 17 abc",
                                  "delete Credit 5",
                                  "settings SystemName \"B\"",
                              }));
    // The observer was told of "New", yet the store still holds the old value, so the refusal took
    // effect before anything was kept.
    EXPECT_EQ(std::get<std::string>(*db->readField(store::userTable(), 17, *store::userTable().field("City"))), "Old");
    // The password command came right after the refused one, and its change was kept.
    EXPECT_TRUE(db->checkPassword(17, "pw"));
}

}  // namespace
}  // namespace bbs::testing

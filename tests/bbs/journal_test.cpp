// The change journal: what every applied command leaves in it, what a
// refused one does not, the history lines, undo and its refusals, secrets
// kept out of the database file, and retention.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "bbs/script/executor.h"
#include "bbs/script/history.h"
#include "bbs/store/journal.h"
#include "bbs/store/tables.h"
#include "fixture.h"
#include "tests/support/opened.h"
#include "tests/support/scratch.h"

namespace bbs::testing {
namespace {

using script::Executor;
using store::FieldValue;
using store::Journal;
using store::JournalEntry;

// The history keeps a card number as its last four digits, so the entries expected for credit 5
// start from "4444". The secrets test looks for the first three groups in the file, which no table
// should hold once the number has been replaced.
constexpr const char* kCardNumber = "4111 2222 3333 4444";

// Writes the records whose ids the tests hard-code: users 17 and 18, credit 5, log 7 and mail 9,
// the last three belonging to user 17. The rows go in through the store's own calls and not
// through the Executor, so the journal starts empty and the first command of a test becomes entry
// #1. Changing a value here changes the expected "before" values, messages and dumps further down.
void fill(store::Store& db) {
    store::UserRow u;
    u.id = 17;
    u.first = "John";
    u.last = "Smith";
    // These are the values that the expected entries start from, such as "CallTime: 30 -> 45"
    // after a set to 45. Setting CallTime to 30 again counts as no change and leaves no entry.
    u.fields = {{"CallTime", 30}, {"City", std::string("Old")}, {"Balance", 1250}, {"DayTimeLeft", 60}};
    EXPECT_EQ(db.insertUser(u), 17);
    EXPECT_TRUE(db.setPassword(17, "secret"));
    EXPECT_TRUE(db.addFlag(17, "abc"));
    // The second user gives the mail a sender who is not its owner, so an entry for mail 9 that
    // reads "@17" shows that the receiving user is recorded and not the sender.
    store::UserRow other;
    other.id = 18;
    other.last = "Other";
    EXPECT_EQ(db.insertUser(other), 18);
    store::CreditRow c;
    c.id = 5;
    c.userId = 17;
    c.amount = 1999;
    c.card = "VISA";
    c.number = kCardNumber;
    c.address = "1 Main St";
    EXPECT_EQ(db.insertCredit(c), 5);
    store::LogRow l;
    l.id = 7;
    l.userId = 17;
    l.date = 60000000;
    l.code = 3;
    EXPECT_EQ(db.insertLog(l), 7);
    store::MailRow m;
    m.id = 9;
    m.userId = 17;
    m.fromId = 18;
    m.sent = 60000000;
    m.subject = "Hello";
    m.body = "Line one\nLine two";
    EXPECT_EQ(db.insertMail(m), 9);
}

// A fresh store for each call, so entry numbers start at #1 again and one case cannot see the
// changes of another.
std::unique_ptr<store::Store> fixture() {
    auto db = memoryStore();
    fill(*db);
    return db;
}

// Text is put in quotes and numbers are left bare, so the number 4 and the text "4" read
// differently in a failed comparison. Nothing inside the text is escaped: a newline in a mail body
// stays a newline in the expected strings.
std::string show(const std::optional<FieldValue>& v) {
    if (!v) return "null";
    return std::holds_alternative<std::int64_t>(*v) ? std::to_string(std::get<std::int64_t>(*v))
                                                    : "\"" + std::get<std::string>(*v) + "\"";
}

// An entry without its time and session: action table record @owner field: before -> after [secret] (undoes).
std::string entryText(const JournalEntry& e) {
    std::string s = store::storedText(e.action) + (" " + e.table) + " " + std::to_string(e.record) + " @" + std::to_string(e.owner) + " " +
                    e.field + ": " + show(e.before) + " -> " + show(e.after);
    // The marks show that an entry was flagged as secret, which its values alone would not tell: a
    // password entry has null on both sides, just like a flag entry.
    if (e.secret == store::Secret::Password) s += " [password]";
    if (e.secret == store::Secret::CardNumber) s += " [card]";
    // An entry that takes nothing back has 0 here, which no entry uses as its id, since the first
    // one is #1.
    if (e.undoes) s += " (undoes #" + std::to_string(e.undoes) + ")";
    return s;
}

// Oldest first.
std::vector<std::string> journalTexts(store::Store& db) {
    std::vector<std::string> out;
    // The journal gives its entries newest first, so inserting each at the front turns the list
    // round and the expected texts can be written in the order of the commands. A journal that
    // cannot be read gives an empty list.
    for (const JournalEntry& e : Journal(db).entries({}).value_or({})) out.insert(out.begin(), entryText(e));
    return out;
}

std::vector<std::string> keptTexts(store::Store& db, std::int64_t entry) {
    std::vector<std::string> out;
    // The fields stay in the order the journal gives them, which the expected lists rely on. An
    // entry that keeps no record gives an empty list.
    for (const store::KeptField& f : Journal(db).keptRecord(entry).value_or({})) out.push_back(f.first + "=" + show(f.second));
    return out;
}

// Every record of every table, field by field, with the user's flags and the
// BBS name: two dumps are equal when the data is as it was.
std::vector<std::string> dump(store::Store& db) {
    // The journal itself is not part of the dump. That lets a test compare the data before a
    // command with the data after its undo, although two entries were written in between.
    std::vector<std::string> out;
    for (const store::TableDef* t : {&store::userTable(), &store::creditTable(), &store::logTable(), &store::mailTable()}) {
        std::vector<const store::FieldDef*> fields;
        for (const store::FieldDef& f : t->fields) fields.push_back(&f);
        auto scan = db.scan(*t, fields, nullptr, 0);
        // A table that cannot be read shows in the dump, so no two compare equal by it.
        const bbs::Status read = !scan ? scan.status() : (*scan)->fetch(1000, [&](const store::Row& r) {
            std::string line = t->name;
            // The scan was asked for exactly the columns in fields, in that order, so column i of
            // the row belongs to fields[i]. The field's kind decides which accessor reads it.
            for (std::size_t i = 0; i < fields.size(); ++i)
                line += " " + std::string(fields[i]->name) + "=" +
                        (fields[i]->isNumber() ? std::to_string(r.integer(static_cast<int>(i))) : r.text(static_cast<int>(i)));
            out.push_back(line);
        });
        if (!read) out.push_back(std::string(t->name) + " cannot be read: " + read.message);
    }
    // Flags are not fields of the user table and have to be asked for one user at a time. 17 and
    // 18 are the two users that fill() makes, so a flag on a user with another id would not show
    // here.
    for (std::int64_t user : {17, 18}) {
        std::string flags = "flags " + std::to_string(user);
        for (const std::string& f : db.flags(user).value_or({})) flags += " " + f;
        out.push_back(flags);
    }
    // The settings are not among the scanned tables, and of them only the name is dumped. A test
    // that changes a different setting needs its own check that the value came back.
    out.push_back("SystemName " + db.setting("SystemName").value_or("(unreadable)"));
    return out;
}

// ---------------------------------------------------------------- writing

struct JournalCase {
    // Runs on a fresh fixture, so each "before" value is the one fill() wrote, or the one left by
    // an earlier command in the same text.
    std::string text;
    // Oldest first, in the form entryText() gives. An empty list means that the text must leave
    // the journal as it was.
    std::vector<std::string> entries;
};

// The owner after the @ is the user the record belongs to: credit 5 gives @17, while settings have
// record 0 and owner 0. A flag entry carries the flag's name as its field with null values, and a
// delete has an empty field. Values are recorded as stored and not as typed, so "Address= 2 High
// St " gives "2 High St". For a card number the last four digits are recorded:
// "5500-0000-0000-0004" gives "0004", and the shorter "12" stays whole.
const JournalCase kJournalCases[] = {
    {"[set(user,17,CallTime=45)]", {"set user 17 @17 CallTime: 30 -> 45"}},
    {"[set(user,17,City=\"Rome\")]", {"set user 17 @17 City: \"Old\" -> \"Rome\""}},
    {"[set(user,17,Balance=0)]", {"set user 17 @17 Balance: 1250 -> 0"}},
    {"[set(user,17,DayTimeLeft=-32768)]", {"set user 17 @17 DayTimeLeft: 60 -> -32768"}},
    {"[set(credit,5,Amount=2500)]", {"set Credit 5 @17 Amount: 1999 -> 2500"}},
    {"[set(credit,5,\"Address= 2 High St \")]", {"set Credit 5 @17 Address: \"1 Main St\" -> \"2 High St\""}},
    {"[set(settings,SystemName=\"New Board\")]", {"set settings 0 @0 SystemName: \"Velloran BBS\" -> \"New Board\""}},
    {"[setflag(17,vip)]", {"setflag user 17 @17 vip: null -> null"}},
    {"[clearflag(17,abc)]", {"clearflag user 17 @17 abc: null -> null"}},
    {"[delete(mail,9)]", {"delete mail 9 @17 : null -> null"}},
    {"[delete(Log,7)]", {"delete Log 7 @17 : null -> null"}},
    {"[set(user,17,Password=\"hunter2\")]", {"set user 17 @17 Password: null -> null [password]"}},
    {"[set(credit,5,Number=\"5500-0000-0000-0004\")]", {"set Credit 5 @17 Number: \"4444\" -> \"0004\" [card]"}},
    {"[set(credit,5,Number=\"12\")]", {"set Credit 5 @17 Number: \"4444\" -> \"12\" [card]"}},
    // Several commands in one text: one entry each, in order.
    {"[set(user,17,CallTime=1)][set(user,17,CallTime=2)][setflag(17,x)]",
     {"set user 17 @17 CallTime: 30 -> 1", "set user 17 @17 CallTime: 1 -> 2", "setflag user 17 @17 x: null -> null"}},
    // A text of sets only, over two records: the value before of a field set twice is its first value.
    {"[set(user,17,CallTime=1)][set(credit,5,Amount=2500)][set(user,17,CallTime=2)][set(user,17,Password=\"pw\")]"
     "[set(credit,5,Number=\"12\")]",
     {"set user 17 @17 CallTime: 30 -> 1", "set Credit 5 @17 Amount: 1999 -> 2500", "set user 17 @17 CallTime: 1 -> 2",
      "set user 17 @17 Password: null -> null [password]", "set Credit 5 @17 Number: \"4444\" -> \"12\" [card]"}},
    // Refused and unchanged commands leave nothing; the good one beside them its entry.
    {"[set(user,17,CallTime=abc)]", {}},
    {"[set(user,17,CallTime=99999)]", {}},
    {"[set(user,17,TotalCalls=3)]", {}},
    {"[set(user,99,CallTime=1)]", {}},
    {"[set(user,17,CallTime=30)]", {}},
    {"[set(user,17,Password=\"********\")]", {}},
    {"[set(user,17,Password=\"\")]", {}},
    {"[setflag(17,abc)]", {}},
    {"[clearflag(17,zzz)]", {}},
    {"[delete(user,17)]", {}},
    {"[delete(mail,99)]", {}},
    {"not a command", {}},
    {"[set(user,17,CallTime=abc)][set(user,17,CallTime=45)][delete(mail,99)]", {"set user 17 @17 CallTime: 30 -> 45"}},
};

TEST(JournalWriting, EveryAppliedCommandAndNothingElse) {
    for (const JournalCase& c : kJournalCases) {
        SCOPED_TRACE(c.text);
        auto db = fixture();
        const auto r = Executor(*db).execute(c.text);
        // A text counts as committed even when its commands were refused: "not a command" must
        // also pass this line and then leave no entries. Whether a single command was saved has to
        // be read from the outcomes or the journal.
        ASSERT_TRUE(r.committed) << r.failure.message;
        EXPECT_EQ(journalTexts(*db), c.entries);
    }
}

TEST(JournalWriting, DeleteKeepsTheWholeRecordButOnlyTheCardsLastFourDigits) {
    auto db = fixture();
    // The mail goes first and the credit second. Entries come newest first, so below entries[1] is
    // the mail's delete and entries[0] the credit's.
    ASSERT_EQ(Executor(*db).execute("[delete(mail,9)][delete(credit,5)]").applied(), 2);
    const auto entries = Journal(*db).entries({}).value_or({});
    ASSERT_EQ(entries.size(), 2u);
    // The kept copy holds the fields that were left unset as well, here the received time and the
    // attachment, so that a restore can write the row back whole. The value -2147483648 is what an
    // unset date holds; the history lines show it as "(empty)".
    EXPECT_EQ(keptTexts(*db, entries[1].id),
              (std::vector<std::string>{"ID=9", "userid=17", "fromid=18", "sent=60000000", "received=-2147483648",
                                        "attach=\"\"", "subject=\"Hello\"", "body=\"Line one\nLine two\""}));
    // The number is cut to "4444" before the record is kept, while the other fields are kept in
    // full. This is why an undone credit delete cannot bring the whole number back.
    EXPECT_EQ(keptTexts(*db, entries[0].id),
              (std::vector<std::string>{"ID=5", "UserID=17", "Amount=1999", "Date=-2147483648", "Processed=-2147483648",
                                        "Expire=-2147483648", "Card=\"VISA\"", "Number=\"4444\"", "Approval=\"\"",
                                        "Item=\"\"", "Holder=\"\"", "Address=\"1 Main St\""}));
}

// The entry lives and dies with its change: a refusal by the observer, or a
// store that fails to apply, rolls the entry back too.
TEST(JournalWriting, NoEntryWithoutItsChange) {
    // Refuses City alone and lets other changes pass. The field pointer is tested for null before
    // its name is read.
    struct Refuse : script::ChangeObserver {
        bbs::Status onChange(const script::Change& c) override {
            if (c.field && std::string(c.field->name) == "City") return bbs::Status::failure(bbs::Code::Conflict, "City: changed meanwhile");
            return bbs::Status::success();
        }
    } refuse;
    auto db = fixture();
    const auto r = Executor(*db, &refuse).execute("[set(user,17,City=\"New\")][set(user,17,CallTime=45)]");
    // One of the two commands is saved: the refusal of City takes back City's entry but leaves the
    // CallTime command and its entry standing.
    EXPECT_EQ(r.applied(), 1);
    EXPECT_EQ(journalTexts(*db), (std::vector<std::string>{"set user 17 @17 CallTime: 30 -> 45"}));
}

// A change whose record's user cannot be read when its entry is written (the
// record went meanwhile, as another connection can take it) is refused, so
// no entry stands under no user, missing from that user's history.
TEST(JournalWriting, AChangeWhoseUserCannotBeReadIsRefused) {
    // Deletes the credit from inside onChange, which is after the command was checked and before
    // its entry is written. This places the loss of the record at the one moment the test is
    // about, without a second connection.
    struct TakeAway : script::ChangeObserver {
        store::Store* db = nullptr;
        bbs::Status onChange(const script::Change& c) override {
            if (c.table == &store::creditTable()) (void)db->deleteRecord(store::creditTable(), c.id);
            return bbs::Status::success();
        }
    } takeAway;
    // Each text ends with a setflag on user 17, which the observer leaves alone. It shows that the
    // refusal covers one command and that the rest of the text is still saved and journalled.
    for (const char* text : {"[set(credit,5,Amount=2500)][setflag(17,vip)]", "[delete(credit,5)][setflag(17,vip)]"}) {
        SCOPED_TRACE(text);
        auto db = fixture();
        // The observer outlives the store of a single case, so it has to be pointed at the new one
        // each time round; the store of the case before is already gone.
        takeAway.db = db.get();
        const auto r = Executor(*db, &takeAway).execute(text);
        ASSERT_TRUE(r.committed) << r.failure.message;
        ASSERT_EQ(r.outcomes.size(), 2u);
        EXPECT_EQ(r.outcomes[0].result, script::Outcome::Result::Rejected);
        EXPECT_NE(r.outcomes[0].message.find("Credit 5"), std::string::npos) << r.outcomes[0].message;
        EXPECT_EQ(journalTexts(*db), (std::vector<std::string>{"setflag user 17 @17 vip: null -> null"}));
    }
}

// The fixture's records in a database that another program can open beside
// the store: an SQLite file, or a database of the test cluster.
struct OnFile {
    // Members are destroyed in reverse order, so db, declared last, closes the database before the
    // scratch directory that may hold its file is destroyed. Keep dir in front of db.
    ScratchDir dir;
    std::string target;
    std::unique_ptr<store::Store> db;
    // A constructor cannot use the ASSERT macros, because they return from the function. A failure
    // is therefore added by hand and db is left null, and each test has to check f.db before using
    // it.
    explicit OnFile(const char* name) : dir(name) {
        std::string error;
        target = freshTarget(dir / "bbs.db", error);
        store::Store::Options options;
        options.passwordCost = store::PasswordCost::Minimum;
        if (!target.empty()) db = opened(store::Store::create(target, options), error);
        if (db) fill(*db);
        else ADD_FAILURE() << error;
    }
    // Another program's triggers keep every row of table as it is on these
    // events ("INSERT", "UPDATE", "DELETE"): each statement goes through and
    // changes no row, as when the row went just before it.
    void anotherProgramKeeps(const char* table, const std::vector<const char*>& events) const {
        // On PostgreSQL a BEFORE row trigger that returns NULL makes the server skip that row
        // without an error. One trigger can cover several events, so {"INSERT", "UPDATE"} becomes
        // "INSERT OR UPDATE". The table name is quoted because user is a reserved word there.
        if (onPostgres()) {
            std::string on;
            for (const char* e : events) on += (on.empty() ? "" : " OR ") + std::string(e);
            const std::string name = std::string("keep_") + table;
            // The command needs the name of the database alone, which is what follows the last
            // slash of the target. An empty answer means that the command succeeded.
            ASSERT_EQ(clusterCommand("CREATE FUNCTION " + name + "() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                                     "RETURN NULL; END $f$; CREATE TRIGGER " + name + " BEFORE " + on + " ON \"" +
                                     table + "\" FOR EACH ROW EXECUTE FUNCTION " + name + "()",
                                     target.substr(target.rfind('/') + 1)),
                      "");
            return;
        }
        // SQLite takes one event for each trigger, so every event gets its own, named after the
        // table and the event, such as keep_settings_INSERT. RAISE(IGNORE) gives up the row's
        // change without raising an error, so the host learns of it only from the number of rows
        // changed.
        for (const char* e : events)
            rawSql(target, std::string("CREATE TRIGGER keep_") + table + "_" + e + " BEFORE " + e + " ON \"" + table +
                               "\" BEGIN SELECT RAISE(IGNORE); END");
    }
};

// A write that reaches no row, though its record was there when the text
// was checked (a program that need not take the host's write lock deleted it
// in between; here another program's triggers keep the row, which the host
// sees the same way), is refused as a command whose record is not there: by
// name, the sysop told it is gone, with no entry in the history. The text's
// other commands are saved, each with its entry.
TEST(JournalWriting, AWriteThatReachesNoRowIsRefusedAsItsRecordGone) {
    struct Case {
        const char* kept;                   // the table whose rows another program keeps
        const char* event;                  // on this statement
        const char* text;
        std::vector<const char*> refusals;  // each command's, or null for one saved
        const store::TableDef* table;       // the record the refusals name
        std::int64_t id;
        bool deleting;
        const char* saved;                  // the commands saved, as a text of their own
        std::vector<std::string> entries;
    };
    // The refused command stands alone, second, or first in its text, so the outcome is checked
    // both for commands before it and for commands after it. The third case refuses a password
    // write, which goes to the same user row as the other user fields.
    const Case cases[] = {
        {"user", "UPDATE", "[set(user,17,CallTime=45)]", {"user 17: no such record; not saved"}, &store::userTable(), 17,
         false, "", {}},
        // The record written second: the first record's write is taken back with it, then saved again alone.
        {"credit", "UPDATE", "[set(user,17,CallTime=45)][set(credit,5,Amount=2500)]",
         {nullptr, "credit 5: no such record; not saved"}, &store::creditTable(), 5, false, "[set(user,17,CallTime=45)]",
         {"set user 17 @17 CallTime: 30 -> 45"}},
        {"user", "UPDATE", "[set(user,17,Password=\"hunter22\")][set(credit,5,Amount=2500)]",
         {"user 17: no such record; not saved", nullptr}, &store::userTable(), 17, false, "[set(credit,5,Amount=2500)]",
         {"set Credit 5 @17 Amount: 1999 -> 2500"}},
        {"credit", "DELETE", "[delete(credit,5)][set(user,17,CallTime=45)]",
         {"delete: credit 5: no such record; nothing deleted", nullptr}, &store::creditTable(), 5, true,
         "[set(user,17,CallTime=45)]", {"set user 17 @17 CallTime: 30 -> 45"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OnFile f("row-gone");
        ASSERT_TRUE(f.db);
        // The triggers come after the fixture's rows are written and before the text runs, so they
        // act on the Executor's statements alone.
        f.anotherProgramKeeps(c.kept, {c.event});
        const auto r = Executor(*f.db).execute(c.text);
        ASSERT_TRUE(r.committed) << r.failure.message;
        ASSERT_EQ(r.outcomes.size(), c.refusals.size());
        // Outcomes come in the order of the commands, one for each, so index i pairs a command
        // with its expected refusal. A null refusal means that the command must have been applied
        // despite its refused neighbour.
        for (std::size_t i = 0; i < c.refusals.size(); ++i) {
            const script::Outcome& o = r.outcomes[i];
            if (!c.refusals[i]) {
                EXPECT_EQ(o.result, script::Outcome::Result::Applied) << o.message;
                continue;
            }
            EXPECT_EQ(o.result, script::Outcome::Result::Rejected);
            EXPECT_EQ(o.message, c.refusals[i]);
            // The missing member names the record as data, next to the message: its table, its id,
            // and whether the command was a delete. A delete and a set of credit 5 differ here in
            // the deleting mark.
            ASSERT_TRUE(o.missing) << "the sysop hears the record is gone";
            EXPECT_EQ(o.missing->table, c.table);
            EXPECT_EQ(o.missing->id, c.id);
            EXPECT_EQ(o.missing->deleting, c.deleting);
        }
        EXPECT_EQ(journalTexts(*f.db), c.entries);
        // The data is what the saved commands alone make of the fixture.
        auto want = fixture();
        ASSERT_TRUE(want);
        // Runs the saved commands on a second, untouched fixture to get the expected data. In the
        // first case saved is empty, so the expected data is the plain fixture, and an empty text
        // has to commit as well.
        EXPECT_TRUE(Executor(*want).execute(c.saved).committed);
        EXPECT_EQ(dump(*f.db), dump(*want));
        // The password is tested by itself because the third case tries to replace it. The refused
        // "hunter22" must leave the fixture's "secret" working.
        EXPECT_TRUE(f.db->checkPassword(17, "secret"));
    }
}

// A write the database itself refuses (a trigger of another program's) in
// a text of sets: that command alone is refused, with the database's words;
// the others are saved with their entries, and the observer hears of those
// alone as applied.
TEST(JournalWriting, AWriteTheDatabaseRefusesTakesOnlyItsCommand) {
    OnFile f("refused-write");
    ASSERT_TRUE(f.db);
    const std::string& target = f.target;
    store::Store* const db = f.db.get();
    const char* why = "City is kept by the office";
    // Both forms raise an error that carries the text in why, and both fire only for updates that
    // name City. Updates of CallTime and Balance on the same row pass, so a refusal of those would
    // have to come from the host's handling and not from the trigger.
    if (onPostgres())
        ASSERT_EQ(clusterCommand(std::string("CREATE FUNCTION no_city() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                                             "RAISE EXCEPTION '") + why + "'; END $f$; CREATE TRIGGER no_city BEFORE "
                                 "UPDATE OF \"City\" ON \"user\" FOR EACH ROW EXECUTE FUNCTION no_city()",
                                 target.substr(target.rfind('/') + 1)),
                  "");
    else
        rawSql(target, std::string("CREATE TRIGGER no_city BEFORE UPDATE OF \"City\" ON \"user\" BEGIN SELECT RAISE(ABORT, '") +
                           why + "'); END");
    // Allows every change beforehand and notes the ones reported as applied. The field is read
    // without a null test, which holds because the text below consists of sets only.
    struct Heard : script::ChangeObserver {
        std::vector<std::string> fields;
        bbs::Status onChange(const script::Change&) override { return bbs::Status::success(); }
        void applied(const script::Change& c) override { fields.push_back(c.field->name); }
    } heard;
    // All three sets are on one user's row, with the refused one in the middle. The first and the
    // last have to be saved although they share the record, and the text, with the one that fails.
    const auto r = Executor(*db, &heard).execute("[set(user,17,CallTime=45)][set(user,17,City=\"New\")][set(user,17,Balance=0)]");
    ASSERT_TRUE(r.committed) << r.failure.message;
    ASSERT_EQ(r.outcomes.size(), 3u);
    EXPECT_EQ(r.outcomes[0].result, script::Outcome::Result::Applied);
    EXPECT_EQ(r.outcomes[1].result, script::Outcome::Result::Rejected);
    EXPECT_NE(r.outcomes[1].message.find(why), std::string::npos) << r.outcomes[1].message;
    EXPECT_EQ(r.outcomes[2].result, script::Outcome::Result::Applied);
    EXPECT_EQ(journalTexts(*db), (std::vector<std::string>{"set user 17 @17 CallTime: 30 -> 45",
                                                           "set user 17 @17 Balance: 1250 -> 0"}));
    // City must not be reported, although onChange agreed to it: applied() follows what the
    // database took and not what the observer allowed.
    EXPECT_EQ(heard.fields, (std::vector<std::string>{"CallTime", "Balance"}));
    EXPECT_EQ(std::get<std::string>(*db->readField(store::userTable(), 17, *store::userTable().field("City"))), "Old");
}

// The action column holds the words every version wrote, so the history of
// an older database reads back as what it did.
TEST(JournalWriting, ActionsAreStoredAsTheWordsEveryVersionWrote) {
    auto db = fixture();
    // Four commands give entries #1 to #4, one for each action a command can write here. The
    // delete is the last, so undoing #4 adds the fifth word, "restore".
    ASSERT_TRUE(Executor(*db).execute("[set(user,17,CallTime=45)][setflag(17,vip)][clearflag(17,abc)][delete(mail,9)]")
                    .committed);
    const bbs::Status undone = script::undoEntry(*db, {}, 4);
    ASSERT_TRUE(undone) << undone.message;
    // Looks the table up by name so that the action column can be read directly. Going through
    // Journal would turn the words into actions again and hide a change in how they are stored.
    const auto journal = std::find_if(store::bbsTables().begin(), store::bbsTables().end(),
                                      [](const store::SqlTable& t) { return std::string(t.name) == "journal"; });
    ASSERT_NE(journal, store::bbsTables().end());
    std::vector<std::string> stored;
    const bbs::Status read = store::readTable(*db, *journal, {"action"}, [&](const store::TableRow& row) {
        // A null, or a value that is not text, becomes "?", so it appears as a difference in the
        // comparison below instead of throwing while the row is read.
        stored.push_back(row[0] && std::holds_alternative<std::string>(*row[0]) ? std::get<std::string>(*row[0]) : "?");
    });
    ASSERT_TRUE(read) << read.message;
    EXPECT_EQ(stored, (std::vector<std::string>{"set", "setflag", "clearflag", "delete", "restore"}));
}

TEST(JournalWriting, EntriesNameTheSessionGiven) {
    auto db = fixture();
    // The values of a session are, in order, the instance, the operating system's user, the
    // sysop's login and the process id.
    Executor ex(*db, nullptr, store::Session{3, "sysop", "", 0});
    ex.execute("[set(user,17,CallTime=45)]");
    // A new session applies to the texts run after it. The entry written before keeps instance 3,
    // because each entry stores the session it was made under.
    ex.setSession(store::Session{4, "night", "", 0});
    ex.execute("[setflag(17,vip)]");
    // An Executor given no session writes instance 0 and an empty user, which the history lines
    // show as plain "host".
    Executor(*db).execute("[clearflag(17,vip)]");
    const auto e = Journal(*db).entries({}).value_or({});
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[2].session.instance, 3);
    EXPECT_EQ(e[2].session.osUser, "sysop");
    EXPECT_EQ(e[1].session.instance, 4);
    EXPECT_EQ(e[1].session.osUser, "night");
    EXPECT_EQ(e[0].session.instance, 0);
    EXPECT_EQ(e[0].session.osUser, "");
}

TEST(JournalWriting, EntriesNameTheProcessAndTheLogin) {
    auto db = fixture();
    // The process id and the instance come from this call, while the sysop's login is filled in
    // afterwards by the caller. The test checks that all three reach the entry.
    store::Session s = store::Session::ofThisProcess(2);
    EXPECT_EQ(s.pid, getpid());
    s.sysop = "alice";
    Executor(*db, nullptr, s).execute("[set(user,17,CallTime=45)]");
    const auto e = Journal(*db).entries({}).value_or({});
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].session.pid, getpid());
    EXPECT_EQ(e[0].session.sysop, "alice");
    EXPECT_EQ(e[0].session.instance, 2);
}

TEST(ObserverList, AsksEachInOrderUntilOneRefuses) {
    struct Named : script::ChangeObserver {
        std::string name;
        bool refuse;
        std::vector<std::string>* heard;
        // The observers share one list through the pointer, so the order in which they are asked
        // can be read from it. The list must outlive them.
        Named(std::string n, bool r, std::vector<std::string>* h) : name(std::move(n)), refuse(r), heard(h) {}
        bbs::Status onChange(const script::Change&) override {
            heard->push_back(name);
            return refuse ? bbs::Status::failure(bbs::Code::Conflict, name + " says no") : bbs::Status::success();
        }
    };
    std::vector<std::string> heard;
    Named a("a", false, &heard), b("b", true, &heard), c("c", false, &heard);
    script::ObserverList list{&a, &b};
    // An observer added later is asked after those given at the start. Since b refuses, c must not
    // be heard at all, and the list of names ends with "b".
    list.add(&c);
    auto db = fixture();
    const auto r = Executor(*db, &list).execute("[set(user,17,CallTime=45)]");
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(r.outcomes.size(), 1u);
    // The refusing observer supplies the reason and the Executor adds "; not saved", so an
    // observer's message should not say so itself.
    EXPECT_EQ(r.outcomes[0].message, "b says no; not saved");
    EXPECT_TRUE(journalTexts(*db).empty());
}

// ---------------------------------------------------------------- lines

// Fixed entries in UTC, so the lines are exact.
class HistoryLines : public ::testing::Test {
protected:
    // Sets the zone for the whole process, because both the printed times and the parsed dates
    // depend on it. The old value is copied first: the pointer from getenv may no longer hold
    // after setenv.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        if (tz) savedTz_ = tz;
        // Kept apart from the saved text so that a TZ that was not set can be told from one that
        // was set to an empty string. TearDown removes the variable in the first case and writes
        // it back in the second.
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        db_ = fixture();
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", savedTz_.c_str(), 1); else unsetenv("TZ");
        // The C library keeps the zone it read last, so it has to read the variable again after
        // each change, or later tests would run in UTC.
        tzset();
    }
    // Writes an entry straight into the journal, so that its time, values and session are exactly
    // those given and no command has to run. The records named need not exist. With the default
    // session a line reads "instance 2 (sysop)".
    void add(JournalEntry e, store::Session session = {2, "sysop", "", 0}) {
        Journal j(*db_, std::move(session));
        ASSERT_TRUE(j.append(e));
    }
    std::unique_ptr<store::Store> db_;
    std::string savedTz_;
    bool hadTz_ = false;
};

constexpr std::int64_t kMarch4 = 1741046400;  // 2025-03-04 00:00:00 UTC

// The defaults suit flags and deletes, which have no values, no secret and nothing undone. The
// action is given as its stored word and turned into the journal's own type. The id is not set
// here: entries are numbered as they are appended, from 1 in a fresh store.
JournalEntry make(std::int64_t at, const char* action, const char* table, std::int64_t record, std::int64_t owner,
                  const char* field, std::optional<FieldValue> before = {}, std::optional<FieldValue> after = {},
                  store::Secret secret = store::Secret::None, std::int64_t undoes = 0) {
    JournalEntry e;
    e.at = at;
    e.action = store::actionNamed(action);
    e.table = table;
    e.record = record;
    e.owner = owner;
    e.field = field;
    e.before = std::move(before);
    e.after = std::move(after);
    e.secret = secret;
    e.undoes = undoes;
    return e;
}

TEST_F(HistoryLines, NewestFirstWithValuesAsTheScreensShowThem) {
    using S = store::Secret;
    // The first entry has the latest time of all, 01:05:09, yet it is expected on the last line.
    // The order follows the entry numbers and not the clock, so a clock that was set back does not
    // reorder the history.
    add(make(kMarch4 + 3600 + 5 * 60 + 9, "set", "user", 17, 17, "CallTime", FieldValue(30), FieldValue(45)));
    // The same kind of value reads differently by field: 1250 in Balance is shown as $12.50, and
    // -2147483648 is shown as "(empty)" here as well as in the date field on the next line.
    add(make(kMarch4 + 3601, "set", "user", 17, 17, "Balance", FieldValue(1250), FieldValue(-2147483648LL)));
    add(make(kMarch4 + 3602, "set", "user", 17, 17, "expiration", FieldValue(-2147483648LL), FieldValue(65745360)));
    add(make(kMarch4 + 3603, "set", "user", 17, 17, "City", FieldValue(std::string("Old")),
             FieldValue(std::string("Two\nlines"))));
    // The entry has no values at all, so the line can only say "password changed". Its session has
    // instance 0 and no user, which gives "host" with nothing in brackets.
    add(make(kMarch4 + 3604, "set", "user", 17, 17, "Password", {}, {}, S::Password), {0, "", "", 0});
    add(make(kMarch4 + 3605, "set", "Credit", 5, 17, "Number", FieldValue(std::string("4444")),
             FieldValue(std::string("")), S::CardNumber));
    add(make(kMarch4 + 3606, "setflag", "user", 17, 17, "vip"));
    add(make(kMarch4 + 3607, "delete", "mail", 9, 17, ""));
    // The last argument makes this an undo of entry 8, the delete written just before it. The line
    // then ends with "(undo of #8)".
    add(make(kMarch4 + 3608, "restore", "mail", 9, 17, "", {}, {}, S::None, 8));
    add(make(kMarch4 + 3609, "set", "settings", 0, 0, "SystemName", FieldValue(std::string("A")),
             FieldValue(std::string("B"))), {0, "root", "", 0});
    EXPECT_EQ(script::historyLines(*db_, {}),
              (std::vector<std::string>{
                  "#10  2025-03-04 01:00:09  host (root)  set settings SystemName: \"A\" -> \"B\"",
                  "#9  2025-03-04 01:00:08  instance 2 (sysop)  restore mail 9 (undo of #8)",
                  "#8  2025-03-04 01:00:07  instance 2 (sysop)  delete mail 9 (record kept)",
                  "#7  2025-03-04 01:00:06  instance 2 (sysop)  setflag user 17: vip",
                  "#6  2025-03-04 01:00:05  instance 2 (sysop)  set Credit 5 Number: ending 4444 -> (empty)",
                  "#5  2025-03-04 01:00:04  host  set user 17 Password: password changed",
                  "#4  2025-03-04 01:00:03  instance 2 (sysop)  set user 17 City: \"Old\" -> \"Two\\nlines\"",
                  "#3  2025-03-04 01:00:02  instance 2 (sysop)  set user 17 expiration: (empty) -> 1/1/2025",
                  "#2  2025-03-04 01:00:01  instance 2 (sysop)  set user 17 Balance: $12.50 -> (empty)",
                  "#1  2025-03-04 01:05:09  instance 2 (sysop)  set user 17 CallTime: 30 -> 45",
              }));
}

// A line goes to a terminal: no byte of C0, DEL or C1 from any field reaches it raw.
TEST_F(HistoryLines, EveryControlByteOfEveryFieldIsEscaped) {
    // On a terminal this sequence clears the screen. In the expected lines only the escape byte is
    // rewritten, as \x1b, and the harmless "[2J" after it stays readable.
    const std::string esc = "\x1b[2J";
    // Puts a control byte in three places that reach the line: the flag's name, the system user
    // and the sysop's login. With the process id set, the line also begins with "pid 812".
    add(make(kMarch4, "setflag", "user", 17, 17, ("v" + esc + "p").c_str()), {2, "sy\x9bsop", "al\x07ice", 812});
    // Covers the edges of the rule: 0x7f and 0x85 are escaped, while 0xa0 and 0xe9 lie just above
    // the control range and pass unchanged. A backslash is doubled, so a typed \x7f cannot be
    // mistaken for an escaped byte.
    add(make(kMarch4 + 1, "set", "user", 17, 17, "City", FieldValue(std::string("a\x7f\x85\\b")),
             FieldValue(std::string("\x01\xa0\xe9"))),
        {0, "", "", 0});
    add(make(kMarch4 + 2, "set", "settings", 0, 0, ("N" + esc).c_str(), FieldValue(std::string("A")),
             FieldValue(std::string("B"))));
    const std::vector<std::string> lines = script::historyLines(*db_, {}).value_or({});
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "#3  2025-03-04 00:00:02  instance 2 (sysop)  set settings N\\x1b[2J: \"A\" -> \"B\"",
                         "#2  2025-03-04 00:00:01  host  set user 17 City: \"a\\x7f\\x85\\\\b\" -> \"\\x01\xa0\xe9\"",
                         "#1  2025-03-04 00:00:00  pid 812 instance 2 (sy\\x9bsop) sysop al\\x07ice  setflag user 17: v\\x1b[2Jp",
                     }));
    // The bytes are read as unsigned, because with a signed char a byte such as 0xe9 would be
    // negative and count as below 0x20. This check holds for any text, whatever the exact lines
    // above expect.
    for (const std::string& line : lines)
        for (unsigned char c : line) EXPECT_FALSE(c < 0x20 || (c >= 0x7f && c < 0xa0)) << line;
}

// A text another program wrote may hold quotes: each one is escaped, so the
// value before and the value after read apart.
TEST_F(HistoryLines, AQuoteInsideATextDoesNotEndIt) {
    // The value before contains its own arrow between quotes, as if it ended early and a second
    // value followed. With each inner quote escaped, only the real end of the value is a bare
    // quote. The value after is a backslash and a quote, which become four characters.
    add(make(kMarch4, "set", "Credit", 77, 8, "Holder", FieldValue(std::string("Mc\"Q\" -> \"x")),
             FieldValue(std::string("\\\""))));
    EXPECT_EQ(script::historyLines(*db_, {}),
              (std::vector<std::string>{
                  "#1  2025-03-04 00:00:00  instance 2 (sysop)  set Credit 77 Holder: \"Mc\\\"Q\\\" -> \\\"x\" -> \"\\\\\\\"\"",
              }));
}

TEST_F(HistoryLines, FilteredByUserSinceAndLimit) {
    // The four entries differ in owner and time: #1 is user 17 a day earlier, #2 user 18 at
    // midnight, #3 a credit of user 17 a minute later, and #4 a setting, which belongs to no user.
    add(make(kMarch4 - 86400, "set", "user", 17, 17, "CallTime", FieldValue(1), FieldValue(2)));
    add(make(kMarch4, "set", "user", 18, 18, "CallTime", FieldValue(1), FieldValue(2)));
    add(make(kMarch4 + 60, "delete", "Credit", 5, 17, ""));
    add(make(kMarch4 + 120, "set", "settings", 0, 0, "SystemName", FieldValue(std::string("A")),
             FieldValue(std::string("B"))));
    struct Case {
        store::HistoryFilter filter;
        std::vector<std::int64_t> ids;
    };
    // A filter is user, since and limit, and 0 leaves that part open. The user is matched with the
    // entry's owner, so the credit's entry #3 is found for 17. The start time is included: #2 lies
    // exactly on it and is returned. The limit keeps the newest matches, so {17, 0, 1} gives #3
    // and not #1.
    const Case cases[] = {
        {{0, 0, 0}, {4, 3, 2, 1}},
        {{17, 0, 0}, {3, 1}},
        {{18, 0, 0}, {2}},
        {{99, 0, 0}, {}},
        {{0, kMarch4, 0}, {4, 3, 2}},
        {{17, kMarch4, 0}, {3}},
        {{0, 0, 2}, {4, 3}},
        {{17, 0, 1}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.filter.user) + " " + std::to_string(c.filter.since) + " " + std::to_string(c.filter.limit));
        std::vector<std::int64_t> ids;
        for (const JournalEntry& e : Journal(*db_).entries(c.filter).value_or({})) ids.push_back(e.id);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(HistoryLines, SinceDates) {
    // Three ways of writing one date, the last two with the month first. The result is midnight in
    // the local zone, which equals the constant because the fixture sets UTC.
    EXPECT_EQ(script::parseHistoryDate("2025-03-04"), kMarch4);
    EXPECT_EQ(script::parseHistoryDate("3/4/2025"), kMarch4);
    EXPECT_EQ(script::parseHistoryDate("03-04-2025"), kMarch4);
    // An impossible month, a day that February does not have, a trailing letter, a word, an empty
    // text and a bare number. Each has to be refused and not bent into a nearby date.
    for (const char* bad : {"2025-13-01", "2025-02-30", "2025-3-4x", "yesterday", "", "12345"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(script::parseHistoryDate(bad));
    }
}

// ---------------------------------------------------------------- undo

std::int64_t lastEntry(store::Store& db) {
    // The filter asks for one entry with no user or start time, which is the newest. An empty
    // journal gives 0, so comparing two results shows whether anything was written in between.
    const auto e = Journal(db).entries({0, 0, 1}).value_or({});
    return e.empty() ? 0 : e[0].id;
}

// The scripted session of a sysop's evening: limits, flags, a credit, a mail
// deleted. Undoing every entry, newest first, gives the database as it was.
TEST(Undo, EverySessionChangeTakenBackNewestFirst) {
    auto db = fixture();
    const std::vector<std::string> before = dump(*db);
    // DayTimeLeft is set in the first text and again in the last. Entry #11 therefore has to be
    // undone before #1, or #1 would be refused as changed since.
    const char* const texts[] = {
        "[set(user,17,DayTimeLeft=90)][set(user,17,CallTime=45)]",
        "[setflag(17,vip)][clearflag(17,abc)]",
        "[set(credit,5,Amount=2500)][set(credit,5,\"Address= 2 High St \")][set(credit,5,Processed=65745360)]",
        "[delete(mail,9)][delete(Log,7)]",
        "[set(settings,SystemName=\"Renamed\")]",
        "[set(user,17,DayTimeLeft=91)]",
    };
    for (const char* t : texts) ASSERT_TRUE(Executor(*db).execute(t).committed);
    const auto entries = Journal(*db).entries({}).value_or({});
    // The texts hold 2, 2, 3, 2, 1 and 1 commands, which makes 11 entries; the undos below bring
    // the total to 22.
    ASSERT_EQ(entries.size(), 11u);
    EXPECT_NE(dump(*db), before);
    // The list was read before the first undo, so the loop covers the original entries and not the
    // ones the undos add. Undoing #11 puts DayTimeLeft back from 91 to 90, the value #1 left, and
    // #1 can then restore 60. The later pair of entries on that field no longer stands in its way.
    for (const JournalEntry& e : entries) {
        SCOPED_TRACE(script::historyLine(e));
        const bbs::Status s = script::undoEntry(*db, store::Session{0, "sysop", "", 0}, e.id);
        EXPECT_TRUE(s) << s.message;
    }
    EXPECT_EQ(dump(*db), before);
    // Each undo is an entry of its own, naming what it took back.
    const auto all = Journal(*db).entries({}).value_or({});
    ASSERT_EQ(all.size(), 22u);
    for (std::size_t i = 0; i < 11; ++i) {
        // The undos ran from the newest entry to the oldest, so the newest undo belongs to the
        // oldest change: all[0] is #22 and takes back entries[10], which is #1.
        EXPECT_EQ(all[i].undoes, entries[10 - i].id);
        EXPECT_EQ(all[i].session.osUser, "sysop");
    }
}

struct UndoCase {
    const char* text;     // applied first; its first entry is undone
    const char* message;  // of the undo
    std::vector<std::string> undoEntry;  // the entry the undo wrote
};

// An undo is written as the opposite action: a set with its values exchanged, setflag as clearflag
// and the reverse, and a delete as a restore. On a fresh store the command is #1 and its undo #2,
// which is what the messages name. The credit's message adds that its card number returns as four
// digits.
const UndoCase kUndoCases[] = {
    {"[set(user,17,CallTime=45)]", "undid #1 as #2: set user 17 CallTime: 45 -> 30 (undo of #1)",
     {"set user 17 @17 CallTime: 45 -> 30 (undoes #1)"}},
    {"[set(user,17,City=\"Rome\")]", "undid #1 as #2: set user 17 City: \"Rome\" -> \"Old\" (undo of #1)",
     {"set user 17 @17 City: \"Rome\" -> \"Old\" (undoes #1)"}},
    {"[setflag(17,vip)]", "undid #1 as #2: clearflag user 17: vip (undo of #1)",
     {"clearflag user 17 @17 vip: null -> null (undoes #1)"}},
    {"[clearflag(17,abc)]", "undid #1 as #2: setflag user 17: abc (undo of #1)",
     {"setflag user 17 @17 abc: null -> null (undoes #1)"}},
    {"[delete(mail,9)]", "undid #1 as #2: restore mail 9 (undo of #1)", {"restore mail 9 @17 : null -> null (undoes #1)"}},
    {"[delete(credit,5)]",
     "undid #1 as #2: restore Credit 5 (undo of #1); its card number was kept as the last four digits only",
     {"restore Credit 5 @17 : null -> null (undoes #1)"}},
    {"[set(settings,SystemName=\"X\")]",
     "undid #1 as #2: set settings SystemName: \"X\" -> \"Velloran BBS\" (undo of #1)",
     {"set settings 0 @0 SystemName: \"X\" -> \"Velloran BBS\" (undoes #1)"}},
};

TEST(Undo, EachKindRestoresAndIsJournalled) {
    for (const UndoCase& c : kUndoCases) {
        SCOPED_TRACE(c.text);
        auto db = fixture();
        const std::vector<std::string> before = dump(*db);
        ASSERT_EQ(Executor(*db).execute(c.text).applied(), 1);
        const bbs::Status s = script::undoEntry(*db, {}, 1);
        ASSERT_TRUE(s) << s.message;
        // A successful undo carries a message too, the text the sysop reads, so the status is
        // compared by its words and not just as true.
        EXPECT_EQ(s.message, c.message);
        const auto texts = journalTexts(*db);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(std::vector<std::string>{texts[1]}, c.undoEntry);
        // The credit is left out because its number comes back as "4444" and not as the full
        // number, so its dump differs from the one before. The next test checks its other fields.
        if (std::string(c.text) != "[delete(credit,5)]") {
            EXPECT_EQ(dump(*db), before);
        }
    }
}

TEST(Undo, ARestoredCreditKeepsAllButTheFullCardNumber) {
    auto db = fixture();
    ASSERT_EQ(Executor(*db).execute("[delete(credit,5)]").applied(), 1);
    ASSERT_TRUE(script::undoEntry(*db, {}, 1));
    const auto& t = store::creditTable();
    EXPECT_EQ(db->readField(t, 5, *t.field("Number")), FieldValue(std::string("4444")));
    EXPECT_EQ(db->readField(t, 5, *t.field("Amount")), FieldValue(std::int64_t{1999}));
    EXPECT_EQ(db->readField(t, 5, *t.field("Address")), FieldValue(std::string("1 Main St")));
    // Undoing the restore deletes it again, kept again for a further undo.
    ASSERT_TRUE(script::undoEntry(*db, {}, 2));
    EXPECT_FALSE(db->exists(t, 5));
    EXPECT_EQ(journalTexts(*db).back(), "delete Credit 5 @17 : null -> null (undoes #2)");
}

struct RefusalCase {
    const char* text;      // applied first
    std::int64_t entry;    // undone
    // A null message means that the undo must succeed.
    const char* message;
};

// Whether something changed since is judged by record and field, or by record and flag: a later
// change of City does not block CallTime, but a second one of CallTime does. Settings all share
// record 0, so there the name tells them apart. Deleting the record counts as a later change of
// each of its fields. Passwords and card numbers are refused for a different reason: the old value
// was not kept.
const RefusalCase kRefusals[] = {
    {"[set(user,17,CallTime=45)][set(user,17,CallTime=50)]", 1,
     "entry #1: user 17 CallTime has changed since (entry #2); not undone"},
    {"[set(user,17,CallTime=45)][set(user,17,City=\"X\")]", 1, nullptr},  // another field: allowed
    {"[setflag(17,vip)][clearflag(17,vip)]", 1, "entry #1: user 17 vip has changed since (entry #2); not undone"},
    {"[setflag(17,vip)][clearflag(17,abc)]", 1, nullptr},  // another flag: allowed
    {"[set(credit,5,Amount=1)][delete(credit,5)]", 1, "entry #1: Credit 5 Amount has changed since (entry #2); not undone"},
    {"[set(settings,SystemName=\"A\")][set(settings,SystemName=\"B\")]", 1,
     "entry #1: SystemName has changed since (entry #2); not undone"},
    {"[set(user,17,Password=\"hunter2\")]", 1,
     "entry #1: a password change cannot be undone (the history keeps no password); not undone"},
    {"[set(credit,5,Number=\"1234\")]", 1,
     "entry #1: the history keeps only the last four digits of a card number, so this change cannot be undone; not undone"},
    {"[set(user,17,CallTime=45)]", 7,
     "no history entry #7 (the history holds #1 to #1; bbshost --db DB history lists them); not undone"},
};

TEST(Undo, RefusedWhenChangedSinceOrNotKept) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.text);
        auto db = fixture();
        ASSERT_TRUE(Executor(*db).execute(c.text).committed);
        // Taken after the text has run, because a refused undo has to leave the changed data in
        // place and not the fixture's.
        const std::vector<std::string> before = dump(*db);
        const std::int64_t last = lastEntry(*db);
        const bbs::Status s = script::undoEntry(*db, {}, c.entry);
        if (!c.message) {
            EXPECT_TRUE(s) << s.message;
            continue;
        }
        EXPECT_FALSE(s);
        EXPECT_EQ(s.message, c.message);
        EXPECT_EQ(dump(*db), before) << "a refused undo changes nothing";
        EXPECT_EQ(lastEntry(*db), last) << "and writes no entry";
    }
}

// A change made outside the command language (the host's own processes)
// leaves no entry but still protects the value from being overwritten.
TEST(Undo, RefusedWhenTheValueChangedOutsideTheJournal) {
    auto db = fixture();
    ASSERT_EQ(Executor(*db).execute("[set(user,17,CallTime=45)][setflag(17,vip)][delete(mail,9)]").applied(), 3);
    const auto& u = store::userTable();
    // Writes past the Executor, so the journal still says 45 while the field holds 12. Undo has to
    // compare the present value with the one its entry left. The messages below name no later
    // entry, since there is none.
    ASSERT_TRUE(db->writeField(u, 17, *u.field("CallTime"), FieldValue(std::int64_t{12})));
    ASSERT_TRUE(db->removeFlag(17, "vip"));
    // A different mail now has the id of the deleted one. Restoring the old mail would overwrite
    // it, so the undo is refused while the id is taken.
    store::MailRow m;
    m.id = 9;
    m.userId = 18;
    ASSERT_EQ(db->insertMail(m), 9);
    EXPECT_EQ(script::undoEntry(*db, {}, 1).message, "entry #1: user 17 CallTime has changed since; not undone");
    EXPECT_EQ(script::undoEntry(*db, {}, 2).message, "entry #2: flag vip has changed since; not undone");
    EXPECT_EQ(script::undoEntry(*db, {}, 3).message, "entry #3: mail 9 exists again; not undone");
    EXPECT_EQ(lastEntry(*db), 3);
}

// An undo whose write reaches no row (what it takes back went since it was
// read, or another program's triggers keep the row, which looks the same)
// is refused as when that is so at the start, and leaves no entry.
TEST(Undo, AWriteThatReachesNoRowIsRefused) {
    struct Case {
        const char* text;
        std::int64_t undoneBefore;  // an entry undone before another program keeps the rows; 0 for none
        std::int64_t entry;         // undone then
        const char* kept;
        std::vector<const char*> events;
        const char* message;
    };
    // Each case stops the statement that its undo needs: taking back a setflag deletes a row of
    // userflag, and taking back a clearflag inserts one. For the setting both INSERT and UPDATE
    // are stopped, so the write fails whichever of them is used. In the last case #1 is undone
    // first, so that #2, the restore, can be the entry to take back by a delete.
    const Case cases[] = {
        {"[set(user,17,CallTime=45)]", 0, 1, "user", {"UPDATE"}, "entry #1: user 17 CallTime no longer exists; not undone"},
        {"[set(settings,SystemName=\"X\")]", 0, 1, "settings", {"INSERT", "UPDATE"},
         "entry #1: setting SystemName: the database wrote nothing (another program's trigger or rule?); not undone"},
        {"[setflag(17,vip)]", 0, 1, "userflag", {"DELETE"}, "entry #1: user 17 has no flag vip; not undone"},
        {"[clearflag(17,abc)]", 0, 1, "userflag", {"INSERT"}, "entry #1: user 17 has flag abc already; not undone"},
        {"[delete(mail,9)]", 0, 1, "mail", {"INSERT"},
         "entry #1: mail 9: the database wrote nothing (another program's trigger or rule?); not undone"},
        {"[delete(mail,9)]", 1, 2, "mail", {"DELETE"}, "entry #2: mail 9 has changed since; not undone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OnFile f("undo-row-gone");
        ASSERT_TRUE(f.db);
        ASSERT_EQ(Executor(*f.db).execute(c.text).applied(), 1);
        if (c.undoneBefore) {
            ASSERT_TRUE(script::undoEntry(*f.db, {}, c.undoneBefore));
        }
        // The triggers are added only now because the command, and the earlier undo where there is
        // one, must still reach their rows.
        f.anotherProgramKeeps(c.kept, c.events);
        const std::vector<std::string> before = dump(*f.db);
        const std::int64_t last = lastEntry(*f.db);
        const bbs::Status s = script::undoEntry(*f.db, {}, c.entry);
        EXPECT_FALSE(s);
        EXPECT_EQ(s.message, c.message);
        EXPECT_EQ(dump(*f.db), before);
        EXPECT_EQ(lastEntry(*f.db), last) << "no entry for an undo not made";
    }
}

TEST(Undo, ACreditWhoseUserIsGoneSaysWhichUserAndWhatToDo) {
    auto db = fixture();
    ASSERT_EQ(Executor(*db).execute("[delete(credit,5)][delete(Log,7)]").applied(), 2);
    // Deletes the user past the journal. The history then cannot name an entry that would bring
    // him back, and the message says that he was removed outside it.
    ASSERT_TRUE(db->deleteRecord(store::userTable(), 17));  // by another program: no entry
    EXPECT_EQ(script::undoEntry(*db, {}, 1).message,
              "entry #1: Credit 5 belonged to user 17, who no longer exists; it was removed outside this history, "
              "and the record cannot be put back without its user; not undone");
    // With the user's delete in the history, the sysop learns which entry brings him back.
    JournalEntry userDeleted;
    // The entry is written by hand because the command language refuses to delete a user. It needs
    // only the action, table and record for the undo of Log 7 to find it and name #3 as the one to
    // take back first.
    userDeleted.action = store::JournalAction::Delete;
    userDeleted.table = "user";
    userDeleted.record = 17;
    userDeleted.owner = 17;
    ASSERT_TRUE(Journal(*db).append(userDeleted));
    EXPECT_EQ(script::undoEntry(*db, {}, 2).message,
              "entry #2: Log 7 belonged to user 17, who no longer exists; undo the user's delete (entry #3) first, "
              "then this one; not undone");
    // The newest entry is still the one written by hand, so neither refused undo left an entry.
    EXPECT_EQ(lastEntry(*db), 3);
}

TEST(Undo, TwiceIsRefusedButAnUndoCanItselfBeUndone) {
    auto db = fixture();
    ASSERT_EQ(Executor(*db).execute("[set(user,17,CallTime=45)]").applied(), 1);
    ASSERT_TRUE(script::undoEntry(*db, {}, 1));
    EXPECT_EQ(script::undoEntry(*db, {}, 1).message, "entry #1: already undone by entry #2; not undone");
    // Entry #2 is the undo, a set from 45 to 30. Taking it back writes 45 again, so an undo is
    // treated like any other change.
    ASSERT_TRUE(script::undoEntry(*db, {}, 2));
    const auto& u = store::userTable();
    EXPECT_EQ(db->readField(u, 17, *u.field("CallTime")), FieldValue(std::int64_t{45}));
}

// ---------------------------------------------------------------- secrets in the file

std::string tempPath(const char* name) {
    // The process id in the name keeps test runs at the same time apart. Files left by an earlier
    // run with the same id are removed before the path is returned.
    const char* dir = std::getenv("TMPDIR");
    std::string p = std::string(dir ? dir : "/tmp") + "/bbs_journal_" + std::to_string(getpid()) + "_" + name;
    bbs::testing::removeDatabaseFiles(p);
    return p;
}

// The file's bytes once everything is in it and nothing else: the write-ahead
// log checkpointed into the file, and free pages (which may still hold
// overwritten rows) dropped, so what is found is what the tables hold.
std::string settledBytes(const std::string& path) {
    // The second checkpoint is needed because VACUUM, with a write-ahead log, puts the rebuilt
    // pages into the log first. Without it the file could still hold the old pages. The host's own
    // store should be closed by then.
    rawSql(path, "PRAGMA wal_checkpoint(TRUNCATE); VACUUM; PRAGMA wal_checkpoint(TRUNCATE);");
    return fileBytes(path);
}

TEST(JournalSecrets, NeitherPasswordsNorHashesNorCardNumbersReachTheFile) {
    const std::string path = tempPath("secrets.db");
    // Hashed here beforehand so that the exact text of the hash is known and can be looked for
    // later, once the new password has replaced it.
    const auto oldHash = store::hashPassword("old-pass-Qx81", store::PasswordCost::Minimum);
    ASSERT_TRUE(oldHash);
    {
        // The inner block closes the store before the file is examined. The database is created at
        // a path and not through freshTarget, so this test reads an SQLite file whichever engine
        // the others run on.
        std::string error;
        store::Store::Options options;
        options.passwordCost = store::PasswordCost::Minimum;
        auto db = bbs::testing::opened(store::Store::create(path, options), error);
        ASSERT_TRUE(db) << error;
        fill(*db);
        ASSERT_TRUE(db->setPassword(17, "x"));
        store::UserRow u;
        u.id = 20;
        u.last = "Hashed";
        u.passwordHash = *oldHash;
        ASSERT_EQ(db->insertUser(u), 20);
        store::CreditRow c;
        c.id = 6;
        c.userId = 20;
        c.number = "6011000099998888";
        ASSERT_EQ(db->insertCredit(c), 6);
        // One command for each way a secret could reach the journal: replacing a password,
        // replacing a card number, and deleting a credit that still has its full number. The mail
        // and the city are ordinary changes that must be found.
        const auto r = Executor(*db).execute(
            "[set(user,20,Password=\"new-pass-Zk42\")][set(credit,5,Number=\"5500111122227777\")]"
            "[delete(credit,6)][delete(mail,9)][set(user,17,City=\"Journalled-City\")]");
        ASSERT_EQ(r.applied(), 5) << r.messages();
    }
    const std::string bytes = settledBytes(path);
    // The kept mail and the new city are in the file: the search sees the journal.
    EXPECT_NE(bytes.find("Line one\nLine two"), std::string::npos);
    EXPECT_NE(bytes.find("Old"), std::string::npos);
    EXPECT_NE(bytes.find("Journalled-City"), std::string::npos);
    // The search for a card stops before its last four digits, since the journal may keep those.
    // For the deleted credit the whole number and its first twelve digits are both tried. The
    // number set on credit 5 is not in the list because the credit table itself holds it.
    for (const std::string& secret : {std::string("new-pass-Zk42"), std::string("old-pass-Qx81"), *oldHash,
                                     std::string("4111 2222 3333"), std::string("6011000099998888"),
                                     std::string("601100009999"),
                                     std::string(store::kPasswordPlaceholder)}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(bytes.find(secret), std::string::npos);
    }
    bbs::testing::removeDatabaseFiles(path);
}

// ---------------------------------------------------------------- retention

TEST(JournalRetention, PrunedAtStartByTheHistoryDaysSetting) {
    // A fixed time is passed to the pruning, so the ages of the entries do not depend on the day
    // the test runs.
    constexpr std::int64_t kNow = 1741046400;
    constexpr std::int64_t kDay = 86400;
    struct Case {
        std::optional<FieldValue> days;  // the setting; null: as a new database has it
        std::vector<std::int64_t> kept;  // of entries 1..4, aged 400, 366, 30 and 0 days
    };
    // An entry is kept while its age is within the setting: 31 days keep the one aged 30, and 29
    // days drop it. 0 turns pruning off. A text or a negative number gives the same result as a
    // new database, which keeps 30 days and drops 366.
    const Case cases[] = {
        {std::nullopt, {4, 3}},
        {FieldValue(std::int64_t{31}), {4, 3}},
        {FieldValue(std::int64_t{29}), {4}},
        {FieldValue(std::int64_t{367}), {4, 3, 2}},
        {FieldValue(std::int64_t{0}), {4, 3, 2, 1}},
        {FieldValue(std::string("abc")), {4, 3}},
        {FieldValue(std::int64_t{-5}), {4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days ? show(c.days) : "default");
        auto db = fixture();
        if (c.days) {
            ASSERT_TRUE(db->setSetting("HistoryDays", *c.days));
        }
        Journal j(*db);
        // The oldest is written first, so the ids 1 to 4 stand for the ages 400, 366, 30 and 0
        // days, which is how the expected lists are to be read.
        for (std::int64_t age : {400, 366, 30, 0}) {
            JournalEntry e = make(kNow - age * kDay, "delete", "mail", 9, 17, "");
            // One field is enough as the kept record: its count below is 1 while the entry lives
            // and 0 once it is pruned.
            ASSERT_TRUE(j.append(e, {{"ID", FieldValue(std::int64_t{9})}}));
        }
        ASSERT_TRUE(store::pruneHistory(*db, static_cast<std::time_t>(kNow)));
        std::vector<std::int64_t> ids;
        for (const JournalEntry& e : j.entries({}).value_or({})) ids.push_back(e.id);
        EXPECT_EQ(ids, c.kept);
        for (std::int64_t id = 1; id <= 4; ++id) {
            const bool kept = std::find(ids.begin(), ids.end(), id) != ids.end();
            EXPECT_EQ(j.keptRecord(id).value_or({}).size(), kept ? 1u : 0u) << "a pruned delete takes its kept record along";
        }
    }
}

}  // namespace
}  // namespace bbs::testing

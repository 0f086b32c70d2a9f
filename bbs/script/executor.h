// Applying a text of host commands (parser.h) to the store.
//
// All commands of one text run in one transaction. Each command is checked
// first: the table and record exist, the field is known and writable, a
// number is made of digits (an optional leading minus) and fits its field
// (16-bit fields -32768 to 32767, 32-bit fields their range), a text stands
// in quotes and fits its field's width. A command that fails is skipped with
// a message naming the field and the reason ("CallTime: 'abc' is not a
// number; not saved"); the others are applied. Each command runs inside its
// own savepoint, so none is ever half applied. A text of field sets only
// (every edit screen's save) reads each record it names once and writes its
// changes and their journal entries together; should a write fail, its
// transaction is rolled back and the text applied command by command.
//
// Rules beyond the shapes:
//  - Password: the placeholder text the record carries (kPasswordPlaceholder)
//    keeps the stored password; an empty text is refused; any other text
//    becomes the new password, stored as its argon2id hash.
//  - A date value that HostParseDate left for unreadable text
//    (values::kUnreadableDate) is refused, so a typo cannot clear a date.
//  - The quoted-assignment form  "Field=text"  is how the credit screen writes
//    the address, padding a non-empty text with one blank on each side; one
//    such blank is taken off each side, so an unchanged address is stored
//    unchanged rather than growing by two blanks on every save.
//  - setflag of a flag the user holds, and clearflag of one he lacks, change
//    nothing (reported as unchanged). A user holds at most kMaxFlags flags.
//  - A set that gives a field the value it has changes nothing (unchanged).
//  - delete works on credit, Log and mail; users are not deleted by command.
//  - A write that changes no row, its record there when checked (a program
//    that does not take the host's write lock deleted it in between), is
//    refused as a command whose record is not there ("credit 5: no such
//    record; not saved"), and leaves no entry in the journal.
//
// Every change goes through one function that knows the table, the record,
// the field and the old and new value (Change). An observer sees each change
// inside the transaction before it is applied; it may refuse it (a check of
// the values a session was shown) or write its own rows (a change journal),
// which then commit or roll back with the command.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "bbs/script/parser.h"
#include "bbs/store/journal.h"
#include "bbs/store/store.h"

namespace bbs::script {

struct Change {
    enum class Kind { SetField, SetSetting, AddFlag, RemoveFlag, DeleteRecord };
    Kind kind = Kind::SetField;
    const store::TableDef* table = nullptr;   // null for a setting
    std::int64_t id = 0;                       // record id; the user's for flags
    const store::FieldDef* field = nullptr;    // SetField only
    std::string name;                          // the setting's name or the flag
    // SetField and SetSetting: the value before and after. A password is
    // never carried: both hold kPasswordPlaceholder.
    std::optional<store::FieldValue> before, after;
};

class ChangeObserver {
public:
    virtual ~ChangeObserver() = default;
    // Called inside the transaction before the change is made; a failure
    // skips the command with the failure's message. For a delete the record
    // can still be read here.
    virtual bbs::Status onChange(const Change& change) = 0;
    // Asked first: true leaves the change out as unchanged, with note as the
    // outcome's message (a field the sysop did not touch on the screen).
    virtual bool keeps(const Change& /*change*/, std::string& /*note*/) { return false; }
    // The change is made, inside the transaction (which may yet fail to commit).
    virtual void applied(const Change& /*change*/) {}
    // The changes applied so far of the text were rolled back with its
    // transaction, which is run again.
    virtual void rolledBack() {}
};

// Several observers for one executor: pass an ObserverList as the observer
// and add each listener to it. They are asked in the order added; the first
// failure skips the command and the rest are not asked.
class ObserverList : public ChangeObserver {
public:
    ObserverList() = default;
    ObserverList(std::initializer_list<ChangeObserver*> observers) : observers_(observers) {}
    void add(ChangeObserver* observer) { observers_.push_back(observer); }
    bbs::Status onChange(const Change& change) override;
    bool keeps(const Change& change, std::string& note) override;
    void applied(const Change& change) override;
    void rolledBack() override;
private:
    std::vector<ChangeObserver*> observers_;
};

struct MissingRecord {
    const store::TableDef* table = nullptr;  // the user's for flags
    std::int64_t id = 0;
    bool deleting = false;  // the command was a delete
};

struct Outcome {
    // NotSaved: the command would have been applied, but its text's
    // transaction did not commit (the reason is the ExecuteResult's).
    enum class Result { Applied, Unchanged, Rejected, NotSaved };
    std::string command;  // as written (shortened for a stretch that is no command)
    Result result = Result::Rejected;
    std::string message;  // the reason for Rejected, a note for Unchanged, empty for Applied, "not saved"
    // Rejected because the record it names does not exist (deleted since it
    // was shown, as a rule).
    std::optional<MissingRecord> missing;
};

struct ExecuteResult {
    std::vector<Outcome> outcomes;  // one per command or stretch of text, in order
    bool committed = false;         // false: nothing was saved (the transaction failed)
    bbs::Status failure;          // why nothing was saved (Busy: another session holds the database)
    std::string notice;             // the database server went away meanwhile (and the text was tried again)
    int applied() const;
    int rejected() const;  // Rejected and NotSaved
    // The messages, one a line, for the status line or a log.
    std::string messages() const;
};

// Every change applied is also written to the change journal (history.h),
// after the observer has let it through and in the same savepoint, naming
// the session: whoever constructs the executor passes the plug-in instance
// and the operating-system user (store::Session::ofThisProcess(instance));
// a host with several instances sets the session before each text.
class Executor {
public:
    explicit Executor(store::Store& store, ChangeObserver* observer = nullptr, store::Session session = {});
    // A text whose transaction the server lost with its connection (a
    // restart) is run once more on a new connection: the server kept none of it.
    ExecuteResult execute(const std::string& text);
    void setSession(store::Session session) { journal_.setSession(std::move(session)); }
    const store::Session& session() const { return journal_.session(); }

private:
    ExecuteResult executeOnce(const std::string& text);
    // The commands one after another, each in a savepoint of its own.
    void applyInTurn(const std::vector<Piece>& pieces, ExecuteResult& result);
    // A text of field sets only: its records are read once, and its changes
    // journalled and written together in a few statements. False when a read
    // or write failed: the transaction is then to be rolled back.
    bool applyTogether(const std::vector<Piece>& pieces, ExecuteResult& result);
    // The one place where a command changes data; password is the new
    // password of a Password change, which the Change does not carry.
    bbs::Status apply(const Change& change, const std::string& password);

    store::Store& store_;
    ChangeObserver* observer_;
    store::Journal journal_;
};

}  // namespace bbs::script

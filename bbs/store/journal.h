// The change journal: one entry for every change the host applies, written
// in the same transaction as the change, so neither exists without the other.
//
// An entry holds the time, the session that made the change, the table, the
// record, the field (or flag, or setting name), and the value before and
// after. A deleted record is kept whole beside its entry, so an undo can put
// it back. Secrets stay out: a password change keeps no value at all, and a
// credit card number keeps only its last four digits (and a kept record no
// password hash). Entries older than the HistoryDays setting are pruned.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bbs/store/store.h"

namespace bbs::store {

// Who applied a change. The host runtime passes the plug-in instance that
// sent the command, its process and the operating-system user running the
// host; the browser console adds the signed-in sysop. The default (instance
// 0, no process, no user) stands for a program without instances.
struct Session {
    std::int64_t instance = 0;
    std::string osUser;
    std::string sysop;  // the signed-in sysop of a browser session; empty elsewhere
    std::int64_t pid = 0;
    // The instance with this process and the user it runs as (getpwuid(geteuid())).
    static Session ofThisProcess(std::int64_t instance = 0);
};

// What an entry's values hold besides plain values.
enum class Secret : std::uint8_t {
    None = 0,
    Password = 1,    // no values kept: "password changed"
    CardNumber = 2,  // the values are the last four digits of the numbers
};

// What an entry did. Stored as the text storedText gives, as from the first
// version on, so the history of an older database reads back unchanged.
enum class JournalAction : std::uint8_t {
    Set,        // "set": a field or a setting, before and after
    SetFlag,    // "setflag"
    ClearFlag,  // "clearflag"
    Delete,     // "delete": the record is kept whole beside the entry
    Restore,    // "restore": an undo put a deleted record back
    Unknown,    // a stored text no version writes; shown, never undone
};
const char* storedText(JournalAction action);
JournalAction actionNamed(const std::string& text);

// One field of a deleted record as it was (null for a NULL column).
using KeptField = std::pair<std::string, std::optional<FieldValue>>;

struct JournalEntry {
    std::int64_t id = 0;
    std::int64_t at = 0;         // seconds since 1970-01-01 UTC; 0 when appending: now
    Session session;
    JournalAction action = JournalAction::Set;
    std::string table;           // the catalog's name ("user", "Credit", "mail"), or "settings"
    std::int64_t record = 0;     // the record's id; the user's for flags; 0 for a setting
    std::int64_t owner = 0;      // the user the record belongs to; 0 for a setting
    std::string field;           // the field, the flag or the setting; empty for delete and restore
    std::optional<FieldValue> before, after;
    Secret secret = Secret::None;
    std::int64_t undoes = 0;     // the entry this one took back; 0 for none
};

struct HistoryFilter {
    std::int64_t user = 0;    // only entries about this user's records; 0: all
    std::int64_t since = 0;   // only entries at or after this time (seconds since 1970); 0: all
    std::int64_t limit = 0;   // at most this many, newest first; 0: all
};

// Days of history kept when the HistoryDays setting is missing or not a count of days.
constexpr int kDefaultHistoryDays = 365;

// The last four digits of a card number (fewer when it has fewer).
std::string lastFourDigits(const std::string& number);

class Journal {
public:
    explicit Journal(Store& store, Session session = {}) : store_(store), session_(std::move(session)) {}

    Store& store() { return store_; }
    const Session& session() const { return session_; }
    void setSession(Session session) { session_ = std::move(session); }

    // Writes an entry (its session is this journal's, its time now unless
    // given) and the kept fields of a deleted record. Call inside the
    // transaction of the change. The id of the new entry in entry.id.
    Status append(JournalEntry& entry, const std::vector<KeptField>& kept = {});
    // Writes entries as append does, up to kEntriesPerInsert to a
    // statement, for changes that keep no record; their ids are not read
    // back (left 0).
    static constexpr std::size_t kEntriesPerInsert = 16;
    Status appendAll(std::vector<JournalEntry>& entries);

    // NotFound when there is no such entry.
    Result<JournalEntry> entry(std::int64_t id);
    // The oldest and newest entry ids; NotFound when the history is empty.
    Result<std::pair<std::int64_t, std::int64_t>> idRange();
    // Newest first; a history that cannot be read says so rather than listing as empty.
    Result<std::vector<JournalEntry>> entries(const HistoryFilter& filter);
    // Entries after this one about the same field, flag or setting, or
    // deleting or restoring the same record: the changes an undo would overwrite.
    Result<std::vector<JournalEntry>> laterChanges(const JournalEntry& entry);

    // Every column of a record as it is now (its password hash left out, a
    // card number cut to its last four digits); NotFound when it does not exist.
    Result<std::vector<KeptField>> keepRecord(const TableDef& table, std::int64_t key);
    Result<std::vector<KeptField>> keptRecord(std::int64_t entryId);
    // Inserts a kept record again. Only columns the table has now are
    // written; the others take their defaults.
    Status restoreRecord(const TableDef& table, const std::vector<KeptField>& kept);

    // The HistoryDays setting: days of history to keep; 0 keeps everything.
    // Unset or not a count of days: the default. A setting that cannot be
    // read is a failure, never the default, which could prune what 0 keeps.
    Result<int> historyDays();
    // Deletes the entries older than HistoryDays days before now; how many went.
    Result<std::int64_t> prune(std::time_t now);

private:
    // The entry's session and, unless given, its time: this journal's and now.
    Status stamp(JournalEntry& entry) const;
    Store& store_;
    Session session_;
};

// Prunes at the start of a program: opens its own transaction. Failure is
// not fatal to the caller; it gets the message.
Status pruneHistory(Store& store, std::time_t now);

}  // namespace bbs::store

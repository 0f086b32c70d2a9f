/*
 * Writes the history of changes, reads it back, and copies whole records out of and into their
 * tables around a delete and its undo. A new entry is stamped with session and time, bound in one
 * fixed column order and inserted, either alone, with its id read back and the kept fields stored
 * under that id, or in batches. Reads share one column list and one row decoder. What keepRecord
 * collects is handed to append before a delete; keptRecord returns it later for restoreRecord. The
 * journal's own methods begin no transaction, so writes that belong together need the caller's.
 */
#include "bbs/store/journal.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace bbs::store {
namespace {

// Wraps the name as it is, so it must hold no double quote itself; the callers pass catalog names
// and column names the database reported.
std::string quoted(const std::string& identifier) { return "\"" + identifier + "\""; }

// The columns the SQL table of a catalog table has now.
std::vector<std::string> columnsOf(Backend& db, const TableDef& table) {
    std::vector<std::string> names;
    // LIMIT 0 yields the column names without fetching a row. If the statement cannot be prepared
    // the list stays empty, which restoreRecord reports as nothing restored.
    const std::unique_ptr<Statement> s = db.prepare("SELECT * FROM " + quoted(table.sqlTable) + " LIMIT 0");
    if (!s->ok()) return names;
    for (int i = 0; i < s->columnCount(); ++i) names.push_back(s->columnName(i));
    return names;
}

// Goes by the column name alone, in whatever table; keepRecord and restoreRecord both ask it, so a
// hash is neither kept nor written back.
bool isPasswordHash(const std::string& column) { return sameName(column, "PasswordHash"); }
// Compares the table's address, so pass the catalog's own object: a copy of the credit table would
// not match and its number would be handled as plain text.
bool isCardNumber(const TableDef& table, const std::string& column) {
    return &table == &creditTable() && sameName(column, "Number");
}

// The places count from 0 and follow kEntryColumns exactly. A new column goes at the end of that
// list and gets the next place here; sysop and pid therefore sit apart from the other session
// fields.
JournalEntry readEntry(const Statement& s) {
    JournalEntry e;
    e.id = s.integer(0);
    e.at = s.integer(1);
    e.session.instance = s.integer(2);
    e.session.osUser = s.text(3);
    e.action = actionNamed(s.text(4));
    e.table = s.text(5);
    e.record = s.integer(6);
    e.owner = s.integer(7);
    e.field = s.text(8);
    e.before = s.variant(9);
    e.after = s.variant(10);
    e.secret = static_cast<Secret>(s.integer(11));
    e.undoes = s.integer(12);
    e.session.sysop = s.text(13);
    e.session.pid = s.integer(14);
    return e;
}

const char* const kEntryColumns =
    "SELECT id, at_time, instance, os_user, action, tbl, record, owner, field, before_value, after_value, secret, "
    "undoes, sysop, pid FROM journal";

}  // namespace

// These texts are what the rows hold: changing one makes the rows already written with it read
// back as Unknown.
const char* storedText(JournalAction action) {
    switch (action) {
    case JournalAction::Set: return "set";
    case JournalAction::SetFlag: return "setflag";
    case JournalAction::ClearFlag: return "clearflag";
    case JournalAction::Delete: return "delete";
    case JournalAction::Restore: return "restore";
    case JournalAction::Unknown: break;
    }
    return "unknown";
}

// Searches through storedText, so each spelling exists in one place. A new action must also join
// this list, or its own rows come back as Unknown.
JournalAction actionNamed(const std::string& text) {
    for (JournalAction a : {JournalAction::Set, JournalAction::SetFlag, JournalAction::ClearFlag, JournalAction::Delete,
                            JournalAction::Restore})
        if (text == storedText(a)) return a;
    return JournalAction::Unknown;
}

Session Session::ofThisProcess(std::int64_t instance) {
    // The name is looked up once a user, not once a save: the lookup reads the password file.
    static std::mutex guard;
    // Holds just the latest user: when the effective user id changes, the name is looked up again
    // and replaces the old one.
    static std::optional<std::pair<uid_t, std::string>> known;
    Session s;
    s.instance = instance;
    s.pid = ::getpid();
    const uid_t uid = ::geteuid();
    // Held until the return, because the name is copied out of the shared value after the lookup.
    const std::lock_guard<std::mutex> hold(guard);
    if (!known || known->first != uid) {
        passwd entry {};
        passwd* found = nullptr;
        // The found name points into this buffer, so it is copied into known before the block
        // ends. A user without an entry, or one whose entry does not fit, gets an empty name, and
        // that is remembered too.
        char buffer[4096];
        const bool named = ::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found;
        known.emplace(uid, named ? found->pw_name : "");
    }
    s.osUser = known->second;
    return s;
}

// Separators are dropped before counting: "12-34 56" gives "3456" and "1-2" gives "12". Applied to
// its own result it changes nothing, so a restored number can be kept again.
std::string lastFourDigits(const std::string& number) {
    std::string digits;
    for (char c : number)
        if (c >= '0' && c <= '9') digits += c;
    return digits.size() > 4 ? digits.substr(digits.size() - 4) : digits;
}

namespace {

// The columns an insert supplies, in the order bindEntry binds them; id is absent because each
// kind of insert obtains it differently.
constexpr const char* kEntryColumnNames =
    "at_time, instance, os_user, action, tbl, record, owner, field, before_value, after_value, secret, undoes, sysop, pid";
// Must equal the number of names above and of values in bindEntry, since it also sets the distance
// between rows in a batch.
constexpr int kEntryValues = 14;

// The values of one entry's row, from place first on.
std::string entryPlaces(int first) {
    // With first = 15, the second row of a batch, this gives "?15, ?16, ..., ?28".
    std::string places;
    for (int i = 0; i < kEntryValues; ++i) places += (i ? ", ?" : "?") + std::to_string(first + i);
    return places;
}

// first counts from 1, as parameters do. For first = 15, p is 14 and the values land on 15 to 28,
// matching entryPlaces. The entry must have been stamped before.
void bindEntry(Statement& s, int first, const JournalEntry& e) {
    const int p = first - 1;
    s.bind(p + 1, e.at).bind(p + 2, e.session.instance).bind(p + 3, e.session.osUser);
    s.bind(p + 4, std::string(storedText(e.action))).bind(p + 5, e.table);
    s.bind(p + 6, e.record).bind(p + 7, e.owner).bind(p + 8, e.field);
    s.bindVariant(p + 9, e.before).bindVariant(p + 10, e.after);
    s.bind(p + 11, static_cast<std::int64_t>(e.secret)).bind(p + 12, e.undoes).bind(p + 13, e.session.sysop);
    s.bind(p + 14, e.session.pid);
}

// The statement that writes rows entries, one text a count of rows. Each
// id is given, the next after the largest as the database would give it
// (the statement reads the table as it was before its first row): a
// server's trigger that finds the next id costs more than the rest of the
// row. The largest is looked up once for all the rows, not once a row.
const std::string& insertWithIds(std::size_t rows) {
    // Built once, at the first call, and indexed by the number of rows; text 0 stays empty, so
    // rows must be from 1 to kEntriesPerInsert.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t(Journal::kEntriesPerInsert + 1);
        for (std::size_t n = 1; n < t.size(); ++n) {
            t[n] = std::string("WITH largest AS (SELECT coalesce(max(id), 0) AS id FROM journal) INSERT INTO journal(id, ") +
                   kEntryColumnNames + ") VALUES ";
            // With 40 as the largest id, three rows get 41, 42 and 43; in an empty journal
            // coalesce makes them 1, 2 and 3.
            for (std::size_t r = 0; r < n; ++r)
                t[n] += std::string(r ? ", " : "") + "((SELECT id FROM largest) + " + std::to_string(r + 1) + ", " +
                        entryPlaces(static_cast<int>(r) * kEntryValues + 1) + ")";
        }
        return t;
    }();
    return texts[rows];
}

}  // namespace

// The session is overwritten whatever the caller put there, while a time other than 0 is kept. A
// refused entry is left unchanged.
Status Journal::stamp(JournalEntry& e) const {
    if (e.action == JournalAction::Unknown) return Status::failure(Code::Invalid, "history: an entry names what it did");
    if (e.at == 0) e.at = static_cast<std::int64_t>(std::time(nullptr));
    e.session = session_;
    return Status::success();
}

Status Journal::appendAll(std::vector<JournalEntry>& entries) {
    // 40 entries go out as 16, 16 and 8; an empty list succeeds without a statement. If a later
    // batch fails, the earlier ones have already run, and only rolling back the caller's
    // transaction takes them out.
    for (std::size_t from = 0; from < entries.size(); from += kEntriesPerInsert) {
        const std::size_t rows = std::min(kEntriesPerInsert, entries.size() - from);
        Statement& s = store_.cached(insertWithIds(rows));
        if (!s.ok()) return s.failure().within("history: ");
        for (std::size_t r = 0; r < rows; ++r) {
            JournalEntry& e = entries[from + r];
            if (Status ok = stamp(e); !ok) return ok;
            bindEntry(s, static_cast<int>(r) * kEntryValues + 1, e);
        }
        if (Status r = s.run(); !r) return r.within("history: ");
    }
    return Status::success();
}

Status Journal::append(JournalEntry& e, const std::vector<KeptField>& kept) {
    if (Status ok = stamp(e); !ok) return ok;
    // The id is left to the database here and returned, because the kept fields below refer to it.
    Statement& s = store_.cached(std::string("INSERT INTO journal(") + kEntryColumnNames + ") VALUES " +
                                 "(" + entryPlaces(1) + ") RETURNING id");
    if (!s.ok()) return s.failure().within("history: ");
    bindEntry(s, 1, e);
    const Result<std::int64_t> id = store_.insertReturningId(s);
    if (!id) return id.status().within("history: ");
    e.id = *id;
    // Numbers the fields from 1 in the order given, which keptRecord sorts by to return them in
    // the same order.
    std::int64_t seq = 0;
    for (const KeptField& f : kept) {
        Statement& k = store_.cached("INSERT INTO journal_kept(entry, seq, name, value) VALUES (?1, ?2, ?3, ?4)");
        k.bind(1, e.id).bind(2, ++seq).bind(3, f.first).bindVariant(4, f.second);
        if (Status r = k.run(); !r) return r.within("history: ");
    }
    return Status::success();
}

Result<JournalEntry> Journal::entry(std::int64_t id) {
    Statement& s = store_.cached(std::string(kEntryColumns) + " WHERE id = ?1");
    s.bind(1, id);
    const Step step = s.step();
    JournalEntry e;
    // The row is copied out before the reset, after which its columns can no longer be read.
    if (step == Step::Row) e = readEntry(s);
    s.reset();
    if (step == Step::Failed) return s.failure().within("history: ");
    if (step == Step::Done) return Status::failure(Code::NotFound, "no history entry #" + std::to_string(id));
    return e;
}

Result<std::pair<std::int64_t, std::int64_t>> Journal::idRange() {
    Statement& s = store_.cached("SELECT min(id), max(id) FROM journal");
    const Step step = s.step();
    std::optional<std::pair<std::int64_t, std::int64_t>> range;
    // min and max return one row even for an empty table, with both values NULL, so the NULL and
    // not a missing row tells that there is no history.
    if (step == Step::Row && !s.isNull(0)) range = std::make_pair(s.integer(0), s.integer(1));
    s.reset();
    if (step == Step::Failed) return s.failure().within("history: ");
    if (!range) return Status::failure(Code::NotFound, "the history is empty");
    return *range;
}

Result<std::vector<JournalEntry>> Journal::entries(const HistoryFilter& f) {
    // Unused filters bind values that let every entry through, so one statement serves all.
    Statement& s = store_.cached(std::string(kEntryColumns) +
                                 " WHERE (owner = ?1 OR ?1 = 0) AND at_time >= ?2 ORDER BY id DESC LIMIT ?3");
    // A limit of 0 bound as it stands would list nothing, so 0 and negative limits become the
    // largest integer.
    s.bind(1, f.user).bind(2, f.since).bind(3, f.limit > 0 ? f.limit : std::int64_t{INT64_MAX});
    std::vector<JournalEntry> out;
    Step step;
    while ((step = s.step()) == Step::Row) out.push_back(readEntry(s));
    s.reset();
    if (step == Step::Failed) return s.failure().within("history: ");
    return out;
}

// An empty field marks a delete or restore of the whole record. After entry 12 set "city" of user
// 7, a later "city" change and a later delete of that user are returned, but a change of another
// field is not. Oldest first, unlike entries.
Result<std::vector<JournalEntry>> Journal::laterChanges(const JournalEntry& e) {
    Statement& s = store_.cached(std::string(kEntryColumns) +
                                 " WHERE id > ?1 AND tbl = ?2 AND record = ?3 AND (field = ?4 OR field = '')"
                                 " ORDER BY id");
    s.bind(1, e.id).bind(2, e.table).bind(3, e.record).bind(4, e.field);
    std::vector<JournalEntry> out;
    Step step;
    while ((step = s.step()) == Step::Row) out.push_back(readEntry(s));
    s.reset();
    if (step == Step::Failed) return s.failure().within("history: ");
    return out;
}

Result<std::vector<KeptField>> Journal::keepRecord(const TableDef& table, std::int64_t key) {
    std::vector<KeptField> kept;
    // Selects every column and not just the catalog's fields, so that a restore can also fill
    // columns no query names.
    Statement& s =
        store_.cached("SELECT * FROM " + quoted(table.sqlTable) + " WHERE " + quoted(table.keyField) + " = ?1");
    if (!s.ok()) return s.failure();
    s.bind(1, key);
    const Step step = s.step();
    if (step == Step::Failed) return s.failure();
    if (step == Step::Done) {
        s.reset();
        return noSuchRecord(table, key);
    }
    for (int i = 0; i < s.columnCount(); ++i) {
        const std::string name = s.columnName(i);
        if (isPasswordHash(name)) continue;
        // A NULL column stays an empty optional, distinct from empty text. A card number that
        // cannot be opened is kept as empty text and does not stop the delete.
        std::optional<FieldValue> v = s.value(i);
        // The number is opened only to keep its last four digits.
        if (isCardNumber(table, name) && v && std::holds_alternative<std::string>(*v))
            v = FieldValue(lastFourDigits(store_.openCardNumber(std::get<std::string>(*v), key).value_or(std::string())));
        kept.emplace_back(name, std::move(v));
    }
    s.reset();
    return kept;
}

// An entry without a kept record gives an empty list and no error; restoreRecord is what refuses
// it.
Result<std::vector<KeptField>> Journal::keptRecord(std::int64_t entryId) {
    Statement& s = store_.cached("SELECT name, value FROM journal_kept WHERE entry = ?1 ORDER BY seq");
    s.bind(1, entryId);
    std::vector<KeptField> kept;
    Step step;
    while ((step = s.step()) == Step::Row) kept.emplace_back(s.text(0), s.variant(1));
    s.reset();
    if (step == Step::Failed) return s.failure().within("history: ");
    return kept;
}

Status Journal::restoreRecord(const TableDef& table, const std::vector<KeptField>& kept) {
    // The column names come from the table itself, never from the journal's text.
    const std::vector<std::string> columns = columnsOf(*store_.db_, table);
    // Points at the values in kept instead of copying them. Names must match exactly here,
    // including case.
    std::vector<std::pair<std::string, const std::optional<FieldValue>*>> use;
    for (const std::string& c : columns)
        for (const KeptField& f : kept)
            if (f.first == c && !isPasswordHash(c)) use.emplace_back(c, &f.second);
    if (use.empty()) return Status::failure(Code::NotFound, "the kept record is empty; nothing restored");
    std::string names, params;
    // Columns and parameters are numbered together, so use[i] is bound to parameter i + 1 below.
    for (std::size_t i = 0; i < use.size(); ++i) {
        names += (i ? ", " : "") + quoted(use[i].first);
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    // What is kept of a card number (its last four digits) is sealed again for the credit's id.
    std::int64_t id = 0;
    // A separate pass, because the id is needed for sealing and the number's column may come
    // before the key's.
    for (const auto& [name, value] : use)
        if (sameName(name, table.keyField) && *value && std::holds_alternative<std::int64_t>(**value))
            id = std::get<std::int64_t>(**value);
    // Lives outside the loop because value points at it when bind is called; kept is const and
    // cannot take the sealed text.
    std::optional<FieldValue> number;
    Statement& s = store_.cached("INSERT INTO " + quoted(table.sqlTable) + "(" + names + ") VALUES (" + params + ")");
    if (!s.ok()) return s.failure();
    for (std::size_t i = 0; i < use.size(); ++i) {
        const std::optional<FieldValue>* value = use[i].second;
        if (isCardNumber(table, use[i].first) && *value && std::holds_alternative<std::string>(**value)) {
            Result<std::string> sealed = store_.sealCardNumber(std::get<std::string>(**value), id);
            number = FieldValue(sealed ? sealed.take() : std::string());  // no key: the restored credit has no number
            value = &number;
        }
        s.bind(static_cast<int>(i + 1), *value);
    }
    if (Status r = s.run(); !r) return r;
    // An insert that ran but added no row counts as a failure, so an undo is not reported as done.
    if (s.changes() == 0) return nothingWritten(std::string(table.name) + " " + std::to_string(id));
    return Status::success();
}

Result<int> Journal::historyDays() {
    const Result<std::string> v = store_.setting("HistoryDays");
    if (!v && v.code() != Code::NotFound) return v.status().within("the kept days cannot be read: ");
    if (!v || v->empty()) return kDefaultHistoryDays;
    char* end = nullptr;
    const long days = std::strtol(v->c_str(), &end, 10);
    // The whole text must be a number: "30" gives 30, while "30 days", "-1" and a number too large
    // for long give the default. The upper bound also keeps the cast to int in range.
    if (*end != '\0' || days < 0 || days > 100000) return kDefaultHistoryDays;
    return static_cast<int>(days);
}

Result<std::int64_t> Journal::prune(std::time_t now) {
    const Result<int> days = historyDays();
    if (!days) return days.status().within("history: ");
    // Must come before the delete: with 0 days the limit would be now, and the whole past history
    // would go.
    if (*days == 0) return std::int64_t{0};
    Statement& s = store_.cached("DELETE FROM journal WHERE at_time < ?1");
    // Widened before multiplying, since 100000 days are 8640000000 seconds, more than 32 bits
    // hold. For 365 days the limit lies 31536000 seconds back; an entry exactly at the limit
    // stays.
    s.bind(1, static_cast<std::int64_t>(now) - static_cast<std::int64_t>(*days) * 86400);
    if (Status r = s.run(); !r) return r.within("history: ");
    return s.changes();
}

Status pruneHistory(Store& store, std::time_t now) {
    // Browsing a read-only database is no reason to fail the start.
    if (store.readOnly()) return Status::success();
    auto tx = store.begin();
    if (!tx) return tx.status().within("history not pruned: ");
    // The default session is enough, as pruning writes no entry of its own.
    Journal journal(store);
    Result<std::int64_t> pruned = journal.prune(now);
    if (!pruned) return pruned.status().within("history not pruned: ");
    return tx->commit();
}

}  // namespace bbs::store

#include "bbs/script/history.h"

#include <cstdio>
#include <functional>
#include <set>

#include "bbs/values/values.h"

namespace bbs::script {

using store::FieldDef;
using store::FieldKind;
using store::FieldValue;
using store::JournalAction;
using store::JournalEntry;
using store::Secret;
using store::TableDef;

namespace {

constexpr const char* kSettingsTable = "settings";

bool isCardNumber(const TableDef& t, const FieldDef& f) {
    return &t == &store::creditTable() && store::sameName(f.name, "Number");
}

// The user a record belongs to: the user himself, or the owner of a credit,
// call-log entry or mail. A read that fails fails the change: an entry under
// no user would be missing from that user's history.
bbs::Result<std::int64_t> ownerOf(store::Store& store, const TableDef& t, std::int64_t id) {
    if (&t == &store::userTable() || &t == &store::userFlagTable()) return id;
    const FieldDef* owner = t.field("UserID");
    if (!owner) return std::int64_t{0};
    const bbs::Result<FieldValue> v = store.readField(t, id, *owner);
    if (!v) return v.status().within("history: the user of " + std::string(t.name) + " " + std::to_string(id) +
                                     " could not be read: ");
    if (!std::holds_alternative<std::int64_t>(*v))
        return Status::failure(bbs::Code::Internal, "history: the user of " + std::string(t.name) + " is not a number");
    return std::get<std::int64_t>(*v);
}

std::optional<FieldValue> lastFour(const std::optional<FieldValue>& v) {
    if (!v || !std::holds_alternative<std::string>(*v)) return v;
    return FieldValue(store::lastFourDigits(std::get<std::string>(*v)));
}

// Control bytes (C0, DEL and C1) as \xNN: a history line goes to a
// terminal, and a text from the database must not steer it.
bool isControlByte(unsigned char c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

void appendEscape(std::string& out, unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    out += buf;
}

// A name on one line (a flag, a field, a login): control bytes escaped.
std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (isControlByte(c) || c == '\\') appendEscape(out, c);
        else out += static_cast<char>(c);
    }
    return out;
}

// A text on one line, in double quotes; control bytes as \n, \r, \t, \xNN,
// a backslash doubled so that no text reads as an escape, a quote as \" so
// that none ends the text early.
std::string quotedText(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (isControlByte(c)) appendEscape(out, c);
        else out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string shownValue(const JournalEntry& e, const std::optional<FieldValue>& v) {
    if (!v) return "(none)";
    if (e.secret == Secret::CardNumber) {
        const std::string& digits = std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "";
        return digits.empty() ? "(empty)" : "ending " + digits;
    }
    if (std::holds_alternative<std::string>(*v)) return quotedText(std::get<std::string>(*v));
    const std::int64_t n = std::get<std::int64_t>(*v);
    const TableDef* t = store::findTable(e.table);
    const FieldDef* f = t ? t->field(e.field) : nullptr;
    if (!f) return std::to_string(n);
    if (n == f->emptyValue() && f->kind != FieldKind::Int8) return "(empty)";
    if (n >= INT32_MIN && n <= INT32_MAX) {
        if (f->kind == FieldKind::Money) return values::formatMoney(static_cast<HostMoney>(n));
        if (f->kind == FieldKind::Date) return values::formatDateFull(static_cast<HostDate>(n));
    }
    return std::to_string(n);
}

std::string localTime(std::int64_t at) {
    const std::time_t t = static_cast<std::time_t>(at);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// "pid 812 instance 2 (root) sysop alice": the process and instance tell two
// sysops apart even under one OS user; then the signed-in sysop, if any.
std::string who(const store::Session& s) {
    std::string w = s.pid > 0 ? "pid " + std::to_string(s.pid) + " " : "";
    w += s.instance > 0 ? "instance " + std::to_string(s.instance) : "host";
    if (!s.osUser.empty()) w += " (" + printable(s.osUser) + ")";
    if (!s.sysop.empty()) w += " sysop " + printable(s.sysop);
    return w;
}

// What the entry did, without time and session.
std::string describe(const JournalEntry& e) {
    // Every name from the database is printed escaped: another program may have written it.
    const std::string table = printable(e.table), field = printable(e.field);
    const std::string where = e.table == kSettingsTable ? table : table + " " + std::to_string(e.record);
    std::string d = std::string(store::storedText(e.action)) + " " + where;
    switch (e.action) {
    case JournalAction::Set:
        d += " " + field + ": ";
        if (e.secret == Secret::Password) d += "password changed";
        else d += shownValue(e, e.before) + " -> " + shownValue(e, e.after);
        break;
    case JournalAction::SetFlag:
    case JournalAction::ClearFlag: d += ": " + field; break;
    case JournalAction::Delete: d += " (record kept)"; break;
    case JournalAction::Restore:
    case JournalAction::Unknown: break;
    }
    if (e.undoes) d += " (undo of #" + std::to_string(e.undoes) + ")";
    return d;
}

// What an entry changed, for messages: "user 17 CallTime", "SystemName", "mail 9".
std::string whatItChanged(const JournalEntry& e) {
    if (e.field.empty()) return printable(e.table) + " " + std::to_string(e.record);
    if (e.table == kSettingsTable) return printable(e.field);
    return printable(e.table) + " " + std::to_string(e.record) + " " + printable(e.field);
}

std::string changedSince(const JournalEntry& e, const std::string& what, std::int64_t by) {
    std::string m = "entry #" + std::to_string(e.id) + ": " + what + " has changed since";
    if (by) m += " (entry #" + std::to_string(by) + ")";
    return m + "; not undone";
}

std::string sameText(const FieldValue& v) {
    return std::holds_alternative<std::int64_t>(v) ? std::to_string(std::get<std::int64_t>(v)) : std::get<std::string>(v);
}

// A question the database could not answer (rather than answered no).
bool unanswered(const Status& s) { return !s && s.code != bbs::Code::NotFound; }

// A credit, call-log entry or mail is put back only for a user who is there:
// otherwise the sysop learns which user and which entry would bring him back.
Status ownerStillThere(store::Store& store, store::Journal& journal, const TableDef& t, const JournalEntry& e,
                       const std::vector<store::KeptField>& kept) {
    if (&t == &store::userTable()) return Status::success();
    for (const store::KeptField& f : kept) {
        if (!store::sameName(f.first, "UserID") || !f.second || !std::holds_alternative<std::int64_t>(*f.second))
            continue;
        const std::int64_t user = std::get<std::int64_t>(*f.second);
        const Status there = store.exists(store::userTable(), user);
        if (there) return Status::success();
        if (unanswered(there))
            return Status::failure(there.code, "entry #" + std::to_string(e.id) + ": " + there.message + "; not undone");
        std::string m = "entry #" + std::to_string(e.id) + ": " + printable(e.table) + " " + std::to_string(e.record) +
                        " belonged to user " + std::to_string(user) + ", who no longer exists; ";
        store::HistoryFilter about;
        about.user = user;
        const auto entries = journal.entries(about);
        if (!entries) return entries.status().within("entry #" + std::to_string(e.id) + ": ");
        for (const JournalEntry& d : *entries)
            if (d.action == JournalAction::Delete && d.table == store::userTable().name && d.record == user)
                return Status::failure(bbs::Code::Conflict, m + "undo the user's delete (entry #" + std::to_string(d.id) +
                                       ") first, then this one; not undone");
        return Status::failure(bbs::Code::Conflict, m + "it was removed outside this history, and the record cannot be put back "
                                   "without its user; not undone");
    }
    return Status::success();
}

// One undo under way, inside the open transaction: the entry taken back,
// the entry that records the undo, and a note for the sysop.
struct Undoing {
    store::Store& store;
    store::Journal& journal;
    const JournalEntry& e;
    JournalEntry undo;
    std::string note;
    std::string name;  // "entry #12"
    std::string what;  // what it changed, for messages: "user 17 CallTime", "SystemName", "mail 9"

    Status refuse(bbs::Code code, const std::string& why) const {
        return Status::failure(code, name + ": " + why + "; not undone");
    }
    Status changed() const { return Status::failure(bbs::Code::Conflict, changedSince(e, what, 0)); }
    // The database could not answer: its own failure, as the entry's.
    Status failed(const Status& s) const { return refuse(s.code, s.message); }
    // Journals the undo, then makes it.
    Status record(JournalAction action, const std::function<Status()>& make,
                  const std::vector<store::KeptField>& kept = {}) {
        undo.action = action;
        Status s = journal.append(undo, kept);
        return s ? make() : s;
    }
    // What record() gave, as the entry's. A write that found its record gone
    // (deleted after it was read, by a program that does not take the host's
    // write lock) is refused as gone, the words for a record not there at
    // the start; the transaction then rolls back, the undo's entry with it.
    Status made(const Status& s) const { return s ? s : failed(s); }
    Status made(const Status& s, const Status& gone) const { return store::isNoSuchRecord(s) ? gone : made(s); }
};

// Refused before anything is read: values the history does not keep, and a
// later change that still stands over this one.
Status standsInTheWay(Undoing& u) {
    const JournalEntry& e = u.e;
    if (e.secret == Secret::Password)
        return u.refuse(bbs::Code::Invalid, "a password change cannot be undone (the history keeps no password)");
    if (e.secret == Secret::CardNumber)
        return u.refuse(bbs::Code::Invalid,
                        "the history keeps only the last four digits of a card number, so this change cannot be undone");
    // A later change that was itself undone no longer stands in the way,
    // nor does its undo (unless that was undone in turn: newest first).
    const bbs::Result<std::vector<JournalEntry>> changes = u.journal.laterChanges(e);
    if (!changes) return u.failed(changes.status());
    const std::vector<JournalEntry>& later = *changes;
    std::set<std::int64_t> cancelled;
    for (auto it = later.rbegin(); it != later.rend(); ++it) {
        if (cancelled.count(it->id) || it->undoes == 0 || it->undoes == e.id) continue;
        for (const JournalEntry& l : later)
            if (l.id == it->undoes) {
                cancelled.insert(it->id);
                cancelled.insert(l.id);
            }
    }
    for (const JournalEntry& l : later) {
        if (cancelled.count(l.id)) continue;
        if (l.undoes == e.id) return u.refuse(bbs::Code::Conflict, "already undone by entry #" + std::to_string(l.id));
        return Status::failure(bbs::Code::Conflict, changedSince(e, u.what, l.id));
    }
    return Status::success();
}

Status takeBackSetting(Undoing& u) {
    const JournalEntry& e = u.e;
    if (!e.before || !e.after) return u.refuse(bbs::Code::Invalid, "no value kept");
    const bbs::Result<std::string> now = u.store.setting(e.field);
    if (unanswered(now.status())) return u.failed(now.status());
    if (!now || *now != sameText(*e.after)) return u.changed();
    u.undo.before = FieldValue(*now);
    u.undo.after = e.before;
    return u.made(u.record(JournalAction::Set, [&] { return u.store.setSetting(e.field, *e.before); }));
}

Status takeBackSet(Undoing& u, const TableDef& t) {
    const JournalEntry& e = u.e;
    const FieldDef* f = t.field(e.field);
    if (!f || !e.before || !e.after) return u.refuse(bbs::Code::Invalid, "no value kept for " + u.what);
    const bbs::Result<FieldValue> now = u.store.readField(t, e.record, *f);
    if (unanswered(now.status())) return u.failed(now.status());
    const Status gone = u.refuse(bbs::Code::NotFound, u.what + " no longer exists");
    if (!now) return gone;
    if (*now != *e.after) return u.changed();
    u.undo.before = *now;
    u.undo.after = e.before;
    return u.made(u.record(JournalAction::Set, [&] { return u.store.writeField(t, e.record, *f, *e.before); }), gone);
}

Status takeBackFlag(Undoing& u) {
    const JournalEntry& e = u.e;
    const bool wasSet = e.action == JournalAction::SetFlag;
    const std::string user = "user " + std::to_string(e.record);
    const Status there = u.store.exists(store::userTable(), e.record);
    if (unanswered(there)) return u.failed(there);
    if (!there) return u.refuse(bbs::Code::NotFound, user + " no longer exists");
    const Status held = u.store.hasFlag(e.record, e.field);
    if (unanswered(held)) return u.failed(held);
    if (held.ok() != wasSet) return Status::failure(bbs::Code::Conflict, changedSince(e, "flag " + printable(e.field), 0));
    if (!wasSet) {
        const bbs::Result<std::vector<std::string>> flags = u.store.flags(e.record);
        if (!flags) return u.failed(flags.status());
        if (flags->size() >= store::kMaxFlags)
            return u.refuse(bbs::Code::Conflict, user + " already has " + std::to_string(store::kMaxFlags) + " flags");
    }
    if (wasSet) return u.made(u.record(JournalAction::ClearFlag, [&] { return u.store.removeFlag(e.record, e.field); }));
    return u.made(u.record(JournalAction::SetFlag, [&] { return u.store.addFlag(e.record, e.field); }));
}

Status takeBackDelete(Undoing& u, const TableDef& t) {
    const JournalEntry& e = u.e;
    const Status there = u.store.exists(t, e.record);
    if (unanswered(there)) return u.failed(there);
    if (there) return u.refuse(bbs::Code::Conflict, u.what + " exists again");
    const bbs::Result<std::vector<store::KeptField>> keptRead = u.journal.keptRecord(e.id);
    if (!keptRead) return u.failed(keptRead.status());
    const std::vector<store::KeptField>& kept = *keptRead;
    if (Status s = ownerStillThere(u.store, u.journal, t, e, kept); !s) return s;
    Status s = u.made(u.record(JournalAction::Restore, [&] { return u.journal.restoreRecord(t, kept); }));
    if (s && &t == &store::creditTable())
        for (const store::KeptField& f : kept)
            if (store::sameName(f.first, "Number") && f.second && !sameText(*f.second).empty())
                u.note = "; its card number was kept as the last four digits only";
    return s;
}

Status takeBackRestore(Undoing& u, const TableDef& t) {
    const JournalEntry& e = u.e;
    const Status there = u.store.exists(t, e.record);
    if (unanswered(there)) return u.failed(there);
    if (!there) return u.changed();
    const bbs::Result<std::vector<store::KeptField>> kept = u.journal.keepRecord(t, e.record);
    if (!kept) return u.failed(kept.status());
    return u.made(u.record(JournalAction::Delete, [&] { return u.store.deleteRecord(t, e.record); }, *kept), u.changed());
}

// The undo of one entry inside the open transaction.
Status takeBack(Undoing& u) {
    if (Status s = standsInTheWay(u); !s) return s;
    const JournalEntry& e = u.e;
    u.undo.table = e.table;
    u.undo.record = e.record;
    u.undo.owner = e.owner;
    u.undo.field = e.field;
    u.undo.undoes = e.id;
    if (e.table == kSettingsTable) return takeBackSetting(u);
    const TableDef* t = store::findTable(e.table);
    if (!t) return u.refuse(bbs::Code::NotFound, "no table '" + printable(e.table) + "'");
    switch (e.action) {
    case JournalAction::Set: return takeBackSet(u, *t);
    case JournalAction::SetFlag:
    case JournalAction::ClearFlag: return takeBackFlag(u);
    case JournalAction::Delete: return takeBackDelete(u, *t);
    case JournalAction::Restore: return takeBackRestore(u, *t);
    case JournalAction::Unknown: break;
    }
    return Status::failure(bbs::Code::Invalid, u.name + ": what it did cannot be undone");
}

}  // namespace

JournalEntry fieldSetEntry(const Change& ch, std::int64_t owner) {
    JournalEntry e;
    e.action = JournalAction::Set;
    e.table = ch.table->name;
    e.record = ch.id;
    e.owner = owner;
    e.field = ch.field->name;
    if (ch.field->kind == FieldKind::Password) {
        e.secret = Secret::Password;  // no value at all, not even the placeholder
    } else if (isCardNumber(*ch.table, *ch.field)) {
        e.secret = Secret::CardNumber;
        e.before = lastFour(ch.before);
        e.after = lastFour(ch.after);
    } else {
        e.before = ch.before;
        e.after = ch.after;
    }
    return e;
}

Status journalChange(store::Journal& journal, const Change& ch) {
    store::Store& store = journal.store();
    JournalEntry e;
    switch (ch.kind) {
    case Change::Kind::SetSetting:
        e.action = JournalAction::Set;
        e.table = kSettingsTable;
        e.field = ch.name;
        e.before = ch.before;
        e.after = ch.after;
        return journal.append(e);
    case Change::Kind::SetField: {
        const bbs::Result<std::int64_t> owner = ownerOf(store, *ch.table, ch.id);
        if (!owner) return owner.status();
        e = fieldSetEntry(ch, *owner);
        return journal.append(e);
    }
    case Change::Kind::AddFlag:
    case Change::Kind::RemoveFlag:
        e.action = ch.kind == Change::Kind::AddFlag ? JournalAction::SetFlag : JournalAction::ClearFlag;
        e.table = store::userTable().name;
        e.record = ch.id;
        e.owner = ch.id;
        e.field = ch.name;
        return journal.append(e);
    case Change::Kind::DeleteRecord: {
        e.action = JournalAction::Delete;
        e.table = ch.table->name;
        e.record = ch.id;
        const bbs::Result<std::int64_t> owner = ownerOf(store, *ch.table, ch.id);
        if (!owner) return owner.status();
        e.owner = *owner;
        const bbs::Result<std::vector<store::KeptField>> kept = journal.keepRecord(*ch.table, ch.id);
        if (!kept) return kept.status().within("history: the record to delete could not be read: ");
        return journal.append(e, *kept);
    }
    }
    return Status::failure(bbs::Code::Internal, "history: unknown change");
}

std::string historyLine(const JournalEntry& e) {
    return "#" + std::to_string(e.id) + "  " + localTime(e.at) + "  " + who(e.session) + "  " + describe(e);
}

bbs::Result<std::vector<std::string>> historyLines(store::Store& store, const store::HistoryFilter& filter) {
    store::Journal journal(store);
    const auto entries = journal.entries(filter);
    if (!entries) return entries.status();
    std::vector<std::string> lines;
    for (const JournalEntry& e : *entries) lines.push_back(historyLine(e));
    return lines;
}

std::optional<std::int64_t> parseHistoryDate(const std::string& text) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    std::optional<HostDate> date;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3 && text.size() == 10)
        date = values::makeDate(values::CivilTime{y, m, d, 0, 0});
    else
        date = values::parseDate(text);
    if (!date) return std::nullopt;
    const values::CivilTime c = values::civil(*date);
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

Status undoEntry(store::Store& store, const store::Session& session, std::int64_t entryId) {
    auto tx = store.begin();
    if (!tx) return tx.status().within("not undone: ");
    store::Journal journal(store, session);
    const bbs::Result<JournalEntry> e = journal.entry(entryId);
    if (unanswered(e.status())) return e.status().within("not undone: ");
    if (!e) {
        const auto range = journal.idRange();
        if (unanswered(range.status())) return range.status().within("not undone: ");
        std::string m = "no history entry #" + std::to_string(entryId);
        if (!range) m += " (the history is empty)";
        else m += " (the history holds #" + std::to_string(range->first) + " to #" + std::to_string(range->second) +
                  "; bbshost --db DB history lists them)";
        return Status::failure(bbs::Code::NotFound, m + "; not undone");
    }
    Undoing u{store, journal, *e, {}, {}, "entry #" + std::to_string(e->id), whatItChanged(*e)};
    Status s = takeBack(u);
    if (!s) return s;  // the transaction rolls back
    s = tx->commit();
    if (!s) return s.within("not undone: ");
    return Status::success("undid #" + std::to_string(e->id) + " as #" + std::to_string(u.undo.id) + ": " +
                           describe(u.undo) + u.note);
}

}  // namespace bbs::script

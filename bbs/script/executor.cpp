#include "bbs/script/executor.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include "bbs/script/history.h"
#include "bbs/script/secrets.h"
#include "bbs/values/values.h"

namespace bbs::script {

using store::FieldDef;
using store::FieldKind;
using store::FieldValue;
using store::TableDef;

namespace {

constexpr std::size_t kSystemNameWidth = 100;

// Digits with an optional leading minus; false for anything else.
bool parseNumber(const std::string& s, std::int64_t& out, bool& tooLong) {
    tooLong = false;
    std::size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    std::int64_t v = 0;
    for (std::size_t k = i; k < s.size(); ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        if (v > 100000000000LL) tooLong = true;
        else v = v * 10 + (s[k] - '0');
    }
    out = i ? -v : v;
    return true;
}

void range(const FieldDef& f, std::int64_t& lo, std::int64_t& hi) {
    switch (f.kind) {
    case FieldKind::Int8: lo = 0; hi = 255; break;
    case FieldKind::Int16: lo = INT16_MIN; hi = INT16_MAX; break;
    default: lo = INT32_MIN; hi = INT32_MAX; break;
    }
}

bool parseRecordId(const std::string& s, std::int64_t& id) {
    bool tooLong = false;
    return parseNumber(s, id, tooLong) && !tooLong && id >= INT32_MIN && id <= INT32_MAX;
}

bool flagCharactersOk(const std::string& flag) { return flag.find_first_of("()[],\"") == std::string::npos; }

// The commands' names for the tables ("credit" where queries say "Credit").
const char* commandName(const TableDef& t) {
    if (&t == &store::creditTable()) return "credit";
    return t.name;
}


// What checking one command gave: the change to apply, or the outcome that
// stands instead (Rejected or Unchanged, with its message).
struct Plan {
    std::optional<Change> change;
    Outcome::Result result = Outcome::Result::Rejected;
    std::string message;
    std::optional<MissingRecord> missing;
    // A Password change's new password: it travels beside the change, never
    // in it, and is wiped with the plan.
    std::string password;

    Plan() = default;
    Plan(Plan&&) = default;
    ~Plan() { wipe(password); }
};

Plan refused(std::string message) {
    Plan p;
    p.message = std::move(message);
    return p;
}

Plan unchanged(std::string message) {
    Plan p;
    p.result = Outcome::Result::Unchanged;
    p.message = std::move(message);
    return p;
}

// Refused because the record it names is not there (deleted since it was shown, as a rule).
Plan missing(const TableDef& t, std::int64_t id, bool deleting, std::string message) {
    Plan p = refused(std::move(message));
    p.missing = MissingRecord{&t, id, deleting};
    return p;
}

// The record a command names is not there (the sysop hears it was deleted),
// or the database could not say.
Plan notThere(const Status& there, const TableDef& t, std::int64_t id, bool deleting, const std::string& what,
              const char* outcome) {
    if (there.code == bbs::Code::NotFound)
        return missing(t, id, deleting, what + ": no such record; " + outcome);
    return refused(what + ": " + there.message + "; " + outcome);
}

// A change the store failed to make. A write that found its record gone (a
// program that does not take the host's write lock deleted it after it was
// checked) is refused as a command whose record is not there at the start.
Plan notMade(const Change& ch, const Status& s) {
    const bool deleting = ch.kind == Change::Kind::DeleteRecord;
    if ((deleting || ch.kind == Change::Kind::SetField) && store::isNoSuchRecord(s)) {
        const std::string record = std::string(commandName(*ch.table)) + " " + std::to_string(ch.id);
        return deleting ? notThere(s, *ch.table, ch.id, true, "delete: " + record, "nothing deleted")
                        : notThere(s, *ch.table, ch.id, false, record, "not saved");
    }
    return refused(s.message + "; not saved");
}

Plan planned(Change change) {
    Plan p;
    p.change = std::move(change);
    return p;
}

// A change whose value is the one there already changes nothing.
Plan unlessSame(Change ch, const std::string& what) {
    if (ch.before == ch.after) return unchanged(what + ": unchanged");
    return planned(std::move(ch));
}

// The field named by a command that sets one, with its table and record;
// null when the command is refused before any record is read.
const FieldDef* fieldSet(const Command& c, const TableDef*& table, std::int64_t& id) {
    table = c.verb == Verb::Set ? store::findTable(c.table) : nullptr;
    if (!table || table == &store::userFlagTable() || !parseRecordId(c.id, id)) return nullptr;
    const FieldDef* f = table->field(c.field);
    return f && f->writable ? f : nullptr;
}

// The records a text of field sets names, each read once with every field
// the text sets and its owner: whether it is there, and each value before.
// A value set by an earlier command of the text is what a later one finds.
class KnownRecords {
public:
    // False when a record could not be read (for another reason than not being there).
    bool read(store::Store& store, const std::vector<Piece>& pieces) {
        for (const Piece& p : pieces) {
            const TableDef* t = nullptr;
            std::int64_t id = 0;
            const FieldDef* f = p.ok() ? fieldSet(p.command, t, id) : nullptr;
            if (!f) continue;
            Record& r = records_[{t, id}];
            if (f->kind != FieldKind::Password && std::find(r.fields.begin(), r.fields.end(), f) == r.fields.end())
                r.fields.push_back(f);
        }
        for (auto& entry : records_) {
            // Not a structured binding: a lambda may not capture one before C++20.
            const auto& where = entry.first;
            Record& r = entry.second;
            const TableDef& t = *where.first;
            const FieldDef* owner = &t == &store::userTable() ? nullptr : t.field("UserID");
            if (owner && std::find(r.fields.begin(), r.fields.end(), owner) == r.fields.end()) r.fields.push_back(owner);
            r.values.resize(r.fields.size());
            r.there = store.readRecord(t, where.second, r.fields, [&](const store::Row& row) {
                for (std::size_t i = 0; i < r.fields.size(); ++i)
                    r.values[i] = r.fields[i]->isNumber() ? FieldValue(row.integer(static_cast<int>(i)))
                                                          : FieldValue(row.text(static_cast<int>(i)));
            });
            if (!r.there && r.there.code != bbs::Code::NotFound) return false;
        }
        return true;
    }
    // Whether the record is there; null for one not read.
    const Status* there(const TableDef& t, std::int64_t id) const {
        const auto it = records_.find({&t, id});
        return it == records_.end() ? nullptr : &it->second.there;
    }
    // The field's value now; null for one not read.
    FieldValue* value(const TableDef& t, std::int64_t id, const FieldDef& f) {
        const auto it = records_.find({&t, id});
        if (it == records_.end()) return nullptr;
        const auto at = std::find(it->second.fields.begin(), it->second.fields.end(), &f);
        return at == it->second.fields.end() ? nullptr : &it->second.values[at - it->second.fields.begin()];
    }
    // The user the record belongs to, as the journal names him; none when
    // the record was not read, so no entry is written under no user.
    std::optional<std::int64_t> owner(const TableDef& t, std::int64_t id) {
        if (&t == &store::userTable()) return id;
        const Status* read = there(t, id);
        const FieldDef* f = t.field("UserID");
        const FieldValue* v = read && *read && f ? value(t, id, *f) : nullptr;
        if (!v || !std::holds_alternative<std::int64_t>(*v)) return std::nullopt;
        return std::get<std::int64_t>(*v);
    }
    void wrote(const Change& ch) {
        if (FieldValue* v = value(*ch.table, ch.id, *ch.field)) *v = *ch.after;
    }

private:
    struct Record {
        std::vector<const FieldDef*> fields;
        std::vector<FieldValue> values;
        Status there;
    };
    std::map<std::pair<const TableDef*, std::int64_t>, Record> records_;
};

// A field's change, its value before read from the record (or known already).
Plan unlessStored(store::Store& store, Change ch, KnownRecords* known) {
    const std::string what = ch.field->name;
    if (const FieldValue* v = known ? known->value(*ch.table, ch.id, *ch.field) : nullptr) {
        ch.before = *v;
        return unlessSame(std::move(ch), what);
    }
    bbs::Result<FieldValue> now = store.readField(*ch.table, ch.id, *ch.field);
    if (!now) return refused(what + ": " + now.message() + "; not saved");
    ch.before = now.take();
    return unlessSame(std::move(ch), what);
}

Plan planSetting(store::Store& store, const Command& c) {
    if (!store::sameName(c.field, "SystemName"))
        return refused("settings: '" + c.field + "' cannot be changed by command; not saved");
    if (!c.quoted) return refused("SystemName: a text is written in double quotes; not saved");
    if (c.value.size() > kSystemNameWidth - 1)
        return refused("SystemName: " + std::to_string(c.value.size()) + " characters, at most " +
                       std::to_string(kSystemNameWidth - 1) + " fit; not saved");
    // Unset reads as empty; one that cannot be read is not taken for empty.
    bbs::Result<std::string> now = store.setting("SystemName");
    if (!now && now.code() != bbs::Code::NotFound) return refused("SystemName: " + now.message() + "; not saved");
    Change ch;
    ch.kind = Change::Kind::SetSetting;
    ch.name = "SystemName";
    ch.before = FieldValue(now.value_or(std::string()));
    ch.after = FieldValue(c.value);
    return unlessSame(std::move(ch), "SystemName");
}

// set of a number field: digits that fit the field's range.
Plan planNumber(store::Store& store, const Command& c, Change ch, KnownRecords* known) {
    const FieldDef& f = *ch.field;
    const std::string fname = f.name;
    if (c.quoted && !c.quotedAssignment) return refused(fname + ": a number is written without quotes; not saved");
    std::int64_t v = 0;
    bool tooLong = false;
    if (!parseNumber(c.value, v, tooLong)) return refused(fname + ": '" + c.value + "' is not a number; not saved");
    std::int64_t lo, hi;
    range(f, lo, hi);
    if (tooLong || v < lo || v > hi)
        return refused(fname + ": " + c.value + " is out of range (" + std::to_string(lo) + " to " +
                       std::to_string(hi) + "); not saved");
    if (f.kind == FieldKind::Date && v == values::kUnreadableDate)
        return refused(fname + ": the date typed could not be read (type it as " + values::kDateForms + "); not saved");
    ch.after = FieldValue(v);
    return unlessStored(store, std::move(ch), known);
}

// set of a text field, the password among them: a quoted text that fits.
Plan planText(store::Store& store, const Command& c, Change ch, KnownRecords* known) {
    const FieldDef& f = *ch.field;
    const std::string fname = f.name;
    if (!c.quoted) return refused(fname + ": a text is written in double quotes; not saved");
    std::string text = c.value;
    if (c.quotedAssignment && text.size() >= 2 && text.front() == ' ' && text.back() == ' ')
        text = text.substr(1, text.size() - 2);
    const bool password = f.kind == FieldKind::Password;
    if (password && text.empty()) return refused("Password: an empty password is not allowed; not saved");
    if (password && text == store::kPasswordPlaceholder) return unchanged("Password: unchanged");
    if (text.size() > f.width - 1u)
        return refused(fname + ": " + std::to_string(text.size()) + " characters, at most " +
                       std::to_string(f.width - 1) + " fit; not saved");
    if (std::memchr(text.data(), '\0', text.size())) return refused(fname + ": the text holds a NUL character; not saved");
    if (password) {
        // The password itself never leaves the executor in a Change.
        ch.before = ch.after = FieldValue(std::string(store::kPasswordPlaceholder));
        Plan p = planned(std::move(ch));
        p.password = std::move(text);
        return p;
    }
    ch.after = FieldValue(std::move(text));
    return unlessStored(store, std::move(ch), known);
}

Plan planSet(store::Store& store, const Command& c, KnownRecords* known = nullptr) {
    const TableDef* t = store::findTable(c.table);
    if (!t) return refused("set: no table '" + c.table + "'; not saved");
    if (t == &store::userFlagTable()) return refused("userflag: flags are changed with setflag and clearflag; not saved");
    const std::string table = commandName(*t);
    std::int64_t id = 0;
    if (!parseRecordId(c.id, id)) return refused(table + ": '" + c.id + "' is not a record id; not saved");
    const FieldDef* f = t->field(c.field);
    if (!f) return refused(table + ": no field '" + c.field + "'; not saved");
    if (!f->writable) return refused(std::string(f->name) + ": cannot be changed; not saved");
    const Status* knownThere = known ? known->there(*t, id) : nullptr;
    if (const Status there = knownThere ? *knownThere : store.exists(*t, id); !there)
        return notThere(there, *t, id, false, table + " " + std::to_string(id), "not saved");
    Change ch;
    ch.kind = Change::Kind::SetField;
    ch.table = t;
    ch.id = id;
    ch.field = f;
    return f->isNumber() ? planNumber(store, c, std::move(ch), known) : planText(store, c, std::move(ch), known);
}

Plan planFlag(store::Store& store, const Command& c) {
    const bool set = c.verb == Verb::SetFlag;
    const std::string verb = set ? "setflag" : "clearflag";
    std::int64_t id = 0;
    if (!parseRecordId(c.id, id)) return refused(verb + ": '" + c.id + "' is not a user id; not saved");
    const std::string user = "user " + std::to_string(id);
    if (const Status there = store.exists(store::userTable(), id); !there)
        return notThere(there, store::userTable(), id, false, verb + ": " + user, "not saved");
    if (c.value.empty()) return refused(verb + ": the flag is empty; not saved");
    if (c.value.size() > store::kFlagWidth - 1)
        return refused(verb + ": '" + c.value + "' is longer than " + std::to_string(store::kFlagWidth - 1) +
                       " characters; not saved");
    if (!flagCharactersOk(c.value)) return refused(verb + ": '" + c.value + "' holds a character a flag cannot hold; not saved");
    const Status held = store.hasFlag(id, c.value);
    if (!held && held.code != bbs::Code::NotFound) return refused(verb + ": " + held.message + "; not saved");
    const bool has = held.ok();
    if (set && has) return unchanged("setflag: " + user + " already has flag " + c.value);
    if (!set && !has) return unchanged("clearflag: " + user + " has no flag " + c.value);
    if (set) {
        const bbs::Result<std::vector<std::string>> flags = store.flags(id);
        if (!flags) return refused(verb + ": " + flags.message() + "; not saved");
        if (flags->size() >= store::kMaxFlags)
            return refused("setflag: " + user + " already has " + std::to_string(store::kMaxFlags) + " flags; not saved");
    }
    Change ch;
    ch.kind = set ? Change::Kind::AddFlag : Change::Kind::RemoveFlag;
    ch.table = &store::userTable();
    ch.id = id;
    ch.name = c.value;
    return planned(std::move(ch));
}

Plan planDelete(store::Store& store, const Command& c) {
    const TableDef* t = store::findTable(c.table);
    if (!t) return refused("delete: no table '" + c.table + "'; nothing deleted");
    if (t == &store::userTable() || t == &store::userFlagTable())
        return refused(std::string("delete: ") + t->name + " records are not deleted by command; nothing deleted");
    std::int64_t id = 0;
    if (!parseRecordId(c.id, id)) return refused("delete: '" + c.id + "' is not a record id; nothing deleted");
    if (const Status there = store.exists(*t, id); !there)
        return notThere(there, *t, id, true, std::string("delete: ") + commandName(*t) + " " + std::to_string(id),
                        "nothing deleted");
    Change ch;
    ch.kind = Change::Kind::DeleteRecord;
    ch.table = t;
    ch.id = id;
    return planned(std::move(ch));
}

// Checks one command and turns it into the change it makes.
Plan plan(store::Store& store, const Command& c) {
    switch (c.verb) {
    case Verb::SetSetting: return planSetting(store, c);
    case Verb::Set: return planSet(store, c);
    case Verb::SetFlag:
    case Verb::ClearFlag: return planFlag(store, c);
    case Verb::Delete: return planDelete(store, c);
    }
    return refused("not a command; skipped");
}

// A piece checked: its outcome unless it makes a change, and the plan of
// the change it makes (none when it is refused, or changes nothing, or the
// observer keeps the field as it is). With known, a set finds its record there.
Plan checked(store::Store& store, ChangeObserver* observer, const Piece& p, Outcome& out, KnownRecords* known) {
    out.command = p.command.text;
    hidePasswords(out.command);
    if (!p.ok()) {
        out.message = p.error;
        return Plan();
    }
    Plan planned = known ? planSet(store, p.command, known) : plan(store, p.command);
    if (!planned.change) {
        out.result = planned.result;
        out.message = std::move(planned.message);
        out.missing = planned.missing;
    } else if (observer && observer->keeps(*planned.change, out.message)) {
        out.result = Outcome::Result::Unchanged;
        planned.change.reset();
    }
    return planned;
}

// A change of a text of sets, with the user its record belongs to when it was planned.
struct PlannedSet {
    Plan plan;
    std::int64_t owner = 0;
};

// The changes of a text of sets with a few statements: the journal's
// entries, then one UPDATE a record, then each new password.
Status writeTogether(store::Store& store, store::Journal& journal, const std::vector<PlannedSet>& sets) {
    std::vector<store::JournalEntry> entries;
    std::vector<std::tuple<const TableDef*, std::int64_t, store::Store::FieldValues>> records;
    for (const PlannedSet& set : sets) {
        const Change& ch = *set.plan.change;
        entries.push_back(fieldSetEntry(ch, set.owner));
        if (ch.field->kind == FieldKind::Password) continue;
        auto r = std::find_if(records.begin(), records.end(), [&](const auto& w) {
            return std::get<0>(w) == ch.table && std::get<1>(w) == ch.id;
        });
        if (r == records.end()) r = records.insert(records.end(), {ch.table, ch.id, {}});
        store::Store::FieldValues& values = std::get<2>(*r);
        // A field set twice by one text ends with its last value.
        auto v = std::find_if(values.begin(), values.end(), [&](const auto& fv) { return fv.first == ch.field; });
        if (v == values.end()) values.emplace_back(ch.field, *ch.after);
        else v->second = *ch.after;
    }
    Status s = entries.empty() ? Status::success() : journal.appendAll(entries);
    for (const auto& [table, id, values] : records)
        if (s) s = store.writeFields(*table, id, values);
    for (const PlannedSet& set : sets)
        if (s && set.plan.change->field->kind == FieldKind::Password) s = store.setPassword(set.plan.change->id, set.plan.password);
    return s;
}

}  // namespace

int ExecuteResult::applied() const {
    int n = 0;
    for (const Outcome& o : outcomes) n += o.result == Outcome::Result::Applied;
    return n;
}

int ExecuteResult::rejected() const {
    int n = 0;
    for (const Outcome& o : outcomes) n += o.result == Outcome::Result::Rejected || o.result == Outcome::Result::NotSaved;
    return n;
}

std::string ExecuteResult::messages() const {
    std::string all;
    if (!notice.empty()) all += notice + "\n";
    if (!failure.ok()) all += failure.message + "\n";
    for (const Outcome& o : outcomes)
        if (!o.message.empty()) all += o.message + "\n";
    return all;
}

Status ObserverList::onChange(const Change& change) {
    for (ChangeObserver* o : observers_) {
        Status s = o->onChange(change);
        if (!s) return s;
    }
    return Status::success();
}

bool ObserverList::keeps(const Change& change, std::string& note) {
    for (ChangeObserver* o : observers_)
        if (o->keeps(change, note)) return true;
    return false;
}

void ObserverList::applied(const Change& change) {
    for (ChangeObserver* o : observers_) o->applied(change);
}

void ObserverList::rolledBack() {
    for (ChangeObserver* o : observers_) o->rolledBack();
}

Executor::Executor(store::Store& store, ChangeObserver* observer, store::Session session)
    : store_(store), observer_(observer), journal_(store, std::move(session)) {}

Status Executor::apply(const Change& ch, const std::string& password) {
    switch (ch.kind) {
    case Change::Kind::SetField:
        if (ch.field->kind == FieldKind::Password) return store_.setPassword(ch.id, password);
        return store_.writeField(*ch.table, ch.id, *ch.field, *ch.after);
    case Change::Kind::SetSetting: return store_.setSetting(ch.name, *ch.after);
    case Change::Kind::AddFlag: return store_.addFlag(ch.id, ch.name);
    case Change::Kind::RemoveFlag: return store_.removeFlag(ch.id, ch.name);
    case Change::Kind::DeleteRecord: return store_.deleteRecord(*ch.table, ch.id);
    }
    return Status::failure(bbs::Code::Internal, "unknown change");
}

void Executor::applyInTurn(const std::vector<Piece>& pieces, ExecuteResult& result) {
    for (const Piece& p : pieces) {
        Outcome out;
        const Plan planned = checked(store_, observer_, p, out, nullptr);
        if (planned.change) {
            const Change& ch = *planned.change;
            Status s = store_.savepoint();
            if (s && observer_) s = observer_->onChange(ch);
            if (s) s = journalChange(journal_, ch);
            const bool writing = s.ok();  // a failure from here on is the write's
            if (s) s = apply(ch, planned.password);
            if (s) s = store_.releaseSavepoint();
            if (s) {
                out.result = Outcome::Result::Applied;
                if (observer_) observer_->applied(ch);
            } else {
                // The transaction goes on without this command (its entry
                // too); a savepoint that cannot be rolled back to fails the
                // commit, and with it the text.
                (void)store_.rollbackToSavepoint();
                Plan refusal = writing ? notMade(ch, s) : refused(s.message + "; not saved");
                out.result = Outcome::Result::Rejected;
                out.message = std::move(refusal.message);
                out.missing = refusal.missing;
            }
        }
        result.outcomes.push_back(std::move(out));
    }
}

bool Executor::applyTogether(const std::vector<Piece>& pieces, ExecuteResult& result) {
    KnownRecords known;
    bool ok = known.read(store_, pieces);
    std::vector<Outcome> outcomes;
    std::vector<PlannedSet> sets;
    for (std::size_t i = 0; ok && i < pieces.size(); ++i) {
        Outcome out;
        PlannedSet set{checked(store_, observer_, pieces[i], out, &known)};
        if (set.plan.change) {
            const Change& ch = *set.plan.change;
            if (const Status s = observer_ ? observer_->onChange(ch) : Status::success(); !s) {
                out.result = Outcome::Result::Rejected;
                out.message = s.message + "; not saved";
            } else {
                // A user not known sends the text the way that reads each one.
                const std::optional<std::int64_t> owner = known.owner(*ch.table, ch.id);
                if (!owner) {
                    ok = false;
                    break;
                }
                out.result = Outcome::Result::Applied;
                set.owner = *owner;
                known.wrote(ch);
                sets.push_back(std::move(set));
            }
        }
        outcomes.push_back(std::move(out));
    }
    if (ok && !sets.empty()) ok = static_cast<bool>(writeTogether(store_, journal_, sets));
    if (!ok) return false;
    if (observer_)
        for (const PlannedSet& set : sets) observer_->applied(*set.plan.change);
    result.outcomes = std::move(outcomes);
    return true;
}

ExecuteResult Executor::execute(const std::string& text) {
    ExecuteResult result = executeOnce(text);
    if (result.failure.code == bbs::Code::Lost) {
        if (observer_) observer_->rolledBack();
        result = executeOnce(text);
    }
    result.notice = store_.takeReconnectNotice();
    return result;
}

ExecuteResult Executor::executeOnce(const std::string& text) {
    ExecuteResult result;
    std::vector<Piece> pieces = parseCommands(text);
    // The parsed values may hold a typed password: wiped whatever the outcome.
    struct WipeValues {
        std::vector<Piece>& pieces;
        ~WipeValues() {
            for (Piece& p : pieces) {
                wipe(p.command.value);
                hidePasswords(p.command.text);
            }
        }
    } wipeValues{pieces};
    // A text of field sets only (what every edit screen saves) is applied
    // together; should that fail, its transaction is rolled back whole and
    // the text applied command by command in a new one, which names the
    // command that failed.
    bool together = std::all_of(pieces.begin(), pieces.end(),
                                [](const Piece& p) { return !p.ok() || p.command.verb == Verb::Set; });
    std::optional<store::Store::Transaction> tx;
    while (!tx) {
        auto begun = store_.begin();
        if (!begun) {
            result.failure = begun.status();
            for (const Piece& p : pieces) {
                result.outcomes.push_back({p.command.text, Outcome::Result::NotSaved, "not saved", std::nullopt});
                hidePasswords(result.outcomes.back().command);
            }
            return result;
        }
        tx.emplace(begun.take());
        if (together && !applyTogether(pieces, result)) {
            tx.reset();
            together = false;
        } else if (!together) {
            applyInTurn(pieces, result);
        }
    }
    Status committed = tx->commit();
    if (!committed) {
        result.failure = committed;
        for (Outcome& o : result.outcomes)
            if (o.result == Outcome::Result::Applied) {
                o.result = Outcome::Result::NotSaved;
                o.message = "not saved";
            }
        return result;
    }
    result.committed = true;
    return result;
}

}  // namespace bbs::script

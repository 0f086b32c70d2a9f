#include "bbs/script/executor.h"

#include <cstring>

#include "bbs/script/history.h"
#include "bbs/script/secrets.h"
#include "bbs/values/values.h"

namespace bbs::script {

using store::FieldDef;
using store::FieldKind;
using store::FieldValue;
using store::Status;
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
    if (there.code == store::Code::NotFound)
        return missing(t, id, deleting, what + ": no such record; " + outcome);
    return refused(what + ": " + there.message + "; " + outcome);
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

// A field's change, its value before read from the record.
Plan unlessStored(store::Store& store, Change ch) {
    const std::string what = ch.field->name;
    store::Result<FieldValue> now = store.readField(*ch.table, ch.id, *ch.field);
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
    store::Result<std::string> now = store.setting("SystemName");
    if (!now && now.code() != store::Code::NotFound) return refused("SystemName: " + now.message() + "; not saved");
    Change ch;
    ch.kind = Change::Kind::SetSetting;
    ch.name = "SystemName";
    ch.before = FieldValue(now.value_or(std::string()));
    ch.after = FieldValue(c.value);
    return unlessSame(std::move(ch), "SystemName");
}

// set of a number field: digits that fit the field's range.
Plan planNumber(store::Store& store, const Command& c, Change ch) {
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
    return unlessStored(store, std::move(ch));
}

// set of a text field, the password among them: a quoted text that fits.
Plan planText(store::Store& store, const Command& c, Change ch) {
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
    return unlessStored(store, std::move(ch));
}

Plan planSet(store::Store& store, const Command& c) {
    const TableDef* t = store::findTable(c.table);
    if (!t) return refused("set: no table '" + c.table + "'; not saved");
    if (t == &store::userFlagTable()) return refused("userflag: flags are changed with setflag and clearflag; not saved");
    const std::string table = commandName(*t);
    std::int64_t id = 0;
    if (!parseRecordId(c.id, id)) return refused(table + ": '" + c.id + "' is not a record id; not saved");
    const FieldDef* f = t->field(c.field);
    if (!f) return refused(table + ": no field '" + c.field + "'; not saved");
    if (!f->writable) return refused(std::string(f->name) + ": cannot be changed; not saved");
    if (const Status there = store.exists(*t, id); !there)
        return notThere(there, *t, id, false, table + " " + std::to_string(id), "not saved");
    Change ch;
    ch.kind = Change::Kind::SetField;
    ch.table = t;
    ch.id = id;
    ch.field = f;
    return f->isNumber() ? planNumber(store, c, std::move(ch)) : planText(store, c, std::move(ch));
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
    if (!held && held.code != store::Code::NotFound) return refused(verb + ": " + held.message + "; not saved");
    const bool has = held.ok();
    if (set && has) return unchanged("setflag: " + user + " already has flag " + c.value);
    if (!set && !has) return unchanged("clearflag: " + user + " has no flag " + c.value);
    if (set) {
        const store::Result<std::vector<std::string>> flags = store.flags(id);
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
    return Status::failure(store::Code::Internal, "unknown change");
}

ExecuteResult Executor::execute(const std::string& text) {
    ExecuteResult result = executeOnce(text);
    if (result.failure.code == store::Code::Lost) result = executeOnce(text);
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
    auto tx = store_.begin();
    if (!tx) {
        result.failure = tx.status();
        for (const Piece& p : pieces) {
            result.outcomes.push_back({p.command.text, Outcome::Result::NotSaved, "not saved", std::nullopt});
            hidePasswords(result.outcomes.back().command);
        }
        return result;
    }
    for (const Piece& p : pieces) {
        Outcome out;
        out.command = p.command.text;
        hidePasswords(out.command);
        if (!p.ok()) {
            out.message = p.error;
            result.outcomes.push_back(std::move(out));
            continue;
        }
        Plan planned = plan(store_, p.command);
        if (!planned.change) {
            out.result = planned.result;
            out.message = std::move(planned.message);
            out.missing = planned.missing;
            result.outcomes.push_back(std::move(out));
            continue;
        }
        const Change& ch = *planned.change;
        if (observer_ && observer_->keeps(ch, out.message)) {
            out.result = Outcome::Result::Unchanged;
            result.outcomes.push_back(std::move(out));
            continue;
        }
        Status s = store_.savepoint();
        if (s && observer_) s = observer_->onChange(ch);
        if (s) s = journalChange(journal_, ch);
        if (s) s = apply(ch, planned.password);
        if (s) s = store_.releaseSavepoint();
        if (s) {
            out.result = Outcome::Result::Applied;
        } else {
            // The transaction goes on without this command; a savepoint that
            // cannot be rolled back to fails the commit, and with it the text.
            (void)store_.rollbackToSavepoint();
            out.result = Outcome::Result::Rejected;
            out.message = s.message + "; not saved";
        }
        result.outcomes.push_back(std::move(out));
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

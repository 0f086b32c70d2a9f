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

std::optional<Change> Executor::plan(const Command& c, Outcome& out) {
    auto reject = [&out](std::string m) -> std::optional<Change> {
        out.result = Outcome::Result::Rejected;
        out.message = std::move(m);
        return std::nullopt;
    };
    auto gone = [&out, &c](const TableDef& t, std::int64_t id, std::string m) -> std::optional<Change> {
        out.missing = MissingRecord{&t, id, c.verb == Verb::Delete};
        out.result = Outcome::Result::Rejected;
        out.message = std::move(m);
        return std::nullopt;
    };
    auto unchanged = [&out](std::string m) -> std::optional<Change> {
        out.result = Outcome::Result::Unchanged;
        out.message = std::move(m);
        return std::nullopt;
    };

    Change ch;
    switch (c.verb) {
    case Verb::SetSetting: {
        if (!store::sameName(c.field, "SystemName"))
            return reject("settings: '" + c.field + "' cannot be changed by command; not saved");
        if (!c.quoted) return reject("SystemName: a text is written in double quotes; not saved");
        if (c.value.size() > kSystemNameWidth - 1)
            return reject("SystemName: " + std::to_string(c.value.size()) + " characters, at most " +
                          std::to_string(kSystemNameWidth - 1) + " fit; not saved");
        ch.kind = Change::Kind::SetSetting;
        ch.name = "SystemName";
        ch.before = FieldValue(store_.systemName());
        ch.after = FieldValue(c.value);
        if (ch.before == ch.after) return unchanged("SystemName: unchanged");
        return ch;
    }

    case Verb::Set: {
        const TableDef* t = store::findTable(c.table);
        if (!t) return reject("set: no table '" + c.table + "'; not saved");
        if (t == &store::userFlagTable()) return reject("userflag: flags are changed with setflag and clearflag; not saved");
        std::int64_t id = 0;
        if (!parseRecordId(c.id, id)) return reject(std::string(commandName(*t)) + ": '" + c.id + "' is not a record id; not saved");
        const FieldDef* f = t->field(c.field);
        if (!f) return reject(std::string(commandName(*t)) + ": no field '" + c.field + "'; not saved");
        const std::string fname = f->name;
        if (!f->writable) return reject(fname + ": cannot be changed; not saved");
        if (!store_.exists(*t, id))
            return gone(*t, id, std::string(commandName(*t)) + " " + std::to_string(id) + ": no such record; not saved");

        ch.kind = Change::Kind::SetField;
        ch.table = t;
        ch.id = id;
        ch.field = f;
        if (f->isNumber()) {
            if (c.quoted && !c.quotedAssignment) return reject(fname + ": a number is written without quotes; not saved");
            std::int64_t v = 0;
            bool tooLong = false;
            if (!parseNumber(c.value, v, tooLong)) return reject(fname + ": '" + c.value + "' is not a number; not saved");
            std::int64_t lo, hi;
            range(*f, lo, hi);
            if (tooLong || v < lo || v > hi)
                return reject(fname + ": " + c.value + " is out of range (" + std::to_string(lo) + " to " +
                              std::to_string(hi) + "); not saved");
            if (f->kind == FieldKind::Date && v == values::kUnreadableDate)
                return reject(fname + ": the date typed could not be read (type it as " + values::kDateForms + "); not saved");
            ch.after = FieldValue(v);
        } else {
            if (!c.quoted) return reject(fname + ": a text is written in double quotes; not saved");
            std::string text = c.value;
            if (c.quotedAssignment && text.size() >= 2 && text.front() == ' ' && text.back() == ' ')
                text = text.substr(1, text.size() - 2);
            if (f->kind == FieldKind::Password) {
                if (text.empty()) return reject("Password: an empty password is not allowed; not saved");
                if (text == store::kPasswordPlaceholder) return unchanged("Password: unchanged");
            }
            if (text.size() > f->width - 1u)
                return reject(fname + ": " + std::to_string(text.size()) + " characters, at most " +
                              std::to_string(f->width - 1) + " fit; not saved");
            if (std::memchr(text.data(), '\0', text.size()))
                return reject(fname + ": the text holds a NUL character; not saved");
            if (f->kind == FieldKind::Password) {
                // The password itself never leaves the executor in a Change.
                ch.before = ch.after = FieldValue(std::string(store::kPasswordPlaceholder));
                secret_ = text;
                return ch;
            }
            ch.after = FieldValue(text);
        }
        ch.before = store_.readField(*t, id, *f);
        if (ch.before == ch.after) return unchanged(fname + ": unchanged");
        return ch;
    }

    case Verb::SetFlag:
    case Verb::ClearFlag: {
        const bool set = c.verb == Verb::SetFlag;
        const std::string verb = set ? "setflag" : "clearflag";
        std::int64_t id = 0;
        if (!parseRecordId(c.id, id)) return reject(verb + ": '" + c.id + "' is not a user id; not saved");
        if (!store_.exists(store::userTable(), id))
            return gone(store::userTable(), id, verb + ": user " + std::to_string(id) + ": no such record; not saved");
        if (c.value.empty()) return reject(verb + ": the flag is empty; not saved");
        if (c.value.size() > store::kFlagWidth - 1)
            return reject(verb + ": '" + c.value + "' is longer than " + std::to_string(store::kFlagWidth - 1) +
                          " characters; not saved");
        if (!flagCharactersOk(c.value))
            return reject(verb + ": '" + c.value + "' holds a character a flag cannot hold; not saved");
        const bool has = store_.hasFlag(id, c.value);
        if (set && has) return unchanged("setflag: user " + std::to_string(id) + " already has flag " + c.value);
        if (!set && !has) return unchanged("clearflag: user " + std::to_string(id) + " has no flag " + c.value);
        if (set && store_.flags(id).size() >= store::kMaxFlags)
            return reject("setflag: user " + std::to_string(id) + " already has " + std::to_string(store::kMaxFlags) +
                          " flags; not saved");
        ch.kind = set ? Change::Kind::AddFlag : Change::Kind::RemoveFlag;
        ch.table = &store::userTable();
        ch.id = id;
        ch.name = c.value;
        return ch;
    }

    case Verb::Delete: {
        const TableDef* t = store::findTable(c.table);
        if (!t) return reject("delete: no table '" + c.table + "'; nothing deleted");
        if (t == &store::userTable() || t == &store::userFlagTable())
            return reject(std::string("delete: ") + t->name + " records are not deleted by command; nothing deleted");
        std::int64_t id = 0;
        if (!parseRecordId(c.id, id)) return reject("delete: '" + c.id + "' is not a record id; nothing deleted");
        if (!store_.exists(*t, id))
            return gone(*t, id, std::string("delete: ") + commandName(*t) + " " + std::to_string(id) + ": no such record; nothing deleted");
        ch.kind = Change::Kind::DeleteRecord;
        ch.table = t;
        ch.id = id;
        return ch;
    }
    }
    return reject("not a command; skipped");
}

Status Executor::apply(const Change& ch) {
    switch (ch.kind) {
    case Change::Kind::SetField:
        if (ch.field->kind == FieldKind::Password) return store_.setPassword(ch.id, secret_);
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
        wipe(secret_);
        const std::optional<Change> ch = plan(p.command, out);
        if (!ch || (observer_ && observer_->keeps(*ch, out.message))) {
            if (ch) out.result = Outcome::Result::Unchanged;
            result.outcomes.push_back(std::move(out));
            continue;
        }
        Status s = store_.savepoint();
        if (s && observer_) s = observer_->onChange(*ch);
        if (s) s = journalChange(journal_, *ch);
        if (s) s = apply(*ch);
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
        wipe(secret_);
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

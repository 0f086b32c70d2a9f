// The host services as the C symbols the plug-in imports. Each finds the
// running Host and the caller's Instance and works on them; a call for an
// unknown handle, or with no Host, does nothing and answers 0.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "bbs/query/parse.h"
#include "bbs/script/secrets.h"
#include "bbs/services/host.h"
#include "bbs/values/values.h"
#include "host/host_services.h"

using bbs::services::Host;
using bbs::services::Instance;

namespace {

const std::size_t kMaxDataBlock = 16u * 1024u * 1024u;

Instance* instanceFor(PluginHandle h) {
    Host* host = Host::current();
    if (!host) return nullptr;
    return host->find(h);
}

std::string textOf(const char* text) { return text ? std::string(text) : std::string(); }

// The screen a control call addresses; notes the miss when there is none.
bbs::dialogs::Dialog* screenFor(Instance& inst, const char* service, uint16_t control) {
    if (!inst.dialog) {
        inst.note(std::string(service) + "(" + std::to_string(control) + "): no screen is open");
        return nullptr;
    }
    return inst.dialog.get();
}

void missed(Instance& inst, const char* service, uint16_t control) {
    const bbs::dialogs::LiveControl* c = inst.dialog ? inst.dialog->find(control) : nullptr;
    std::string why = c ? std::string("control is a ") + bbs::dialogs::kindName(c->kind)
                        : "dialog " + std::to_string(inst.dialog ? inst.dialog->number() : 0) + " has no such control";
    inst.note(std::string(service) + "(" + std::to_string(control) + "): " + why);
}

// The call-log and credit fills format one or two dates a record (the
// record's, and today's or a bound's to compare with), and records in key
// order mostly share the day of the one before. The text depends on the day
// (and on whether the buffer takes a four-digit year) alone, so the texts of
// the last two days are kept, each with the minutes its day spans, so that
// a date of a day kept is found without a division.
struct DayText {
    std::int64_t start = std::numeric_limits<std::int64_t>::min();  // the day's first minute
    bool fullYear = false;
    std::uint8_t size = 0;
    char text[bbs::values::DateReadBack::kPaddedText] = {};
};

DayText gDays[2];
int gOlderDay = 0;  // the slot a new day replaces

// The kept day a date falls on, as formatted for a buffer that takes a
// four-digit year or not; null when neither slot holds it.
inline const DayText* keptDay(HostDate value, bool fullYear) {
    const std::int64_t v = value;
    for (int i = 0; i < 2; ++i) {
        const DayText& d = gDays[i];
        // Unsigned: an empty slot's start is far below any date, and the difference must not overflow.
        if (static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(d.start) < 1440u && d.fullYear == fullYear) {
            gOlderDay = 1 - i;
            return &d;
        }
    }
    return nullptr;
}

const DayText& dateText(HostDate value, bool fullYear) {
    static const DayText empty;
    if (value == kEmpty32) return empty;
    if (const DayText* kept = keptDay(value, fullYear)) return *kept;
    DayText& slot = gDays[gOlderDay];
    slot = DayText{};
    const std::string text = fullYear ? bbs::values::formatDateFull(value) : bbs::values::formatDate(value);
    slot.size = static_cast<std::uint8_t>(std::min(text.size(), sizeof slot.text - 1));
    std::memcpy(slot.text, text.data(), slot.size);
    slot.text[slot.size] = '\0';
    const std::int64_t v = value;
    slot.start = v >= 0 ? v / 1440 * 1440 : -((-v + 1439) / 1440) * 1440;
    slot.fullYear = fullYear;
    gOlderDay = 1 - gOlderDay;
    return slot;
}

// HostFormatDate for every case: a buffer of any size, a day not kept, an instance not found last.
[[gnu::noinline]] void formatDateInto(PluginHandle h, HostDate value, char* buffer, uint32_t size) {
    Instance* inst = instanceFor(h);
    if (!buffer || size == 0) return;
    // A four-digit year wherever the buffer takes one.
    const DayText& day = dateText(value, size >= bbs::values::kFullDateSize);
    const std::uint32_t n = day.size < size - 1 ? day.size : size - 1;  // cut to the caller's buffer
    if (size >= sizeof day.text) {
        std::memcpy(buffer, day.text, sizeof day.text);
    } else {
        bbs::values::copyShort(buffer, day.text, n);
        buffer[n] = '\0';
    }
    // Read from the day's text, not from the buffer just written.
    if (inst) inst->dates.formatted(value, day.text, n);
}

// The label the sysop reads beside an edit: the nearest label text to its
// left on the same line, or else just above it ("City", "Amount"); empty
// when there is none.
std::string labelOf(const bbs::dialogs::Dialog& dialog, int control) {
    const bbs::dialogs::LiveControl* edit = dialog.find(control);
    if (!edit) return {};
    const auto& r = edit->tmpl->rect;
    std::string best;
    int bestGap = 1 << 30;
    for (const bbs::dialogs::LiveControl& c : dialog.controls()) {
        // Labels carry no id of their own; statics with an id show data.
        if (c.kind != bbs::dialogs::ControlKind::Static || (c.id() >= 0 && c.id() != 0xFFFF)) continue;
        const auto& s = c.tmpl->rect;
        // Rows of edits stand closer than their height: a label is beside an
        // edit when their middles are within half the edit's height.
        const int middles = (2 * s.y + s.cy) - (2 * r.y + r.cy);
        const bool sameLine = middles <= r.cy && -middles <= r.cy && s.x + s.cx <= r.x + 2;
        const bool above = s.y + s.cy <= r.y + 2 && r.y - (s.y + s.cy) <= 12 && s.x < r.x + r.cx && r.x < s.x + s.cx;
        if (!sameLine && !above) continue;
        const int gap = sameLine ? r.x - (s.x + s.cx) : 1000 + r.y - (s.y + s.cy);  // a label beside comes first
        if (gap >= bestGap) continue;
        std::string text;
        for (char ch : c.tmpl->text)
            if (ch != '&') text += ch;
        while (!text.empty() && (text.back() == ':' || text.back() == ' ')) text.pop_back();
        if (text.empty()) continue;
        best = text;
        bestGap = gap;
    }
    return best;
}

// Edits whose dates cannot lie ahead of today: a two-digit year typed there
// is read into the past (the user information's date of birth).
struct PastOnlyDate {
    std::uint16_t dialog, control;
};
constexpr PastOnlyDate kPastOnlyDates[] = {{7, 163}};

// What a sysop reads about a date the host could not read: the field it was
// typed into (found by its text on the screen) and the forms it takes.
std::string unreadableDate(const Instance& inst, const std::string& text) {
    auto blanksOut = [](std::string t) {
        t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == ' ' || c == '\t'; }), t.end());
        return t;
    };
    std::string field = "Date";
    if (inst.dialog) {
        const auto& controls = inst.dialog->controls();
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (controls[i].kind != bbs::dialogs::ControlKind::Edit || blanksOut(controls[i].text) != blanksOut(text))
                continue;
            const std::string label = inst.dialog->labelOf(i);
            if (!label.empty()) field = label;
            break;
        }
    }
    return field + ": '" + text + "' is not a date (" + bbs::values::kDateForms + ")";
}

// The security screen's edit of the flag to add.
constexpr int kFlagsScreen = 4;
constexpr uint16_t kFlagToAdd = 108;

// Add Flag read a flag and no command followed: the plug-in sends no flag that
// begins with a blank or holds a character that could end its command.
void tellFlagNotSent(Instance& inst) {
    if (!inst.flagRead) return;
    const std::string flag = std::move(*inst.flagRead);
    inst.flagRead.reset();
    if (flag.empty()) return;  // nothing typed, nothing to add
    std::string words = "Add Flag: '" + flag +
                        "' was not added (a flag may not begin with a blank, nor hold a double quote, a bracket, a "
                        "parenthesis or a comma); not saved";
    inst.tell(words);
    inst.pendingNotes.push_back(std::move(words));
    inst.pendingSave.refused = true;
}

int16_t clamp16(std::size_t n) {
    return n > 32767 ? int16_t{32767} : static_cast<int16_t>(n);
}

// A setting as the plug-in gets it: its text, "" when it is not set.
// Settings that cannot be read are told to the sysop, once for the screen
// that asks for them all, rather than shown as empty.
std::string settingText(Instance& inst, const char* name) {
    const bbs::Result<std::string> value = Host::current()->data().store().setting(name);
    if (!value && value.code() != bbs::Code::NotFound) {
        const std::string words = "The BBS settings cannot be read: ";
        if (!inst.toldInThisCall(words)) inst.tell(words + value.message());
    }
    return value.value_or("");
}

// A number setting: its leading digits, 0 when there are none.
long settingNumber(Instance& inst, const char* name) {
    return std::strtol(settingText(inst, name).c_str(), nullptr, 10);
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- naming, state, memory

void HostSetPluginName(PluginHandle h, const char* name) {
    if (Instance* inst = instanceFor(h)) inst->pluginName = textOf(name);
}

uint16_t HostGetState(PluginHandle h) {
    Instance* inst = instanceFor(h);
    return inst ? inst->state : 0;
}

void HostSetState(PluginHandle h, uint16_t state) {
    if (Instance* inst = instanceFor(h)) {
        inst->state = state;
        ++inst->activity.stateSets;
    }
}

int16_t HostAllocData(PluginHandle h, uint32_t size) {
    Instance* inst = instanceFor(h);
    if (!inst) return 0;
    if (size == 0 || size > kMaxDataBlock) {
        inst->tell("The plug-in asked for " + std::to_string(size) + " bytes of instance memory; refused");
        return 0;
    }
    inst->data.assign(size, 0);
    inst->allocated = true;
    inst->locked = false;
    return 1;
}

// Like the original, freeing answers 0 when it succeeds.
int16_t HostFreeData(PluginHandle h) {
    Instance* inst = instanceFor(h);
    if (!inst || !inst->allocated) return 1;
    inst->data.clear();
    inst->data.shrink_to_fit();
    inst->allocated = false;
    inst->locked = false;
    return 0;
}

void* HostLockData(PluginHandle h) {
    Instance* inst = instanceFor(h);
    if (!inst) return nullptr;
    if (!inst->allocated) {
        inst->note("HostLockData: no instance memory was allocated");
        return nullptr;
    }
    inst->locked = true;
    return inst->data.data();
}

void HostUnlockData(PluginHandle h) {
    if (Instance* inst = instanceFor(h)) inst->locked = false;
}

// ---------------------------------------------------------------- screens

int16_t HostLoadDialog(PluginHandle h, const char* templateName, uint16_t moduleInstance) {
    Instance* inst = instanceFor(h);
    if (!inst) return 0;
    Host& host = *Host::current();
    ++inst->activity.loads;
    // What was typed into a password edit goes with its screen.
    if (inst->dialog)
        for (bbs::dialogs::LiveControl& c : inst->dialog->controls())
            if (c.isPassword()) bbs::script::wipe(c.text);
    tellFlagNotSent(*inst);
    inst->dialog.reset();
    inst->shown = false;
    inst->screenNotes.clear();
    inst->notesHeading.clear();
    inst->dates.clear();
    inst->quotedReads.clear();
    inst->filledTexts.clear();
    uint16_t number = DialogNumber(templateName);
    if (moduleInstance != host.library().moduleInstance()) {
        inst->tell("Dialog " + std::to_string(number) + " could not be created: module instance " +
                   std::to_string(moduleInstance) + " is not the plug-in's");
        return 0;
    }
    const bbs::dialogs::DialogTemplate* t = number ? host.library().script().find(number) : nullptr;
    if (!t) {
        inst->tell(number ? "Dialog " + std::to_string(number) + " could not be created: the plug-in has no such template"
                          : std::string("A dialog could not be created: templates are found by number only"));
        return 0;
    }
    inst->dialog = std::make_unique<bbs::dialogs::Dialog>(*t);
    for (const PastOnlyDate& p : kPastOnlyDates)
        if (p.dialog == number) inst->dates.pastOnly(p.control);
    return 1;
}

void HostShowDialog(PluginHandle h) {
    Instance* inst = instanceFor(h);
    if (!inst) return;
    ++inst->activity.shows;
    if (!inst->dialog) {
        inst->note("HostShowDialog: no screen is open");
        return;
    }
    inst->shown = true;
    inst->screenNotes = std::move(inst->pendingNotes);
    inst->pendingNotes.clear();
    const Instance::SaveTally save = inst->pendingSave;
    inst->notesHeading = !save.refused ? "" : save.saved ? bbs::services::kSavedInPart : bbs::services::kNothingSaved;
    inst->pendingSave = {};
}

// ---------------------------------------------------------------- controls

void HostSetItemText(PluginHandle h, uint16_t control, const char* text) {
    Instance* inst = instanceFor(h);
    if (!inst) return;
    ++inst->activity.controlWrites;
    bbs::dialogs::Dialog* d = screenFor(*inst, "HostSetItemText", control);
    if (!d) return;
    std::string t = textOf(text);
    if (!d->setText(control, t)) return missed(*inst, "HostSetItemText", control);
    inst->dates.shown(control, t);
    inst->filledTexts[control] = t;
}

void HostGetItemText(PluginHandle h, uint16_t control, char* buffer, uint32_t size) {
    Instance* inst = instanceFor(h);
    if (size && buffer) buffer[0] = '\0';
    if (!inst || !buffer || size == 0) return;
    bbs::dialogs::Dialog* d = screenFor(*inst, "HostGetItemText", control);
    if (!d) return;
    const std::string* t = d->text(control);
    if (!t) return missed(*inst, "HostGetItemText", control);
    bbs::values::copyToBuffer(*t, buffer, size);
    inst->dates.read(control, std::string(buffer));
    const auto filled = inst->filledTexts.find(control);
    const bool untouched = filled != inst->filledTexts.end() && filled->second == *t;
    // The latest read of an edit is what the plug-in goes on with: a text
    // read cut and then whole, or read again after it was mended, is one read.
    auto& reads = inst->quotedReads;
    reads.erase(std::remove_if(reads.begin(), reads.end(), [&](const auto& r) { return r.first == control; }),
                reads.end());
    if (!untouched && std::strpbrk(buffer, "\"()[],")) reads.emplace_back(control, std::string(buffer));
    if (d->number() == kFlagsScreen && control == kFlagToAdd) inst->flagRead = std::string(buffer);
}

int16_t HostGetItemTextLength(PluginHandle h, uint16_t control) {
    Instance* inst = instanceFor(h);
    if (!inst) return 0;
    bbs::dialogs::Dialog* d = screenFor(*inst, "HostGetItemTextLength", control);
    if (!d) return 0;
    const std::string* t = d->text(control);
    if (!t) {
        missed(*inst, "HostGetItemTextLength", control);
        return 0;
    }
    return clamp16(t->size());
}

void HostLimitItemText(PluginHandle h, uint16_t control, int16_t maxChars) {
    Instance* inst = instanceFor(h);
    if (!inst) return;
    bbs::dialogs::Dialog* d = screenFor(*inst, "HostLimitItemText", control);
    if (d && !d->limitText(control, maxChars)) missed(*inst, "HostLimitItemText", control);
}

void HostCheckItem(PluginHandle h, uint16_t control) {
    Instance* inst = instanceFor(h);
    if (!inst) return;
    ++inst->activity.controlWrites;
    bbs::dialogs::Dialog* d = screenFor(*inst, "HostCheckItem", control);
    if (d && !d->check(control)) missed(*inst, "HostCheckItem", control);
}

int16_t HostIsItemChecked(PluginHandle h, uint16_t control) {
    Instance* inst = instanceFor(h);
    if (!inst) return 0;
    bbs::dialogs::Dialog* d = screenFor(*inst, "HostIsItemChecked", control);
    if (!d) return 0;
    const bbs::dialogs::LiveControl* c = d->find(control);
    if (!c || (c->kind != bbs::dialogs::ControlKind::CheckBox && c->kind != bbs::dialogs::ControlKind::RadioButton)) {
        missed(*inst, "HostIsItemChecked", control);
        return 0;
    }
    return c->checked ? 1 : 0;
}

void HostListAddString(PluginHandle h, uint16_t control, const char* text) {
    Instance* inst = instanceFor(h);
    if (!inst) return;
    ++inst->activity.controlWrites;
    bbs::dialogs::Dialog* d = screenFor(*inst, "HostListAddString", control);
    if (d && !d->addRow(control, textOf(text))) missed(*inst, "HostListAddString", control);
}

int16_t HostListGetSelection(PluginHandle h, uint16_t control) {
    Instance* inst = instanceFor(h);
    if (!inst) return -1;
    bbs::dialogs::Dialog* d = screenFor(*inst, "HostListGetSelection", control);
    if (!d) return -1;
    const bbs::dialogs::LiveControl* c = d->find(control);
    if (!c || c->kind != bbs::dialogs::ControlKind::ListBox) {
        missed(*inst, "HostListGetSelection", control);
        return -1;
    }
    return static_cast<int16_t>(c->selection);
}

void HostListSetSelection(PluginHandle h, uint16_t control, int16_t row) {
    Instance* inst = instanceFor(h);
    if (!inst) return;
    ++inst->activity.controlWrites;
    bbs::dialogs::Dialog* d = screenFor(*inst, "HostListSetSelection", control);
    if (d && !d->setSelection(control, row)) missed(*inst, "HostListSetSelection", control);
}

// ---------------------------------------------------------------- data

// A credit read whole whose card number cannot be opened (no key, or it
// fails its check) shows the number empty: the sysop hears why.
void tellCardNumberUnread(Instance& inst, bbs::store::Store& store, std::int64_t id) {
    if (const bbs::Status readable = store.cardNumberStatus(id); !readable) inst.tell(readable.message);
}

// A flag another program wrote may hold what a clearflag command cannot
// carry, or be longer than the flags record shows; the plug-in then leaves it
// without a word when the sysop deletes it. Said when the flags are read,
// with the way to clear it.
void tellFlagsNoCommandCanClear(Instance& inst, bbs::store::Store& store, std::int64_t user) {
    // Flags that cannot be read are said by the query that reads them.
    const bbs::Result<std::vector<std::string>> flags = store.flags(user);
    if (!flags) return;
    for (const std::string& flag : *flags) {
        const bool uncarried = flag.find_first_of("()[],\"") != std::string::npos ||
                               flag.size() >= bbs::store::kFlagWidth || flag.empty();
        if (!uncarried) continue;
        std::string shown;
        bool plain = true;  // can be given on a command line in single quotes as shown
        for (unsigned char c : flag) {
            const bool control = c < 0x20 || (c >= 0x7f && c < 0xa0);
            plain = plain && !control && c != '\'';
            shown += control ? '?' : static_cast<char>(c);
        }
        inst.tell("Flag '" + shown + "' of user " + std::to_string(user) +
                  " cannot be deleted on this screen (it holds one of \" ( ) [ ] , or is longer than " +
                  std::to_string(bbs::store::kFlagWidth - 1) + " characters); delete it with: bbshost --db " +
                  store.path() + " clearflag " + std::to_string(user) + " " + (plain ? "'" + flag + "'" : "FLAG"));
    }
}

// A number another program wrote past what its field holds (8, 16 or 32
// bits) reaches the screen as another value, cut to the field's bits, and a
// text longer than its field reaches it cut short. Said when the record is
// read; a save leaves such a field as it is unless it is typed over.
void tellValuesPastTheirFields(Instance& inst, bbs::store::Store& store, const bbs::services::IssuedQuery& issued) {
    const bbs::query::ParsedQuery parsed =
        bbs::query::parseQuery(issued.table, issued.fields, issued.filter ? issued.filter->c_str() : nullptr);
    if (!parsed.ok() || !parsed.keyed || parsed.flags) return;
    std::vector<const bbs::store::FieldDef*> fields;
    for (const bbs::query::PlacedField& p : parsed.fields)
        if ((p.field->isNumber() && p.field != parsed.table->key()) ||
            (p.field->kind == bbs::store::FieldKind::Text && p.field->width > 0))
            fields.push_back(p.field);
    if (fields.empty()) return;
    std::string numbers, texts, lengths;
    std::size_t numberCount = 0, textCount = 0;
    // A record that cannot be read is said by the query that reads it.
    (void)store.readRecord(*parsed.table, parsed.filterValue, fields, [&](const bbs::store::Row& row) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const bbs::store::FieldDef& f = *fields[i];
            if (f.kind == bbs::store::FieldKind::Text) {
                const std::size_t length = row.textView(static_cast<int>(i)).size();
                if (length < f.width) continue;  // a record holds width - 1 characters and the NUL
                const std::string sep = textCount++ ? ", " : "";
                texts += sep + f.name;
                lengths += sep + std::to_string(length) + " of " + std::to_string(f.width - 1);
                continue;
            }
            const std::int64_t v = row.integer(static_cast<int>(i));
            const bool fits = f.kind == bbs::store::FieldKind::Int8    ? v >= 0 && v <= 255
                              : f.kind == bbs::store::FieldKind::Int16 ? v >= -32768 && v <= 32767
                                                                       : v >= INT32_MIN && v <= INT32_MAX;
            if (fits) continue;
            numbers += (numberCount++ ? ", " : "") + std::string(f.name) + " " + std::to_string(v);
        }
    });
    const std::string record = bbs::services::recordName(*parsed.table, parsed.filterValue) + ": ";
    if (numberCount)
        inst.tell(record + numbers +
                  (numberCount == 1
                       ? " is past what its field holds: the screen shows another value, and it is kept unless typed over"
                       : " are past what their fields hold: the screens show other values, and they are kept unless "
                         "typed over"));
    if (textCount)
        inst.tell(record + texts + (textCount == 1 ? " is longer than its field holds (" : " are longer than their fields hold (") +
                  lengths + " characters): a screen shows " + (textCount == 1 ? "it" : "them") +
                  " cut short, and a save keeps " + (textCount == 1 ? "it" : "them") + " unless typed over");
}

void HostQuery(PluginHandle h, const char* table, const char* fields, const char* filter) {
    Instance* inst = instanceFor(h);
    if (!inst) return;
    Host& host = *Host::current();
    ++inst->activity.queries;
    bbs::services::IssuedQuery issued;
    issued.table = textOf(table);
    issued.fields = textOf(fields);
    if (filter) issued.filter = std::string(filter);
    inst->queries.push_back(issued);
    bbs::services::PendingQuery q = host.startQuery(issued);
    if (q.run->refused())
        inst->tell("Query " + q.issued.describe() + " refused: " + q.run->message());
    if (const std::string notice = host.data().store().takeReconnectNotice(); !notice.empty()) {
        inst->tell(notice);
    } else if (q.run->bare() && q.run->table() == &bbs::store::userFlagTable()) {
        tellFlagsNoCommandCanClear(*inst, host.data().store(), q.run->key());
    } else if (q.run->bare() && !q.run->refused()) {
        tellValuesPastTheirFields(*inst, host.data().store(), issued);
        if (q.run->table() == &bbs::store::creditTable()) tellCardNumberUnread(*inst, host.data().store(), q.run->key());
    }
    inst->pending.push_back(std::move(q));
}

void HostExecute(PluginHandle h, const char* command) {
    Instance* inst = instanceFor(h);
    if (!inst) return;
    Host& host = *Host::current();
    ++inst->activity.commands;
    if (inst->holdCommands) {
        // Building a screen again only reads; nothing is applied twice.
        inst->note("HostExecute while the host built a screen again: not applied");
        return;
    }
    const std::size_t toldBefore = inst->messages.size();
    inst->flagRead.reset();  // the flag went into this command, or the read was for another step
    bbs::services::ExecutedCommand done;
    done.text = textOf(command);
    // The journal names the instance and the operating-system user behind each change.
    bbs::store::Session session = bbs::store::Session::ofThisProcess(inst->handle);
    session.sysop = inst->sysop;
    host.data().executor().setSession(std::move(session));
    host.data().shown().beginText(h);
    done.result = host.data().executor().execute(done.text);
    host.data().shown().endText(done.result.committed);
    if (!done.result.notice.empty()) inst->tell(done.result.notice);
    Instance::SaveTally& save = inst->pendingSave;
    save.saved = save.saved || (done.result.committed && done.result.applied() > 0);
    save.refused = save.refused || !done.result.committed || done.result.rejected() > 0;
    if (!done.result.committed)
        inst->tell("Nothing was saved: " + done.result.failure.message);
    // When nothing was saved, a command that was not saved with it says no more than that.
    // A record deleted since the sysop saw it is said once (a save is several texts), in words.
    for (const bbs::script::Outcome& o : done.result.outcomes) {
        if (o.result != bbs::script::Outcome::Result::Rejected) continue;
        if (!o.missing) {
            inst->tell(o.message);
            continue;
        }
        const std::string record = bbs::services::recordName(*o.missing->table, o.missing->id);
        std::string words = o.missing->deleting ? record + " was already deleted"
                                                : record + " was deleted since this screen was shown; not saved";
        if (!inst->toldInThisCall(words)) inst->tell(std::move(words));
    }
    // The plug-in drops a value holding a double quote (or, for a number,
    // brackets or commas) without a word, and reads a money amount only up to
    // a comma: tell the sysop which edit it was. Which of the two befell it the
    // host cannot tell from the command, so the words fit both.
    for (const auto& [control, read] : inst->quotedReads) {
        std::string asSent = read;
        for (char& c : asSent) c = c == '(' ? '[' : c == ')' ? ']' : c;
        // The typed text is not repeated: it may be a password or a card number,
        // and messages also go to a script's output.
        if (done.text.find(read) == std::string::npos && done.text.find(asSent) == std::string::npos) {
            const std::string label = inst->dialog ? labelOf(*inst->dialog, control) : std::string();
            inst->tell((label.empty() ? "Edit " : label + " (edit ") + std::to_string(control) + (label.empty() ? "" : ")") +
                       ": the text typed was not saved as typed (a value may not hold a double quote, nor a number brackets or "
                       "commas; a money amount is read up to its first comma)");
            save.refused = true;
        }
    }
    inst->quotedReads.clear();
    for (std::size_t i = toldBefore; i < inst->messages.size() && inst->pendingNotes.size() < 50; ++i)
        inst->pendingNotes.push_back(inst->messages[i]);
    inst->dates.forgetRead();  // the last text read may have been a password
    bbs::script::hidePasswords(done.text);
    inst->commands.push_back(std::move(done));
}

// ---------------------------------------------------------------- dates and money

HostDate HostToday(void) {
    Host* host = Host::current();
    return host ? host->today() : bbs::values::today();
}

int16_t HostParseDate(PluginHandle h, HostDate* out, const char* text) {
    Instance* inst = instanceFor(h);
    std::optional<HostDate> v;
    if (inst) v = inst->dates.parse(textOf(text), Host::current()->today());
    else v = bbs::values::parseDate(textOf(text));
    if (out) *out = v ? *v : bbs::values::kUnreadableDate;
    // The plug-in goes on without a word: the sysop is told which field and what it takes.
    if (!v && inst && !textOf(text).empty()) inst->tell(unreadableDate(*inst, textOf(text)));
    return v ? 1 : 0;
}

void HostFormatDate(PluginHandle h, HostDate value, char* buffer, uint32_t size) {
    // A list's fill: a buffer that takes the whole text, a day kept, the
    // instance found last. Nothing else is called, so this path needs no
    // stack frame; every other case takes the general one.
    Host* host = Host::current();
    Instance* inst = host ? host->foundLast(h) : nullptr;
    const bool usual = inst && buffer && size >= sizeof gDays[0].text && value != kEmpty32;
    const DayText* day = usual ? keptDay(value, true) : nullptr;
    if (!day) return formatDateInto(h, value, buffer, size);
    // One store of the text, its NUL and zeros: the caller's reads of it soon after find it whole.
    std::memcpy(buffer, day->text, sizeof day->text);
    // Read from the day's text, not from the buffer just written.
    inst->dates.formatted(value, day->text, day->size);
}

// The text depends on the value alone: no instance is looked up.
void HostFormatTime(PluginHandle, HostDate value, char* buffer, uint32_t size) {
    if (!buffer || size == 0) return;
    const std::string_view text = bbs::values::timeText(value);
    if (size >= bbs::values::kTimeTextSize) {
        // The text padded with zeros, in one store.
        std::memcpy(buffer, text.data(), bbs::values::kTimeTextSize);
        return;
    }
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    bbs::values::copyShort(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The caller's buffer has no size: the longest amount ("-$21474836.48") takes 14 bytes.
void HostFormatMoney(PluginHandle h, char* buffer, HostMoney cents) {
    instanceFor(h);
    if (!buffer) return;
    std::string text = bbs::values::formatMoney(cents);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

// ---------------------------------------------------------------- settings

#define TEXT_SETTING(service, name)                                             \
    void service(PluginHandle h, char* buffer, uint32_t size) {                \
        Instance* inst = instanceFor(h);                                       \
        if (!inst || !buffer || size == 0) {                                   \
            if (buffer && size) buffer[0] = '\0';                              \
            return;                                                            \
        }                                                                      \
        bbs::values::copyToBuffer(settingText(*inst, name), buffer, size);     \
        Host::current()->data().shown().shownSetting(h, name, buffer);         \
    }
TEXT_SETTING(HostGetSystemName, "SystemName")
TEXT_SETTING(HostGetCreditCards, "CreditCards")
TEXT_SETTING(HostGetSysopMailTopic, "SysopMailTopic")
TEXT_SETTING(HostGetScreenDirectory, "ScreenDirectory")
TEXT_SETTING(HostGetUserDirectory, "UserDirectory")
#undef TEXT_SETTING

#define NUMBER_SETTING(service, name)                                              \
    int16_t service(PluginHandle h) {                                              \
        Instance* inst = instanceFor(h);                                           \
        return inst ? static_cast<int16_t>(settingNumber(*inst, name)) : 0;        \
    }
// Yes/no settings: only 1 is yes.
#define FLAG_SETTING(service, name)                                                \
    int16_t service(PluginHandle h) {                                              \
        Instance* inst = instanceFor(h);                                           \
        return inst && settingNumber(*inst, name) == 1 ? 1 : 0;                    \
    }
NUMBER_SETTING(HostGetPreviewCharge, "PreviewCharge")  // percent
NUMBER_SETTING(HostGetAdultAge, "AdultAge")
NUMBER_SETTING(HostGetMinimumTime, "MinimumTime")
FLAG_SETTING(HostGetChargePartial, "ChargePartial")
FLAG_SETTING(HostGetStopClockUpload, "StopClockUpload")
FLAG_SETTING(HostGetCreditUploadsNow, "CreditUploadsNow")
FLAG_SETTING(HostGetNoAttachments, "NoAttachments")
FLAG_SETTING(HostGetAllowHandles, "AllowHandles")
#undef FLAG_SETTING
#undef NUMBER_SETTING

}  // extern "C"

/*
 * Carries a browser session's actions to its own plug-in instance and turns what that instance
 * shows into JSON. act finds the desk by its key, and keys, clicks and pastes go through the
 * dialog model that model() keeps in step with the screen. When the model reports a pressed
 * button, outcome passes it to press, which hands it to the scheduler. note gathers the words of
 * the instance and of each step in the desk, and view sends them with the screen and then forgets
 * them. Text offsets are bytes in the model but characters on the page, so they are converted in
 * both directions.
 */
#include "bbs/web/desks.h"

#include <algorithm>
#include <sstream>

#include "bbs/dialogs/styles.h"
#include "bbs/script/history.h"
#include "bbs/store/journal.h"
#include "bbs/web/page_text.h"

namespace bbs::web {

namespace st = dialogs::style;
using dialogs::ControlKind;

namespace {

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later. The last return covers a value outside the enumerators.
const char* kindWord(ControlKind k) {
    switch (k) {
        case ControlKind::PushButton: return "button";
        case ControlKind::CheckBox: return "check";
        case ControlKind::RadioButton: return "radio";
        case ControlKind::Edit: return "edit";
        case ControlKind::ListBox: return "list";
        case ControlKind::Static: return "static";
        case ControlKind::Frame: return "frame";
        case ControlKind::Other: return "other";
    }
    return "other";
}

// The look of a control-library frame: recessed, raised, or a rule.
const char* frameWord(const dialogs::LiveControl& c) {
    // The type is one number held in the masked bits, so it is compared whole after the other
    // style bits are cut away. A type not listed is drawn recessed.
    switch (c.style() & st::BSS_TYPEMASK) {
        case st::BSS_GROUP: return "recessed";
        case st::BSS_RGROUP: return "raised";
        case st::BSS_HDIP: case st::BSS_HBUMP: return "hrule";
        case st::BSS_VDIP: case st::BSS_VBUMP: return "vrule";
        default: return "recessed";
    }
}

const char* alignWord(const dialogs::LiveControl& c) {
    switch (c.style() & st::SS_TYPEMASK) {
        case st::SS_CENTER: return "center";
        case st::SS_RIGHT: return "right";
        default: return "left";
    }
}

std::string num(long long n) { return std::to_string(n); }
// A control index, -1 for none.
std::string index(std::size_t i) { return i == dialogs::kNoControl ? "-1" : num(static_cast<long long>(i)); }

// An offset into the bytes of a text as an offset into the text the page
// shows: in a multi-line edit a CR LF is the one character "\n" there.
std::size_t shownOffset(const std::string& text, std::size_t offset, bool multiline) {
    // In a single-line text every byte is one shown character, so the offsets agree.
    if (!multiline) return offset;
    // Each CR that has an LF after it is skipped and the LF is counted. In "ab\r\ncd" byte offset
    // 4, the "c", becomes 3. A CR without an LF counts as a character, and an offset past the end
    // gives the length of the shown text.
    std::size_t shown = 0;
    for (std::size_t k = 0; k < offset && k < text.size(); ++k)
        if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) ++shown;
    return shown;
}

// The other way: an offset the page gives, into the bytes.
std::size_t byteOffset(const std::string& text, std::size_t shown, bool multiline) {
    // npos is passed on as it is; walking the text with it would turn it into the end of the text.
    if (!multiline || shown == std::string::npos) return shown;
    // Shown offset 3 in "ab\r\ncd" takes steps of 1, 1 and 2 bytes and gives 4. The result never
    // falls between a CR and its LF and never passes the end of the text.
    std::size_t k = 0;
    for (std::size_t n = 0; n < shown && k < text.size(); ++n)
        k += text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n' ? 2 : 1;
    return k;
}

// An index past the last control gives false, so act can ask about the focus or a clicked control
// without a range test of its own.
bool isMultiline(const dialogs::Interaction& m, std::size_t i) {
    if (i >= m.dialog().controls().size()) return false;
    const dialogs::LiveControl& c = m.dialog().controls()[i];
    return c.kind == ControlKind::Edit && c.hasStyle(st::ES_MULTILINE);
}
std::string flag(bool b) { return b ? "true" : "false"; }

// Writes the fields common to all kinds first, then those of the control's kind. index must be the
// place of c in m.dialog().controls(), because the caret, selection, lines and scroll position are
// asked of m by that index.
std::string controlJson(const dialogs::LiveControl& c, std::size_t index, const dialogs::Interaction& m) {
    const bool multiline = c.kind == ControlKind::Edit && c.hasStyle(st::ES_MULTILINE);
    const dialogs::Rect& r = c.tmpl->rect;
    std::string j = "{\"i\":" + num(static_cast<long long>(index)) + ",\"id\":" + num(c.id()) + ",\"kind\":\"" +
                    kindWord(c.kind) + "\",\"x\":" + num(r.x) + ",\"y\":" + num(r.y) + ",\"w\":" + num(r.cx) +
                    ",\"h\":" + num(r.cy);
    std::string text = c.shownText();
    // A push button with an empty text gets its face from its id; on other kinds an empty text
    // stays empty.
    if (c.kind == ControlKind::PushButton && text.empty()) text = dialogs::standardFace(c.id());
    j += ",\"text\":" + jsonString(toPage(text, multiline));
    if (c.kind == ControlKind::Frame) j += std::string(",\"look\":\"") + frameWord(c) + "\"";
    if (c.kind == ControlKind::Static) j += std::string(",\"align\":\"") + alignWord(c) + "\"";
    if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton) j += ",\"checked\":" + flag(c.checked);
    if (c.kind == ControlKind::PushButton) j += ",\"default\":" + flag(c.isDefault());
    if (c.kind == ControlKind::Edit) {
        j += ",\"multiline\":" + flag(multiline) + ",\"password\":" + flag(c.isPassword()) +
             ",\"readonly\":" + flag(c.hasStyle(st::ES_READONLY)) + ",\"limit\":" + num(c.typingCapacity()) +
             ",\"upper\":" + flag(c.hasStyle(st::ES_UPPERCASE)) + ",\"lower\":" + flag(c.hasStyle(st::ES_LOWERCASE));
        // Caret and selection count characters of the text as shown: a line break is one "\n" there.
        const auto [from, to] = m.selection(index);
        j += ",\"caret\":" + num(static_cast<long long>(shownOffset(c.text, m.caret(index), multiline))) +
             ",\"selFrom\":" + num(static_cast<long long>(shownOffset(c.text, from, multiline))) +
             ",\"selTo\":" + num(static_cast<long long>(shownOffset(c.text, to, multiline)));
        // A single-line edit is shown from the model's first character in view, as in the terminal.
        if (!multiline) j += ",\"scroll\":" + num(static_cast<long long>(m.firstShown(index)));
        else {
            // Each line goes out as a pair [start, length]. Only the start is converted to a shown
            // offset, so a line starting at byte 4 of "ab\r\ncd" is sent with start 3; the length
            // is the model's own.
            j += ",\"lines\":[";
            bool first = true;
            for (const dialogs::TextLine& l : m.lines(index)) {
                if (!first) j += ',';
                first = false;
                j += "[" + num(static_cast<long long>(shownOffset(c.text, l.start, true))) + "," +
                     num(static_cast<long long>(l.length)) + "]";
            }
            j += "]";
        }
    }
    if (c.kind == ControlKind::ListBox) {
        j += ",\"selection\":" + num(c.selection) + ",\"columns\":" + flag(c.hasStyle(st::LBS_MULTICOLUMN)) +
             ",\"top\":" + num(m.topRow(index)) + ",\"left\":" + num(m.leftColumn(index)) +
             ",\"border\":" + flag(c.hasStyle(st::WS_BORDER)) + ",\"vscroll\":" + flag(c.hasStyle(st::WS_VSCROLL)) +
             ",\"alwaysBar\":" + flag(c.hasStyle(st::LBS_DISABLENOSCROLL)) + ",\"rows\":[";
        // All rows are sent, not just those in view; "top" and "left" above say where the view
        // stands.
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            if (k) j += ',';
            j += jsonString(toPage(c.shownRow(k), false));
        }
        j += "]";
    }
    // The accelerator is put between the quotes without escaping, so only printable ASCII other
    // than the quote and the backslash is let through. Anything else, a blank included, becomes
    // the empty text.
    j += ",\"actionable\":" + flag(m.actionable(index)) + ",\"accel\":\"" +
         (m.accelerator(index) > ' ' && m.accelerator(index) < 0x7f && m.accelerator(index) != '"' && m.accelerator(index) != '\\'
              ? std::string(1, m.accelerator(index)) : std::string()) + "\"}";
    return j;
}

// The controls keep the dialog's order, so "focus" and "defaultButton" are places in the
// "controls" array, or -1 for none.
std::string screenJson(const dialogs::Interaction& m, std::uint64_t serial) {
    const dialogs::Dialog& d = m.dialog();
    const dialogs::Rect& r = d.tmpl().rect;
    std::string j = "{\"serial\":" + num(static_cast<long long>(serial)) + ",\"number\":" + num(d.number()) + ",\"caption\":" + jsonString(toPage(d.caption(), false)) +
                    ",\"w\":" + num(r.cx) + ",\"h\":" + num(r.cy) + ",\"focus\":" + index(m.focus()) +
                    ",\"defaultButton\":" + index(m.defaultButton()) +
                    ",\"unsaved\":" + flag(m.hasUnsavedTyping()) + ",\"controls\":[";
    for (std::size_t i = 0; i < d.controls().size(); ++i) {
        if (i) j += ',';
        j += controlJson(d.controls()[i], i, m);
    }
    return j + "]}";
}

}  // namespace

// An instance can have ended before its desk, so each handle is looked up before it is closed. The
// scheduler is held by reference and must outlive this object.
Desks::~Desks() {
    for (auto& [key, d] : desks_)
        if (d.handle && scheduler_.host().find(d.handle)) scheduler_.close(d.handle);
}

// Looks the instance up by handle at each call, since a press can end it; callers must be ready
// for null.
services::Instance* Desks::instance(Desk& d) { return scheduler_.host().find(d.handle); }

// Copies only the instance messages from d.seen on, so repeated calls pass each one on once: with
// 5 messages and seen at 3, numbers 3 and 4 are copied and seen becomes 5. The report's own
// failure text comes after them. When the instance is gone, only the report can add a message.
void Desks::note(Desk& d, const scheduler::Report& r) {
    if (services::Instance* inst = instance(d))
        for (; d.seen < inst->messages.size(); ++d.seen) d.messages.push_back(inst->messages[d.seen]);
    // After a recovery the words are among the instance's messages already.
    if (!r.status.ok() && !r.recovered) d.messages.push_back(r.status.message);
}

// Gives the desk a new instance: for open, for act when the old one is gone, and for press after
// an exit. A handle of 0 means failure, and the report's status says why.
Status Desks::attach(Desk& d) {
    scheduler::Report r;
    // The instance knows its sysop before its first step, so every change it makes is journalled by name.
    d.handle = scheduler_.attach(r);
    // seen counts within one instance's messages, so it starts again with the new one. d.messages
    // is kept, so words from the previous instance still reach the next view.
    d.seen = 0;
    if (!d.handle) return r.status;
    if (services::Instance* inst = instance(d)) inst->sysop = d.sysop;
    note(d, r);
    return Status::success();
}

// The desk enters the map only after its instance has started, so a failed open leaves no entry
// behind. Messages from the start move in with it and appear in the first view.
Status Desks::open(const std::string& key, const std::string& sysop) {
    Desk d;
    d.sysop = sysop;
    if (const Status attached = attach(d); !attached) return attached;
    desks_[key] = std::move(d);
    return Status::success();
}

// An unknown key is ignored. The instance is closed before the desk is erased, because the desk
// holds the handle needed for it.
void Desks::close(const std::string& key) {
    auto it = desks_.find(key);
    if (it == desks_.end()) return;
    if (it->second.handle && scheduler_.host().find(it->second.handle)) scheduler_.close(it->second.handle);
    desks_.erase(it);
}

// One bad line fails the whole batch, so the caller gets either every key or none. Empty lines are
// skipped.
Result<std::vector<dialogs::KeyEvent>> readKeys(const std::string& lines) {
    static const std::pair<const char*, dialogs::Key> names[] = {
        {"Tab", dialogs::Key::Tab},       {"Enter", dialogs::Key::Enter},   {"Escape", dialogs::Key::Escape},
        {"Backspace", dialogs::Key::Backspace}, {"Delete", dialogs::Key::Delete}, {"Left", dialogs::Key::Left},
        {"Right", dialogs::Key::Right},   {"Up", dialogs::Key::Up},         {"Down", dialogs::Key::Down},
        {"Home", dialogs::Key::Home},     {"End", dialogs::Key::End},       {"PageUp", dialogs::Key::PageUp},
        {"PageDown", dialogs::Key::PageDown}};
    std::vector<dialogs::KeyEvent> out;
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string what, name;
        int shift = 0, ctrl = 0, alt = 0;
        // "key Tab 1 0 0" reads as Shift+Tab and "char 65 0 0 0" as "A". Characters travel as
        // codes because the fields are split at blanks: a space is "char 32 0 0 0".
        words >> what >> name >> shift >> ctrl >> alt;
        dialogs::KeyEvent e;
        bool known = false;
        if (what == "char") {
            char* end = nullptr;
            const long code = std::strtol(name.c_str(), &end, 10);
            // The test on *end refuses a number with something after it, such as "65x".
            known = !name.empty() && *end == '\0' && code >= 1 && code <= 255;
            e.key = dialogs::Key::Character;
            e.ch = static_cast<char>(code);
        } else if (what == "key") {
            // Names must match exactly, letter case included: "tab" is not known.
            for (const auto& [n, k] : names)
                if (name == n) {
                    e.key = k;
                    known = true;
                }
        }
        // fail() is set when one of the five fields is missing or a flag is no number. Reaching
        // the end of the line after the last flag does not set it.
        if (!known || words.fail())
            return Status::failure(Code::Invalid,
                                   "the page sent a key the host does not know: '" + line.substr(0, 40) + "'");
        e.shift = shift == 1;
        e.ctrl = ctrl == 1;
        e.alt = alt == 1;
        out.push_back(e);
    }
    return out;
}

dialogs::Interaction* Desks::model(Desk& d) {
    services::Instance* inst = instance(d);
    // With no screen up the model is dropped and modelOf cleared, so the next screen is sure to
    // get a new one.
    if (!inst || !inst->screenUp()) {
        d.interaction.reset();
        d.modelOf = nullptr;
        return nullptr;
    }
    // A new screen (also the same template loaded again) starts a new model, with the focus where it opens.
    if (!d.interaction || d.modelOf != inst->dialog.get() || d.modelLoads != inst->activity.loads) {
        d.interaction = std::make_unique<dialogs::Interaction>(*inst->dialog);
        d.modelOf = inst->dialog.get();
        // The address alone cannot tell screens apart, since a new dialog may be placed where a
        // freed one was; the load count settles it.
        d.modelLoads = inst->activity.loads;
        // The page draws a list's rows in cells of 8 units down and its border
        // in pixels, so all its rows hold text; paging and keeping the
        // selection in view count those rows.
        // A multi-line edit's lines too, so that PageUp and PageDown move by what it shows.
        const auto& controls = inst->dialog->controls();
        // The division drops a row that fits only in part, and at least one row is always in view:
        // at 8 units a row, a height of 50 gives 6 rows and a height of 5 gives 1.
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i].kind == ControlKind::ListBox || isMultiline(*d.interaction, i))
                d.interaction->setView(i, 0, std::max(1, controls[i].tmpl->rect.cy / dialogs::kUnitsPerRow));
    }
    return d.interaction.get();
}

// note runs before attach, while d.handle and d.seen still belong to the instance that was
// pressed. A step that went wrong is told through the messages and still returns success; only a
// failed new start is returned as a failure.
Status Desks::press(Desk& d, int id) {
    const scheduler::Report r = scheduler_.press(d.handle, static_cast<std::uint16_t>(id));
    note(d, r);
    // Exit ends the instance; the sysop gets a fresh main menu rather than an empty page.
    if (r.closed) return attach(d);
    return Status::success();
}

// The message is kept even when done already holds a failure. A failed press is stored in done,
// which ends the key loop in act. A pressed id of 0 means no button.
void Desks::outcome(Desk& d, const dialogs::Outcome& o, Status& done) {
    if (!o.message.empty()) d.messages.push_back(o.message);
    if (o.pressed && done) done = press(d, o.pressed);
}

Status Desks::act(const std::string& key, const Action& a) {
    auto it = desks_.find(key);
    if (it == desks_.end()) return Status::failure(Code::NotFound, "this session has no screen");
    Desk& d = it->second;
    // The instance may have ended since the last action, so a new one is started first and the
    // action then meets its screen.
    if (!instance(d))
        if (const Status attached = attach(d); !attached) return attached;

    Status done;
    if (a.op == "preferences") {
        note(d, scheduler_.openPreferences(d.handle));
    } else if (a.op == "undo") {
        // The undo works on the store and not through the instance, so the session is given the
        // sysop's name here. Its answer, good or bad, becomes a message, and act itself succeeds.
        store::Session who = store::Session::ofThisProcess(d.handle);
        who.sysop = d.sysop;
        const Status s = script::undoEntry(scheduler_.host().data().store(), who, a.entry);
        d.messages.push_back(s.message);
    } else if (a.op == "keys") {
        // All keys are read before the first is applied, so a bad line leaves the screen
        // untouched.
        const auto keys = readKeys(a.keys);
        if (!keys) return keys.status();
        // One at a time in arrival order: a key that brings up another screen sends the rest there.
        for (const dialogs::KeyEvent& k : *keys) {
            // The model is fetched again for each key, because the key before may have pressed a
            // button that replaced the dialog. If no screen is left, the remaining keys are
            // dropped without a failure.
            dialogs::Interaction* m = model(d);
            if (!m || !done) break;
            outcome(d, m->key(k), done);
        }
    } else if (a.op == "mouse" || a.op == "paste") {
        dialogs::Interaction* m = model(d);
        if (!m) return Status::failure(Code::Invalid, "no screen is up");
        if (a.op == "paste") {
            std::size_t outside = 0;
            const std::string text = fromPage(a.text, isMultiline(*m, m->focus()), outside);
            outcome(d, m->paste(text, outside), done);
            return done;
        }
        // A hit on no control is allowed and goes on to the model; only an index past the screen's
        // controls is refused.
        if (a.mouse.control != dialogs::kNoControl && a.mouse.control >= m->dialog().controls().size())
            return Status::failure(Code::NotFound, "this screen has no control " + std::to_string(a.mouse.control));
        dialogs::MouseEvent e = a.mouse;
        // The page counts a line break as one character and the model works on bytes, so in
        // "ab\r\ncd" a click at 3 is passed on as 4.
        if (isMultiline(*m, e.control)) e.offset = byteOffset(m->dialog().controls()[e.control].text, e.offset, true);
        outcome(d, m->mouse(e), done);
    } else {
        return Status::failure(Code::Invalid, "the page asked for '" + a.op.substr(0, 20) + "', which the host does not do");
    }
    return done;
}

std::string Desks::view(const std::string& key) {
    auto it = desks_.find(key);
    if (it == desks_.end()) return "{\"screen\":null,\"messages\":[],\"notes\":[]}";
    Desk& d = it->second;
    // An empty report adds no words of its own, so this only collects what the instance has said
    // since the last call.
    note(d, scheduler::Report{});
    services::Instance* inst = instance(d);
    std::string j = "{\"sysop\":" + jsonString(toPage(d.sysop, false)) + ",\"screen\":";
    // The serial changes with every screen the instance loads, also the same template again.
    dialogs::Interaction* m = model(d);
    // The handle sits above the low 24 bits and the load count is mixed in below: handle 1 with 3
    // loads gives 16777219. Two instances with equal load counts thus differ. inst cannot be null
    // here, since model gives null without an instance.
    j += m ? screenJson(*m, (static_cast<std::uint64_t>(d.handle) << 24) ^ inst->activity.loads) : "null";
    j += ",\"messages\":[";
    for (std::size_t k = 0; k < d.messages.size(); ++k) {
        if (k) j += ',';
        j += jsonString(toPage(d.messages[k], false));
    }
    // Cleared only once they are in the JSON, so each message is shown in one view. The notes
    // below are not cleared and return with each view while the screen is up.
    d.messages.clear();
    // What the save before this screen refused stays in view with it, under
    // a heading that says how much of the save was kept.
    const bool notes = inst && inst->screenUp();
    j += "],\"notesHeading\":" + jsonString(notes ? toPage(inst->notesHeading, false) : std::string());
    j += ",\"notes\":[";
    if (notes)
        for (std::size_t k = 0; k < inst->screenNotes.size(); ++k) {
            if (k) j += ',';
            j += jsonString(toPage(inst->screenNotes[k], false));
        }
    return j + "]}";
}

// Reads the journal without a desk, so no session key is needed. The ids go along so that the page
// can name an entry in an undo action. No entries give "[]".
Result<std::string> Desks::history(std::int64_t limit) {
    store::Journal journal(scheduler_.host().data().store());
    store::HistoryFilter filter;
    filter.limit = limit;
    const auto entries = journal.entries(filter);
    if (!entries) return entries.status();
    std::string j = "[";
    bool first = true;
    for (const store::JournalEntry& e : *entries) {
        if (!first) j += ',';
        first = false;
        j += "{\"id\":" + num(e.id) + ",\"line\":" + jsonString(toPage(script::historyLine(e), false)) + "}";
    }
    return j + "]";
}

}  // namespace bbs::web

#include "bbs/web/desks.h"

#include "bbs/dialogs/styles.h"
#include "bbs/script/history.h"
#include "bbs/store/journal.h"
#include "bbs/web/page_text.h"

namespace bbs::web {

namespace st = dialogs::style;
using dialogs::ControlKind;

namespace {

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
std::string flag(bool b) { return b ? "true" : "false"; }

std::string controlJson(const dialogs::LiveControl& c, std::size_t index) {
    const bool multiline = c.kind == ControlKind::Edit && c.hasStyle(st::ES_MULTILINE);
    const dialogs::Rect& r = c.tmpl->rect;
    std::string j = "{\"i\":" + num(static_cast<long long>(index)) + ",\"id\":" + num(c.id()) + ",\"kind\":\"" +
                    kindWord(c.kind) + "\",\"x\":" + num(r.x) + ",\"y\":" + num(r.y) + ",\"w\":" + num(r.cx) +
                    ",\"h\":" + num(r.cy);
    std::string text = c.shownText();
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
    }
    if (c.kind == ControlKind::ListBox) {
        j += ",\"selection\":" + num(c.selection) + ",\"columns\":" + flag(c.hasStyle(st::LBS_MULTICOLUMN)) + ",\"rows\":[";
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            if (k) j += ',';
            j += jsonString(toPage(c.shownRow(k), false));
        }
        j += "]";
    }
    j += ",\"focus\":" + flag(c.canFocus()) + ",\"tabstop\":" + flag(c.hasStyle(st::WS_TABSTOP)) +
         ",\"group\":" + flag(c.hasStyle(st::WS_GROUP)) + ",\"disabled\":" + flag(c.hasStyle(st::WS_DISABLED)) + "}";
    return j;
}

std::string screenJson(const dialogs::Dialog& d, std::uint64_t serial) {
    const dialogs::Rect& r = d.tmpl().rect;
    std::string j = "{\"serial\":" + num(static_cast<long long>(serial)) + ",\"number\":" + num(d.number()) + ",\"caption\":" + jsonString(toPage(d.caption(), false)) +
                    ",\"w\":" + num(r.cx) + ",\"h\":" + num(r.cy) + ",\"initial\":" +
                    num(static_cast<long long>(d.initialFocus())) + ",\"controls\":[";
    for (std::size_t i = 0; i < d.controls().size(); ++i) {
        if (i) j += ',';
        j += controlJson(d.controls()[i], i);
    }
    return j + "]}";
}

}  // namespace

Desks::~Desks() {
    for (auto& [key, d] : desks_)
        if (d.handle && scheduler_.host().find(d.handle)) scheduler_.close(d.handle);
}

services::Instance* Desks::instance(Desk& d) { return scheduler_.host().find(d.handle); }

void Desks::note(Desk& d, const scheduler::Report& r) {
    if (services::Instance* inst = instance(d))
        for (; d.seen < inst->messages.size(); ++d.seen) d.messages.push_back(inst->messages[d.seen]);
    // After a recovery the words are among the instance's messages already.
    if (!r.ok && !r.problem.empty() && !r.recovered) d.messages.push_back(r.problem);
}

bool Desks::attach(Desk& d, std::string& error) {
    scheduler::Report r;
    // The instance knows its sysop before its first step, so every change it makes is journalled by name.
    d.handle = scheduler_.attach(r);
    d.seen = 0;
    if (!d.handle) {
        error = r.problem.empty() ? "the plug-in did not attach an instance" : r.problem;
        return false;
    }
    if (services::Instance* inst = instance(d)) inst->sysop = d.sysop;
    note(d, r);
    return true;
}

bool Desks::open(const std::string& key, const std::string& sysop, std::string& error) {
    Desk d;
    d.sysop = sysop;
    if (!attach(d, error)) return false;
    desks_[key] = std::move(d);
    return true;
}

void Desks::close(const std::string& key) {
    auto it = desks_.find(key);
    if (it == desks_.end()) return;
    if (it->second.handle && scheduler_.host().find(it->second.handle)) scheduler_.close(it->second.handle);
    desks_.erase(it);
}

bool Desks::act(const std::string& key, const Action& a, std::string& error) {
    auto it = desks_.find(key);
    if (it == desks_.end()) {
        error = "this session has no screen";
        return false;
    }
    Desk& d = it->second;
    services::Instance* inst = instance(d);
    if (!inst && !attach(d, error)) return false;
    inst = instance(d);

    if (a.op == "preferences") {
        note(d, scheduler_.openPreferences(d.handle));
    } else if (a.op == "undo") {
        store::Session who = store::Session::ofThisProcess(d.handle);
        who.sysop = d.sysop;
        const store::Status s = script::undoEntry(scheduler_.host().data().store(), who, a.entry);
        d.messages.push_back(s.message);
    } else {
        dialogs::Dialog* screen = inst->screenUp() ? inst->dialog.get() : nullptr;
        dialogs::LiveControl* c = screen ? screen->find(a.control) : nullptr;
        if (!c) {
            error = screen ? "this screen has no control " + std::to_string(a.control) : "no screen is up";
            return false;
        }
        if (a.op == "press" && c->kind == ControlKind::PushButton) {
            const scheduler::Report r = scheduler_.press(d.handle, static_cast<std::uint16_t>(a.control));
            note(d, r);
            if (r.closed) {
                // Exit ends the instance; the sysop gets a fresh main menu rather than an empty page.
                if (!attach(d, error)) return false;
            }
        } else if ((a.op == "press" || a.op == "click") &&
                   (c->kind == ControlKind::CheckBox || c->kind == ControlKind::RadioButton)) {
            screen->click(a.control);
        } else if (a.op == "type" && c->kind == ControlKind::Edit) {
            const bool multiline = c->hasStyle(st::ES_MULTILINE);
            const dialogs::TypeResult t = screen->typeReplacing(a.control, fromPage(a.text, multiline));
            if (t.refused && !t.message.empty()) d.messages.push_back(t.message);
        } else if (a.op == "select" && c->kind == ControlKind::ListBox) {
            screen->pick(a.control, a.row);
        } else {
            error = "control " + std::to_string(a.control) + " does not take '" + a.op + "'";
            return false;
        }
    }
    return true;
}

std::string Desks::view(const std::string& key) {
    auto it = desks_.find(key);
    if (it == desks_.end()) return "{\"screen\":null,\"messages\":[]}";
    Desk& d = it->second;
    note(d, scheduler::Report{});
    services::Instance* inst = instance(d);
    std::string j = "{\"sysop\":" + jsonString(toPage(d.sysop, false)) + ",\"screen\":";
    // The serial changes with every screen the instance loads, also the same template again.
    j += inst && inst->screenUp() ? screenJson(*inst->dialog, (static_cast<std::uint64_t>(d.handle) << 24) ^ inst->activity.loads)
                                  : "null";
    j += ",\"messages\":[";
    for (std::size_t k = 0; k < d.messages.size(); ++k) {
        if (k) j += ',';
        j += jsonString(toPage(d.messages[k], false));
    }
    d.messages.clear();
    return j + "]}";
}

std::string Desks::history(std::int64_t limit) {
    store::Journal journal(scheduler_.host().data().store());
    store::HistoryFilter filter;
    filter.limit = limit;
    std::string j = "[";
    bool first = true;
    for (const store::JournalEntry& e : journal.entries(filter)) {
        if (!first) j += ',';
        first = false;
        j += "{\"id\":" + num(e.id) + ",\"line\":" + jsonString(toPage(script::historyLine(e), false)) + "}";
    }
    return j + "]";
}

}  // namespace bbs::web

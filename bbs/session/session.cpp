#include "bbs/session/session.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "bbs/dialogs/styles.h"

namespace bbs::session {
namespace {

using dialogs::ControlKind;
using dialogs::LiveControl;

// Database texts may hold control bytes; printed raw they would steer the
// terminal the script runs in. Those of C0, DEL and C1 print as \xNN.
bool isControlByte(unsigned char c) {
    return c < 32 || (c >= 127 && c < 160);
}

void appendHexEscape(std::string& out, unsigned char c) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 15];
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (isControlByte(static_cast<unsigned char>(c))) appendHexEscape(out, static_cast<unsigned char>(c));
                else out += c;
        }
    }
    return out + "\"";
}

// A list row (tabs already expanded) with its control bytes made visible.
std::string printable(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (isControlByte(static_cast<unsigned char>(c))) appendHexEscape(out, static_cast<unsigned char>(c));
        else out += c;
    }
    return out;
}

std::string padded(std::string s, std::size_t width) {
    while (s.size() < width) s += ' ';
    return s;
}

// Reads the words of a script line: plain words, or texts in double quotes.
class LineReader {
public:
    explicit LineReader(const std::string& line) : s_(line) {}
    void skipBlanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }
    bool atEnd() {
        skipBlanks();
        return i_ >= s_.size();
    }
    bool nextIsQuoted() {
        skipBlanks();
        return i_ < s_.size() && s_[i_] == '"';
    }
    std::string word() {
        skipBlanks();
        std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '\t') ++i_;
        return s_.substr(start, i_ - start);
    }
    // A quoted text; false when it is not closed.
    bool quotedText(std::string& out) {
        skipBlanks();
        ++i_;  // the opening quote
        out.clear();
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') return true;
            if (c == '\\' && i_ < s_.size()) {
                char e = s_[i_++];
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                continue;
            }
            out += c;
        }
        return false;
    }
    // TEXT: a quoted text, or the rest of the line without trailing blanks.
    bool text(std::string& out, std::string& error) {
        quoted_ = nextIsQuoted();
        if (quoted_) {
            if (!quotedText(out)) {
                error = "a text without its closing quote";
                return false;
            }
            return true;
        }
        skipBlanks();
        out = s_.substr(i_);
        i_ = s_.size();
        while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\r')) out.pop_back();
        return true;
    }

    // Whether the last text() was in quotes.
    bool wasQuoted() const { return quoted_; }

private:
    const std::string& s_;
    std::size_t i_ = 0;
    bool quoted_ = false;
};

bool readNumber(const std::string& w, long& out) {
    if (w.empty()) return false;
    char* end = nullptr;
    out = std::strtol(w.c_str(), &end, 10);
    return *end == '\0';
}

}  // namespace

std::string screenText(const services::Instance& inst) {
    std::ostringstream o;
    if (!inst.dialog) {
        o << "--- no screen (state " << inst.state << ") ---\n";
        return o.str();
    }
    const dialogs::Dialog& d = *inst.dialog;
    o << "--- dialog " << d.number() << " " << quoted(d.caption()) << " (state " << inst.state << ")"
      << (inst.shown ? "" : " not shown") << " ---\n";
    for (const LiveControl& c : d.controls()) {
        if (c.kind == ControlKind::Frame && c.text.empty() && c.id() == -1) continue;
        std::string head = "  " + padded(std::to_string(c.id()), 5) + " ";
        std::string kind = dialogs::kindName(c.kind);
        if (c.isDefault()) kind += "*";
        head += padded(kind, 13);
        switch (c.kind) {
            case ControlKind::CheckBox:
                o << head << (c.checked ? "[x] " : "[ ] ") << quoted(c.text) << "\n";
                break;
            case ControlKind::RadioButton:
                o << head << (c.checked ? "(*) " : "( ) ") << quoted(c.text) << "\n";
                break;
            case ControlKind::Edit: {
                o << head << quoted(c.shownText());
                std::string extras;
                if (c.isPassword()) extras += "password, ";
                extras += "limit " + std::to_string(c.limit);
                if (c.typingCapacity() != c.limit) extras += ", fits " + std::to_string(c.typingCapacity());
                o << " (" << extras << ")\n";
                break;
            }
            case ControlKind::ListBox: {
                o << head << c.rows.size() << (c.rows.size() == 1 ? " row" : " rows");
                if (c.selection >= 0) o << ", row " << c.selection << " selected";
                o << "\n";
                for (std::size_t r = 0; r < c.rows.size(); ++r)
                    o << "        " << (static_cast<int>(r) == c.selection ? "> " : "  ") << padded(std::to_string(r), 4)
                      << printable(c.shownRow(r)) << "\n";
                break;
            }
            case ControlKind::PushButton:
                o << head << quoted(c.text);
                if (c.text.empty() && *dialogs::standardFace(c.id())) o << " (" << dialogs::standardFace(c.id()) << ")";
                o << "\n";
                break;
            default:
                o << head << quoted(c.text) << "\n";
        }
    }
    return o.str();
}

Session::Session(scheduler::Scheduler& scheduler, std::ostream& out) : scheduler_(scheduler), out_(out) {}

services::Instance* Session::instance() { return handle_ ? scheduler_.host().find(handle_) : nullptr; }

void Session::printNewMessages() {
    services::Instance* inst = instance();
    if (!inst) return;
    for (; messagesPrinted_ < inst->messages.size(); ++messagesPrinted_) {
        out_ << "! " << inst->messages[messagesPrinted_] << "\n";
        recentMessages_.push_back(inst->messages[messagesPrinted_]);
    }
    for (; diagnosticsPrinted_ < inst->diagnostics.size(); ++diagnosticsPrinted_)
        out_ << "? " << inst->diagnostics[diagnosticsPrinted_] << "\n";
}

bool Session::report(const scheduler::Report& r, std::string& error) {
    printNewMessages();
    if (r.closed) {
        out_ << "(the instance was closed)\n";
        handle_ = 0;
    }
    if (!r.ok) {
        error = r.problem;
        return false;
    }
    return true;
}

bool Session::start(std::string& error) {
    scheduler::Report r;
    messagesPrinted_ = diagnosticsPrinted_ = 0;
    handle_ = scheduler_.attach(r);
    if (!handle_) {
        error = r.problem;
        return false;
    }
    return report(r, error);
}

bool Session::runLine(const std::string& rawLine, std::string& error) {
    std::string line = rawLine;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    LineReader in(line);
    if (in.atEnd()) return true;
    if (in.nextIsQuoted()) {
        error = "a line starts with a command word";
        return false;
    }
    std::string cmd = in.word();
    if (cmd[0] == '#') return true;
    static const char* const kCommands[] = {"press", "type", "append", "clear", "check", "select", "preferences",
                                            "open", "show", "expect", "expect-row", "expect-screen", "expect-message"};
    bool known = false;
    for (const char* k : kCommands) known = known || cmd == k;
    if (!known) {
        error = "unknown command '" + cmd + "'";
        return false;
    }
    recentMessages_.clear();

    if (cmd == "open") {
        if (instance()) {
            error = "an instance is already open";
            return false;
        }
        return start(error);
    }
    services::Instance* inst = instance();
    if (!inst) {
        error = "no instance is open (the last one was closed; use open)";
        return false;
    }
    if (cmd == "show") {
        out_ << screenText(*inst);
        return true;
    }
    if (cmd == "preferences") return report(scheduler_.openPreferences(handle_), error);
    if (cmd == "expect-message") {
        std::string want;
        if (!in.text(want, error)) return false;
        for (const std::string& m : inst->messages)
            if (m.find(want) != std::string::npos) return true;
        error = "no message holds " + quoted(want);
        return false;
    }

    // Everything else addresses a control of the screen on display.
    if (!inst->screenUp()) {
        error = "no screen is up (state " + std::to_string(inst->state) + ")";
        return false;
    }
    dialogs::Dialog& d = *inst->dialog;
    if (cmd == "expect-screen") {
        long n = 0;
        if (!readNumber(in.word(), n)) {
            error = "expect-screen needs a dialog number";
            return false;
        }
        if (d.number() != n) {
            error = "dialog " + std::to_string(d.number()) + " is on display, not dialog " + std::to_string(n);
            return false;
        }
        return true;
    }

    // The control: an id or a caption.
    LiveControl* c = nullptr;
    std::string what;
    if (in.nextIsQuoted()) {
        std::string caption;
        if (!in.quotedText(caption)) {
            error = "a caption without its closing quote";
            return false;
        }
        c = d.findByCaption(caption);
        what = quoted(caption);
    } else {
        std::string w = in.word();
        long id = 0;
        if (!readNumber(w, id)) {
            error = cmd + ": '" + w + "' is neither a control id nor a caption in quotes";
            return false;
        }
        c = d.find(static_cast<int>(id));
        what = std::to_string(id);
    }
    if (!c) {
        error = "dialog " + std::to_string(d.number()) + " has no control " + what;
        return false;
    }
    const int id = c->id();
    auto wrongKind = [&](const char* wanted) {
        error = cmd + ": control " + what + " is a " + dialogs::kindName(c->kind) + ", not " + wanted;
        return false;
    };
    if ((cmd == "press" || cmd == "check" || cmd == "type" || cmd == "append" || cmd == "clear" || cmd == "select") &&
        (c->style() & dialogs::style::WS_DISABLED)) {
        error = cmd + ": control " + what + " is disabled";
        return false;
    }

    if (cmd == "press" || cmd == "check") {
        if (c->kind == ControlKind::CheckBox || c->kind == ControlKind::RadioButton) {
            d.click(id);
            return true;
        }
        if (cmd == "check") return wrongKind("a check box or radio button");
        if (c->kind != ControlKind::PushButton) return wrongKind("a button");
        return report(scheduler_.press(handle_, static_cast<std::uint16_t>(id)), error);
    }
    if (cmd == "type" || cmd == "append" || cmd == "clear") {
        if (c->kind != ControlKind::Edit) return wrongKind("an edit");
        std::string text;
        if (cmd != "clear" && !in.text(text, error)) return false;
        dialogs::TypeResult t = cmd == "append" ? d.typeAppending(id, text) : d.typeReplacing(id, text);
        if (!t.ok) {
            error = t.message;
            return false;
        }
        if (t.refused) out_ << "(edit " << id << ": " << t.message << ")\n";
        return true;
    }
    if (cmd == "select") {
        if (c->kind != ControlKind::ListBox) return wrongKind("a list");
        // A row number, or TEXT (quoted, or the rest of the line) that the row starts with.
        long row = 0;
        std::string start;
        if (!in.text(start, error)) return false;
        const bool number = !in.wasQuoted() && readNumber(start, row);
        if (!number) {
            if (start.empty()) {
                error = "select needs a row number or the text a row starts with";
                return false;
            }
            row = -2;
            for (std::size_t r = 0; r < c->rows.size() && row == -2; ++r)
                if (c->shownRow(r).compare(0, start.size(), start) == 0) row = static_cast<long>(r);
            if (row == -2) {
                error = "list " + std::to_string(id) + " has no row starting with " + quoted(start);
                return false;
            }
        }
        if (row < -1 || row >= static_cast<long>(c->rows.size())) {
            error = "list " + std::to_string(id) + " has no row " + std::to_string(row) + " (it has " +
                    std::to_string(c->rows.size()) + ")";
            return false;
        }
        d.pick(id, static_cast<int>(row));
        return true;
    }
    if (cmd == "expect") {
        std::string want;
        if (!in.text(want, error)) return false;
        if (c->kind == ControlKind::ListBox) return wrongKind("a control with a text (use expect-row)");
        if (c->text != want) {
            error = "control " + what + " holds " + quoted(c->text) + ", not " + quoted(want);
            return false;
        }
        return true;
    }
    if (cmd == "expect-row") {
        std::string want;
        if (!in.text(want, error)) return false;
        if (c->kind != ControlKind::ListBox) return wrongKind("a list");
        std::string got = c->selection >= 0 ? c->shownRow(static_cast<std::size_t>(c->selection)) : "(no row selected)";
        if (got != want) {
            error = "list " + what + " has " + quoted(got) + " selected, not " + quoted(want);
            return false;
        }
        return true;
    }
    error = "unknown command '" + cmd + "'";
    return false;
}

bool Session::runScript(std::istream& in, std::string& error) {
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::string why;
        if (!runLine(line, why)) {
            error = "line " + std::to_string(n) + ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace bbs::session

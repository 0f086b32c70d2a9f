/*
 * Runs a script of sysop actions against one plug-in instance and prints what comes of it.
 * runScript feeds lines to runLine, which finds the command word in a table, lets prepare resolve
 * what that command needs, then calls its handler. A Step carries the line's reader and the
 * resolved pointers, so prepare takes the control's name off the line and the handler reads on
 * from there. Attaching, button presses and preferences go through the scheduler and end in
 * report, while typing, box clicks and list picks change the dialog directly. handle_ is 0 while
 * no instance is open.
 */
#include "bbs/session/session.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "bbs/dialogs/styles.h"

namespace bbs::session {
namespace {

using dialogs::ControlKind;
using dialogs::LiveControl;

// Database texts may hold control bytes; printed raw they would steer the
// terminal the script runs in. Those of C0, DEL and C1 print as \xNN.
bool isControlByte(unsigned char c) {
    // The parameter is unsigned because a plain char may be negative from 128 up, and the second
    // range would then not match. ESC (27) and 155 are escaped; 160 and above pass through.
    return c < 32 || (c >= 127 && c < 160);
}

void appendHexEscape(std::string& out, unsigned char c) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    // The high four bits come first, then the low four: 27 gives 1 and 11, printed as \x1b.
    out += digits[c >> 4];
    out += digits[c & 15];
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // Quotes and backslashes are escaped so that the end of the text stays plain to see; the
        // line breaks are escaped so that one value stays on one output line.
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

// Only ever adds blanks: a text already as long as width comes back whole, so a long one pushes
// its row to the right instead of being cut.
std::string padded(std::string s, std::size_t width) {
    while (s.size() < width) s += ' ';
    return s;
}

// Reads the words of a script line: plain words, or texts in double quotes.
class LineReader {
public:
    // Keeps a reference, not a copy: the line must outlive the reader and stay unchanged while it
    // is read.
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
    // Ends at a blank only, so a quote inside belongs to the word. At the end of the line the word
    // is empty, which readNumber refuses.
    std::string word() {
        skipBlanks();
        std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '\t') ++i_;
        return s_.substr(start, i_ - start);
    }
    // A quoted text; false when it is not closed.
    bool quotedText(std::string& out) {
        skipBlanks();
        // Steps over one character without looking at it, so callers first ask nextIsQuoted.
        ++i_;  // the opening quote
        out.clear();
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') return true;
            // \n and \t become Enter and tab; any other escaped character stands for itself, so \"
            // puts a quote in the text without ending it. A backslash that is the line's last
            // character is kept as it is, and the text then counts as unclosed.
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
    Result<std::string> text() {
        std::string out;
        // Remembered for select, where 12 is a row number but "12" is the start of a row's text.
        quoted_ = nextIsQuoted();
        if (quoted_) {
            if (!quotedText(out)) return Status::failure(Code::Invalid, "a text without its closing quote");
            return out;
        }
        // Backslashes have no special meaning without quotes. Nothing left on the line gives an
        // empty text, not a failure, so each command decides whether it accepts that.
        skipBlanks();
        out = s_.substr(i_);
        i_ = s_.size();
        while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\r')) out.pop_back();
        return out;
    }

    // Whether the last text() was in quotes.
    bool wasQuoted() const { return quoted_; }

private:
    const std::string& s_;
    std::size_t i_ = 0;
    bool quoted_ = false;
};

// The whole word must be used up: "12" and "-1" are numbers, "12a" is not. out may be changed even
// when this returns false, and a number too large for a long comes back as the nearest limit, not
// as a failure.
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
        // The star is added before the padding, so the column after the kind stays aligned.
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
                // Said only when it differs from the limit: a limit of 30 with room for 12 prints
                // "limit 30, fits 12".
                if (c.typingCapacity() != c.limit) extras += ", fits " + std::to_string(c.typingCapacity());
                o << " (" << extras << ")\n";
                break;
            }
            case ControlKind::ListBox: {
                o << head << c.rows.size() << (c.rows.size() == 1 ? " row" : " rows");
                if (c.selection >= 0) o << ", row " << c.selection << " selected";
                o << "\n";
                // Rows are numbered from 0, as select takes them. A selection below 0 equals no
                // row number, so no row is marked.
                for (std::size_t r = 0; r < c.rows.size(); ++r)
                    o << "        " << (static_cast<int>(r) == c.selection ? "> " : "  ") << padded(std::to_string(r), 4)
                      << printable(c.shownRow(r)) << "\n";
                break;
            }
            case ControlKind::PushButton:
                o << head << quoted(c.text);
                // A button without a text of its own may have a standard face for its id; it is
                // put in parentheses to keep it apart from a real caption.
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

// Looked up anew on each call, because a scheduler step can close the instance between two lines;
// a pointer kept from an earlier line could be stale.
services::Instance* Session::instance() { return handle_ ? scheduler_.host().find(handle_) : nullptr; }

void Session::printNewMessages() {
    services::Instance* inst = instance();
    if (!inst) return;
    // The counters are positions in the instance's lists and outlive the call, so each entry
    // prints once. With 2 printed and 5 in the list, entries 2 to 4 are printed now.
    for (; messagesPrinted_ < inst->messages.size(); ++messagesPrinted_)
        out_ << "! " << inst->messages[messagesPrinted_] << "\n";
    for (; diagnosticsPrinted_ < inst->diagnostics.size(); ++diagnosticsPrinted_)
        out_ << "? " << inst->diagnostics[diagnosticsPrinted_] << "\n";
}

Status Session::report(const scheduler::Report& r) {
    // Comes before handle_ is cleared: with a handle of 0, instance() returns null and the last
    // messages would go unprinted.
    printNewMessages();
    if (r.closed) {
        out_ << "(the instance was closed)\n";
        handle_ = 0;
    }
    return r.status;
}

Status Session::start() {
    scheduler::Report r;
    // A new instance has lists of its own, so counting starts over; counts left from a closed one
    // would skip its first messages.
    messagesPrinted_ = diagnosticsPrinted_ = 0;
    handle_ = scheduler_.attach(r);
    // Without a handle there is no instance to print from, so the scheduler's status is returned
    // without going through report.
    if (!handle_) return r.status;
    return report(r);
}

// What a command works on, checked in this order before it runs: an open
// instance, a screen up, a control of that screen named by the next word,
// and that control taking input.
enum class Session::Needs { Nothing, Instance, Screen, Control, EnabledControl };

// One row of the command table. needs tells prepare how far to fill the Step, and run is the
// member function called once that has succeeded.
struct Session::Command {
    const char* word;
    Needs needs;
    Status (Session::*run)(Step&);
};

// One line being run: its words, and what the line's command works on.
struct Session::Step {
    Step(const Command& c, LineReader& reader) : command(c), in(reader) {}
    const Command& command;
    LineReader& in;
    // Filled by prepare only as far as the command's Needs goes: inst from Instance on, dialog
    // from Screen on, control from Control on. A handler that uses a pointer its table row does
    // not ask for would meet a null.
    services::Instance* inst = nullptr;
    dialogs::Dialog* dialog = nullptr;
    LiveControl* control = nullptr;
    std::string what;  // the control as the line named it: an id or a caption in quotes

    // Static, so that runLine can also fail before there is a command to make a Step from.
    static Status fail(std::string message) { return Status::failure(Code::Invalid, std::move(message)); }
    static Status missing(std::string message) { return Status::failure(Code::NotFound, std::move(message)); }
    Status wrongKind(const char* wanted) const {
        return fail(std::string(command.word) + ": control " + what + " is a " + dialogs::kindName(control->kind) +
                    ", not " + wanted);
    }
};

// Matches the whole word, letter case included. The table is static, so the returned pointer and
// the reference a Step keeps to it stay valid.
const Session::Command* Session::findCommand(const std::string& word) {
    // A new command needs a row here and a handler declared in Session; its Needs must cover every
    // Step pointer the handler uses.
    static const Command kCommands[] = {
        {"press", Needs::EnabledControl, &Session::press},
        {"type", Needs::EnabledControl, &Session::type},
        {"append", Needs::EnabledControl, &Session::append},
        {"clear", Needs::EnabledControl, &Session::clear},
        {"check", Needs::EnabledControl, &Session::check},
        {"select", Needs::EnabledControl, &Session::select},
        {"preferences", Needs::Instance, &Session::preferences},
        {"open", Needs::Nothing, &Session::open},
        {"show", Needs::Instance, &Session::show},
        {"expect", Needs::Control, &Session::expect},
        {"expect-row", Needs::Control, &Session::expectRow},
        {"expect-screen", Needs::Screen, &Session::expectScreen},
        {"expect-message", Needs::Instance, &Session::expectMessage},
    };
    for (const Command& c : kCommands)
        if (word == c.word) return &c;
    return nullptr;
}

Status Session::runLine(const std::string& rawLine) {
    std::string line = rawLine;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    // Reads from the trimmed local copy, which lives until the handler has returned. For type 136
    // "hi", runLine takes type, prepare takes 136 and the handler reads "hi".
    LineReader in(line);
    if (in.atEnd()) return Status::success();
    if (in.nextIsQuoted()) return Step::fail("a line starts with a command word");
    const std::string word = in.word();
    // atEnd has ruled out an empty word, so there is a first character. Blanks before the # are
    // already skipped, and "#note" counts as a comment as well.
    if (word[0] == '#') return Status::success();
    const Command* command = findCommand(word);
    if (!command) return Step::fail("unknown command '" + word + "'");
    Step step(*command, in);
    const Status prepared = prepare(step);
    if (!prepared) return prepared;
    return (this->*command->run)(step);
}

// Goes through the needs from least to most and returns as soon as the command's own is met, so
// the order of the checks matches the order of the enum. For a control it also moves the reader
// past the name, leaving the handler at its TEXT.
Status Session::prepare(Step& step) {
    const Needs needs = step.command.needs;
    if (needs == Needs::Nothing) return Status::success();
    step.inst = instance();
    if (!step.inst) return step.fail("no instance is open (the last one was closed; use open)");
    if (needs == Needs::Instance) return Status::success();
    // Has to come before the dialog is dereferenced below: an instance can be open without a
    // screen.
    if (!step.inst->screenUp()) return step.fail("no screen is up (state " + std::to_string(step.inst->state) + ")");
    dialogs::Dialog& d = *step.inst->dialog;
    step.dialog = &d;
    if (needs == Needs::Screen) return Status::success();

    // The control: an id or a caption.
    if (step.in.nextIsQuoted()) {
        std::string caption;
        if (!step.in.quotedText(caption)) return step.fail("a caption without its closing quote");
        step.control = d.findByCaption(caption);
        step.what = quoted(caption);
    } else {
        const std::string w = step.in.word();
        long id = 0;
        if (!readNumber(w, id))
            return step.fail(std::string(step.command.word) + ": '" + w + "' is neither a control id nor a caption in quotes");
        step.control = d.find(static_cast<int>(id));
        // Names the number as read, not as written: 007 is reported as 7.
        step.what = std::to_string(id);
    }
    if (!step.control) return step.missing("dialog " + std::to_string(d.number()) + " has no control " + step.what);
    // The expect commands ask only for Control, so a disabled control can still be checked.
    if (needs == Needs::EnabledControl && (step.control->style() & dialogs::style::WS_DISABLED))
        return step.fail(std::string(step.command.word) + ": control " + step.what + " is disabled");
    return Status::success();
}

Status Session::open(Step& step) {
    if (instance()) return step.fail("an instance is already open");
    return start();
}

Status Session::show(Step& step) {
    out_ << screenText(*step.inst);
    return Status::success();
}

Status Session::preferences(Step&) { return report(scheduler_.openPreferences(handle_)); }

Status Session::expectMessage(Step& step) {
    const auto want = step.in.text();
    if (!want) return want.status();
    // Searches all messages of the open instance, printed or not, for TEXT as a part of one, with
    // letter case counting. Messages of an instance closed earlier are not among them.
    for (const std::string& m : step.inst->messages)
        if (m.find(*want) != std::string::npos) return Status::success();
    return step.missing("no message holds " + quoted(*want));
}

Status Session::expectScreen(Step& step) {
    long n = 0;
    // A missing number arrives as an empty word, which readNumber refuses, so it gets this message
    // too.
    if (!readNumber(step.in.word(), n)) return step.fail("expect-screen needs a dialog number");
    if (step.dialog->number() != n)
        return step.fail("dialog " + std::to_string(step.dialog->number()) + " is on display, not dialog " +
                         std::to_string(n));
    return Status::success();
}

Status Session::press(Step& step) {
    const LiveControl& c = *step.control;
    if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton) {
        // Boxes and radio buttons change in the dialog alone; the scheduler is not called, so
        // there is nothing to report.
        step.dialog->click(c.id());
        return Status::success();
    }
    if (c.kind != ControlKind::PushButton) return step.wrongKind("a button");
    // The press may close the instance, so the outcome is taken from the scheduler's report, and
    // the step's pointers are not used afterwards.
    return report(scheduler_.press(handle_, static_cast<std::uint16_t>(c.id())));
}

Status Session::check(Step& step) {
    const LiveControl& c = *step.control;
    if (c.kind != ControlKind::CheckBox && c.kind != ControlKind::RadioButton)
        return step.wrongKind("a check box or radio button");
    step.dialog->click(c.id());
    return Status::success();
}

Status Session::type(Step& step) { return edit(step, Typing::Replace); }
Status Session::append(Step& step) { return edit(step, Typing::Append); }
Status Session::clear(Step& step) { return edit(step, Typing::Clear); }

Status Session::edit(Step& step, Typing how) {
    if (step.control->kind != ControlKind::Edit) return step.wrongKind("an edit");
    const int id = step.control->id();
    // clear reads no TEXT: it goes on with an empty string, and typeReplacing with that empties
    // the edit.
    const Result<std::string> text = how == Typing::Clear ? std::string() : step.in.text();
    if (!text) return text.status();
    const dialogs::TypeResult t =
        how == Typing::Append ? step.dialog->typeAppending(id, *text) : step.dialog->typeReplacing(id, *text);
    // Two outcomes are kept apart: not ok stops the script, while refused only prints a note and
    // the script goes on.
    if (!t.ok) return step.fail(t.message);
    if (t.refused) out_ << "(edit " << id << ": " << t.message << ")\n";
    return Status::success();
}

Status Session::select(Step& step) {
    const LiveControl& c = *step.control;
    if (c.kind != ControlKind::ListBox) return step.wrongKind("a list");
    const int id = c.id();
    // A row number, or TEXT (quoted, or the rest of the line) that the row starts with.
    long row = 0;
    const auto text = step.in.text();
    if (!text) return text.status();
    const std::string& start = *text;
    // Only an unquoted TEXT that is a number throughout is a row number. 12 picks row 12; "12" in
    // quotes, or 12 Main without them, looks for a row that starts so.
    const bool number = !step.in.wasQuoted() && readNumber(start, row);
    if (!number) {
        if (start.empty()) return step.fail("select needs a row number or the text a row starts with");
        // -2 stands for not found yet, since -1 is a valid choice (no row). It also overwrites
        // what readNumber may have left in row. The search stops at the first match and compares
        // rows as shown, with tabs expanded.
        row = -2;
        for (std::size_t r = 0; r < c.rows.size() && row == -2; ++r)
            if (c.shownRow(r).compare(0, start.size(), start) == 0) row = static_cast<long>(r);
        if (row == -2) return step.missing("list " + std::to_string(id) + " has no row starting with " + quoted(start));
    }
    // Lets -1 through and refuses anything lower or past the last row; in an empty list even row 0
    // is refused. The check is made on the long, before the cast to int.
    if (row < -1 || row >= static_cast<long>(c.rows.size()))
        return step.missing("list " + std::to_string(id) + " has no row " + std::to_string(row) + " (it has " +
                            std::to_string(c.rows.size()) + ")");
    step.dialog->pick(id, static_cast<int>(row));
    return Status::success();
}

Status Session::expect(Step& step) {
    const LiveControl& c = *step.control;
    const auto want = step.in.text();
    if (!want) return want.status();
    if (c.kind == ControlKind::ListBox) return step.wrongKind("a control with a text (use expect-row)");
    // Compares the whole text exactly, letter case included, and against the control's own text,
    // not the masked one that show prints. A line without TEXT expects an empty control.
    if (c.text != *want)
        return step.fail("control " + step.what + " holds " + quoted(c.text) + ", not " + quoted(*want));
    return Status::success();
}

Status Session::expectRow(Step& step) {
    const LiveControl& c = *step.control;
    const auto want = step.in.text();
    if (!want) return want.status();
    if (c.kind != ControlKind::ListBox) return step.wrongKind("a list");
    // With nothing selected the words in parentheses take the row's place, so expect-row 5 (no row
    // selected) succeeds for a list 5 without a selection.
    const std::string got =
        c.selection >= 0 ? c.shownRow(static_cast<std::size_t>(c.selection)) : "(no row selected)";
    if (got != *want)
        return step.fail("list " + step.what + " has " + quoted(got) + " selected, not " + quoted(*want));
    return Status::success();
}

Status Session::runScript(std::istream& in) {
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Blank lines and comments are counted too, so N is the line's place in the script file.
        ++n;
        if (const Status s = runLine(line); !s) return s.within("line " + std::to_string(n) + ": ");
    }
    // A script that could not be read to its end (a folder, a read error) did not run.
    if (in.bad()) return Status::failure(Code::Internal, std::string("cannot read the script: ") + std::strerror(errno));
    return Status::success();
}

}  // namespace bbs::session

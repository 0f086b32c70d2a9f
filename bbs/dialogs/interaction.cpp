/*
 * Turns key, mouse and paste events into changes of focus, caret, selection, scrolling and check
 * marks in a dialog, and reports the result as an Outcome that can carry a pressed button's id or
 * a message. Each event goes through a thin wrapper to a handler that picks the control concerned
 * and passes the event to the edit, list or button code; followCarets then adjusts what the edits
 * show. Text and check changes go through the Dialog, while carets, anchors and scroll positions
 * live in states_, which shares its index with the dialog's controls. Stored offsets can outlast
 * the text they point into, so they are clamped before use.
 */
#include "bbs/dialogs/interaction.h"

#include <algorithm>

#include "bbs/dialogs/styles.h"

namespace bbs::dialogs {
namespace {

// The controls Esc presses, in order of preference: the host's Exit, No on a
// confirmation, Cancel.
constexpr int kEscapeIds[] = {143, 7, 2};

// Folds ASCII letters only, so an accented Latin-1 letter matches just its own byte in the list
// search.
char foldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Punctuation counts as part of a word: "a,b" is one word for a double click or Ctrl+arrow, and
// blanks, tabs and line breaks end it.
bool isWordChar(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

std::string capitalised(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

constexpr const char* kReadOnly = "This field is read-only: nothing can be typed there";

// The base for most results: the event is used up, even when it changed nothing. Callers add a
// pressed id or a message to it.
Outcome taken() {
    Outcome o;
    o.handled = true;
    return o;
}

}  // namespace

// states_ gets its size once, here, so a control added to the dialog afterwards would have no
// state at its index.
Interaction::Interaction(Dialog& dialog) : dialog_(dialog), states_(dialog.controls().size()) {
    // Keeps the text each edit starts with, which hasUnsavedTyping compares against later.
    for (std::size_t i = 0; i < count(); ++i)
        if (control(i).kind == ControlKind::Edit) states_[i].opened = control(i).text;

    // The focus starts on the first tab stop. If there is none, it goes to the first visible,
    // enabled control that can take it.
    std::size_t first = kNoControl;
    for (std::size_t i = 0; i < count() && first == kNoControl; ++i)
        if (isTabStop(i)) first = i;
    for (std::size_t i = 0; i < count() && first == kNoControl; ++i)
        if (actionable(i) && control(i).canFocus()) first = i;
    if (first != kNoControl && control(first).kind == ControlKind::PushButton) {
        // Enter must press what the template marks, not whichever button comes first.
        const LiveControl* marked = dialog_.defaultButton();
        // The marked button is found by address to get its index. With no marked button, or a
        // disabled or hidden one, nothing matches and the first choice stands.
        for (std::size_t i = 0; i < count(); ++i)
            if (&control(i) == marked && actionable(i)) first = i;
    }
    // Focusing as if from the keyboard selects the text of a single-line edit, so the first typed
    // character replaces it.
    if (first != kNoControl) setFocus(first, FocusBy::Keyboard);
    followCarets();
}

// ---------------------------------------------------------------- questions

bool Interaction::actionable(std::size_t i) const {
    // The index is tested before the control is touched, so mouseOn can hand over an event's
    // control index unchecked.
    if (!valid(i)) return false;
    const LiveControl& c = control(i);
    return c.hasStyle(style::WS_VISIBLE) && !(c.style() & style::WS_DISABLED);
}

// Finds the one radio button that stands for its group: the checked one if it is visible and
// enabled, else the first that is. The group's range is half open, with the second index just past
// its last control.
std::size_t Interaction::radioStop(std::size_t inGroup) const {
    const auto [from, to] = dialog_.groupOf(inGroup);
    std::size_t first = kNoControl;
    for (std::size_t i = from; i < to; ++i) {
        if (control(i).kind != ControlKind::RadioButton || !actionable(i)) continue;
        if (control(i).checked) return i;
        if (first == kNoControl) first = i;
    }
    return first;
}

// A radio group is a single stop. WS_TABSTOP on any of its radio buttons opens the whole group to
// Tab, but only the button radioStop picks answers true. With radio buttons at 3, 4 and 5, the
// style on 3 and the check on 5, Tab stops at 5 and passes 3.
bool Interaction::isTabStop(std::size_t i) const {
    if (!actionable(i) || !control(i).canFocus()) return false;
    if (control(i).kind != ControlKind::RadioButton) return control(i).hasStyle(style::WS_TABSTOP);
    const auto [from, to] = dialog_.groupOf(i);
    bool stops = false;
    for (std::size_t j = from; j < to; ++j)
        if (control(j).kind == ControlKind::RadioButton && control(j).hasStyle(style::WS_TABSTOP)) stops = true;
    return stops && radioStop(i) == i;
}

// The letter that reaches a control, or 0 for kinds that have none, such as edits and lists. A
// push button without text borrows the standard face for its id, and the added "&" makes the first
// letter of that face the mnemonic. acceleratorKey compares the result with a lower-case letter.
char Interaction::accelerator(std::size_t i) const {
    if (!valid(i)) return 0;
    const LiveControl& c = control(i);
    switch (c.kind) {
        case ControlKind::PushButton:
            if (c.text.empty() && *standardFace(c.id())) return mnemonicOf(std::string("&") + standardFace(c.id()));
            return mnemonicOf(c.text);
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::Static:
        case ControlKind::Frame: return mnemonicOf(c.text);
        default: return 0;
    }
}

// What Enter presses: a focused push button comes before the marked default. The focused one is
// returned without a check that it is enabled; activate makes that check and then presses nothing.
std::size_t Interaction::defaultButton() const {
    if (valid(focus_) && control(focus_).kind == ControlKind::PushButton) return focus_;
    for (std::size_t i = 0; i < count(); ++i)
        if (control(i).isDefault() && actionable(i)) return i;
    return kNoControl;
}

// The ids form the outer loop, so their order of preference beats the order of the controls: a
// button with id 7 wins over one with id 2 that stands before it.
std::size_t Interaction::cancelButton() const {
    for (int id : kEscapeIds)
        for (std::size_t i = 0; i < count(); ++i)
            if (control(i).kind == ControlKind::PushButton && control(i).id() == id && actionable(i)) return i;
    return kNoControl;
}

// Clamps the answer only; the stored caret stays as it is until clampEdit writes it back.
std::size_t Interaction::caret(std::size_t i) const {
    if (!valid(i)) return 0;
    return std::min(states_[i].caret, control(i).text.size());
}

// The anchor is the fixed end and the caret the moving one, in either order, so the pair is sorted
// here: anchor 5 and caret 2 give {2, 5}. The second offset is exclusive, and equal offsets mean
// no selection.
std::pair<std::size_t, std::size_t> Interaction::selection(std::size_t i) const {
    if (!valid(i)) return {0, 0};
    const std::size_t size = control(i).text.size();
    const std::size_t a = std::min(states_[i].anchor, size), b = std::min(states_[i].caret, size);
    return {std::min(a, b), std::max(a, b)};
}

std::size_t Interaction::firstShown(std::size_t i) const {
    if (!valid(i) || control(i).kind != ControlKind::Edit || control(i).hasStyle(style::ES_MULTILINE)) return 0;
    // Never further than the text needs: what is left after a delete comes back into view.
    const std::size_t size = control(i).text.size(), w = static_cast<std::size_t>(viewColumns(i));
    // The extra column leaves room for a caret after the last character: 12 characters in a view
    // of 10 can start at 3 at the latest, since 13 - 10 = 3.
    return std::min(states_[i].shownFrom, size + 1 > w ? size + 1 - w : 0);
}

// Scrolls single-line edits sideways by the least amount that shows the caret. Multiline edits
// wrap and are passed over.
void Interaction::followCarets() {
    for (std::size_t i = 0; i < count(); ++i) {
        const LiveControl& c = control(i);
        if (c.kind != ControlKind::Edit || c.hasStyle(style::ES_MULTILINE)) continue;
        ControlState& s = state(i);
        const auto [from, to] = selection(i);
        // An edit without the focus, or with its whole text selected, shows its beginning. Empty
        // text meets this test too, since both ends are 0.
        if (i != focus_ || (from == 0 && to == c.text.size())) {
            s.shownFrom = 0;
            continue;
        }
        const std::size_t caretAt = caret(i), w = static_cast<std::size_t>(viewColumns(i));
        s.shownFrom = std::min(firstShown(i), caretAt);
        // Puts the caret in the last visible column: with caret 12 and 10 columns the view starts
        // at 3, and the caret is at column 9 counted from 0.
        if (caretAt >= s.shownFrom + w) s.shownFrom = caretAt - w + 1;
    }
}

int Interaction::topRow(std::size_t i) const { return valid(i) ? states_[i].top : 0; }
int Interaction::leftColumn(std::size_t i) const { return valid(i) ? states_[i].left : 0; }

// The size given to setView wins; without one it is worked out from the template's rectangle. For
// a multi-column list the result counts list columns, not characters. It is at least 1, which
// lines needs in order to advance. The index must be valid.
int Interaction::viewColumns(std::size_t i) const {
    const ControlState& s = states_[i];
    if (s.viewColumns > 0) return s.viewColumns;
    const LiveControl& c = control(i);
    if (c.kind == ControlKind::ListBox && c.hasStyle(style::LBS_MULTICOLUMN)) {
        std::size_t widest = 1;
        for (std::size_t r = 0; r < c.rows.size(); ++r) widest = std::max(widest, c.shownRow(r).size());
        // Each list column is as wide as the widest row plus 2: a rectangle 40 characters wide
        // with a widest row of 8 holds 40 / 10 = 4 columns.
        return std::max(1, c.tmpl->rect.cx / kUnitsPerColumn / static_cast<int>(widest + 2));
    }
    return std::max(1, c.tmpl->rect.cx / kUnitsPerColumn);
}

// A border costs two rows, top and bottom. The result is at least 1 because the multi-column code
// divides by it.
int Interaction::viewRows(std::size_t i) const {
    const ControlState& s = states_[i];
    if (s.viewRows > 0) return s.viewRows;
    const LiveControl& c = control(i);
    const int border = c.hasStyle(style::WS_BORDER) ? 2 : 0;
    return std::max(1, c.tmpl->rect.cy / kUnitsPerRow - border);
}

// Records the size a control is really drawn at. Zero or a negative number stands for unknown and
// brings back the size from the template.
void Interaction::setView(std::size_t i, int columns, int rows) {
    if (!valid(i)) return;
    ControlState& s = states_[i];
    columns = std::max(0, columns);
    rows = std::max(0, rows);
    // Without this return, a repeated call with the same size would pull a list that was scrolled
    // away from its selection back to it.
    if (s.viewColumns == columns && s.viewRows == rows) return;
    s.viewColumns = columns;
    s.viewRows = rows;
    // Drawn at another size (a resize): the selection stays in view, and the caret.
    if (control(i).kind == ControlKind::ListBox) keepRowInView(i);
    followCarets();
}

// Cuts the text into display lines, each an offset and a length that leave out the line break. For
// a valid control there is at least one line, and text ending in a break gets an empty last line
// where the caret can stand.
std::vector<TextLine> Interaction::lines(std::size_t i) const {
    std::vector<TextLine> out;
    if (!valid(i)) return out;
    const std::string& t = control(i).text;
    const std::size_t w = static_cast<std::size_t>(viewColumns(i));
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = t.find('\n', start);
        const std::size_t lineEnd = end == std::string::npos ? t.size() : end;
        // The carriage return of a CR LF pair is left out of the length, so End stops before the
        // pair and not inside it.
        const std::size_t shownEnd = lineEnd > start && t[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
        std::size_t s = start;
        // The body runs once even for an empty line, which gives that line an entry of length 0.
        do {
            std::size_t len = std::min(w, shownEnd - s);
            // A wrapped line breaks after its last blank, as an edit wraps words.
            if (s + len < shownEnd) {
                // The search runs back from the last character that fits and may reach into an
                // earlier line, hence the test against s. With a width of 5, "ab cdef" becomes {0,
                // 3} and {3, 4}: the blank stays on the first line. A word wider than the view has
                // no such blank and is cut at the width.
                const std::size_t blank = t.rfind(' ', s + len - 1);
                if (blank != std::string::npos && blank >= s && blank + 1 > s) len = blank + 1 - s;
            }
            out.push_back({s, len});
            s += len;
        } while (s < shownEnd);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Takes a point in the units of the template's rectangles. The right and bottom edges are
// exclusive, so touching controls don't both claim a point, and where controls overlap the earlier
// one wins.
std::size_t Interaction::controlAt(int x, int y) const {
    for (std::size_t i = 0; i < count(); ++i) {
        if (!actionable(i) || !control(i).canFocus()) continue;
        const Rect& r = control(i).tmpl->rect;
        if (x >= r.x && x < r.x + r.cx && y >= r.y && y < r.y + r.cy) return i;
    }
    return kNoControl;
}

// Compares contents instead of tracking keystrokes, so typing something and taking it out again
// leaves nothing unsaved.
bool Interaction::hasUnsavedTyping() const {
    for (std::size_t i = 0; i < count(); ++i) {
        const LiveControl& c = control(i);
        if (c.kind == ControlKind::Edit && !c.hasStyle(style::ES_READONLY) && c.text != states_[i].opened) return true;
    }
    return false;
}

// ---------------------------------------------------------------- focus

void Interaction::clampEdit(std::size_t i) {
    // Writes the clamped offsets back, so that editKey can then use the stored caret directly as
    // an index into the text.
    const std::size_t size = control(i).text.size();
    states_[i].caret = std::min(states_[i].caret, size);
    states_[i].anchor = std::min(states_[i].anchor, size);
}

// With FocusBy::Mouse the caret and anchor are left alone, because mouseOn sets them from the
// point clicked.
void Interaction::setFocus(std::size_t i, FocusBy by) {
    if (!valid(i)) return;
    focus_ = i;
    LiveControl& c = control(i);
    if (c.kind == ControlKind::Edit && by == FocusBy::Keyboard) {
        ControlState& s = state(i);
        s.caret = c.text.size();
        // A single-line edit reached from the keyboard has its text selected, so typing replaces it.
        s.anchor = c.hasStyle(style::ES_MULTILINE) ? s.caret : 0;
    }
}

// Only the sign of step counts. The search wraps round and tries the current control last, so the
// focus stays put when there is no other stop.
void Interaction::tab(int step) {
    const std::size_t n = count();
    if (n == 0) return;
    // Without a focus the start lies one step outside the range: going forward, n - 1 makes
    // control 0 the first one tried; going back, 0 makes it n - 1.
    std::size_t at = valid(focus_) ? focus_ : (step > 0 ? n - 1 : 0);
    for (std::size_t k = 1; k <= n; ++k) {
        // Going back adds n - k instead of subtracting k, which keeps the unsigned sum from
        // wrapping: from 0 with 5 controls, k = 1 gives (0 + 4) % 5 = 4.
        const std::size_t i = (at + (step > 0 ? k : n - k)) % n;
        if (isTabStop(i)) {
            setFocus(i, FocusBy::Keyboard);
            return;
        }
    }
}

// Moves to the next usable control of the focused one's group, wrapping at its ends. The focus
// must be valid, which keyOn has checked.
Outcome Interaction::arrowInGroup(int step) {
    Outcome o = taken();
    const auto [from, to] = dialog_.groupOf(focus_);
    const std::size_t n = to - from;
    for (std::size_t k = 1; k < n; ++k) {
        // For a group from 3 up to but not including 6, one step back from 3 gives 3 + (0 + 2) % 3
        // = 5.
        const std::size_t i = from + (focus_ - from + (step > 0 ? k : n - k)) % n;
        if (!actionable(i) || !control(i).canFocus()) continue;
        setFocus(i, FocusBy::Keyboard);
        // A radio button is clicked as the focus reaches it, so the check follows the arrows; a
        // push button or check box only gets the focus.
        if (control(i).kind == ControlKind::RadioButton) dialog_.clickAt(i);
        return o;
    }
    return o;
}

// One holder of the letter is acted on at once; several share it, and each press moves the focus
// on among them. With no holder the outcome comes back without being marked as handled.
Outcome Interaction::acceleratorKey(char letter) {
    letter = static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
    // Each control holding the letter, by where the focus goes for it (a
    // label's letter goes to the control after the label).
    std::vector<std::size_t> holders, targets;
    for (std::size_t i = 0; i < count(); ++i) {
        if (!actionable(i) || accelerator(i) != letter) continue;
        std::size_t target = i;
        const ControlKind kind = control(i).kind;
        if (kind == ControlKind::Static || kind == ControlKind::Frame) {
            target = kNoControl;
            for (std::size_t j = i + 1; j < count() && target == kNoControl; ++j)
                if (actionable(j) && control(j).canFocus()) target = j;
            // A label with no usable control after it doesn't count as a holder, so it can't turn
            // another control's letter into a shared one.
            if (target == kNoControl) continue;
        }
        holders.push_back(i);
        targets.push_back(target);
    }
    if (holders.empty()) return Outcome{};
    if (holders.size() == 1) {
        const std::size_t t = targets[0];
        // The target differs from the holder only for labels and frames: their letter moves the
        // focus, while a button's or check box's own letter activates it.
        if (t != holders[0]) {
            setFocus(t, FocusBy::Keyboard);
            return taken();
        }
        return activate(t);
    }
    // Shared: the next holder after the focus, pressing nothing.
    std::size_t next = targets[0];
    // With targets 2, 5 and 9, a focus on 5 goes to 9; a focus on 9 finds nothing later and falls
    // back to 2.
    for (std::size_t t : targets)
        if (valid(focus_) && t > focus_) {
            next = t;
            break;
        }
    setFocus(next, FocusBy::Keyboard);
    return taken();
}

// ---------------------------------------------------------------- acting

Outcome Interaction::activate(std::size_t i, bool focusIt) {
    // A disabled or hidden control uses up the event but does nothing.
    Outcome o = taken();
    if (!actionable(i)) return o;
    const LiveControl& c = control(i);
    // Enter and Esc pass focusIt as false, so pressing a button through them leaves the focus
    // where it was.
    if (focusIt && c.canFocus() && focus_ != i) setFocus(i, FocusBy::Keyboard);
    switch (c.kind) {
        // A press only reports the id; carrying out what the button stands for is up to the
        // caller.
        case ControlKind::PushButton: o.pressed = c.id(); break;
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: dialog_.clickAt(i); break;
        default: break;
    }
    return o;
}

// Replaces the selection, or inserts at the caret when nothing is selected. The caret and anchor
// move together to the place typeAt returns, so no selection remains.
Outcome Interaction::typeInto(std::size_t i, const std::string& typed) {
    Outcome o = taken();
    if (control(i).hasStyle(style::ES_READONLY)) {
        o.message = std::string(kReadOnly);
        return o;
    }
    clampEdit(i);
    const auto [from, to] = selection(i);
    const TypeResult r = dialog_.typeAt(i, from, to, typed);
    if (r.ok) state(i).caret = state(i).anchor = r.caret;
    // Text can be accepted in part: a result that is ok but has refused characters still brings
    // its message along.
    if (!r.ok || r.refused > 0) o.message = capitalised(r.message);
    return o;
}

// Erasing is typing an empty string over the selection. ES_READONLY isn't tested here, so a caller
// has to do that first, as editKey does.
void Interaction::eraseSelection(std::size_t i) {
    const auto [from, to] = selection(i);
    if (from == to) return;
    const TypeResult r = dialog_.typeAt(i, from, to, "");
    if (r.ok) state(i).caret = state(i).anchor = r.caret;
}

// Handles a key in an edit. The caret, its line and the selection are worked out as they stand
// before the key, and the cases then move or type from there.
Outcome Interaction::editKey(std::size_t i, const KeyEvent& e) {
    clampEdit(i);
    LiveControl& c = control(i);
    const std::string& text = c.text;
    const bool multiline = c.hasStyle(style::ES_MULTILINE);
    ControlState& s = state(i);
    const std::size_t pos = s.caret;
    // Shift leaves the anchor in place, which extends the selection; without it the anchor follows
    // the caret and the selection ends.
    auto moveTo = [&](std::size_t to) {
        s.caret = std::min(to, text.size());
        if (!e.shift) s.anchor = s.caret;
    };
    // One step left or right, a line break counting as one character.
    auto stepLeft = [&](std::size_t p) { return p >= 2 && text.compare(p - 2, 2, "\r\n") == 0 ? p - 2 : (p > 0 ? p - 1 : 0); };
    auto stepRight = [&](std::size_t p) {
        return text.compare(p, 2, "\r\n") == 0 ? p + 2 : std::min(p + 1, text.size());
    };
    // A single-line edit is treated as one line however long it is, so Home and End need no case
    // of their own.
    const auto ls = multiline ? lines(i) : std::vector<TextLine>{{0, text.size()}};
    std::size_t line = 0;
    // Picks the last line that starts at or before the caret, so a caret at a wrap belongs to the
    // lower line.
    for (std::size_t k = 0; k < ls.size(); ++k)
        if (ls[k].start <= pos) line = k;
    // Keeps the column where the target line is long enough and stops at its end otherwise: from
    // column 10 to a line of 3 the caret lands at column 3. The old column isn't remembered for
    // the next move.
    auto toLine = [&](std::size_t l) {
        const std::size_t column = pos - ls[line].start;
        moveTo(ls[l].start + std::min(column, ls[l].length));
    };
    const auto [selFrom, selTo] = selection(i);
    const bool selected = selFrom != selTo;

    switch (e.key) {
        case Key::Character:
            if (e.ctrl) {
                if (e.ch == 'a' || e.ch == 'A') {
                    s.anchor = 0;
                    s.caret = text.size();
                }
                // Other Ctrl characters are used up here so that they are not typed as text.
                return taken();
            }
            return typeInto(i, std::string(1, e.ch));
        case Key::Enter: return typeInto(i, "\r\n");  // only ES_WANTRETURN edits get here
        case Key::Backspace:
        case Key::Delete: {
            // With nothing selected, the anchor is moved over the neighbouring character to make a
            // selection for eraseSelection. stepLeft and stepRight take CR LF as one step, so half
            // a line break is never left behind.
            if (!selected) {
                if (e.key == Key::Backspace && pos == 0) return taken();
                if (e.key == Key::Delete && pos >= text.size()) return taken();
                s.anchor = e.key == Key::Backspace ? stepLeft(pos) : stepRight(pos);
            }
            Outcome o = taken();
            if (c.hasStyle(style::ES_READONLY)) {
                // Drops the selection, including one just made above, so a refused delete leaves
                // nothing highlighted.
                s.anchor = s.caret;
                o.message = std::string(kReadOnly);
                return o;
            }
            eraseSelection(i);
            return o;
        }
        case Key::Left:
            // Without Shift, the first arrow press only collapses a selection to the end on that
            // side.
            if (selected && !e.shift) moveTo(selFrom);
            else if (e.ctrl) {
                // Goes back over blanks, then over the word before them: in "foo bar", 7 goes to 4
                // and 4 goes to 0.
                std::size_t p = pos;
                while (p > 0 && !isWordChar(text[p - 1])) --p;
                while (p > 0 && isWordChar(text[p - 1])) --p;
                moveTo(p);
            } else moveTo(stepLeft(pos));
            return taken();
        case Key::Right:
            if (selected && !e.shift) moveTo(selTo);
            else if (e.ctrl) {
                // Passes the rest of the word and the blanks after it, landing on the next word:
                // in "foo bar", 0 goes to 4.
                std::size_t p = pos;
                while (p < text.size() && isWordChar(text[p])) ++p;
                while (p < text.size() && !isWordChar(text[p])) ++p;
                moveTo(p);
            } else moveTo(stepRight(pos));
            return taken();
        case Key::Home: moveTo(e.ctrl ? 0 : ls[line].start); return taken();
        case Key::End: moveTo(e.ctrl ? text.size() : ls[line].start + ls[line].length); return taken();
        case Key::Up:
            if (multiline && line > 0) toLine(line - 1);
            return taken();
        case Key::Down:
            if (multiline && line + 1 < ls.size()) toLine(line + 1);
            return taken();
        case Key::PageUp:
            if (multiline) toLine(line > static_cast<std::size_t>(viewRows(i)) ? line - static_cast<std::size_t>(viewRows(i)) : 0);
            return taken();
        case Key::PageDown:
            if (multiline) toLine(std::min(ls.size() - 1, line + static_cast<std::size_t>(viewRows(i))));
            return taken();
        default: return taken();
    }
}

// Scrolls a list as little as needed to show its selection. A selection below 0 means none, and
// then only the range of the scroll position is put right.
void Interaction::keepRowInView(std::size_t i) {
    const LiveControl& c = control(i);
    ControlState& s = state(i);
    const int countRows = static_cast<int>(c.rows.size());
    const int per = viewRows(i);
    // Rows fill a column from top to bottom, so row r is in column r / per, and top stays a
    // multiple of per. With 30 rows, 5 to a column, 3 columns in view and top at 0, selecting row
    // 22 (column 4) makes column 2 the first and top 10.
    if (c.hasStyle(style::LBS_MULTICOLUMN)) {
        const int shown = viewColumns(i);
        const int lastColumn = countRows == 0 ? 0 : (countRows - 1) / per;
        int first = std::clamp(s.top / per, 0, std::max(0, lastColumn - shown + 1));
        if (c.selection >= 0) {
            const int col = c.selection / per;
            if (col < first) first = col;
            if (col >= first + shown) first = col - shown + 1;
        }
        s.top = first * per;
        return;
    }
    s.top = std::clamp(s.top, 0, std::max(0, countRows - per));
    if (c.selection >= 0) {
        if (c.selection < s.top) s.top = c.selection;
        // With 5 rows in view and top at 0, selecting row 12 gives a top of 8, which puts it on
        // the last visible row.
        if (c.selection >= s.top + per) s.top = c.selection - per + 1;
    }
}

// Leaves the selection alone, so it can scroll out of view until selectRow or a change of size
// brings it back.
void Interaction::scrollList(std::size_t i, int rows) {
    const LiveControl& c = control(i);
    ControlState& s = state(i);
    const int countRows = static_cast<int>(c.rows.size());
    const int per = viewRows(i);
    if (c.hasStyle(style::LBS_MULTICOLUMN)) {
        // Multi-column lists scroll by whole columns.
        const int columns = countRows == 0 ? 0 : (countRows - 1) / per + 1;
        // Only the sign of rows counts here, so a wheel step of 3 still moves one column.
        const int first = std::clamp(s.top / per + (rows > 0 ? 1 : rows < 0 ? -1 : 0), 0,
                                     std::max(0, columns - viewColumns(i)));
        s.top = first * per;
        return;
    }
    // The upper limit keeps the last page full: 10 rows with 4 in view scroll to a top of 6 at
    // most.
    s.top = std::clamp(s.top + rows, 0, std::max(0, countRows - per));
}

// One step is a column in a multi-column list and four characters in one with WS_HSCROLL; other
// lists don't move.
void Interaction::scrollAcross(std::size_t i, int step) {
    const LiveControl& c = control(i);
    if (c.hasStyle(style::LBS_MULTICOLUMN)) {
        scrollList(i, step);
        return;
    }
    if (!c.hasStyle(style::WS_HSCROLL)) return;
    int widest = 0;
    for (std::size_t r = 0; r < c.rows.size(); ++r) widest = std::max(widest, static_cast<int>(c.shownRow(r).size()));
    // Stops once the end of the widest row is in view: 50 characters in a view of 30 allow an
    // offset of 20.
    state(i).left = std::clamp(state(i).left + 4 * step, 0, std::max(0, widest - viewColumns(i)));
}

// Rows out of range are clamped, so listKey can pass the selection plus or minus a page without
// checking. An empty list returns early, as there is no row to clamp to.
void Interaction::selectRow(std::size_t i, int row) {
    const int countRows = static_cast<int>(control(i).rows.size());
    if (countRows == 0) return;
    dialog_.pick(control(i).id(), std::clamp(row, 0, countRows - 1));
    // The id may be shared with an earlier control: set this list's own selection.
    control(i).selection = std::clamp(row, 0, countRows - 1);
    keepRowInView(i);
}

Outcome Interaction::listKey(std::size_t i, const KeyEvent& e) {
    const LiveControl& c = control(i);
    const int countRows = static_cast<int>(c.rows.size());
    const int sel = c.selection;
    const bool multi = c.hasStyle(style::LBS_MULTICOLUMN);
    // In a multi-column list Left and Right jump a column's height, which lands on the same row of
    // the neighbouring column.
    const int per = multi ? viewRows(i) : 1;
    // A page in a single-column list is one row short of the view, so one row stays visible as a
    // landmark.
    const int page = multi ? viewRows(i) * viewColumns(i) : std::max(1, viewRows(i) - 1);
    // With nothing selected, a moving key picks row 0, whatever its direction.
    auto from = [&](int step) { return sel < 0 ? 0 : sel + step; };
    const bool hscroll = !multi && c.hasStyle(style::WS_HSCROLL);
    switch (e.key) {
        case Key::Up: selectRow(i, from(-1)); break;
        case Key::Down: selectRow(i, from(1)); break;
        case Key::Left:
            if (hscroll) scrollAcross(i, -1);
            else selectRow(i, from(-per));
            break;
        case Key::Right:
            if (hscroll) scrollAcross(i, 1);
            else selectRow(i, std::min(countRows - 1, from(per)));
            break;
        case Key::PageUp: selectRow(i, from(-page)); break;
        case Key::PageDown: selectRow(i, from(page)); break;
        case Key::Home: selectRow(i, 0); break;
        case Key::End: selectRow(i, countRows - 1); break;
        case Key::Character:
            if (e.ch != ' ' && !e.ctrl) {
                // A letter picks the next row that starts with it.
                const char want = foldUpper(e.ch);
                // Starts after the selection and wraps, reaching the selected row last, so
                // repeating a letter cycles through its rows. With 6 rows and row 4 selected the
                // order is 5, 0, 1, 2, 3, 4.
                for (int step = 1; step <= countRows; ++step) {
                    const int r = ((sel < 0 ? -1 : sel) + step) % countRows;
                    const std::string& row = c.rows[static_cast<std::size_t>(r)];
                    if (!row.empty() && foldUpper(row[0]) == want) {
                        selectRow(i, r);
                        break;
                    }
                }
            }
            break;
        default: break;
    }
    return taken();
}

// ---------------------------------------------------------------- events

Outcome Interaction::key(const KeyEvent& e) {
    const Outcome o = keyOn(e);
    // Has to follow the whole event, since it works from the final focus, caret and text. The
    // handler returns from many places, and here the call is made for each of them.
    followCarets();
    return o;
}

Outcome Interaction::mouse(const MouseEvent& e) {
    const Outcome o = mouseOn(e);
    followCarets();
    return o;
}

// untypable is the number of characters already left out by the caller; it only feeds the message.
Outcome Interaction::paste(const std::string& text, std::size_t untypable) {
    const Outcome o = pasteOn(text, untypable);
    followCarets();
    return o;
}

// Alt letters, Tab, Esc and Enter are settled for the dialog as a whole before the focused control
// sees the key. The one exception is Enter in a multiline edit with ES_WANTRETURN.
Outcome Interaction::keyOn(const KeyEvent& e) {
    // A focused control that has since been hidden or disabled counts as no focus, so keys don't
    // reach it.
    const bool hasFocus = valid(focus_) && actionable(focus_);
    const ControlKind kind = hasFocus ? control(focus_).kind : ControlKind::Other;

    if (e.key == Key::Character && e.alt) return acceleratorKey(e.ch);
    switch (e.key) {
        case Key::Tab: tab(e.shift ? -1 : 1); return taken();
        case Key::Escape: {
            const std::size_t cancel = cancelButton();
            return cancel == kNoControl ? taken() : activate(cancel, false);
        }
        case Key::Enter: {
            if (kind == ControlKind::Edit && control(focus_).hasStyle(style::ES_MULTILINE) &&
                control(focus_).hasStyle(style::ES_WANTRETURN))
                return editKey(focus_, e);
            const std::size_t marked = defaultButton();
            return marked == kNoControl ? taken() : activate(marked, false);
        }
        default: break;
    }
    // With no usable focus a plain letter works as an accelerator, and it stays unhandled if no
    // control holds it.
    if (!hasFocus) return e.key == Key::Character ? acceleratorKey(e.ch) : taken();
    if (kind == ControlKind::Edit) return editKey(focus_, e);
    if (kind == ControlKind::ListBox) return listKey(focus_, e);
    // Buttons, check boxes, radio buttons.
    switch (e.key) {
        case Key::Character:
            if (e.ch == ' ' && !e.ctrl) return activate(focus_);
            if (!e.ctrl) {
                // Where the focus takes no text, a letter alone is an accelerator.
                Outcome o = acceleratorKey(e.ch);
                // The key is used up even when no control holds the letter.
                o.handled = true;
                return o;
            }
            return taken();
        case Key::Up:
        case Key::Left: return arrowInGroup(-1);
        case Key::Down:
        case Key::Right: return arrowInGroup(1);
        default: return taken();
    }
}

Outcome Interaction::mouseOn(const MouseEvent& e) {
    Outcome o = taken();
    std::size_t i = e.control;
    // The wheel comes before the check of the control, because it also works with the pointer over
    // no list at all.
    if (e.action == MouseAction::WheelUp || e.action == MouseAction::WheelDown) {
        // The list under the pointer scrolls, else the focused one.
        if (!valid(i) || control(i).kind != ControlKind::ListBox) i = focus_;
        if (valid(i) && control(i).kind == ControlKind::ListBox && actionable(i))
            scrollList(i, e.action == MouseAction::WheelUp ? -3 : 3);
        return o;
    }
    // A click on no control, or on a disabled or hidden one, is used up without moving the focus.
    if (!actionable(i)) return o;
    LiveControl& c = control(i);
    switch (c.kind) {
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: return activate(i);
        case ControlKind::Edit: {
            setFocus(i, FocusBy::Mouse);
            ControlState& s = state(i);
            std::size_t at = std::min(e.offset, c.text.size());
            // A click between CR and LF goes before the pair, so typing there can't split a line
            // break.
            if (at > 0 && at < c.text.size() && c.text[at - 1] == '\r' && c.text[at] == '\n') --at;
            if (e.action == MouseAction::DoubleClick) {
                // A double click selects the word under the pointer.
                std::size_t from = at, to = at;
                while (from > 0 && isWordChar(c.text[from - 1])) --from;
                while (to < c.text.size() && isWordChar(c.text[to])) ++to;
                s.anchor = from;
                s.caret = to;
            } else {
                s.caret = at;
                // A click with Shift keeps the anchor and so extends the selection to the point
                // clicked.
                if (!e.shift) s.anchor = at;
            }
            return o;
        }
        case ControlKind::ListBox: {
            // A multi-column list looks only at the sign of the amount, so 1 is enough for a page
            // there.
            const int page = c.hasStyle(style::LBS_MULTICOLUMN) ? 1 : std::max(1, viewRows(i) - 1);
            // Clicks on the scroll parts return before setFocus, so they move neither the focus
            // nor the selection.
            switch (e.part) {
                case HitPart::ScrollLineUp: scrollList(i, -1); return o;
                case HitPart::ScrollLineDown: scrollList(i, 1); return o;
                case HitPart::ScrollPageUp: scrollList(i, -page); return o;
                case HitPart::ScrollPageDown: scrollList(i, page); return o;
                case HitPart::ScrollLeft: scrollAcross(i, -1); return o;
                case HitPart::ScrollRight: scrollAcross(i, 1); return o;
                case HitPart::Body: break;
            }
            setFocus(i, FocusBy::Mouse);
            // A click below the last row gives the list the focus but keeps its selection.
            if (e.row >= 0 && e.row < static_cast<int>(c.rows.size())) selectRow(i, e.row);
            return o;
        }
        default: return o;  // labels and frames do nothing
    }
}

// Reduces the pasted text to what the focused edit can take, types it in one go over the
// selection, and gathers what was left out into one message.
Outcome Interaction::pasteOn(const std::string& text, std::size_t untypable) {
    Outcome o = taken();
    if (!valid(focus_) || !actionable(focus_) || control(focus_).kind != ControlKind::Edit) {
        if (!text.empty() || untypable) o.message = "A paste goes into an edit field; the focus is not on one";
        return o;
    }
    const LiveControl& c = control(focus_);
    const bool takesLines = c.hasStyle(style::ES_MULTILINE) && c.hasStyle(style::ES_WANTRETURN);
    // Line breaks of any kind as '\n' (typing makes them CR LF where taken).
    std::string typed;
    // Counts the bytes dropped as control characters: those below 0x20 other than tabs and line
    // breaks, 0x7F, and 0x80 to 0x9F. A tab is kept as a blank and isn't counted.
    std::size_t controls = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\r' || b == '\n') {
            // Skips the second half of CR LF, so the pair gives one line break and not two.
            if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            typed += '\n';
        } else if (b == '\t') {
            typed += ' ';
        } else if (b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0)) {
            ++controls;
        } else {
            typed += static_cast<char>(b);
        }
    }
    std::size_t linesLeft = 0;
    if (!takesLines) {
        // A line copied with its line end (or the one before it) is that line.
        const std::size_t first = typed.find_first_not_of('\n');
        // Trims line breaks at both ends, so "\nab\ncd\n" becomes "ab\ncd"; text of nothing but
        // breaks becomes empty.
        typed = first == std::string::npos ? std::string() : typed.substr(first, typed.find_last_not_of('\n') + 1 - first);
        const std::size_t brk = typed.find('\n');
        if (brk != std::string::npos) {
            // Counts a break only when a character other than a break follows, so blank lines
            // aren't reported: "a\n\nb" leaves out one line. This has to run before the erase
            // below removes the lines it counts.
            for (std::size_t at = brk; at != std::string::npos; at = typed.find('\n', at + 1))
                if (at + 1 < typed.size() && typed[at + 1] != '\n') ++linesLeft;
            typed.erase(brk);
        }
    }
    // Nothing left to type leaves the edit (and its selection) as it was.
    if (!typed.empty()) o = typeInto(focus_, typed);
    // The edit's own message comes first, then the counts of what was left out, joined by "; ".
    std::vector<std::string> said;
    if (!o.message.empty()) said.push_back(o.message);
    if (linesLeft) said.push_back(std::to_string(linesLeft) + " more line(s) of the paste left out (a one-line field)");
    if (controls) said.push_back(std::to_string(controls) + " control character(s) left out");
    if (untypable)
        said.push_back(std::to_string(untypable) + " character(s) outside the BBS's 8-bit (Latin-1) text left out");
    std::string message;
    for (const std::string& s : said) message += (message.empty() ? "" : "; ") + s;
    o.message = capitalised(message);
    return o;
}

}  // namespace bbs::dialogs

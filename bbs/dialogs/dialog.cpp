/*
 * Turns a dialog template into live controls and applies to them what the plug-in sets and what a
 * person types or clicks. The constructor makes one LiveControl for each template control, in the
 * same order, and that order then carries meaning: it decides which control an id finds, where a
 * group ends, which label belongs to a control and how the focus moves. The plug-in's calls write
 * the state directly. Typing goes through typeInto, the one place that applies limits, case and
 * line-break rules, and clicks go through clickAt.
 */
#include "bbs/dialogs/dialog.h"

#include "bbs/dialogs/styles.h"

namespace bbs::dialogs {
namespace {

// Changes only ASCII letters, whatever the locale; bytes above 127 pass through untouched.
char foldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char foldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The length test comes first, so the loop can index b by a's size.
bool sameFolded(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldUpper(a[i]) != foldUpper(b[i])) return false;
    return true;
}

// lstrcmpi-like order over bytes with ASCII letters folded.
int compareFolded(const std::string& a, const std::string& b) {
    // The common part decides first, and if it is equal the shorter string comes first: "Sm"
    // before "Smith".
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so characters above 127 sort after the ASCII ones; a signed
        // char would put them in front.
        unsigned char x = static_cast<unsigned char>(foldUpper(a[i]));
        unsigned char y = static_cast<unsigned char>(foldUpper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// "Save && E&xit" gives "Save & Exit". A single '&' at the very end is dropped as well.
std::string withoutMnemonics(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') { out += '&'; ++i; }
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace

char mnemonicOf(const std::string& caption) {
    // Written as i + 1 < size because size - 1 would wrap round to a huge number for an empty
    // caption.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            // Steps over the second '&' too, or it would be taken for a marker itself: "R&&D &x"
            // gives 'x', not 'd'.
            ++i;
            continue;
        }
        return foldLower(caption[i + 1]);
    }
    return 0;
}

const char* standardFace(int id) {
    return id == 6 ? "Yes" : id == 7 ? "No" : "";
}

const char* kindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton: return "button";
        case ControlKind::CheckBox: return "check box";
        case ControlKind::RadioButton: return "radio button";
        case ControlKind::Edit: return "edit";
        case ControlKind::ListBox: return "list";
        case ControlKind::Static: return "static";
        case ControlKind::Frame: return "frame";
        case ControlKind::Other: return "control";
    }
    // Reached only by a value outside the enumeration, since each kind returns above.
    return "control";
}

ControlKind kindOf(const ControlTemplate& c) {
    const std::string& k = c.className;
    // Used only for the BUTTON class. A BorCheck or BorRadio gets its kind from the class alone,
    // though clickAt still reads its type bits to see whether it changes by itself.
    std::uint32_t buttonType = c.styles.value & style::BS_TYPEMASK;
    if (sameFolded(k, "BorBtn")) return ControlKind::PushButton;
    if (sameFolded(k, "BorRadio")) return ControlKind::RadioButton;
    if (sameFolded(k, "BorCheck")) return ControlKind::CheckBox;
    if (sameFolded(k, "BorShade")) return ControlKind::Frame;
    if (sameFolded(k, "EDIT")) return ControlKind::Edit;
    if (sameFolded(k, "LISTBOX")) return ControlKind::ListBox;
    if (sameFolded(k, "STATIC")) return ControlKind::Static;
    if (sameFolded(k, "BUTTON")) {
        switch (buttonType) {
            case style::BS_PUSHBUTTON:
            case style::BS_DEFPUSHBUTTON: return ControlKind::PushButton;
            case style::BS_CHECKBOX:
            case style::BS_AUTOCHECKBOX:
            case 0x5: case 0x6: return ControlKind::CheckBox;  // three-state boxes
            case style::BS_RADIOBUTTON:
            case style::BS_AUTORADIOBUTTON: return ControlKind::RadioButton;
            case 0x7: return ControlKind::Frame;  // group box
            default: return ControlKind::Other;
        }
    }
    return ControlKind::Other;
}

// columns must not be 0, as it divides. Each byte counts as one cell.
std::string expandTabs(const std::string& row, int columns) {
    std::string out;
    for (char c : row) {
        if (c == '\t') {
            // Adds a blank before it tests, so a tab that already stands on a stop moves on to the
            // next. With 8 columns "ab\tc" puts c at cell 8, counted from 0, and a tab at cell 8
            // leads to 16.
            do out += ' '; while (out.size() % static_cast<std::size_t>(columns) != 0);
        } else {
            out += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------- LiveControl

bool LiveControl::isDefault() const {
    // The type is a number in a bit field, not a flag, so it is masked and compared whole instead
    // of tested with hasStyle.
    return kind == ControlKind::PushButton && (style() & style::BS_TYPEMASK) == style::BS_DEFPUSHBUTTON;
}

// The kind is tested first because the low style bits mean something different in each window
// class.
bool LiveControl::isPassword() const { return kind == ControlKind::Edit && hasStyle(style::ES_PASSWORD); }

// WS_TABSTOP plays no part here; it matters only to initialFocus.
bool LiveControl::canFocus() const {
    if (style() & style::WS_DISABLED) return false;
    switch (kind) {
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::Edit:
        case ControlKind::ListBox: return true;
        default: return false;
    }
}

// One star for each byte; the stored text is left alone.
std::string LiveControl::shownText() const {
    if (isPassword()) return std::string(text.size(), '*');
    return text;
}

std::string LiveControl::shownRow(std::size_t r) const {
    if (r >= rows.size()) return {};
    // 32 units at 4 a column make stops every 8 cells.
    if (hasStyle(style::LBS_USETABSTOPS)) return expandTabs(rows[r], kTabStopUnits / kUnitsPerColumn);
    std::string out = rows[r];
    for (char& c : out)
        if (c == '\t') c = ' ';
    return out;
}

int LiveControl::typingCapacity() const {
    int capacity = limit;
    if (kind == ControlKind::Edit && !hasStyle(style::ES_MULTILINE) && !hasStyle(style::ES_AUTOHSCROLL)) {
        // A width of 50 units holds 12 characters, the rest of the division being dropped. An edit
        // narrower than one column still takes one, and a smaller limit wins over the width.
        int fits = tmpl->rect.cx / kUnitsPerColumn;
        if (fits < 1) fits = 1;
        if (fits < capacity) capacity = fits;
    }
    return capacity;
}

// ---------------------------------------------------------------- Dialog

Dialog::Dialog(const DialogTemplate& tmpl) : tmpl_(&tmpl) {
    controls_.reserve(tmpl.controls.size());
    for (const ControlTemplate& c : tmpl.controls) {
        LiveControl live;
        // Points into the template's own vector, so the template must not only outlive the dialog
        // but also keep its controls in place.
        live.tmpl = &c;
        live.kind = kindOf(c);
        // A list box keeps its content in rows. Its text stays empty, and setText refuses to
        // change it.
        if (live.kind != ControlKind::ListBox) live.text = c.text;
        controls_.push_back(std::move(live));
    }
}

LiveControl* Dialog::find(int id) {
    for (LiveControl& c : controls_)
        if (c.id() == id) return &c;
    return nullptr;
}

const LiveControl* Dialog::find(int id) const {
    for (const LiveControl& c : controls_)
        if (c.id() == id) return &c;
    return nullptr;
}

LiveControl* Dialog::findByCaption(const std::string& caption) {
    // The caption asked for is stripped as well, so "&Execute" and "Execute" find the same button.
    std::string wanted = withoutMnemonics(caption);
    for (LiveControl& c : controls_) {
        if (c.kind != ControlKind::PushButton && c.kind != ControlKind::CheckBox &&
            c.kind != ControlKind::RadioButton)
            continue;
        if (sameFolded(withoutMnemonics(c.text), wanted)) return &c;
        if (c.kind == ControlKind::PushButton && c.text.empty() && sameFolded(standardFace(c.id()), wanted)) return &c;
    }
    return nullptr;
}

bool Dialog::setText(int id, const std::string& text) {
    LiveControl* c = find(id);
    if (!c || c->kind == ControlKind::ListBox) return false;
    c->text = text;
    return true;
}

const std::string* Dialog::text(int id) const {
    const LiveControl* c = find(id);
    // Points at the live text, so later changes show through it. A list box gives an empty string,
    // not null.
    return c ? &c->text : nullptr;
}

bool Dialog::limitText(int id, int maxChars) {
    LiveControl* c = find(id);
    if (!c || c->kind != ControlKind::Edit) return false;
    // Leaves the present text as it is, even when it is longer; the new limit counts from the next
    // typing.
    c->limit = maxChars <= 0 ? kDefaultEditLimit : maxChars;
    return true;
}

std::pair<std::size_t, std::size_t> Dialog::groupOf(std::size_t i) const {
    // Looks back to the nearest WS_GROUP, or to control 0 if there is none, then forward to the
    // next one or the end. With WS_GROUP at 2 and 5 among eight controls, index 3 gives {2, 5},
    // index 6 gives {5, 8} and index 1 gives {0, 2}.
    std::size_t first = i;
    while (first > 0 && !controls_[first].hasStyle(style::WS_GROUP)) --first;
    std::size_t last = i + 1;
    while (last < controls_.size() && !controls_[last].hasStyle(style::WS_GROUP)) ++last;
    return {first, last};
}

void Dialog::clearGroup(std::size_t index) {
    auto [first, last] = groupOf(index);
    // Check boxes inside the group keep their marks.
    for (std::size_t j = first; j < last; ++j)
        if (controls_[j].kind == ControlKind::RadioButton) controls_[j].checked = false;
}

bool Dialog::check(int id) {
    // Walks by index because clearGroup needs one. The first control with the id settles the
    // matter: if it can't be checked, later ones with the same id are not tried.
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        LiveControl& c = controls_[i];
        if (c.id() != id) continue;
        if (c.kind == ControlKind::RadioButton) clearGroup(i);
        else if (c.kind != ControlKind::CheckBox) return false;
        // Set after the group is cleared, since clearing takes this button's own mark away too.
        c.checked = true;
        return true;
    }
    return false;
}

bool Dialog::isChecked(int id) const {
    const LiveControl* c = find(id);
    return c && c->checked;
}

bool Dialog::addRow(int id, std::string row) {
    LiveControl* c = find(id);
    if (!c || c->kind != ControlKind::ListBox) return false;
    if (!c->hasStyle(style::LBS_SORT)) {
        c->rows.push_back(std::move(row));
        return true;
    }
    // Equal rows count as smaller, so a new row goes in behind those it equals: "smith" added to
    // "Adams" and "Smith" lands last. The search expects rows that are already in order.
    std::size_t at = 0;
    while (at < c->rows.size() && compareFolded(c->rows[at], row) <= 0) ++at;
    c->rows.insert(c->rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
    // The selected row stays selected when a row goes in before it.
    if (c->selection >= 0 && static_cast<std::size_t>(c->selection) >= at) ++c->selection;
    return true;
}

int Dialog::selection(int id) const {
    const LiveControl* c = find(id);
    return (c && c->kind == ControlKind::ListBox) ? c->selection : -1;
}

bool Dialog::setSelection(int id, int row) {
    LiveControl* c = find(id);
    if (!c || c->kind != ControlKind::ListBox) return false;
    // A row that does not exist clears the selection and still returns true; false speaks only of
    // the control. The sign is tested before the cast, which would turn -1 into a huge number.
    c->selection = (row >= 0 && static_cast<std::size_t>(row) < c->rows.size()) ? row : -1;
    return true;
}

// base is the text before the insertion point and after the text behind it. Callers make sure
// first that c is an edit that can be written to.
TypeResult Dialog::typeInto(LiveControl& c, std::string base, const std::string& typed, const std::string& after) {
    TypeResult r;
    r.ok = true;
    bool multiline = c.hasStyle(style::ES_MULTILINE);
    bool wantReturn = multiline && c.hasStyle(style::ES_WANTRETURN);
    std::size_t capacity = static_cast<std::size_t>(c.typingCapacity());
    // Counted apart for the two halves of the message; r.refused is their sum.
    std::size_t full = 0, unwanted = 0;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        char ch = typed[i];
        std::string add;
        if (ch == '\n' || ch == '\r') {
            // CR LF is one keystroke here, and a lone CR or LF becomes CR LF as well. Typing
            // "a\r\nb" where breaks are taken counts 3 typed and stores 4 bytes.
            if (ch == '\r' && i + 1 < typed.size() && typed[i + 1] == '\n') ++i;
            if (!wantReturn) { ++unwanted; ++r.refused; continue; }
            add = "\r\n";
        } else if (ch == '\t') {
            ++unwanted; ++r.refused;
            continue;
        } else {
            if (c.hasStyle(style::ES_UPPERCASE)) ch = foldUpper(ch);
            else if (c.hasStyle(style::ES_LOWERCASE)) ch = foldLower(ch);
            add.assign(1, ch);
        }
        // Measures the whole text, including the part behind the caret. The loop goes on after a
        // refusal because a shorter piece may still fit: with one byte left a line break is
        // refused, but a letter after it goes in.
        if (base.size() + add.size() + after.size() > capacity) { ++full; ++r.refused; continue; }
        base += add;
        ++r.typed;
    }
    // Read before the next line moves base away.
    r.caret = base.size();
    // Stored even when everything typed was refused, so the text a caller left out of base and
    // after is gone either way.
    c.text = std::move(base) + after;
    if (full) r.message = std::to_string(full) + " character(s) did not fit (the edit takes " + std::to_string(capacity) + ")";
    if (unwanted) {
        if (!r.message.empty()) r.message += "; ";
        r.message += std::to_string(unwanted) + " tab or line break(s) not taken";
    }
    return r;
}

TypeResult Dialog::typeReplacing(int id, const std::string& typed) {
    LiveControl* c = find(id);
    if (!c || c->kind != ControlKind::Edit) {
        TypeResult r;
        r.message = c ? "control " + std::to_string(id) + " is a " + kindName(c->kind) + ", not an edit"
                      : "there is no control " + std::to_string(id);
        return r;
    }
    if (c->hasStyle(style::ES_READONLY)) {
        TypeResult r;
        r.message = "edit " + std::to_string(id) + " is read-only";
        return r;
    }
    return typeInto(*c, std::string(), typed);
}

TypeResult Dialog::typeAppending(int id, const std::string& typed) {
    LiveControl* c = find(id);
    // Handed over only for the error result: typeReplacing turns down these same three cases
    // before it types. The two tests must stay alike, or an append would replace the text.
    if (!c || c->kind != ControlKind::Edit || c->hasStyle(style::ES_READONLY)) return typeReplacing(id, typed);
    return typeInto(*c, c->text, typed);
}

bool Dialog::click(int id) {
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i].id() == id) return clickAt(i);
    return false;
}

bool Dialog::clickAt(std::size_t i) {
    if (i >= controls_.size()) return false;
    LiveControl& c = controls_[i];
    std::uint32_t type = c.style() & style::BS_TYPEMASK;
    if (c.kind == ControlKind::CheckBox) {
        // Boxes that are not automatic accept the click but stay as they are; their mark changes
        // only through check. Type 0x6 has three states in the window system, but checked is a
        // bool, so here it switches between two.
        if (type == style::BS_AUTOCHECKBOX || type == 0x6) c.checked = !c.checked;
        return true;
    }
    if (c.kind == ControlKind::RadioButton) {
        if (type == style::BS_AUTORADIOBUTTON) {
            // Clears first, then checks, as in check().
            clearGroup(i);
            c.checked = true;
        }
        return true;
    }
    return false;
}

TypeResult Dialog::typeAt(std::size_t index, std::size_t from, std::size_t to, const std::string& typed) {
    if (index >= controls_.size()) {
        TypeResult r;
        r.message = "there is no control at " + std::to_string(index);
        return r;
    }
    LiveControl& c = controls_[index];
    if (c.kind != ControlKind::Edit || c.hasStyle(style::ES_READONLY)) return typeReplacing(c.id(), typed);
    const std::size_t size = c.text.size();
    // Both ends are cut to the text before they are put in order, so substr gets valid positions.
    // Typing "X" into "HELLO" from 4 to 1 replaces 1 to 4 and leaves "HXO" with the caret at 2.
    if (from > size) from = size;
    if (to > size) to = size;
    if (to < from) std::swap(from, to);
    return typeInto(c, c.text.substr(0, from), typed, c.text.substr(to));
}

std::string Dialog::labelOf(std::size_t index) const {
    // Starts just before the control and walks back to 0; an index past the end searches all the
    // controls.
    for (std::size_t i = index < controls_.size() ? index : controls_.size(); i-- > 0;) {
        const LiveControl& c = controls_[i];
        if (c.kind != ControlKind::Static || c.text.empty()) continue;
        // Parentheses go wherever they stand, so "Size (KB):" becomes "Size KB". A static with
        // nothing left after the trimming, such as ":", is passed over and the search goes on
        // further back.
        std::string label;
        for (char ch : withoutMnemonics(c.text))
            if (ch != '(' && ch != ')') label += ch;
        while (!label.empty() && (label.back() == ' ' || label.back() == ':')) label.pop_back();
        while (!label.empty() && label.front() == ' ') label.erase(0, 1);
        if (!label.empty()) return label;
    }
    return {};
}

const LiveControl* Dialog::defaultButton() const {
    for (const LiveControl& c : controls_)
        if (c.isDefault()) return &c;
    return nullptr;
}

std::vector<std::size_t> Dialog::focusOrder() const {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i].canFocus()) order.push_back(i);
    return order;
}

// Two passes: a control with WS_TABSTOP wins even if another that takes the focus stands before
// it, and only without one does the first that can take it serve. The size returned for none is an
// index that clickAt and typeAt refuse.
std::size_t Dialog::initialFocus() const {
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i].canFocus() && controls_[i].hasStyle(style::WS_TABSTOP)) return i;
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i].canFocus()) return i;
    return controls_.size();
}

}  // namespace bbs::dialogs

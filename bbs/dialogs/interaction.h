// What a person does on a live dialog, decided once for every front end.
//
// A front end (the terminal console, the browser console) turns its own
// events into the events below, hands them over one at a time in the order
// they arrived, and draws the dialog and the state read back from here. It
// decides nothing itself: focus, tab order, the default button, accelerators,
// editing and the mouse follow the rules of the window system the templates
// were written for:
//
//   * Tab and Shift+Tab go through the WS_TABSTOP controls in template order;
//     a radio group is one stop, at its checked button. Arrows move within a
//     WS_GROUP group (checking radio buttons as they go).
//   * A screen opens with the focus on its first tab stop; when that is a
//     push button and the template has a default button, on the default
//     button, so that a confirmation opens on its safe answer.
//   * The default button is the focused push button, else the template's
//     BS_DEFPUSHBUTTON; Enter presses it (a multi-line ES_WANTRETURN edit
//     takes Enter as a new line). Esc presses Exit, else No, else Cancel.
//   * An accelerator (Alt+letter, or the letter alone where the focus takes
//     no text) that one control holds acts on it: a push button is pressed, a
//     check box toggled, a radio button checked, a label's letter focuses the
//     control after it. Held by several, it moves the focus to the next of
//     them and presses nothing.
//   * Tabbing into a single-line edit selects its text, so typing replaces
//     it; a click puts the caret where it lands. Shift+arrows, Shift+Home,
//     Shift+End and Ctrl+A select; typing or a paste replaces the selection.
//   * A paste is text typed into the focused edit, with the edit's typing
//     rules; anywhere else it is refused (a pasted letter must never press a
//     button). An edit of one line takes the paste's first line; a tab reads
//     as a blank; control characters are left out, and said.
//   * A click focuses the control and acts on it as Space would; on a list it
//     selects the row under the pointer; the wheel scrolls a list without
//     moving its selection.
//
// A push button press is not carried out here: the outcome names the button,
// and the host hands it to the plug-in (or to its own dialog), after which the
// front end makes a new Interaction if another screen came up.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "bbs/dialogs/dialog.h"

namespace bbs::dialogs {

constexpr std::size_t kNoControl = static_cast<std::size_t>(-1);

enum class Key {
    Character,  // KeyEvent::ch holds it; ' ' is Space
    Tab,
    Enter,
    Escape,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
};

struct KeyEvent {
    Key key = Key::Character;
    char ch = 0;  // Key::Character: the 8-bit character, as the plug-in's texts hold it
    bool shift = false;
    bool ctrl = false;
    bool alt = false;

    static KeyEvent character(char c) { return KeyEvent{Key::Character, c}; }
    static KeyEvent alted(char c) { return KeyEvent{Key::Character, c, false, false, true}; }
    static KeyEvent of(Key k, bool shift = false, bool ctrl = false) { return KeyEvent{k, 0, shift, ctrl}; }
};

enum class MouseAction { Click, DoubleClick, WheelUp, WheelDown };

// Which part of a control the pointer was on.
enum class HitPart {
    Body,
    ScrollLineUp,    // a list's scroll bar: the arrow at the top
    ScrollLineDown,  //                      the arrow at the bottom
    ScrollPageUp,    //                      the track above the thumb
    ScrollPageDown,  //                      the track below it
    ScrollLeft,      // a horizontal scroll bar: left of its middle
    ScrollRight,     //                          right of it
};

// A mouse event as a hit on a control: the front end finds what is under the
// pointer in its own drawing (controlAt() finds it in dialog units).
struct MouseEvent {
    MouseAction action = MouseAction::Click;
    std::size_t control = kNoControl;   // index into Dialog::controls(); kNoControl: the dialog's face
    HitPart part = HitPart::Body;
    int row = -1;                        // a list: the row under the pointer (from 0); -1 past the last
    std::size_t offset = std::string::npos;  // an edit: the text position under the pointer; npos: the end
    bool shift = false;                  // an edit: extends the selection to the click
};

struct Outcome {
    bool handled = false;  // false: the dialog has no use for the event (the host's own keys)
    int pressed = 0;       // nonzero: this push button was pressed; the host acts on it
    std::string message;   // a line for the status bar (why typing was refused)
};

// A line of a multi-line edit: where it starts in the text and how many
// characters it shows (a line break is not shown).
struct TextLine {
    std::size_t start = 0;
    std::size_t length = 0;
};

class Interaction {
public:
    // The dialog must outlive the interaction. The focus goes where the
    // screen opens with it.
    explicit Interaction(Dialog& dialog);

    Dialog& dialog() { return dialog_; }
    const Dialog& dialog() const { return dialog_; }

    Outcome key(const KeyEvent& event);
    Outcome mouse(const MouseEvent& event);
    // `untypable`: characters of the paste the front end could not turn
    // into the 8-bit set, left out already; the message counts them too.
    Outcome paste(const std::string& text, std::size_t untypable = 0);

    // ---- what the front end draws
    std::size_t focus() const { return focus_; }  // kNoControl when nothing takes the focus
    // The push button Enter presses now, which carries the default mark; kNoControl for none.
    std::size_t defaultButton() const;
    // An edit's caret, and its selection as [from, to) (from == to: none).
    std::size_t caret(std::size_t index) const;
    std::pair<std::size_t, std::size_t> selection(std::size_t index) const;
    // A single-line edit's first character in view. Away from the focus, and
    // while its whole text is selected (as Tab leaves it), an edit shows its
    // text from the start; otherwise the caret stays in view, with one cell
    // after the text for it, and the view moves only as far as the caret needs.
    std::size_t firstShown(std::size_t index) const;
    // A list's first row in view; multi-column lists scroll by whole columns.
    int topRow(std::size_t index) const;
    // A list's horizontal scroll, in characters (WS_HSCROLL lists).
    int leftColumn(std::size_t index) const;
    // A multi-line edit's lines: broken at CR LF and wrapped at its view width.
    std::vector<TextLine> lines(std::size_t index) const;
    // The controls a person may act on: visible and enabled.
    bool actionable(std::size_t index) const;
    // The focus can stop at the control by Tab.
    bool isTabStop(std::size_t index) const;
    // The control's accelerator letter, folded to lower case; 0 for none.
    char accelerator(std::size_t index) const;

    // ---- what the front end tells
    // How a control is drawn: the characters across and the rows down its
    // text area shows (a list: rows in one column and columns in view; a
    // single-line edit: its cells, the caret's cell among them).
    // Paging, the wheel, keeping the selection in view and the lines of a
    // multi-line edit follow it; until told, the template's size is used.
    void setView(std::size_t index, int columns, int rows);
    // Moves the focus as Tab would (a single-line edit gets its text
    // selected), for a front end that keeps the focus in sight.
    void focusFromKeyboard(std::size_t index) {
        if (actionable(index) && control(index).canFocus()) setFocus(index, FocusBy::Keyboard);
        followCarets();
    }
    // The control under a point of the dialog in dialog units: the first in
    // template order that takes input, else kNoControl.
    std::size_t controlAt(int x, int y) const;

    // An edit holds text typed since the screen came up that it did not hold then.
    bool hasUnsavedTyping() const;

private:
    struct ControlState {
        std::size_t caret = 0;   // edits
        std::size_t anchor = 0;  // edits: the other end of the selection
        std::size_t shownFrom = 0;  // single-line edits: the first character in view
        int top = 0;             // lists
        int left = 0;            // lists
        int viewColumns = 0;     // 0: from the template
        int viewRows = 0;
        std::string opened;      // edits: the text when the screen came up
    };

    LiveControl& control(std::size_t i) { return dialog_.controls()[i]; }
    const LiveControl& control(std::size_t i) const { return dialog_.controls()[i]; }
    std::size_t count() const { return dialog_.controls().size(); }
    bool valid(std::size_t i) const { return i < count(); }
    int viewColumns(std::size_t i) const;
    int viewRows(std::size_t i) const;
    ControlState& state(std::size_t i) { return states_[i]; }
    void clampEdit(std::size_t i);
    // After every event: each single-line edit's view, as firstShown() says.
    void followCarets();

    // focus
    enum class FocusBy { Keyboard, Mouse };
    void setFocus(std::size_t i, FocusBy by);
    std::size_t radioStop(std::size_t inGroup) const;
    void tab(int step);
    Outcome arrowInGroup(int step);
    Outcome acceleratorKey(char letter);
    std::size_t cancelButton() const;

    // the events, before the edits' views follow them
    Outcome keyOn(const KeyEvent& e);
    Outcome mouseOn(const MouseEvent& e);
    Outcome pasteOn(const std::string& text, std::size_t untypable);

    // acting
    // Space, a unique accelerator, a click; Enter and Esc press without moving the focus.
    Outcome activate(std::size_t i, bool focusIt = true);
    Outcome editKey(std::size_t i, const KeyEvent& e);
    Outcome listKey(std::size_t i, const KeyEvent& e);
    Outcome typeInto(std::size_t i, const std::string& typed);
    void eraseSelection(std::size_t i);
    void selectRow(std::size_t i, int row);
    void keepRowInView(std::size_t i);
    void scrollList(std::size_t i, int rows);
    // A step along a list's horizontal scroll bar: a column of a multi-column
    // list, four characters of a WS_HSCROLL one.
    void scrollAcross(std::size_t i, int step);

    Dialog& dialog_;
    std::vector<ControlState> states_;
    std::size_t focus_ = kNoControl;
};

}  // namespace bbs::dialogs

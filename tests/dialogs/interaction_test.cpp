// The dialog model every front end shares: keys in order, focus, the default
// button, accelerators, editing, paste and the mouse.
#include <gtest/gtest.h>

#include <map>

#include "bbs/dialogs/interaction.h"
#include "bbs/dialogs/resource_script.h"

using namespace bbs::dialogs;

namespace {

// A form like the credit range screen, a confirmation, a user listing with
// two buttons sharing a letter, and a form with a multi-line edit.
const char* kScript = R"(
1 DIALOG 0, 0, 200, 120
CAPTION "Range"
CLASS "bordlg"
BEGIN
  CONTROL "&Item:", 100, "STATIC", SS_LEFT | WS_CHILD | WS_VISIBLE, 4, 4, 30, 10
  CONTROL "", 101, "EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 4, 80, 12
  CONTROL "", 102, "EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 40, 20, 40, 12
  CONTROL "", 103, "EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_UPPERCASE, 40, 36, 40, 12
  CONTROL "New", 110, "BorRadio", BS_AUTORADIOBUTTON | WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, 4, 52, 60, 10
  CONTROL "Processed", 111, "BorRadio", BS_AUTORADIOBUTTON | WS_CHILD | WS_VISIBLE, 4, 62, 60, 10
  CONTROL "Both", 112, "BorRadio", BS_AUTORADIOBUTTON | WS_CHILD | WS_VISIBLE, 4, 72, 60, 10
  CONTROL "&Tally", 120, "BorCheck", BS_AUTOCHECKBOX | WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, 4, 84, 60, 10
  CONTROL "Disabled", 121, "BorCheck", BS_AUTOCHECKBOX | WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP, 70, 84, 60, 10
  CONTROL "&Execute", 138, "BorBtn", BS_DEFPUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, 4, 100, 50, 14
  CONTROL "&Main Menu", 130, "BorBtn", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 60, 100, 50, 14
  CONTROL "E&xit", 143, "BorBtn", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 116, 100, 50, 14
END

2 DIALOG 0, 0, 189, 95
CAPTION "DELETE CREDIT ENTRY"
CLASS "bordlg"
BEGIN
  CONTROL "Delete this entry?", -1, "STATIC", SS_CENTER | WS_CHILD | WS_VISIBLE, 10, 10, 160, 10
  CONTROL "", 6, "BorBtn", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, 30, 63, 50, 22
  CONTROL "", 7, "BorBtn", BS_DEFPUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 109, 63, 50, 22
END

3 DIALOG 0, 0, 251, 157
CAPTION "USER LISTING"
CLASS "bordlg"
BEGIN
  CONTROL "", 101, "LISTBOX", LBS_NOTIFY | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 4, 4, 180, 56
  CONTROL "&Security", 131, "BorBtn", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, 188, 6, 52, 13
  CONTROL "&Limits", 132, "BorBtn", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 188, 22, 52, 13
  CONTROL "Users &Log", 137, "BorBtn", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 188, 86, 52, 13
  CONTROL "&Exit", 143, "BorBtn", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 188, 134, 52, 13
END

4 DIALOG 0, 0, 200, 100
CAPTION "Address"
CLASS "bordlg"
BEGIN
  CONTROL "", 201, "EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, 4, 4, 80, 32
  CONTROL "", 202, "EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, 4, 40, 80, 12
  CONTROL "&UPDATE", 134, "BorBtn", BS_DEFPUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, 4, 60, 50, 14
END

5 DIALOG 0, 0, 200, 100
CAPTION "Reader"
CLASS "bordlg"
BEGIN
  CONTROL "", 301, "LISTBOX", LBS_NOTIFY | WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 4, 4, 80, 40
  CONTROL "", 302, "LISTBOX", LBS_MULTICOLUMN | LBS_NOTIFY | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, 50, 36, 24
END
)";

const ResourceScript& script() {
    static const ResourceScript s = parseResourceScript(kScript);
    return s;
}

// Keys written as a sysop types them: characters, and names in braces
// ({Tab} {S-Tab} {Enter} {Esc} {BS} {Del} {Up} {Down} {Left} {Right} {Home}
// {End} {PgUp} {PgDn}, S- for Shift, C- for Ctrl, M-x for Alt+x, C-x for Ctrl+x).
std::vector<KeyEvent> keys(const std::string& typed) {
    static const std::map<std::string, Key> named = {
        {"Tab", Key::Tab},   {"Enter", Key::Enter}, {"Esc", Key::Escape},  {"BS", Key::Backspace},
        {"Del", Key::Delete}, {"Up", Key::Up},      {"Down", Key::Down},   {"Left", Key::Left},
        {"Right", Key::Right}, {"Home", Key::Home}, {"End", Key::End},     {"PgUp", Key::PageUp},
        {"PgDn", Key::PageDown}};
    std::vector<KeyEvent> out;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (typed[i] != '{') {
            out.push_back(KeyEvent::character(typed[i]));
            continue;
        }
        const std::size_t close = typed.find('}', i);
        std::string name = typed.substr(i + 1, close - i - 1);
        i = close;
        KeyEvent e;
        for (;;) {
            if (name.rfind("S-", 0) == 0) e.shift = true;
            else if (name.rfind("C-", 0) == 0) e.ctrl = true;
            else if (name.rfind("M-", 0) == 0) e.alt = true;
            else break;
            name.erase(0, 2);
        }
        if (name.size() == 1) {
            e.key = Key::Character;
            e.ch = name[0];
        } else {
            e.key = named.at(name);
        }
        out.push_back(e);
    }
    return out;
}

struct Screen {
    explicit Screen(int number) : dialog(*script().find(number)) {}
    // A plug-in fill before the screen is shown, then the model over it.
    Interaction& start() {
        model = std::make_unique<Interaction>(dialog);
        return *model;
    }
    // Every key in order; the buttons pressed, in order.
    std::vector<int> type(const std::string& typed) {
        std::vector<int> pressed;
        for (const KeyEvent& e : keys(typed)) {
            const Outcome o = model->key(e);
            if (o.pressed) pressed.push_back(o.pressed);
            if (!o.message.empty()) messages.push_back(o.message);
        }
        return pressed;
    }
    std::size_t at(int id) const {
        for (std::size_t i = 0; i < dialog.controls().size(); ++i)
            if (dialog.controls()[i].id() == id) return i;
        return kNoControl;
    }
    int focusedId() const { return model->focus() == kNoControl ? 0 : dialog.controls()[model->focus()].id(); }
    int markedId() const {
        const std::size_t d = model->defaultButton();
        return d == kNoControl ? 0 : dialog.controls()[d].id();
    }
    std::string text(int id) const { return *dialog.text(id); }

    Dialog dialog;
    std::unique_ptr<Interaction> model;
    std::vector<std::string> messages;
};

TEST(DialogModel, ScriptParses) { ASSERT_TRUE(script().ok()) << script().errors.front(); }

// Keys arriving together are handled one at a time, in order: a whole form
// typed in one burst lands field by field.
TEST(DialogModel, BurstOfKeysFillsTheFormInOrder) {
    Screen s(1);
    s.start();
    EXPECT_EQ(s.focusedId(), 101);
    EXPECT_TRUE(s.type("abc{Tab}1/2/26{Tab}3/4/26").empty());
    EXPECT_EQ(s.text(101), "abc");
    EXPECT_EQ(s.text(102), "1/2/26");
    EXPECT_EQ(s.text(103), "3/4/26");
    // Down Down in a radio group moves two steps, checking as it goes.
    s.type("{Tab}{Down}{Down}");
    EXPECT_EQ(s.focusedId(), 112);
    EXPECT_TRUE(s.dialog.isChecked(112));
    EXPECT_FALSE(s.dialog.isChecked(110));
    EXPECT_FALSE(s.dialog.isChecked(111));
    // And wraps within the group.
    s.type("{Down}");
    EXPECT_EQ(s.focusedId(), 110);
    EXPECT_TRUE(s.dialog.isChecked(110));
}

TEST(DialogModel, TabOrderSkipsDisabledControlsAndStopsOnceAtARadioGroup) {
    Screen s(1);
    s.dialog.check(111);  // the plug-in's fill
    s.start();
    std::vector<int> seen;
    for (int k = 0; k < 8; ++k) {
        s.type("{Tab}");
        seen.push_back(s.focusedId());
    }
    EXPECT_EQ(seen, (std::vector<int>{102, 103, 111, 120, 138, 130, 143, 101}));
    s.type("{S-Tab}{S-Tab}");
    EXPECT_EQ(s.focusedId(), 130);
}

// The focused push button is the default and carries the mark; elsewhere the
// template's default does.
TEST(DialogModel, DefaultButtonFollowsTheFocus) {
    Screen s(1);
    s.start();
    EXPECT_EQ(s.markedId(), 138);
    EXPECT_EQ(s.type("{Enter}"), (std::vector<int>{138}));  // from an edit: the template's default
    s.type("{S-Tab}{S-Tab}");
    EXPECT_EQ(s.focusedId(), 130);
    EXPECT_EQ(s.markedId(), 130);
    EXPECT_EQ(s.type("{Enter}"), (std::vector<int>{130}));
    s.type("{Right}");  // arrows move among the buttons of the group
    EXPECT_EQ(s.focusedId(), 143);
    EXPECT_EQ(s.markedId(), 143);
    s.type("{Tab}");
    EXPECT_EQ(s.markedId(), 138);
}

// A confirmation opens on its default answer: Enter never deletes unless the
// sysop moved to Yes.
TEST(DialogModel, ConfirmationOpensOnNo) {
    Screen s(2);
    s.start();
    EXPECT_EQ(s.focusedId(), 7);
    EXPECT_EQ(s.markedId(), 7);
    EXPECT_EQ(s.type("{Enter}"), (std::vector<int>{7}));
    EXPECT_EQ(s.type("{Esc}"), (std::vector<int>{7}));
    EXPECT_EQ(s.type("{Left}"), std::vector<int>{});
    EXPECT_EQ(s.focusedId(), 6);
    EXPECT_EQ(s.markedId(), 6);
    EXPECT_EQ(s.type("{Enter}"), (std::vector<int>{6}));
    // The standard faces carry accelerators: Y and N alone press them.
    EXPECT_EQ(s.type("n"), (std::vector<int>{7}));
    EXPECT_EQ(s.type("{M-y}"), (std::vector<int>{6}));
}

TEST(DialogModel, EscapePressesExit) {
    Screen s(1);
    s.start();
    s.type("typed");
    EXPECT_EQ(s.type("{Esc}"), (std::vector<int>{143}));
}

// Editing a filled field as in a Windows edit.
TEST(DialogModel, EditingSelectsAndReplaces) {
    struct Case {
        const char* keys;
        const char* text;  // edit 102, filled with 11703626 before the screen opened
    };
    const Case cases[] = {
        {"{Tab}5", "5"},                      // tabbing in selects the text: typing replaces it
        {"{Tab}{End}5", "117036265"},         // End ends the selection
        {"{Tab}{Home}5", "511703626"},
        {"{Tab}{Home}{S-Right}{S-Right}9", "9703626"},
        {"{Tab}{End}{S-Left}{S-Left}{BS}", "117036"},
        {"{Tab}{Home}{S-End}{Del}", ""},
        {"{Tab}{Left}{C-a}42", "42"},
        {"{Tab}{Right}{BS}{BS}", "117036"},
        {"{Tab}{Home}{Del}", "1703626"},
        {"{Tab}{End}{S-Home}x", "x"},
    };
    for (const Case& c : cases) {
        Screen s(1);
        s.dialog.setText(102, "11703626");
        s.start();
        s.type(c.keys);
        EXPECT_EQ(s.text(102), c.text) << c.keys;
    }
}

// A single-line edit ten cells wide holding twelve characters: away from
// the focus, and while all of it is selected, it shows its start; otherwise
// the caret stays in view, moving the view only as far as it needs.
TEST(DialogModel, EditShowsItsStartUnlessTheCaretNeedsMore) {
    struct Case {
        const char* keys;
        std::size_t first;  // edit 102's first character in view
    };
    const Case cases[] = {
        {"", 0},                              // not focused when the screen opens
        {"{Tab}", 0},                         // tabbed in: all of it selected, caret at the end
        {"{Tab}{End}", 3},                    // the caret at the end, in the cell after the text
        {"{Tab}{End}{Tab}", 0},               // focus gone: the start again
        {"{Tab}{End}{S-Tab}", 0},
        {"{Tab}{End}{Tab}{S-Tab}", 0},        // back again by Tab: all selected
        {"{Tab}{End}{Left}{Left}{Left}", 3},  // still in view: the view stays
        {"{Tab}{End}{Home}", 0},
        {"{Tab}{End}{Home}{Right}", 0},
        {"{Tab}{End}{C-a}", 0},
        {"{Tab}{End}{S-Left}", 3},            // part selected: the caret leads
        {"{Tab}{End}{BS}{BS}{BS}", 0},        // what is left comes back into view
        {"{Tab}{End}x", 3},                   // the edit is full (it takes 12): the x is refused
        {"{Tab}{Home}{Del}{End}", 2},
    };
    for (const Case& c : cases) {
        Screen s(1);
        s.dialog.setText(102, "117036261234");
        s.dialog.limitText(102, 12);
        s.start();
        s.type(c.keys);
        EXPECT_EQ(s.model->firstShown(s.at(102)), c.first) << c.keys;
    }
}

// The view follows a click and a narrower drawing of the edit; a click
// elsewhere takes the focus and the start shows again.
TEST(DialogModel, EditViewFollowsClicksAndItsDrawnWidth) {
    Screen s(1);
    s.dialog.setText(102, "117036261234");
    Interaction& m = s.start();
    const std::size_t edit = s.at(102);
    MouseEvent click;
    click.control = edit;
    m.mouse(click);  // at the end (no offset given)
    EXPECT_EQ(m.firstShown(edit), 3u);
    m.setView(edit, 6, 1);
    EXPECT_EQ(m.firstShown(edit), 7u);
    click.offset = 2;
    m.mouse(click);
    EXPECT_EQ(m.firstShown(edit), 2u);
    click.control = s.at(101);
    m.mouse(click);
    EXPECT_EQ(m.firstShown(edit), 0u);
}

TEST(DialogModel, TypingKeepsTheEditsRules) {
    Screen s(1);
    s.dialog.limitText(102, 4);
    s.start();
    s.type("{Tab}123456{Tab}abc");
    EXPECT_EQ(s.text(102), "1234");
    EXPECT_EQ(s.text(103), "ABC");  // ES_UPPERCASE
    ASSERT_EQ(s.messages.size(), 2u);
    EXPECT_EQ(s.messages[0], "1 character(s) did not fit (the edit takes 4)");
    // Typing into the middle keeps the limit over the whole text.
    s.type("{S-Tab}{Home}9");
    EXPECT_EQ(s.text(102), "1234");
}

// An accelerator held by one control acts on it; held by several it moves
// the focus among them and presses nothing.
TEST(DialogModel, SharedAcceleratorMovesTheFocus) {
    Screen s(3);
    s.dialog.addRow(101, "Morrison, Anne");
    s.dialog.setSelection(101, 0);
    s.start();
    EXPECT_EQ(s.focusedId(), 101);
    EXPECT_TRUE(s.type("{M-l}").empty());
    EXPECT_EQ(s.focusedId(), 132);
    EXPECT_TRUE(s.type("{M-l}").empty());
    EXPECT_EQ(s.focusedId(), 137);
    EXPECT_EQ(s.type("{Enter}"), (std::vector<int>{137}));
    EXPECT_TRUE(s.type("{M-l}").empty());
    EXPECT_EQ(s.focusedId(), 132);  // round again
    EXPECT_EQ(s.type("{M-s}"), (std::vector<int>{131}));
    EXPECT_EQ(s.focusedId(), 131);
    // A letter no control holds is left to the host.
    EXPECT_FALSE(s.model->key(KeyEvent::alted('q')).handled);
}

TEST(DialogModel, AcceleratorsOfLabelsCheckBoxesAndLetters) {
    Screen s(1);
    s.start();
    s.type("{Tab}{Tab}");
    EXPECT_EQ(s.focusedId(), 103);
    s.type("{M-i}");  // the label's letter goes to the edit after it
    EXPECT_EQ(s.focusedId(), 101);
    s.type("{M-t}");
    EXPECT_TRUE(s.dialog.isChecked(120));
    EXPECT_EQ(s.focusedId(), 120);
    // Where the focus takes no text, the letter alone is the accelerator.
    s.type("t");
    EXPECT_FALSE(s.dialog.isChecked(120));
    EXPECT_EQ(s.type("m"), (std::vector<int>{130}));
    // In an edit it is typed.
    s.type("{M-i}m");
    EXPECT_EQ(s.text(101), "m");
}

// A paste is text typed into the focused edit; it never presses a button.
TEST(DialogModel, PasteTypesIntoTheFocusedEdit) {
    Screen s(1);
    s.dialog.setText(101, "old");
    s.dialog.limitText(102, 6);
    Interaction& m = s.start();
    EXPECT_TRUE(m.paste("Turbo 32").message.empty());
    EXPECT_EQ(s.text(101), "Turbo 32");  // the selected text was replaced
    s.type("{Tab}");
    const Outcome o = m.paste("12/1/2026\t3/4/26");
    EXPECT_EQ(s.text(102), "12/1/2");
    EXPECT_NE(o.message, "");
    s.type("{Tab}{Tab}{Tab}{Tab}");
    EXPECT_EQ(s.focusedId(), 138);
    const Outcome onButton = m.paste("m x");
    EXPECT_EQ(onButton.pressed, 0);
    EXPECT_NE(onButton.message, "");
}

// What a paste brings that an edit cannot hold is left out and said; an
// edit of one line takes the paste's first line.
TEST(DialogModel, PasteTakesWhatTheEditHolds) {
    struct Case {
        int screen;
        const char* before;  // keys before the paste
        std::string pasted;
        std::size_t untypable;
        int edit;
        std::string text;     // the edit's text after it
        const char* message;  // a part of the message; "" for none
    };
    const Case cases[] = {
        {1, "", "Perth\r\n", 0, 101, "Perth", ""},
        {1, "", "\nPerth\n\n", 0, 101, "Perth", ""},
        {1, "", "Dr\nMr", 0, 101, "Dr", "1 more line(s) of the paste left out"},
        {1, "", "Dr\r\n\r\nMr\rMrs\n", 0, 101, "Dr", "2 more line(s)"},
        {1, "", "John\tSmith", 0, 101, "John Smith", ""},
        {1, "", "ctrl\x01\x07\x1b[31mred\x7f", 0, 101, "ctrl[31mred", "4 control character(s) left out"},
        {1, "", "caf\xe9 x\x85y", 0, 101, "caf\xe9 xy", "1 control character(s)"},
        {1, "", "Euro 5", 1, 101, "Euro 5", "1 character(s) outside the BBS's 8-bit (Latin-1) text left out"},
        {1, "", "\x1b\x1b", 2, 101, "old", "2 control character(s) left out; 2 character(s) outside"},
        {1, "{Tab}", "12/1/2026\n", 0, 102, "12/1/2", "3 character(s) did not fit"},
        {1, "{Tab}{Tab}", "rome\nx", 0, 103, "ROME", "1 more line(s)"},
        {4, "", "12 Main St\nRome\r\nItaly\tEU\x02", 0, 201, "12 Main St\r\nRome\r\nItaly EU",
         "1 control character(s)"},
        {4, "{Tab}", "pasted", 0, 202, "read only", "This field is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        Screen s(c.screen);
        if (c.screen == 1) {
            s.dialog.setText(101, "old");
            s.dialog.limitText(102, 6);
        }
        if (c.screen == 4) s.dialog.setText(202, "read only");
        Interaction& m = s.start();
        s.type(c.before);
        ASSERT_EQ(s.focusedId(), c.edit);
        const Outcome o = m.paste(c.pasted, c.untypable);
        EXPECT_EQ(o.pressed, 0);
        EXPECT_EQ(s.text(c.edit), c.text);
        if (*c.message) EXPECT_NE(o.message.find(c.message), std::string::npos) << o.message;
        else EXPECT_EQ(o.message, "");
    }
}

TEST(DialogModel, MouseClicksActOnEveryKind) {
    Screen s(1);
    Interaction& m = s.start();
    auto click = [&](int id) {
        MouseEvent e;
        e.control = s.at(id);
        return m.mouse(e);
    };
    EXPECT_EQ(click(130).pressed, 130);
    EXPECT_EQ(s.focusedId(), 130);
    click(120);
    EXPECT_TRUE(s.dialog.isChecked(120));
    click(120);
    EXPECT_FALSE(s.dialog.isChecked(120));
    click(111);
    EXPECT_TRUE(s.dialog.isChecked(111));
    EXPECT_EQ(s.focusedId(), 111);
    click(121);  // disabled
    EXPECT_FALSE(s.dialog.isChecked(121));
    EXPECT_EQ(s.focusedId(), 111);
    click(100);  // a label does nothing
    EXPECT_EQ(s.focusedId(), 111);
    // An edit: the caret lands where clicked, nothing selected.
    s.dialog.setText(102, "11703626");
    MouseEvent e;
    e.control = s.at(102);
    e.offset = 2;
    m.mouse(e);
    EXPECT_EQ(s.focusedId(), 102);
    EXPECT_EQ(m.caret(s.at(102)), 2u);
    s.type("5");
    EXPECT_EQ(s.text(102), "115703626");
    e.action = MouseAction::DoubleClick;
    m.mouse(e);
    s.type("x");
    EXPECT_EQ(s.text(102), "x");
}

TEST(DialogModel, ListsAnswerClicksKeysAndTheWheel) {
    Screen s(3);
    for (int r = 0; r < 20; ++r) s.dialog.addRow(101, "User " + std::to_string(r));
    s.dialog.setSelection(101, 0);
    Interaction& m = s.start();
    const std::size_t list = s.at(101);
    m.setView(list, 40, 5);
    MouseEvent e;
    e.control = list;
    e.action = MouseAction::WheelDown;
    m.mouse(e);
    EXPECT_EQ(m.topRow(list), 3);
    EXPECT_EQ(s.dialog.selection(101), 0);  // the wheel scrolls, the selection stays
    m.setView(list, 40, 5);                 // drawn again at the same size
    EXPECT_EQ(m.topRow(list), 3);
    m.mouse(e);
    m.mouse(e);
    m.mouse(e);
    m.mouse(e);
    m.mouse(e);
    EXPECT_EQ(m.topRow(list), 15);  // no further than the last page
    e.action = MouseAction::WheelUp;
    m.mouse(e);
    EXPECT_EQ(m.topRow(list), 12);
    e.action = MouseAction::Click;
    e.row = 14;
    m.mouse(e);
    EXPECT_EQ(s.dialog.selection(101), 14);
    e.part = HitPart::ScrollPageUp;
    m.mouse(e);
    EXPECT_EQ(m.topRow(list), 8);
    s.type("{Down}{Down}");
    EXPECT_EQ(s.dialog.selection(101), 16);
    EXPECT_EQ(m.topRow(list), 12);  // the selection is kept in view
    s.type("{Home}");
    EXPECT_EQ(m.topRow(list), 0);
    s.type("{End}");
    EXPECT_EQ(s.dialog.selection(101), 19);
    s.type("U");  // a letter picks the next row starting with it
    EXPECT_EQ(s.dialog.selection(101), 0);
}

// A click on a horizontal scroll bar moves a WS_HSCROLL list four characters
// across (as Left and Right do), a multi-column list a column; never past
// the widest row or the last column.
TEST(DialogModel, HorizontalScrollBarScrollsAcross) {
    Screen s(5);
    s.dialog.addRow(301, std::string(50, 'w'));  // 20 characters in view
    for (char r = 'A'; r <= 'J'; ++r) s.dialog.addRow(302, std::string(1, r));  // 3 a column, 3 columns in view
    Interaction& m = s.start();
    const std::size_t reader = s.at(301), letters = s.at(302);
    struct Case {
        std::size_t list;
        HitPart part;
        int left, top;  // after the click
    };
    const Case cases[] = {
        {reader, HitPart::ScrollRight, 4, 0},   {reader, HitPart::ScrollRight, 8, 0},
        {reader, HitPart::ScrollLeft, 4, 0},    {reader, HitPart::ScrollLineDown, 4, 0},  // all five rows in view
        {reader, HitPart::ScrollLeft, 0, 0},    {reader, HitPart::ScrollLeft, 0, 0},
        {letters, HitPart::ScrollRight, 0, 3},  {letters, HitPart::ScrollRight, 0, 3},    // the last column in view
        {letters, HitPart::ScrollLeft, 0, 0},
    };
    for (const Case& c : cases) {
        MouseEvent e;
        e.control = c.list;
        e.part = c.part;
        m.mouse(e);
        EXPECT_EQ(m.leftColumn(c.list), c.left) << c.list << " " << static_cast<int>(c.part);
        EXPECT_EQ(m.topRow(c.list), c.top) << c.list << " " << static_cast<int>(c.part);
    }
    MouseEvent right;
    right.control = reader;
    right.part = HitPart::ScrollRight;
    for (int k = 0; k < 10; ++k) m.mouse(right);
    EXPECT_EQ(m.leftColumn(reader), 30);  // the widest row's end in view, no further
    s.type("{Left}");  // the reader has the focus, as the first tab stop
    EXPECT_EQ(m.leftColumn(reader), 26);
}

TEST(DialogModel, MultiLineEditTakesEnterAndLines) {
    Screen s(4);
    s.dialog.setText(202, "read only");
    Interaction& m = s.start();
    EXPECT_EQ(s.focusedId(), 201);
    EXPECT_TRUE(s.type("12 Main St{Enter}Rome{Up}{End}.").empty());
    EXPECT_EQ(s.text(201), "12 Main St.\r\nRome");
    const auto ls = m.lines(s.at(201));
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(ls[1].start, 13u);
    s.type("{Down}{BS}{BS}{BS}{BS}{BS}");  // the line break goes as one
    EXPECT_EQ(s.text(201), "12 Main St.");
    // Long lines wrap after their last blank that fits.
    s.dialog.setText(201, "set user 5 CallTime: 42 -> 4321");
    const auto wrapped = m.lines(s.at(201));
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(s.text(201).substr(wrapped[0].start, wrapped[0].length), "set user 5 ");
    EXPECT_EQ(s.text(201).substr(wrapped[1].start, wrapped[1].length), "CallTime: 42 -> 4321");
    s.dialog.setText(201, "12 Main St.");
    // A read-only edit keeps its text.
    s.type("{Tab}x{BS}");
    EXPECT_EQ(s.text(202), "read only");
    EXPECT_EQ(s.type("{Enter}"), (std::vector<int>{134}));
}

TEST(DialogModel, UnsavedTypingIsWhatDiffersFromTheOpenedScreen) {
    Screen s(1);
    s.dialog.setText(101, "Turbo");
    Interaction& m = s.start();
    EXPECT_FALSE(m.hasUnsavedTyping());
    s.type("x");
    EXPECT_TRUE(m.hasUnsavedTyping());
    s.type("{C-a}Turbo");
    EXPECT_FALSE(m.hasUnsavedTyping());
}

// Accelerator letters and the labels a sysop reads for a field.
TEST(DialogModel, MnemonicsAndLabels) {
    const std::pair<const char*, char> mnemonics[] = {
        {"Users &Log", 'l'}, {"E&XIT", 'x'}, {"&&Save", 0}, {"Fish && &Chips", 'c'}, {"Plain", 0}, {"End&", 0}};
    for (const auto& [caption, letter] : mnemonics) EXPECT_EQ(mnemonicOf(caption), letter) << caption;
    Screen s(1);
    EXPECT_EQ(s.dialog.labelOf(s.at(101)), "Item");  // "&Item:" without its mark and colon
    EXPECT_EQ(s.dialog.labelOf(s.at(100)), "");       // nothing before the label itself
}

TEST(DialogModel, ControlAtFindsControlsByDialogUnits) {
    Screen s(1);
    Interaction& m = s.start();
    EXPECT_EQ(m.controlAt(45, 22), s.at(102));
    EXPECT_EQ(m.controlAt(5, 5), kNoControl);  // a label takes no input
    EXPECT_EQ(m.controlAt(75, 86), kNoControl);  // disabled
    EXPECT_EQ(m.controlAt(120, 105), s.at(143));
}

}  // namespace

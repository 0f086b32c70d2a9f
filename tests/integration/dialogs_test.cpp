// The resource script reader and the live dialog model, alone.
#include <gtest/gtest.h>

#include "bbs/dialogs/dialog.h"
#include "bbs/dialogs/resource_script.h"
#include "bbs/dialogs/styles.h"
#include "bbs/services/host.h"
#include "bbs/session/session.h"
#include <dlfcn.h>

using namespace bbs::dialogs;

namespace {

const char* kScript = R"(// test templates
7 DIALOG 0, 0, 200, 120
STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME
CLASS "BorDlg"
CAPTION "Form ""Seven"""
FONT 8, "Helv"
BEGIN
  CONTROL "", 10, "EDIT", ES_UPPERCASE | WS_BORDER | WS_TABSTOP, 10, 10, 24, 12
  CONTROL "", 11, "EDIT", ES_LOWERCASE | ES_AUTOHSCROLL | WS_BORDER, 10, 30, 24, 12
  CONTROL "", 12, "EDIT", ES_PASSWORD | ES_AUTOHSCROLL, 10, 50, 80, 12
  CONTROL "", 13, "EDIT", ES_MULTILINE | ES_WANTRETURN, 10, 70, 80, 24
  CONTROL "Check &A", 20, "BorCheck", BS_AUTOCHECKBOX | WS_TABSTOP, 100, 10, 60, 12
  CONTROL "", 20, "BorShade", BSS_GROUP, 98, 8, 70, 20
  CONTROL "One", 30, "BorRadio", BS_AUTORADIOBUTTON | WS_GROUP, 100, 30, 60, 12
  CONTROL "Two", 31, "BorRadio", BS_AUTORADIOBUTTON, 100, 42, 60, 12
  CONTROL "Other", 32, "BorRadio", BS_AUTORADIOBUTTON | WS_GROUP, 100, 54, 60, 12
  CONTROL "", 40, "LISTBOX", LBS_NOTIFY | LBS_USETABSTOPS | WS_VSCROLL, 10, 96, 180, 20
  CONTROL "", 41, "LISTBOX", LBS_SORT, 10, 96, 180, 20
  CONTROL "&Go", 50, "BorBtn", BS_DEFPUSHBUTTON | WS_TABSTOP,
          150, 100, 40, 14
END
)";

// The order of the members matters: script is initialised first, and dialog is built from its
// template 7. If the parse did not yield that template, the dereference would come before any
// check in a test body.
struct Fixture : ::testing::Test {
    ResourceScript script = parseResourceScript(kScript);
    Dialog dialog{*script.find(7)};
};

TEST_F(Fixture, ReadsTheDialogFormWithItsControlsInOrder) {
    ASSERT_TRUE(script.ok()) << script.errors.front();
    const DialogTemplate& t = dialog.tmpl();
    // Doubled quotes inside a quoted text stand for one quote, so "Form ""Seven""" reads as Form
    // "Seven".
    EXPECT_EQ(t.caption, "Form \"Seven\"");
    EXPECT_EQ(t.className, "BorDlg");
    EXPECT_EQ(t.fontName, "Helv");
    EXPECT_EQ(t.fontSize, 8);
    EXPECT_EQ(t.rect.cx, 200);
    EXPECT_EQ(t.rect.cy, 120);
    EXPECT_TRUE(t.styles.named("DS_MODALFRAME"));
    EXPECT_FALSE(t.styles.has(style::WS_VISIBLE));
    // Twelve counts both controls with id 20; a repeated id is kept, not merged.
    ASSERT_EQ(t.controls.size(), 12u);
    const ControlTemplate& go = t.controls.back();
    EXPECT_EQ(go.text, "&Go");
    EXPECT_EQ(go.id, 50);
    EXPECT_EQ(go.rect.x, 150);
    EXPECT_EQ(go.line, 19);  // a statement carried over two lines keeps its first line
    EXPECT_EQ(dialog.defaultButton()->id(), 50);
}

TEST(ResourceScriptErrors, NameTheLineAndWhatIsWrong) {
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"1 DIALOG 0, 0, 10\n", "line 1: a comma expected after width"},
        {"1 DIALOG 0, 0, 10, 10\nCLASS \"x\"\nBEGIN\n CONTROL \"a\", 5, \"EDIT\", ES_SHOUTING, 0, 0, 1, 1\nEND\n",
         "line 4: unknown style ES_SHOUTING"},
        {"1 DIALOG 0, 0, 10, 10\nCLASS \"x\"\nBEGIN\n CONTROL \"a, 5\nEND\n", "line 4: text without its closing quote"},
        {"1 DIALOG 0, 0, 10, 10\nCLASS \"x\"\nBEGIN\n", "line 1: dialog 1 has no END"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\nEND\n", "line 2: dialog 1 has no CLASS"},
        {"1 DIALOG 0,0,1,1\nCLASS \"x\"\nBEGIN\nEND\n1 DIALOG 0,0,1,1\nCLASS \"x\"\nBEGIN\nEND\n",
         "line 5: dialog 1 is defined twice"},
        {"hello\n", "line 1: a dialog number expected, found hello"},
        {"1 DIALOG 0,0,1,1\nCLASS \"x\"\nBEGIN\n CONTROL \"a\", 5, \"EDIT\", 0, 0, 0, 1\nEND\n",
         "line 4: a comma expected after width"},
    };
    for (const Case& c : cases) {
        ResourceScript s = parseResourceScript(c.script);
        ASSERT_FALSE(s.ok()) << c.script;
        // Only the first error is compared, so further errors that follow from it do not matter
        // here.
        EXPECT_EQ(s.errors.front(), c.error) << c.script;
    }
}

TEST(ResourceScript, ThePluginsOwnScriptReadsWithoutErrors) {
    // The script is taken from the built plugin through its exported symbol, so this reads the
    // text the plugin really carries and not a copy.
    void* lib = dlopen(VELLORAN_PLUGIN_PATH, RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto text = static_cast<const char*>(dlsym(lib, "PluginResourceScript"));
    ASSERT_NE(text, nullptr);
    ResourceScript s = parseResourceScript(text);
    // Each error becomes a failure of its own, so one run lists them all.
    for (const std::string& e : s.errors) ADD_FAILURE() << e;
    ASSERT_NE(s.find(1), nullptr);
    EXPECT_EQ(s.find(1)->caption, "Velloran");
}

TEST_F(Fixture, TypingAppliesCaseLimitAndWidthButSetTextsAreKeptWhole) {
    // typed goes in through typeReplacing, text is what the control then holds, and refused is how
    // many characters were dropped. For id 13 with limit 5, "ab\ncd" fills up as a, b, CR, LF, c,
    // which leaves d as the one refused.
    struct Case {
        int id;
        int limit;  // 0: none set
        const char* typed;
        const char* text;
        std::size_t refused;
    } cases[] = {
        {10, 0, "ab1z", "AB1Z", 0},
        {10, 0, "abcdefgh", "ABCDEF", 2},  // 24 units wide, does not scroll: six characters
        {10, 3, "abcdef", "ABC", 3},
        {11, 0, "MiXeD", "mixed", 0},
        {11, 0, "abcdefghij", "abcdefghij", 0},  // scrolls: only the limit counts
        {11, 4, "abcdefghij", "abcd", 6},
        {12, 0, "secret", "secret", 0},
        {13, 5, "ab\ncd", "ab\r\nc", 1},  // Enter is CR LF and counts two
        {10, 0, "a\tb\nc", "ABC", 2},      // single line: no tabs, no line breaks
        {10, 0, "\xe4x", "\xe4X", 0},      // only a-z change case
    };
    for (const Case& c : cases) {
        // A new dialog for each case keeps a limit set for one from applying to the next, since
        // several cases share an id.
        Dialog d(*script.find(7));
        if (c.limit) d.limitText(c.id, c.limit);
        TypeResult r = d.typeReplacing(c.id, c.typed);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(*d.text(c.id), c.text) << c.id << " " << c.typed;
        EXPECT_EQ(r.refused, c.refused) << c.id << " " << c.typed;
    }
    // The limit binds typing only. The 15 characters set by the program stay although the limit is
    // 2, and one more typed character is refused without cutting what is there.
    dialog.limitText(11, 2);
    dialog.setText(11, "Longer Than Two");
    EXPECT_EQ(*dialog.text(11), "Longer Than Two");
    EXPECT_EQ(dialog.typeAppending(11, "x").refused, 1u);
    EXPECT_EQ(*dialog.text(11), "Longer Than Two");
    // ok is false where typing has no target: 40 is a list box and 99 is no control at all. A
    // refused character alone leaves ok true.
    EXPECT_FALSE(dialog.typeReplacing(40, "x").ok);
    EXPECT_FALSE(dialog.typeReplacing(99, "x").ok);
}

TEST_F(Fixture, PasswordEditsKeepTheTextAndShowItMasked) {
    dialog.typeReplacing(12, "abc");
    EXPECT_EQ(*dialog.text(12), "abc");
    // The mask has one star per character and exists only in what is shown; text() still returns
    // the real password.
    EXPECT_EQ(dialog.find(12)->shownText(), "***");
}

TEST_F(Fixture, LookupByIdTakesTheFirstControlInTemplateOrder) {
    // The check box comes before the BorShade frame with the same id, so check, isChecked and
    // click all reach the check box. check() sets the mark, and the click then toggles it off.
    EXPECT_EQ(dialog.find(20)->kind, ControlKind::CheckBox);
    EXPECT_TRUE(dialog.check(20));
    EXPECT_TRUE(dialog.isChecked(20));
    EXPECT_TRUE(dialog.click(20));
    EXPECT_FALSE(dialog.isChecked(20));
}

// A group runs from a button with WS_GROUP up to the next one that has it: 30 and 31 form one
// group, 32 starts another. Both click() and check() clear the other buttons of the group.
TEST_F(Fixture, RadioButtonsClearTheirGroupOnly) {
    dialog.check(32);
    dialog.click(30);
    EXPECT_TRUE(dialog.isChecked(30));
    dialog.click(31);
    EXPECT_FALSE(dialog.isChecked(30));
    EXPECT_TRUE(dialog.isChecked(31));
    EXPECT_TRUE(dialog.isChecked(32));  // its own group
    dialog.check(30);
    EXPECT_FALSE(dialog.isChecked(31));
}

TEST_F(Fixture, ListRowsSelectionAndTabStops) {
    EXPECT_EQ(dialog.selection(40), -1);
    dialog.addRow(40, "1/5/07\t$12.00\tItem");
    dialog.addRow(40, "12/31/99\tx");
    // Tab stops are 8 columns apart. "1/5/07" is 6 long and gets 2 spaces; "12/31/99" is exactly 8
    // long, so its tab runs on to column 16 with 8 spaces.
    EXPECT_EQ(dialog.find(40)->shownRow(0), "1/5/07  $12.00  Item");
    EXPECT_EQ(dialog.find(40)->shownRow(1), "12/31/99        x");
    EXPECT_TRUE(dialog.setSelection(40, 1));
    EXPECT_EQ(dialog.selection(40), 1);
    // With two rows, 2 is out of range. It clears the selection instead of leaving row 1 selected.
    dialog.setSelection(40, 2);
    EXPECT_EQ(dialog.selection(40), -1);
    dialog.setSelection(40, 0);
    dialog.setSelection(40, -1);
    EXPECT_EQ(dialog.selection(40), -1);

    // LBS_SORT compares without regard to case: by byte value "D" would come before "a".
    for (const char* r : {"b", "D", "a", "c"}) dialog.addRow(41, r);
    EXPECT_EQ(dialog.find(41)->rows, (std::vector<std::string>{"a", "b", "c", "D"}));
    dialog.setSelection(41, 1);  // "b"
    // "A0" sorts between "a" and "b", which moves "b" from row 1 to row 2. The selection follows
    // the row's text, not its old index.
    dialog.addRow(41, "A0");
    EXPECT_EQ(dialog.selection(41), 2);
    EXPECT_EQ(dialog.find(41)->rows[dialog.selection(41)], "b");
}

TEST_F(Fixture, FocusFollowsTemplateOrderAndCaptionsFindButtons) {
    // focusOrder() and initialFocus() give positions in controls(), not ids, so each has to be
    // looked up there before ids are compared.
    std::vector<std::size_t> order = dialog.focusOrder();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(dialog.controls()[order.front()].id(), 10);
    EXPECT_EQ(dialog.controls()[dialog.initialFocus()].id(), 10);
    for (std::size_t i : order) EXPECT_NE(dialog.controls()[i].kind, ControlKind::Frame);
    // A caption is found without regard to case and without its & mark, so "go" finds "&Go".
    ASSERT_NE(dialog.findByCaption("go"), nullptr);
    EXPECT_EQ(dialog.findByCaption("GO")->id(), 50);
    EXPECT_EQ(dialog.findByCaption("check a")->id(), 20);
    EXPECT_EQ(dialog.findByCaption("nothing"), nullptr);
}

}  // namespace

// Database texts holding terminal controls are printed with those bytes made
// visible, so a scripted session's output cannot steer the terminal.
TEST(ScreenText, PrintsControlBytesOfTextsAndRowsAsEscapes) {
    ResourceScript script = parseResourceScript(kScript);
    bbs::services::Instance inst;
    inst.dialog = std::make_unique<Dialog>(*script.find(7));
    inst.dialog->setText(11, "red\x1b[31m");
    // The literal is split after \x9b because a hex escape takes every hex digit that follows, and
    // the 2 would become part of it. The byte 0x9b alone is the 8-bit form of ESC [.
    inst.dialog->addRow(40, "row\x9b" "2J\x07");
    const std::string shown = bbs::session::screenText(inst);
    EXPECT_EQ(shown.find('\x1b'), std::string::npos);
    EXPECT_EQ(shown.find('\x9b'), std::string::npos);
    EXPECT_EQ(shown.find('\x07'), std::string::npos);
    EXPECT_NE(shown.find("red\\x1b[31m"), std::string::npos) << shown;
    EXPECT_NE(shown.find("row\\x9b2J\\x07"), std::string::npos) << shown;
}

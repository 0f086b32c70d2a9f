// Main menu, user search and listing, security flags, end to end.
#include "tests/integration/runtime_fixture.h"

#include <algorithm>

namespace integration {
namespace {

using bbs::store::userTable;

TEST_F(Tour, StartsOnTheMainMenu) {
    EXPECT_EQ(screenNumber(), 1);
    EXPECT_EQ(screen().caption(), "Velloran");
    EXPECT_EQ(inst().pluginName, "Velloran");
}

TEST_F(Tour, FindsAUserByPrefixByLetterAndByHandle) {
    ASSERT_TRUE(toListing());
    EXPECT_EQ(rows(101), (std::vector<std::string>{"Zedd, Quill", "Zedd, Ada"}));
    EXPECT_EQ(screen().selection(101), 0);

    // The edit is upper-case and takes five characters.
    ASSERT_TRUE(run({"press \"New User\"", "expect-screen 2", "type 12 zeddish", "expect 12 ZEDDI"}));
    // By handle: "QUILL" matches QuillZ and, as a prefix match of the empty
    // text, every user without a handle; not AdaZ.
    ASSERT_TRUE(run({"type 12 quill", "check 103", "press \"Search\"", "expect-screen 3"}));
    std::vector<std::string> handles = rows(101);
    handles.erase(std::remove(handles.begin(), handles.end(), std::string()), handles.end());
    EXPECT_EQ(handles, (std::vector<std::string>{"QuillZ"}));
    // By letter: every last name starting with Z, the two known users among them.
    ASSERT_TRUE(run({"press \"New User\"", "select 101 25", "press \"Search\""}));
    std::vector<std::string> z = rows(101);
    EXPECT_NE(std::find(z.begin(), z.end(), "Zedd, Quill"), z.end());
    for (const std::string& r : z) EXPECT_EQ(r[0], 'Z') << r;
}

TEST_F(Tour, AddsAndRemovesFlags) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"Security\"", "expect-screen 4"}));
    EXPECT_EQ(text(100), std::to_string(known.userId));
    EXPECT_EQ(rows(106), (std::vector<std::string>{"sysop"}));
    // The edit turns typed letters to lower case.
    ASSERT_TRUE(run({"type 108 CoSysop", "press \"Add Flag\"", "expect-screen 4"}));
    EXPECT_EQ(rows(106), (std::vector<std::string>{"sysop", "cosysop"}));
    EXPECT_TRUE(db().hasFlag(known.userId, "cosysop"));
    ASSERT_TRUE(run({"select 106 0", "press \"Delete Flag\"", "expect-screen 4"}));
    EXPECT_EQ(rows(106), (std::vector<std::string>{"cosysop"}));
    EXPECT_FALSE(db().hasFlag(known.userId, "sysop"));
}

// A flag the plug-in will not send (it could end its command) is named in a
// note over the screen, not dropped without a word, under the heading that
// says nothing was saved.
TEST_F(Tour, AFlagNotAddedIsNotedOverTheScreen) {
    struct Case {
        const char* typed;
        const char* note;
    };
    const Case cases[] = {
        {R"("a\"b")", "Add Flag: 'a\"b' was not added"},
        {"x,y", "Add Flag: 'x,y' was not added"},
        {"(p)", "Add Flag: '(p)' was not added"},
        {"[p]", "Add Flag: '[p]' was not added"},
        {"\" lead\"", "Add Flag: ' lead' was not added"},
    };
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"Security\"", "expect-screen 4"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(run({std::string("type 108 ") + c.typed, "press \"Add Flag\"", "expect-screen 4"}));
        EXPECT_EQ(rows(106), (std::vector<std::string>{"sysop"}));
        ASSERT_EQ(inst().screenNotes.size(), 1u);
        EXPECT_EQ(inst().screenNotes[0].rfind(c.note, 0), 0u) << inst().screenNotes[0];
        EXPECT_EQ(inst().notesHeading, bbs::services::kNothingSaved);
    }
    // A flag added, or nothing typed: no note.
    for (const char* typed : {"ok", "\"\""}) {
        ASSERT_TRUE(run({std::string("type 108 ") + typed, "press \"Add Flag\"", "expect-screen 4"}));
        EXPECT_TRUE(inst().screenNotes.empty()) << typed << ": " << inst().screenNotes[0];
        EXPECT_EQ(inst().notesHeading, "") << typed;
    }
    EXPECT_TRUE(db().hasFlag(known.userId, "ok"));
}

TEST_F(Tour, ExitClosesTheInstance) {
    ASSERT_TRUE(run({"press 143"}));
    EXPECT_EQ(session_->instance(), nullptr);
    EXPECT_NE(attempt("show"), "");
    ASSERT_TRUE(run({"open", "expect-screen 1"}));
    // The listing answers Exit as acted on but changes nothing: the host still closes.
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"Exit\""}));
    EXPECT_EQ(session_->instance(), nullptr);
}

TEST_F(Tour, PressesOnControlsThatAreNotThereFailTheStep) {
    EXPECT_EQ(attempt("press 999"), "dialog 1 has no control 999");
    EXPECT_EQ(attempt("type 136 x"), "type: control 136 is a radio button, not an edit");
    EXPECT_EQ(attempt("press \"Nowhere\""), "dialog 1 has no control \"Nowhere\"");
}

// Every script command, and what each says when it cannot be done; the lines
// run in order, from the main menu to the search screen and past the exit.
TEST_F(Tour, ScriptLinesThatCannotBeDoneSayWhy) {
    struct Line {
        const char* line;
        const char* error;  // "" when the line is done
    };
    const Line lines[] = {
        {"", ""},
        {"   # a note", ""},
        {"\"press\" 138", "a line starts with a command word"},
        {"jump 138", "unknown command 'jump'"},
        {"Press 138", "unknown command 'Press'"},
        {"open", "an instance is already open"},
        {"show", ""},
        {"press x", "press: 'x' is neither a control id nor a caption in quotes"},
        {"press \"Users", "a caption without its closing quote"},
        {"check 138", "check: control 138 is a button, not a check box or radio button"},
        {"clear 138", "clear: control 138 is a button, not an edit"},
        {"append 136 x", "append: control 136 is a radio button, not an edit"},
        {"select 136 0", "select: control 136 is a radio button, not a list"},
        {"expect-row 138 x", "expect-row: control 138 is a button, not a list"},
        {"expect 138 Nope", "control 138 holds \"&Execute\", not \"Nope\""},
        {"expect \"e&xit\" E&XIT", ""},
        {"expect-screen x", "expect-screen needs a dialog number"},
        {"expect-screen 2", "dialog 1 is on display, not dialog 2"},
        {"expect-message \"no such words\"", "no message holds \"no such words\""},
        {"check 135", ""},
        {"press 136", ""},
        {"press \"Execute\"", ""},
        {"expect-screen 2", ""},
        {"press 101", "press: control 101 is a list, not a button"},
        {"expect 101 A", "expect: control 101 is a list, not a control with a text (use expect-row)"},
        {"select 101 26", "list 101 has no row 26 (it has 26)"},
        {"select 101 -2", "list 101 has no row -2 (it has 26)"},
        {"select 101 zz", "list 101 has no row starting with \"zz\""},
        {"select 101 \"\"", "select needs a row number or the text a row starts with"},
        {"select 101 \"Q\"", ""},
        {"expect-row 101 A", "list 101 has \"Q\" selected, not \"A\""},
        {"expect-row 101 Q", ""},
        {"type 12 \"zed", "a text without its closing quote"},
        {"type 12 zed", ""},
        {"append 12 \"d\"", ""},
        {"expect 12 ZEDD", ""},
        {"clear 12", ""},
        {"expect 12 \"\"", ""},
        {"preferences", ""},
        {"press 143", ""},
        {"show", "no instance is open (the last one was closed; use open)"},
        {"expect-screen 1", "no instance is open (the last one was closed; use open)"},
        {"open", ""},
        {"expect-screen 1", ""},
    };
    for (const Line& l : lines) EXPECT_EQ(attempt(l.line), l.error) << l.line;
}

}  // namespace
}  // namespace integration

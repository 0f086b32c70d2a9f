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

}  // namespace
}  // namespace integration

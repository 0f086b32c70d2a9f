// Limits and user information, end to end: what the sysop types is saved,
// nothing else changes, and bad input leaves its field alone with a message.
#include <algorithm>
#include <map>

#include "bbs/values/values.h"
#include "tests/integration/runtime_fixture.h"

namespace integration {
namespace {

using bbs::store::userTable;
using Record = std::map<std::string, std::string>;


std::string dateValue(int y, int m, int d) { return std::to_string(*bbs::values::makeDate({y, m, d})); }

TEST_F(Tour, LimitsSaveOnlyTheTypedFields) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"Limits\"", "expect-screen 5", "expect 203 60", "expect 230 $12.50"}));
    Record before = record(userTable(), known.userId);
    ASSERT_TRUE(run({"type 203 90", "type 209 45", "type 230 $20.05", "type 231 2/1/2027", "type 241 q@example.net",
                     "press \"UPDATE\"", "expect-screen 6"}));
    Record expected = {{"DayTime", "90"},
                       {"WeekTime", "45"},
                       {"Balance", "2005"},
                       {"expiration", dateValue(2027, 2, 1)},
                       {"NetID", "q@example.net"},
                       // An empty remaining quota of a period with a limit is written as 0.
                       {"WeekTimeLeft", "0"}};
    EXPECT_EQ(changed(before, record(userTable(), known.userId)), expected);
    // Back on the screen, the saved values show.
    ASSERT_TRUE(run({"press \"Limits\"", "expect-screen 5", "expect 203 90", "expect 231 2/1/2027"}));
}

TEST_F(Tour, UserInfoSavesOnlyTheTypedFieldsWithTheirTextRules) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"User Info\"", "expect-screen 7", "expect 150 Quill", "expect 153 Dr."}));
    Record before = record(userTable(), known.userId);
    ASSERT_TRUE(run({"type 159 Big (Town)", "type 160 ny", "type 163 7/4/1990", "type 157 12 Elm Road",
                     "press \"UPDATE\"", "expect-screen 8"}));
    Record expected = {{"City", "Big [Town]"},  // parentheses become brackets
                       {"State", "NY"},         // the edit upper-cases what is typed
                       {"birth", dateValue(1990, 7, 4)},
                       {"Address1", "12 Elm Road"}};
    EXPECT_EQ(changed(before, record(userTable(), known.userId)), expected);
    EXPECT_TRUE(db().checkPassword(known.userId, "secret"));  // the shown placeholder keeps it
}

TEST_F(Tour, UserInfoChangesThePassword) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"User Info\"", "type 119 n3wpass", "press \"UPDATE\"", "expect-screen 8"}));
    EXPECT_TRUE(db().checkPassword(known.userId, "n3wpass"));
    EXPECT_FALSE(db().checkPassword(known.userId, "secret"));
    EXPECT_EQ(out().find("n3wpass"), std::string::npos);  // never printed
}

// One bad field per row, typed together with a good one: the good one is
// saved, the bad one keeps its value, and the sysop is told.
struct BadInput {
    int screen;       // 5 limits, 7 user info
    int control;
    const char* typed;
    const char* field;
    const char* message;  // part of the message
};

class BadInputTour : public Tour, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTour, LeavesTheFieldAloneSavesTheRestAndSaysSo) {
    const BadInput& c = GetParam();
    ASSERT_TRUE(toListing());
    const bool limits = c.screen == 5;
    ASSERT_TRUE(run({limits ? "press \"Limits\"" : "press \"User Info\""}));
    Record before = record(userTable(), known.userId);
    const char* good = limits ? "type 213 77" : "type 166 555-0100";
    ASSERT_TRUE(run({good, "type " + std::to_string(c.control) + " " + c.typed, "press \"UPDATE\""}));
    Record after = record(userTable(), known.userId);
    EXPECT_EQ(after[c.field], before[c.field]) << c.field;
    EXPECT_EQ(after[limits ? "MonthTimeLeft" : "PhoneWork"], limits ? "77" : "555-0100");
    EXPECT_TRUE(run({std::string("expect-message ") + c.message}));
    // The refusal stays in view on the confirmation screen, said once, and goes with it.
    EXPECT_EQ(screenNumber(), limits ? 6 : 8);
    EXPECT_EQ(std::count_if(inst().screenNotes.begin(), inst().screenNotes.end(),
                            [&](const std::string& note) { return note.find(c.message) != std::string::npos; }),
              1)
        << c.message;
    // The good field was saved: the heading over the notes says the save was not whole.
    EXPECT_EQ(inst().notesHeading, bbs::services::kSavedInPart);
    ASSERT_TRUE(run({"press \"Main\"", "expect-screen 1"}));
    EXPECT_TRUE(inst().screenNotes.empty());
    EXPECT_EQ(inst().notesHeading, "");
}

// The heading over a save's notes says how much of it was kept, for the
// confirmation says all of it was.
TEST_F(Tour, TheNotesHeadingSaysHowMuchOfTheSaveWasKept) {
    struct Case {
        std::vector<std::string> typed;
        const char* heading;
    };
    const Case cases[] = {
        {{"type 213 61"}, ""},                                      // all saved: no notes
        {{"type 213 62", "type 203 abc"}, bbs::services::kSavedInPart},
        {{"type 203 abc"}, bbs::services::kNothingSaved},
        {{"type 240 say\"hi"}, bbs::services::kNothingSaved},      // the plug-in left the field out
        {{"type 230 $1,250.00"}, bbs::services::kSavedInPart},     // saved as read up to the comma
    };
    ASSERT_TRUE(toListing());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.back());
        ASSERT_TRUE(run({"press \"Limits\"", "expect-screen 5"}));
        for (const std::string& line : c.typed) ASSERT_TRUE(run({line}));
        ASSERT_TRUE(run({"press \"UPDATE\"", "expect-screen 6"}));
        EXPECT_EQ(inst().notesHeading, c.heading);
        EXPECT_EQ(inst().screenNotes.empty(), std::string(c.heading).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfField, BadInputTour,
    ::testing::Values(BadInput{5, 203, "abc", "DayTime", "DayTime"},             // letters in a 16-bit number
                      BadInput{5, 203, "99999", "DayTime", "DayTime"},           // 16-bit overflow
                      BadInput{5, 202, "12x4", "DayByte", "DayByte"},            // letters in a 32-bit number
                      BadInput{5, 202, "(5)", "DayByte", "Day (edit 202): the text typed was not saved"},             // parentheses in a number
                      BadInput{5, 231, "31/31/2025", "expiration", "expiration"},  // no date
                      BadInput{5, 240, "say\"hi", "LocalNet", "Local ID (edit 240): the text typed was not saved"},   // a double quote in a text
                      BadInput{7, 163, "someday", "birth", "birth"},
                      BadInput{7, 159, R"("\"Quoted\"")", "City", "City (edit 159): the text typed was not saved"},
                      // As long as the edit takes: the plug-in reads it twice, cut and whole.
                      BadInput{7, 159, R"("\"Quoted\" and then as many letters as City holds")", "City",
                               "City (edit 159): the text typed was not saved"}));

// A money amount stops at a comma: what was read up to it is saved, and the
// note about the edit says the text was not saved as typed, not that nothing was.
TEST_F(Tour, AMoneyAmountWithACommaIsSavedAsReadAndSaidSo) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"Limits\"", "type 230 $1,250.00", "press \"UPDATE\""}));
    EXPECT_EQ(record(userTable(), known.userId)["Balance"], "100");
    EXPECT_TRUE(run({"expect-message (edit 230): the text typed was not saved as typed"}));
}

// Numbers another program wrote past what their fields hold reach the screen
// cut to their bits: the sysop is told which, and a save that does not type
// over them keeps them.
TEST_F(Tour, NumbersPastTheirFieldsAreSaidAndKept) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"Limits\"", "expect-screen 5"}));
    for (const std::string& m : inst().messages) EXPECT_EQ(m.find("past what"), std::string::npos) << m;
    const std::string set = "UPDATE \"user\" SET \"DayByte\" = 9999999999, \"CallTime\" = 70000 WHERE id = " +
                            std::to_string(known.userId);
    const std::string failed = asAnotherProgram(set);
    ASSERT_TRUE(failed.empty()) << failed;
    ASSERT_TRUE(run({"press \"Main\"", "expect-screen 1"}));
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"Limits\"", "expect-screen 5",
                     "expect-message \"user " + std::to_string(known.userId) +
                         ": DayByte 9999999999, CallTime 70000 are past what their fields hold\"",
                     "type 213 77", "press \"UPDATE\"", "expect-screen 6"}));
    EXPECT_EQ(number(userTable(), known.userId, "DayByte"), 9999999999);
    EXPECT_EQ(number(userTable(), known.userId, "CallTime"), 70000);
    EXPECT_EQ(number(userTable(), known.userId, "MonthTimeLeft"), 77);
}

// A text another program wrote longer than its field reaches the screen cut
// short: the sysop is told, and a save of the screen's other fields keeps it whole.
TEST_F(Tour, TextsLongerThanTheirFieldsAreSaidAndKept) {
    const std::string company(90, 'c');
    const std::string failed = asAnotherProgram("UPDATE \"user\" SET \"Company\" = '" + company + "' WHERE id = " +
                                                std::to_string(known.userId));
    ASSERT_TRUE(failed.empty()) << failed;
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"User Info\"", "expect-screen 7",
                     "expect-message \"user " + std::to_string(known.userId) +
                         ": Company is longer than its field holds (90 of 50 characters)\"",
                     "type 159 Rome", "press \"UPDATE\"", "expect-screen 8"}));
    EXPECT_EQ(textField(userTable(), known.userId, "Company"), company);
    EXPECT_EQ(textField(userTable(), known.userId, "City"), "Rome");
}

}  // namespace
}  // namespace integration

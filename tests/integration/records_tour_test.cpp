// Credits, call log, mail and preferences, end to end.
#include <algorithm>

#include "tests/integration/runtime_fixture.h"

namespace integration {
namespace {

using bbs::store::creditTable;
using bbs::store::logTable;
using bbs::store::mailTable;

// An empty list holds nothing, so the answer is then false.
bool anyRowHolds(const std::vector<std::string>& rows, const std::string& part) {
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(part) != std::string::npos; });
}

TEST_F(Tour, EditsACreditEntry) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"Credits\"", "expect-screen 9"}));
    ASSERT_EQ(rows(114).size(), 1u) << out();
    EXPECT_TRUE(anyRowHolds(rows(114), "Gold membership"));
    ASSERT_TRUE(run({"select 114 0", "press \"EDIT\"", "expect-screen 10", "expect 103 $19.99",
                     "expect 102 Gold membership"}));
    // The quote typed in 104 makes that one field fail. The other fields are still saved, and the
    // sysop gets a message about the text that was not.
    ASSERT_TRUE(run({"type 103 24.50", "type 102 Platinum (yearly)", "type 104 abc\"def", "press \"UPDATE\"",
                     "expect-screen 9"}));
    // Amounts are stored in cents as whole numbers: 24.50 typed becomes 2450.
    EXPECT_EQ(number(creditTable(), known.creditId, "Amount"), 2450);
    EXPECT_EQ(textField(creditTable(), known.creditId, "Item"), "Platinum [yearly]");
    EXPECT_EQ(textField(creditTable(), known.creditId, "Card"), "VISA");  // the quoted text was not saved
    EXPECT_EQ(textField(creditTable(), known.creditId, "Address"), "1 Main St");  // untouched
    EXPECT_TRUE(run({"expect-message the text typed was not saved"}));
}

TEST_F(Tour, DeletesACreditEntryOnlyWhenTheSysopSaysYes) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"Credits\"", "select 114 0", "press \"DELETE\"", "expect-screen 11", "press \"No\"",
                     "expect-screen 9"}));
    EXPECT_TRUE(exists(creditTable(), known.creditId));
    // The row is selected again after the No, so the test does not rely on the selection outliving
    // the return to screen 9.
    ASSERT_TRUE(run({"select 114 0", "press \"DELETE\"", "expect-screen 11", "press 6", "expect-screen 9"}));
    EXPECT_FALSE(exists(creditTable(), known.creditId));
    // The list is checked as well as the table, since a row could be gone from the store and still
    // be shown.
    EXPECT_TRUE(rows(114).empty());
}

TEST_F(Tour, ListsNewCreditsOfAllUsersInADateRange) {
    // This way to the credit list starts at the main menu and not from one user: the filter screen
    // 13 takes the two dates, and its Execute opens the same screen 9.
    ASSERT_TRUE(run({"check 135", "press \"Execute\"", "expect-screen 13", "type 101 6/1/2025", "type 102 6/30/2025",
                     "press \"Execute\"", "expect-screen 9"}));
    EXPECT_TRUE(anyRowHolds(rows(114), "Gold membership"));
    EXPECT_NE(text(106), "");
}

// A typed date the host cannot read is named to the sysop with the forms it takes.
// The credit list holds 500 rows: a user with more is told how many the list
// and its total leave out; one whose credits just fill it is told nothing.
TEST_F(Tour, ACreditListThatIsFullSaysHowManyItLeavesOut) {
    // Dates are in minutes, so 1440 * (i + 1) puts the first entry one day back and each next one
    // a day earlier. ASSERT_TRUE returns from the lambda alone, which therefore has to return
    // nothing.
    const auto add = [&](int n) {
        for (int i = 0; i < n; ++i) {
            bbs::store::CreditRow c;
            c.userId = known.userId;
            c.amount = 100;
            c.date = TourToday() - 1440 * (i + 1);
            c.item = "Extra";
            ASSERT_TRUE(db().insertCredit(c));
        }
    };
    // Returns the first message that starts with these words, or an empty text, so that the same
    // comparison covers both "told nothing" and the exact wording. rfind with position 0 matches
    // at the start only.
    const auto leftOut = [&] {
        for (const std::string& m : inst().messages)
            if (m.rfind("The list holds 500 rows", 0) == 0) return m;
        return std::string();
    };
    add(499);  // with the known one, 500
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"Credits\"", "expect-screen 9"}));
    EXPECT_EQ(rows(114).size(), 500u);
    EXPECT_EQ(leftOut(), "");
    // 500 and 2 make 502 entries for a list of 500 rows, hence the 2 left out. The way back
    // through the main menu makes the screen fill its list again.
    add(2);
    ASSERT_TRUE(run({"press \"Main\""}));
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"Credits\"", "expect-screen 9"}));
    EXPECT_EQ(leftOut(),
              "The list holds 500 rows and is full: 2 more of the 502 credit entries read are not listed, nor in its total");
}

TEST_F(Tour, FilterScreensSayWhichTypedDateIsUnreadable) {
    // Two screens and two fields are tried, so that the message has to name the right one: From
    // Date on screen 13 with a year-first date, To Date on screen 14 with dots.
    ASSERT_TRUE(run({"check 135", "press \"Execute\"", "expect-screen 13", "type 101 2026-12-01", "press \"Execute\"",
                     "expect-message From Date: '2026-12-01' is not a date (M/D/YY, M/D/YYYY or M-D-YY)"}));
    ASSERT_TRUE(run({"press \"Main\"", "check 148", "press \"Execute\"", "expect-screen 14", "type 102 12.01.26",
                     "press \"Execute\"", "expect-message To Date: '12.01.26' is not a date"}));
}

TEST_F(Tour, DeletesACallLogEntry) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"Users Log\"", "expect-screen 14", "press \"Execute\"", "expect-screen 15"}));
    ASSERT_EQ(rows(114).size(), 2u) << out();
    EXPECT_TRUE(anyRowHolds(rows(114), "LOGGED IN - Zedd, Quill"));
    ASSERT_TRUE(run({"select 114 0", "press \"DELETE\"", "expect-screen 16", "press 6", "expect-screen 15"}));
    EXPECT_EQ(rows(114).size(), 1u);
    // The test does not say which entry the list shows first. Adding the two bools checks that
    // exactly one of them is left, whichever was deleted.
    EXPECT_EQ(exists(logTable(), known.logIds[0]) + exists(logTable(), known.logIds[1]), 1);
}

TEST_F(Tour, ReadsAndDeletesMail) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"Users Mail\"", "expect-screen 19"}));
    ASSERT_EQ(rows(104).size(), 2u) << out();
    EXPECT_TRUE(anyRowHolds(rows(104), "First letter"));
    // The letter is selected by the first six characters of its row instead of an index, in quotes
    // because the text may contain spaces.
    ASSERT_TRUE(run({"select 104 \"" + rows(104)[0].substr(0, 6) + "\"", "press \"Read Mail\"", "expect-screen 21"}));
    std::vector<std::string> body = rows(109);
    // Either letter may stand first, so the body of either is accepted.
    EXPECT_TRUE(anyRowHolds(body, "Hello Quill,") || anyRowHolds(body, "Another body")) << out();
    // The subject is read before the deletion, while screen 21 is still open; afterwards it tells
    // which row must be missing from the list.
    const std::string subject = text(107);
    ASSERT_TRUE(run({"press \"Delete Mail\"", "expect-screen 20", "press 6", "expect-screen 19"}));
    EXPECT_EQ(rows(104).size(), 1u);
    EXPECT_FALSE(anyRowHolds(rows(104), subject));
    EXPECT_EQ(exists(mailTable(), known.mailIds[0]) + exists(mailTable(), known.mailIds[1]), 1);
}

TEST_F(Tour, PreferencesRenameTheBbsAndNothingElse) {
    const auto cards = db().setting("CreditCards");
    // The setting has to be readable at the start. Otherwise the comparison after the save could
    // match one failed read with another and show nothing.
    ASSERT_TRUE(cards) << cards.message();
    ASSERT_TRUE(run({"preferences", "expect-screen 18"}));
    EXPECT_EQ(db().setting("SystemName"), text(105));
    // AMEX is typed into 107 and UPDATE is pressed, yet CreditCards must keep its value: of the
    // two texts typed, only the name in 105 is saved, with its parentheses turned into brackets.
    ASSERT_TRUE(run({"type 105 The (New) Board", "type 107 AMEX", "press \"UPDATE\"", "expect-screen 1"}));
    EXPECT_EQ(db().setting("SystemName"), "The [New] Board");
    EXPECT_EQ(db().setting("CreditCards"), cards);
    ASSERT_TRUE(run({"preferences", "expect 105 The [New] Board", "press \"Main Menu\"", "expect-screen 1"}));
}

// Settings another program took away while the console runs are said to be
// unreadable when the screen shows them, not shown as a BBS without a name.
TEST_F(Tour, PreferencesThatCannotBeReadAreSaidSo) {
    const std::string rename = "ALTER TABLE settings RENAME TO settings_elsewhere";
    // The call gives back the error text, empty on success. If the rename failed, the settings
    // would still be readable and the rest of the test would mean nothing.
    const std::string failed = asAnotherProgram(rename);
    ASSERT_TRUE(failed.empty()) << failed;
    ASSERT_TRUE(run({"preferences", "expect-screen 18", "expect-message \"The BBS settings cannot be read: \""}));
    const auto& said = inst().messages;
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [](const std::string& m) { return m.find("cannot be read") != std::string::npos; }),
              1)
        << "said once for the screen, not once a setting:\n"
        << out();
}

}  // namespace
}  // namespace integration

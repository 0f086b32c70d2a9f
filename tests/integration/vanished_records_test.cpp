// A record deleted under a screen by a second writer (another connection on
// the same database, as another bbshost or program would be): the host says
// so in words, brings the sysop back to the screen they came from built
// again with fresh data, and changes nothing in the database.

#include <algorithm>

#include "bbs/store/tables.h"
#include "tests/integration/runtime_fixture.h"
#include "tests/support/database_dump.h"
#include "tests/support/opened.h"

namespace integration {
namespace {

using bbs::store::creditTable;
using bbs::store::logTable;
using bbs::store::mailTable;
using bbs::store::userTable;

// Drives the host through its screens on one database connection while a second one, other(),
// deletes records behind it. A test walks to a screen and picks a row, has the second writer
// remove what the row stands for, then presses a button and checks the words, the screen number
// and the rebuilt rows. Where the database is compared, the dump is taken after the second
// writer's change and before the press, so an equal dump afterwards means that the press wrote
// nothing. Tests that loop over cases share one instance and one set of known ids, so what one
// round deletes has to be put back, with its new id, before the next.
class Vanish : public Tour {
protected:
    void SetUp() override {
        Tour::SetUp();
        // A fatal failure in the base SetUp ends only that function, so without this check the
        // second connection would be opened on a half-built fixture.
        if (HasFatalFailure()) return;
        std::string error;
        other_ = bbs::testing::opened(bbs::store::Store::open(target_), error);
        ASSERT_TRUE(other_) << error;
    }
    void TearDown() override {
        // The second connection is closed before the base takes down its part, the reverse of the
        // order in SetUp.
        other_.reset();
        Tour::TearDown();
    }

    // The second writer.
    bbs::store::Store& other() { return *other_; }

    // Every row of every table, the change journal included.
    std::string dump() { return bbs::testing::dumpDatabase(target_); }

    // Looks for the text anywhere in a row, so a subject or an item is found beside the other
    // columns. An empty list gives false, which means that a check for an absent row also passes
    // when nothing at all is listed.
    bool listed(int list, const std::string& part) {
        const std::vector<std::string> r = rows(list);
        return std::any_of(r.begin(), r.end(), [&](const std::string& row) { return row.find(part) != std::string::npos; });
    }
    // Quill again, with a flag, after the last case deleted him.
    void bringBackQuill() {
        // In a first round the user is still there and keeps the id the fixture gave him.
        if (exists(userTable(), known.userId)) return;
        bbs::store::UserRow quill;
        quill.first = "Quill";
        quill.last = "Zedd";
        quill.handle = "QuillZ";
        const auto id = db().insertUser(quill);
        ASSERT_TRUE(id) << id.message();
        // The new row has an id of its own, so anything built from known.userId, such as the
        // expected words, has to be put together after this call.
        known.userId = *id;
        ASSERT_TRUE(db().addFlag(known.userId, "sysop").ok());
    }
    // Back to the main menu from wherever the last case ended.
    bool home() { return screenNumber() == 1 || run({"press \"Main\"", "expect-screen 1"}); }
    // Built afresh on each call because bringBackQuill() may change the id between two rounds.
    std::string user() const { return "user " + std::to_string(known.userId); }

    std::unique_ptr<bbs::store::Store> other_;
};

// Every way from the user listing to a screen of the user: the listing comes
// back without the user; the script that pressed stops with the words.
TEST_F(Vanish, AUserDeletedUnderTheListingBringsTheListingBack) {
    const char* const buttons[] = {"Security", "Limits", "User Info", "Credits", "Users Log", "Users Mail"};
    for (const char* button : buttons) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(home());
        // A failed ASSERT inside a helper leaves only the helper; this wrapper ends the test as
        // well, so that no round runs without its user.
        ASSERT_NO_FATAL_FAILURE(bringBackQuill());
        // The listing is built while the user still exists. Only then can his row be picked and
        // the record vanish underneath it.
        ASSERT_TRUE(toListing());
        ASSERT_TRUE(run({"select 101 \"Zedd, Quill\""}));
        ASSERT_TRUE(other().deleteRecord(userTable(), known.userId).ok());
        const std::string before = dump();

        // attempt() hands back the text of the failing step, which is what this press is meant to
        // give; run() is for steps that must succeed.
        const std::string error = attempt(std::string("press \"") + button + "\"");
        const std::string words = user() + " was deleted since the list was shown";
        EXPECT_EQ(error, words);
        EXPECT_TRUE(run({"expect-message " + words}));
        // Stricter than the script check above it: the words have to be the last message, not just
        // one among them.
        EXPECT_EQ(inst().messages.back(), words);
        EXPECT_EQ(screenNumber(), 3) << out();
        EXPECT_FALSE(listed(101, "Zedd, Quill")) << "the listing was not built again";
        // The other user must still be listed, or an empty list would pass the check before this
        // one.
        EXPECT_TRUE(listed(101, "Zedd, Ada"));
        EXPECT_TRUE(inst().pending.empty());
        EXPECT_EQ(dump(), before);
        // The listing works: another user opens.
        ASSERT_TRUE(run({"select 101 \"Zedd, Ada\"", "press \"Limits\"", "expect-screen 5"}));
    }
}

// The way in is listing 3, Limits 5, Security 4. Screens 5 and 4 both belong to the deleted user,
// so going back one step would land on another screen that can't be shown; the host has to go on
// to 3.
TEST_F(Vanish, AUserDeletedUnderOneOfHisScreensGoesBackPastThemToTheListing) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"select 101 \"Zedd, Quill\"", "press \"Limits\"", "expect-screen 5", "press \"Security\"",
                     "expect-screen 4"}));
    ASSERT_TRUE(other().deleteRecord(userTable(), known.userId).ok());
    EXPECT_EQ(attempt("press \"User Info\""), user() + " was deleted since the list was shown");
    EXPECT_EQ(screenNumber(), 3);
    EXPECT_FALSE(listed(101, "Zedd, Quill"));
}

TEST_F(Vanish, WithNoScreenToGoBackToAFreshMainMenuComes) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"select 101 \"Zedd, Quill\""}));
    // Emptied by hand, because walking to the listing goes through other screens first. With
    // nothing to return to, the press ends on screen 1 and not on 3.
    inst().wayBack.clear();
    ASSERT_TRUE(other().deleteRecord(userTable(), known.userId).ok());
    EXPECT_EQ(attempt("press \"Limits\""), user() + " was deleted since the list was shown");
    EXPECT_EQ(screenNumber(), 1);
    ASSERT_TRUE(run({"press \"Execute\"", "expect-screen 2"}));
}

// The edit screens' saves, when the user went while the screen was up: no
// "complete" screen, nothing written, back to the listing.
TEST_F(Vanish, ASaveOfAUserDeletedMeanwhileSavesNothingAndGoesBack) {
    // The typed line changes one edit of the screen, so that the save has something it could
    // write.
    struct Case {
        const char* button;
        int screen;
        std::string typed;
    };
    const Case cases[] = {
        {"Limits", 5, "type 203 90"},
        {"User Info", 7, "type 159 Elsewhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(home());
        ASSERT_NO_FATAL_FAILURE(bringBackQuill());
        ASSERT_TRUE(toListing());
        ASSERT_TRUE(run({"select 101 \"Zedd, Quill\"", std::string("press \"") + c.button + "\"",
                         "expect-screen " + std::to_string(c.screen), c.typed}));
        // The user goes after the screen was filled and edited, so it is the save that has to
        // notice, not the opening of the screen.
        ASSERT_TRUE(other().deleteRecord(userTable(), known.userId).ok());
        const std::string before = dump();
        // The step itself succeeds although nothing is saved, unlike a press in the listing that
        // can't open its screen. The refusal shows only in the messages and the screen number.
        ASSERT_TRUE(run({"press \"UPDATE\""}));
        EXPECT_EQ(screenNumber(), 3) << out();
        EXPECT_EQ(inst().messages.back(), user() + " was deleted since this screen was shown; not saved");
        EXPECT_EQ(std::count(inst().messages.begin(), inst().messages.end(), inst().messages.back()), 1)
            << "said once a save";
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(Vanish, ACreditDeletedUnderTheListIsSaidAndTheListBuiltAgain) {
    // Holds the id known before the first round. The words in the table are built from it and get
    // the current id inside the loop.
    const std::string credit = "credit entry " + std::to_string(known.creditId);
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string words;
    };
    // The edit case fails as its screen is opened; the delete case gets as far as the
    // confirmation, screen 11, where control 6 says yes.
    const Case cases[] = {
        {"edit", {"press \"EDIT\""}, credit + " was deleted since the list was shown"},
        {"delete", {"press \"DELETE\"", "expect-screen 11", "press 6"}, credit + " was already deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(home());
        // The first round leaves the credit deleted, so a later one inserts it again and takes
        // over the new id.
        if (!exists(creditTable(), known.creditId)) {
            bbs::store::CreditRow row;
            row.userId = known.userId;
            row.amount = 1999;
            row.date = TourToday() - 60;
            row.item = "Gold membership";
            const auto id = db().insertCredit(row);
            ASSERT_TRUE(id) << id.message();
            known.creditId = *id;
        }
        const std::string creditNow = "credit entry " + std::to_string(known.creditId);
        std::string words = c.words;
        // Swaps the leading part for the current id and keeps the rest. With ids 3 and 12, "credit
        // entry 3 was already deleted" becomes "credit entry 12 was already deleted"; the length
        // comes from the old text, so the ids may differ in digits.
        words.replace(0, credit.size(), creditNow);
        ASSERT_TRUE(toListing());
        // Row 0 is picked without reading its text. The expected words name known.creditId, so a
        // different credit in that row would fail the test.
        ASSERT_TRUE(run({"select 101 \"Zedd, Quill\"", "press \"Credits\"", "expect-screen 9", "select 114 0"}));
        ASSERT_TRUE(listed(114, "Gold membership"));
        ASSERT_TRUE(other().deleteRecord(creditTable(), known.creditId).ok());
        const std::string before = dump();
        // The results are dropped because the cases differ in which step fails; the last message
        // and the final screen decide.
        for (const std::string& line : c.lines) attempt(line);
        EXPECT_EQ(inst().messages.back(), words);
        EXPECT_EQ(screenNumber(), 9) << out();
        EXPECT_FALSE(listed(114, "Gold membership"));
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(Vanish, ACreditDeletedWhileItsEditScreenIsUpIsNotSavedAndTheListComesBack) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"select 101 \"Zedd, Quill\"", "press \"Credits\"", "select 114 0", "press \"EDIT\"",
                     "expect-screen 10", "type 102 Silver"}));
    ASSERT_TRUE(other().deleteRecord(creditTable(), known.creditId).ok());
    const std::string before = dump();
    // The user still exists, so the way back ends at his credit list, 9, and not at the user
    // listing.
    ASSERT_TRUE(run({"press \"UPDATE\"", "expect-screen 9"}));
    EXPECT_EQ(inst().messages.back(),
              "credit entry " + std::to_string(known.creditId) + " was deleted since this screen was shown; not saved");
    EXPECT_EQ(dump(), before);
}

TEST_F(Vanish, ACallLogEntryAlreadyDeletedIsSaidAndTheListBuiltAgain) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"select 101 \"Zedd, Quill\"", "press \"Users Log\"", "press \"Execute\"", "expect-screen 15"}));
    // Has to hold before rows are picked by position.
    ASSERT_EQ(rows(114).size(), 2u);
    // The list is in the order of the entries: row 0 is the older one.
    ASSERT_TRUE(run({"select 114 0"}));
    // Removes the very entry that is selected; the remaining one moves up to row 0.
    ASSERT_TRUE(other().deleteRecord(logTable(), known.logIds[0]).ok());
    const std::string before = dump();
    ASSERT_TRUE(run({"press \"DELETE\"", "expect-screen 16", "press 6", "expect-screen 15"}));
    EXPECT_EQ(inst().messages.back(), "call-log entry " + std::to_string(known.logIds[0]) + " was already deleted");
    EXPECT_EQ(rows(114).size(), 1u);
    // After a fresh read row 0 is the other entry. A delete that went by row number would take
    // that one, and this check would catch it.
    EXPECT_TRUE(exists(logTable(), known.logIds[1])) << "the other entry was deleted instead";
    EXPECT_EQ(dump(), before);
}

TEST_F(Vanish, MailDeletedUnderTheListIsSaidAndTheListBuiltAgain) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* words;
    };
    const Case cases[] = {
        {"read", {"press \"Read Mail\""}, " was deleted since the list was shown"},
        {"delete", {"press \"Delete Mail\"", "expect-screen 20", "press 6"}, " was already deleted"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round uses up a mail of its own, the first for reading and the second for deleting,
        // so nothing has to be inserted again.
        const std::int64_t mail = known.mailIds[round++];
        ASSERT_TRUE(home());
        ASSERT_TRUE(toListing());
        ASSERT_TRUE(run({"select 101 \"Zedd, Quill\"", "press \"Users Mail\"", "expect-screen 19"}));
        const std::string subject = mail == known.mailIds[0] ? "First letter" : "Second letter";
        const std::vector<std::string> r = rows(104);
        // The row is searched by subject, so the test doesn't depend on the order of the mail
        // list. A match in the second row gives the distance 1 and the line "select 104 1".
        const auto row = std::find_if(r.begin(), r.end(), [&](const std::string& s) { return s.find(subject) != std::string::npos; });
        // Without a match the distance below would be the number of rows, which is one past the
        // last row.
        ASSERT_NE(row, r.end());
        ASSERT_TRUE(run({"select 104 " + std::to_string(row - r.begin())}));
        ASSERT_TRUE(other().deleteRecord(mailTable(), mail).ok());
        const std::string before = dump();
        for (const std::string& line : c.lines) attempt(line);
        EXPECT_EQ(inst().messages.back(), "mail " + std::to_string(mail) + c.words);
        EXPECT_EQ(screenNumber(), 19) << out();
        EXPECT_FALSE(listed(104, subject));
        EXPECT_EQ(dump(), before);
    }
}

// The plug-in removes the flag on the picked row of a fresh read; after
// another session's change that row holds another flag, which must stay.
TEST_F(Vanish, AFlagRemovedOrMovedMeanwhileRemovesNothing) {
    struct Case {
        const char* otherRemoves;
        std::string words;
        std::vector<std::string> left;
    };
    const std::string u = "user " + std::to_string(known.userId);
    // The flags start as sysop, a, b, c with b picked in row 2. If b goes, row 2 is c; if a goes,
    // b moves to row 1 and row 2 is c again. In both cases removing blindly by row would take c,
    // so c has to be among the flags left.
    const Case cases[] = {
        {"b", "flag b of " + u + " was already removed", {"sysop", "a", "c"}},
        {"a", "the flags of " + u + " changed meanwhile; nothing removed", {"sysop", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.otherRemoves);
        // Clears what the fixture or the last round left, then adds the four in a fixed order, so
        // that b is in row 2 each time.
        for (const std::string& f : db().flags(known.userId).value_or({})) ASSERT_TRUE(db().removeFlag(known.userId, f).ok());
        for (const char* f : {"sysop", "a", "b", "c"}) ASSERT_TRUE(db().addFlag(known.userId, f).ok());
        ASSERT_TRUE(home());
        ASSERT_TRUE(toListing());
        ASSERT_TRUE(run({"select 101 \"Zedd, Quill\"", "press \"Security\"", "expect-screen 4", "select 106 \"b\""}));
        ASSERT_TRUE(other().removeFlag(known.userId, c.otherRemoves).ok());
        const std::string before = dump();
        ASSERT_TRUE(run({"press \"Delete Flag\"", "expect-screen 4"}));
        EXPECT_EQ(inst().messages.back(), c.words);
        EXPECT_EQ(db().flags(known.userId), c.left);
        EXPECT_EQ(rows(106), c.left) << "the screen shows the flags as they are";
        EXPECT_EQ(dump(), before);
    }
    // With nothing changed meanwhile the picked flag goes.
    ASSERT_TRUE(run({"select 106 \"b\"", "press \"Delete Flag\"", "expect-screen 4"}));
    // The last round left sysop, b and c. Picking b again on the rebuilt screen works, so a
    // refusal doesn't block the next try.
    EXPECT_EQ(db().flags(known.userId), (std::vector<std::string>{"sysop", "c"}));
}

// The flags screen's commands for a user deleted meanwhile: said once, back to the listing.
TEST_F(Vanish, AFlagChangeForAUserDeletedMeanwhileGoesBackToTheListing) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string lastWords;
    };
    const Case cases[] = {
        {"add", {"type 108 newflag", "press \"Add Flag\""}, " was deleted since this screen was shown; not saved"},
        {"remove", {"select 106 0", "press \"Delete Flag\""}, " was deleted since the list was shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(home());
        ASSERT_NO_FATAL_FAILURE(bringBackQuill());
        ASSERT_TRUE(toListing());
        ASSERT_TRUE(run({"select 101 \"Zedd, Quill\"", "press \"Security\"", "expect-screen 4"}));
        ASSERT_TRUE(other().deleteRecord(userTable(), known.userId).ok());
        const std::string before = dump();
        std::string error;
        // Keeps the result of the last line only, which is the press.
        for (const std::string& line : c.lines) error = attempt(line);
        // The script gets the same words in both cases. For an added flag they differ from the
        // last message, which says that nothing was saved.
        EXPECT_EQ(error, user() + " was deleted since the list was shown");
        EXPECT_EQ(screenNumber(), 3) << out();
        EXPECT_EQ(inst().messages.back(), user() + c.lastWords);
        // Starts at callMessages and not at the first message, and compares only the beginning, so
        // either wording counts. Both wordings together would make two and fail.
        EXPECT_EQ(std::count_if(inst().messages.begin() + static_cast<long>(inst().callMessages), inst().messages.end(),
                                [&](const std::string& m) { return m.rfind(user() + " was deleted", 0) == 0; }),
                  1)
            << "said once";
        EXPECT_EQ(dump(), before);
    }
}

}  // namespace
}  // namespace integration

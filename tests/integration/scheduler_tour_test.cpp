// The host's calling order with the real plug-in: what happens when a
// delivery never comes, and the host's own way into Preferences.
#include "tests/integration/runtime_fixture.h"

namespace integration {
namespace {

using bbs::store::userTable;

TEST_F(Tour, AScreenWhoseRecordIsGoneIsReportedNotWaitedFor) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(db().deleteRecord(userTable(), known.userId).ok());
    const std::string words = "user " + std::to_string(known.userId) + " was deleted since the list was shown";
    EXPECT_EQ(attempt("press \"Limits\""), words);
    EXPECT_TRUE(run({"expect-message " + words, "expect-screen 3"}));
}

TEST_F(Tour, AQueryAskedAgainForWhatIsNotThereIsStopped) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(db().deleteRecord(userTable(), known.userId).ok());
    // The name lookup keeps its state after asking, so a host that kept
    // calling would ask for ever.
    const std::size_t before = inst().queries.size();
    EXPECT_EQ(attempt("press \"Credits\""), "user " + std::to_string(known.userId) + " was deleted since the list was shown");
    EXPECT_TRUE(inst().pending.empty());
    std::size_t asked = 0;
    for (std::size_t i = before; i < inst().queries.size(); ++i)
        asked += inst().queries[i].fields == "first,middle,last";
    EXPECT_EQ(asked, 2u) << "asked once, and once again before it was stopped";
    EXPECT_EQ(screenNumber(), 3);
}

TEST_F(Tour, PreferencesAreTheHostsActionFromAnyScreen) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"preferences", "expect-screen 18"}));
    EXPECT_EQ(inst().state, 47);
    ASSERT_TRUE(run({"press \"Main Menu\"", "expect-screen 1"}));
}

TEST_F(Tour, EveryDeliveryArrivesAfterItsQueryAndBeforeTheNextStep) {
    // The credit list query sets its waiting state only after HostQuery
    // returns; a delivery inside the call would be lost and no list shown.
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"Credits\"", "expect-screen 9"}));
    ASSERT_FALSE(inst().queries.empty());
    EXPECT_EQ(inst().queries.back().table, "Credit");
    EXPECT_TRUE(inst().pending.empty());
}

}  // namespace
}  // namespace integration

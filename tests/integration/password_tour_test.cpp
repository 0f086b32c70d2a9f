// End to end: every password typed is applied, however many in one session,
// and none stays in what the host keeps of the session.
#include "bbs/script/secrets.h"
#include "tests/integration/runtime_fixture.h"

namespace integration {
namespace {

// Whether any text the host keeps for the instance holds the word.
bool keptAnywhere(bbs::services::Instance& inst, const std::string& word) {
    auto holds = [&](const std::string& s) { return s.find(word) != std::string::npos; };
    // A command is searched together with its outcomes, since an outcome carries the command text
    // again and a message that may quote it.
    for (const auto& c : inst.commands) {
        if (holds(c.text)) return true;
        for (const auto& o : c.result.outcomes)
            if (holds(o.command) || holds(o.message)) return true;
    }
    for (const auto& m : inst.messages) if (holds(m)) return true;
    for (const auto& d : inst.diagnostics) if (holds(d)) return true;
    for (const auto& q : inst.queries) if (holds(q.describe())) return true;
    for (const auto& r : inst.quotedReads) if (holds(r.second)) return true;
    // There may be no dialog. Where there is one, its raw texts are searched and not the masked
    // ones shown on the screen.
    if (inst.dialog)
        for (const auto& c : inst.dialog->controls()) if (holds(c.text)) return true;
    return false;
}

TEST_F(Tour, EveryPasswordTypedInOneSessionIsApplied) {
    ASSERT_TRUE(toListing());
    ASSERT_TRUE(run({"press \"User Info\"", "expect-screen 7"}));
    // The second has parentheses, which are stored as brackets. The fourth only adds a letter to
    // the third, so a save that was not applied would still leave a near match. Each holds "pw",
    // which the search of the output at the end relies on.
    const char* const passwords[] = {"first-pw1", "second(pw)", "third-pw3", "third-pw3x"};
    for (const char* pw : passwords) {
        SCOPED_TRACE(pw);
        ASSERT_TRUE(run({std::string("type 119 ") + pw, "press \"UPDATE\"", "expect-screen 8"}));
        // Parentheses typed become brackets, as in every text.
        std::string stored = pw;
        for (char& c : stored) c = c == '(' ? '[' : c == ')' ? ']' : c;
        EXPECT_TRUE(db().checkPassword(known.userId, stored));
        // Both forms are looked for: "second(pw)" as typed and "second[pw]" as stored. A search
        // for one would not find the other.
        EXPECT_FALSE(keptAnywhere(inst(), pw));
        EXPECT_FALSE(keptAnywhere(inst(), stored));
        ASSERT_TRUE(run({"press \"User Info\"", "expect-screen 7"}));
    }
    // A save with the password untouched keeps the last one.
    ASSERT_TRUE(run({"press \"UPDATE\"", "expect-screen 8"}));
    EXPECT_TRUE(db().checkPassword(known.userId, "third-pw3x"));
    EXPECT_EQ(out().find("pw"), std::string::npos) << out();
}

TEST(Secrets, PasswordsInCommandTextsAreHidden) {
    struct Case {
        std::string text, kept;
    };
    // The key matches in any case, and a quoted value ends at its closing quote: in a)]b the )]
    // does not end it. A value without a closing quote is hidden to the end of the text, and
    // commands for other fields stay as they are.
    const Case cases[] = {
        {"[set(user,17,Password=\"abc\")]", "[set(user,17,Password=\"(hidden)\")]"},
        {"[set(user,17,City=\"x\")][set(user,17,password=\"a)]b\")][set(user,17,City=\"y\")]",
         "[set(user,17,City=\"x\")][set(user,17,password=\"(hidden)\")][set(user,17,City=\"y\")]"},
        {"[set(user,17,\"Password=abc\")]", "[set(user,17,\"Password=(hidden)\")]"},
        {"[set(user,17,Password=abc)]", "[set(user,17,Password=(hidden))]"},
        {"[set(user,17,Password=\"unclosed", "[set(user,17,Password=\"(hidden)"},
        {"[set(user,17,City=\"Rome\")]", "[set(user,17,City=\"Rome\")]"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // hidePasswords changes its argument in place, so it works on a copy and c.text can still
        // name the case.
        bbs::script::hidePasswords(text);
        EXPECT_EQ(text, c.kept) << c.text;
    }
}

TEST(RecentLog, KeepsTheLatestEntriesAndCountsEveryOne) {
    // Indexes count from the first entry ever pushed. After m0 to m9 with room for 3, size() is 10
    // but iteration gives only m7, m8 and m9, and log[7] is still "m7".
    bbs::services::RecentLog<std::string> log(3);
    for (int i = 0; i < 10; ++i) log.push_back("m" + std::to_string(i));
    EXPECT_EQ(log.size(), 10u);
    EXPECT_EQ(std::distance(log.begin(), log.end()), 3);
    EXPECT_EQ(log[9], "m9");
    EXPECT_EQ(log[7], "m7");
    EXPECT_EQ(log[2], "") << "a dropped entry reads empty";
    EXPECT_EQ(log.back(), "m9");
}

}  // namespace
}  // namespace integration

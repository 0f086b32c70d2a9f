// The value rules of command texts, as tables of typed text and result.
#include <gtest/gtest.h>

#include <string>

#include "commands/command_text.h"
#include "tests/support/recording_host.h"

namespace {

// One table row: the text as typed and the exact text expected back. Both are string literals, so
// a row owns nothing.
struct TextCase {
    const char* in;
    const char* out;
};

// The result is returned as a std::string because the buffer is local, and because EXPECT_EQ then
// compares characters with the expected literal instead of addresses.
std::string Money(const char* typed) {
    char value[kValueSize];
    MoneyTextToCents(typed, value, sizeof value);
    return value;
}

}  // namespace

TEST(ReplaceParentheses, TurnsRoundIntoSquareBrackets) {
    const TextCase cases[] = {
        {"a(b)c", "a[b]c"}, {"plain", "plain"}, {"", ""}, {"((x))", "[[x]]"}, {"[kept]", "[kept]"},
    };
    for (const TextCase& c : cases) {
        // ReplaceParentheses works in place and a literal must not be written to, so each input is
        // copied first.
        char buf[64];
        snprintf(buf, sizeof buf, "%s", c.in);
        ReplaceParentheses(buf);
        EXPECT_STREQ(buf, c.out) << "input '" << c.in << "'";
    }
}

TEST(RemoveWhiteSpace, RemovesTheSixBlankCodesOnly) {
    // "\xA0" "a" is split in two because a hex escape swallows any hex digit after it, and 'a' is
    // one. The 0xE9 and 0xA0 rows also cover bytes that are negative where char is signed.
    const TextCase cases[] = {
        {" 12 / 5 /95\t", "12/5/95"},
        {"\r\n\v\f1", "1"},
        {"caf\xE9", "caf\xE9"},   // bytes above 127 stay
        {"\xA0" "a", "\xA0" "a"}, // a non-breaking space is not one of the six
        {"", ""},
    };
    for (const TextCase& c : cases) {
        char buf[64];
        snprintf(buf, sizeof buf, "%s", c.in);
        RemoveWhiteSpace(buf);
        EXPECT_STREQ(buf, c.out) << "input '" << c.in << "'";
    }
}

TEST(MoneyTextToCents, ReadsTypedAmounts) {
    // The "$" and the spaces are dropped first, so "$ 1 2" reads as 12 and gives 1200. If nothing
    // is left the result is the empty value, while unreadable text such as "abc" gives 0. Parts of
    // a cent are cut toward zero: 12.345 gives 1234, -3.999 gives -399. The 0.29 row catches a
    // plain double product cut to an integer: 0.29 * 100 lies just below 29 and would give 28.
    const TextCase cases[] = {
        {"$12.34", "1234"},
        {"$ 1 2", "1200"},
        {"$", "-2147483648"},
        {"", "-2147483648"},
        {"   ", "-2147483648"},
        {"abc", "0"},
        {"-5", "-500"},
        {"19.99", "1999"},
        {"0.29", "29"},
        {"12.345", "1234"},
        {"-3.999", "-399"},
        {"1,250.00", "100"},         // a thousands separator ends the reading
        {"$1 250.50", "125050"},
        {"\t7", "700"},              // tabs stay and are skipped as white space
        {"+3", "300"},
        {".5", "50"},
        {"5.", "500"},
        {"1e2", "10000"},
        {"1e", "100"},               // an exponent without digits is not read
        {"2E-1", "20"},
        {"inf", "0"},                // only decimal numbers are read
        {"nan", "0"},
        {"0x10", "0"},
        {"0.05", "5"},
        {"007.10", "710"},
        {"1e-999", "0"},
        {"-0", "0"},
        {"0.999999999", "99"},
        // Exact above 2^24 cents too, so what the host shows reads back unchanged.
        {"199999.99", "19999999"},
        {"167772.17", "16777217"},
        {"21474836.47", "2147483647"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(Money(c.in), c.out) << "typed '" << c.in << "'";
}

// The lower end is -2147483647 because -2147483648 stands for the empty value. "-21474836.48"
// would land exactly on that number and is held one above it. "1e999" is too large even for a
// double and must still end at the limit.
TEST(MoneyTextToCents, AmountsBeyondThe32BitRangeAreHeldAtItsEnds) {
    // Never the empty value: an amount typed is never mistaken for "no amount".
    const TextCase cases[] = {
        {"21474836.48", "2147483647"}, {"99999999999", "2147483647"}, {"1e300", "2147483647"},
        {"1e999", "2147483647"},       {"-21474836.48", "-2147483647"}, {"-1e999", "-2147483647"},
        {"-99999999999", "-2147483647"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(Money(c.in), c.out) << "typed '" << c.in << "'";
}

TEST(MoneyTextToCents, EveryShownAmountReadsBackToItself) {
    // The host shows amounts as "$1234.56"; an untouched field must save the same amount.
    for (long cents : {0L, 1L, 99L, 1999L, 16777215L, 16777217L, 19999999L, 2147483647L, -1L, -2147483647L}) {
        char shown[32];
        // The sign is split off because -1 / 100 is 0 and would lose it: -1 is shown as "-$0.01".
        // The value -2147483648 is left out of the list, being the empty value.
        long whole = cents < 0 ? -cents : cents;
        // The two-digit cents matter: 1 cent shown as "$0.1" would read back as 10.
        snprintf(shown, sizeof shown, "%s$%ld.%02ld", cents < 0 ? "-" : "", whole / 100, whole % 100);
        EXPECT_EQ(Money(shown), std::to_string(cents)) << shown;
    }
}

TEST(ValueCheck, RefusesTheCharactersThatWouldChangeACommand) {
    // An unquoted value stands bare in a command such as [set(user,17,CallTime=30)], where these
    // characters are part of the command's own syntax.
    for (const char* bad : {"3,0", "(1)", "a]", "[", "\"", "1)"}) EXPECT_FALSE(ValueCheckUnquoted(bad)) << bad;
    for (const char* good : {"30", "-32768", "abc", "\t1", ""}) EXPECT_TRUE(ValueCheckUnquoted(good)) << good;
    // Between quotes only another double quote could end the value early, so parentheses, brackets
    // and commas pass.
    EXPECT_FALSE(ValueCheckQuoted("say \"hi\""));
    for (const char* good : {"a(b)", "[x],y", ""}) EXPECT_TRUE(ValueCheckQuoted(good)) << good;
}

TEST(DateTextToValue, EmptyIsTheEmptyValueOtherwiseTheHostsParse) {
    RecordingHost host;
    char value[kValueSize];
    // Empty text is settled without asking the host, which the empty trace checks.
    DateTextToValue(RecordingHost::kHandle, "", value, sizeof value);
    EXPECT_STREQ(value, "-2147483648");
    EXPECT_TRACE(host, {});
    DateTextToValue(RecordingHost::kHandle, "1/2/99", value, sizeof value);
    EXPECT_EQ(std::string(value), std::to_string(TestDate(1999, 1, 2)));
    EXPECT_TRACE(host, {"HostParseDate(\"1/2/99\")"});
}

// A step of the shape the user screens use, including the "0" rule.
namespace {

// A row holds control, read size, kind and field name; quota rows add the control of their limit,
// such as 203 for DayTimeLeft. Commands come out in row order, so moving a row changes the exact
// strings expected below.
const StepField kUserFields[] = {
    {201, 21, KIND_NUMBER16, "CallTime"},
    {203, 21, KIND_NUMBER16, "DayTime"},
    {205, 21, KIND_NUMBER32, "PermTime"},
    {211, 21, KIND_QUOTA16, "DayTimeLeft", 203},
    {202, 21, KIND_NUMBER32, "DayByte"},
    {210, 21, KIND_QUOTA32, "DayByteLeft", 202},
    {159, 41, KIND_TEXT, "City"},
    {235, 21, KIND_NUMBER32_PARENS, "OtherMail"},
    {230, 15, KIND_MONEY, "Balance"},
    {231, 21, KIND_DATE, "expiration"},
};
constexpr SaveStep kUserStep = MakeSaveStep(kSaveToUser, kUserFields);
// This kind puts the field name inside the quotes too, where KIND_TEXT quotes only the value.
const StepField kAddressFields[] = {{109, 125, KIND_QUOTED_ASSIGNMENT, "Address"}};
constexpr SaveStep kAddressStep = MakeSaveStep(kSaveToCredit, kAddressFields);

// The user step, then the address step, for record 17.
std::string BuildSteps() {
    CommandText user, address;
    BuildCommandStep(RecordingHost::kHandle, kUserStep, 17, nullptr, &user);
    BuildCommandStep(RecordingHost::kHandle, kAddressStep, 17, nullptr, &address);
    return std::string(user.text) + address.text;
}

// The steps reach the host through kHandle, so the RecordingHost must exist and have its controls
// typed before this call. The parameter serves only to drop the recorded reads.
std::string BuildStep(RecordingHost& host) {
    std::string text = BuildSteps();
    host.clearTrace();
    return text;
}

}  // namespace

TEST(CommandStep, EmptyFieldsWriteTheEmptyValues) {
    RecordingHost host;
    EXPECT_EQ(BuildStep(host),
              "[set(user,17,CallTime=-32768)][set(user,17,DayTime=-32768)][set(user,17,PermTime=-2147483648)]"
              "[set(user,17,DayTimeLeft=-32768)][set(user,17,DayByte=-2147483648)]"
              "[set(user,17,DayByteLeft=-2147483648)][set(user,17,City=\"\")]"
              "[set(user,17,OtherMail=-2147483648)][set(user,17,Balance=-2147483648)]"
              "[set(user,17,expiration=-2147483648)][set(credit,17,\"Address=\")]");
}

TEST(CommandStep, TheZeroRuleFollowsTheLimitOfThePeriod) {
    struct Case {
        const char* dayTime;
        const char* dayTimeLeft;
        const char* expectLeft;
    };
    // An empty quota becomes 0 only when its limit has a value: DayTime "60" with no DayTimeLeft
    // gives 0, both empty give -32768, and a typed 15 is kept either way.
    const Case cases[] = {
        {"", "", "-32768"}, {"60", "", "0"}, {"", "15", "15"}, {"60", "15", "15"},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.type(203, c.dayTime);
        host.type(211, c.dayTimeLeft);
        std::string text = BuildStep(host);
        // The closing ")" makes the match exact; without it an expected 15 would also accept 150.
        EXPECT_NE(text.find(std::string("DayTimeLeft=") + c.expectLeft + ")"), std::string::npos)
            << "DayTime '" << c.dayTime << "' DayTimeLeft '" << c.dayTimeLeft << "': " << text;
    }
    RecordingHost host;
    host.type(202, "1000");
    EXPECT_NE(BuildStep(host).find("DayByteLeft=0)"), std::string::npos);
}

TEST(CommandStep, ValuesAreReadWithTheirReadSizesAndConverted) {
    RecordingHost host;
    host.type(201, "30");
    host.type(159, "Rome (NY)");
    host.type(235, "(5)");
    host.type(230, "$1 250.50");
    host.type(231, "1/2/99");
    host.type(109, "1 Main St\r\nApt (2)");
    // BuildSteps is called directly because BuildStep would clear the trace that is examined
    // below.
    std::string text = BuildSteps();
    EXPECT_NE(text.find("[set(user,17,CallTime=30)][set(user,17,DayTime=-32768)]"), std::string::npos);
    EXPECT_NE(text.find("[set(user,17,City=\"Rome [NY]\")]"), std::string::npos);
    EXPECT_EQ(text.find("OtherMail"), std::string::npos) << "'(5)' becomes '[5]', which fails the check";
    EXPECT_NE(text.find("[set(user,17,Balance=125050)]"), std::string::npos);
    EXPECT_NE(text.find("[set(user,17,expiration=" + std::to_string(TestDate(1999, 1, 2)) + ")]"), std::string::npos);
    EXPECT_NE(text.find("[set(credit,17,\"Address= 1 Main St\r\nApt [2] \")]"), std::string::npos);
    auto trace = host.takeTrace();
    EXPECT_EQ(trace[0], "HostGetItemText(201,21)");
    // City is the seventh row, so index 6 means the six rows before it made one host call each.
    // The two quota rows are among them: they consult their limit without a second read, and both
    // limits stand earlier in the table.
    EXPECT_EQ(trace[6], "HostGetItemText(159,41)");
}

TEST(CommandStep, AFailingValueDropsOnlyItsOwnCommand) {
    const struct {
        uint16_t control;
        const char* typed;
        const char* field;
    } cases[] = {
        {201, "3,0", "CallTime="}, {201, "1)", "CallTime="}, {159, "say \"hi\"", "City="}, {202, "[9]", "DayByte="},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        host.type(c.control, c.typed);
        std::string text = BuildStep(host);
        // The "=" in the searched name is needed: "DayByte" alone would also match DayByteLeft.
        EXPECT_EQ(text.find(c.field), std::string::npos) << c.typed;
        EXPECT_NE(text.find("PermTime=-2147483648"), std::string::npos) << "the rest of the step is still built";
        EXPECT_NE(text.find("expiration="), std::string::npos);
    }
}

TEST(CommandStep, NumbersAreReadWithTheirReadSizeAndTextsWhole) {
    RecordingHost host;
    host.type(230, "12345678901234567890");  // money is read with size 15
    std::string text = BuildStep(host);
    EXPECT_NE(text.find("Balance=2147483647)"), std::string::npos) << text;
    // A text that fills its read size is read again whole: it is saved as
    // typed (or refused by the host), never cut short without a word.
    const StepField netIdField[] = {{241, 60, KIND_TEXT, "NetID"}};
    // A read of size 60 returns at most 59 characters, so this text fills it and triggers the
    // second read with size 260.
    host.type(241, std::string(60, 'n'));
    host.clearTrace();
    CommandText step;
    BuildCommandStep(RecordingHost::kHandle, MakeSaveStep(kSaveToUser, netIdField), 17, nullptr, &step);
    EXPECT_EQ(std::string(step.text), "[set(user,17,NetID=\"" + std::string(60, 'n') + "\")]");
    EXPECT_TRACE(host, {"HostGetItemText(241,60)", "HostGetItemText(241,260)"});
}

TEST(CommandText, ACommandThatWouldNotFitIsLeftOut) {
    CommandText step;
    ClearCommandText(&step);
    // One command of 600 characters fits and two do not. The second is dropped whole and the first
    // stays as it was.
    std::string big(600, 'x');
    AppendCommand(&step, big.c_str());
    AppendCommand(&step, big.c_str());
    EXPECT_EQ(std::string(step.text), big);
}

TEST(CommandStep, ARowWhoseCommandWouldNotFitWholeAddsNone) {
    // A cut command would reach the host as a broken one.
    RecordingHost host;
    // The whole command would have 353 characters: 13 for the opening up to "17,", 80 for the
    // name, 255 for the value and 5 for the signs around it. The test above shows that a
    // CommandText takes 600, so a smaller limit for a single command applies here. The string must
    // outlive the fields array, which keeps only its pointer.
    const std::string name(80, 'F');
    const StepField fields[] = {{159, 300, KIND_TEXT, name.c_str()}, {201, 21, KIND_NUMBER16, "CallTime"}};
    host.type(159, std::string(255, 'c'));
    host.type(201, "5");
    CommandText step;
    BuildCommandStep(RecordingHost::kHandle, MakeSaveStep(kSaveToUser, fields), 17, nullptr, &step);
    EXPECT_EQ(std::string(step.text), "[set(user,17,CallTime=5)]");
}

// Host dates and money as texts, and their round trips through the screens.
#include <cctype>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "bbs/values/date_readback.h"
#include "bbs/values/values.h"

namespace bbs::testing {
namespace {

using values::CivilTime;
using values::DateReadBack;
using values::formatDate;
using values::makeDate;
using values::parseDate;

// Records a failure without stopping when makeDate refuses the fields, and returns kEmpty32 so
// that the tables built from it still get a value. The other tests take their expected values from
// here, so they depend on makeDate, which MinutesSince1900 checks against plain numbers.
HostDate date(int y, int m, int d, int hh = 0, int mm = 0) {
    const auto v = makeDate(CivilTime{y, m, d, hh, mm});
    EXPECT_TRUE(v) << y << "-" << m << "-" << d;
    return v.value_or(kEmpty32);
}

TEST(HostDates, MinutesSince1900) {
    EXPECT_EQ(date(1900, 1, 1), 0);
    EXPECT_EQ(date(1900, 1, 2), 1440);
    EXPECT_EQ(date(1900, 1, 1, 23, 59), 1439);
    EXPECT_EQ(date(1900, 3, 1), 59 * 1440);  // 1900 is no leap year
    // From 28 February to 1 March is two days only if 29 February lies between them.
    EXPECT_EQ(date(2000, 3, 1) - date(2000, 2, 28), 2 * 1440);  // 2000 is one
    EXPECT_EQ(date(1899, 12, 31), -1440);
    EXPECT_FALSE(makeDate(CivilTime{1900, 2, 29, 0, 0}));
    // 7100 years are about 2.59 million days, or 3.7 billion minutes, more than the 2147483647 a
    // signed 32-bit count can hold. makeDate must refuse this instead of wrapping round.
    EXPECT_FALSE(makeDate(CivilTime{9000, 1, 1, 0, 0})) << "beyond 32 bits";
}

TEST(HostDates, FormatTable) {
    struct Case { HostDate value; const char* date; const char* full; const char* time; };
    // The row 1440 + 61 is one whole day and 61 minutes, hence 2 January at 1:01. The row -1 needs
    // division that rounds down: one minute before 1900 belongs to the day before, at 23:59, not
    // to day 0. kEmpty32 gives an empty text in all three formats.
    const Case cases[] = {
        {0, "1/1/00", "1/1/1900", "0:00"},
        {1440 + 61, "1/2/00", "1/2/1900", "1:01"},
        {date(2007, 1, 5, 23, 59), "1/5/07", "1/5/2007", "23:59"},
        {date(2007, 1, 5, 10, 0), "1/5/07", "1/5/2007", "10:00"},
        {date(2007, 1, 5, 9, 59), "1/5/07", "1/5/2007", "9:59"},
        {date(1999, 12, 31, 12, 0), "12/31/99", "12/31/1999", "12:00"},
        {date(2099, 12, 31), "12/31/99", "12/31/2099", "0:00"},
        {date(1940, 5, 3), "5/3/40", "5/3/1940", "0:00"},
        {-1, "12/31/99", "12/31/1899", "23:59"},
        {kEmpty32, "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatDate(c.value), c.date) << c.value;
        EXPECT_EQ(values::formatDateFull(c.value), c.full) << c.value;
        // Strictly less, because size() leaves out the terminating zero that a buffer of
        // kFullDateSize must also hold.
        EXPECT_LT(values::formatDateFull(c.value).size(), values::kFullDateSize) << c.value;
        EXPECT_EQ(values::formatTime(c.value), c.time) << c.value;
    }
}

TEST(HostDates, TwoDigitYearsOfADateThatCannotLieAhead) {
    // A fixed day, so the expected centuries don't change with the clock.
    const HostDate today = date(2026, 6, 15, 9, 30);
    struct Case { const char* text; std::optional<HostDate> expected; };
    // Two digits mean the latest such year that doesn't put the date after today. 6/15/26 is today
    // and stays in 2026, while 6/16/26 would be tomorrow and falls back to 1926. The century is
    // settled before the day is checked, so 2/29/27 becomes 1927 and is no date.
    const Case cases[] = {
        {"2/11/37", date(1937, 2, 11)},  {"6/30/45", date(1945, 6, 30)}, {"1/1/99", date(1999, 1, 1)},
        {"3/4/01", date(2001, 3, 4)},    {"6/30/31", date(1931, 6, 30)}, {"6/15/26", date(2026, 6, 15)},
        {"6/16/26", date(1926, 6, 16)},  {"12/31/26", date(1926, 12, 31)}, {"1/1/00", date(2000, 1, 1)},
        {"6/30/2031", date(2031, 6, 30)},  // four digits are taken as typed
        {"2/29/24", date(2024, 2, 29)},  {"2/29/27", std::nullopt},  // 1927 has no 29 February
        {"someday", std::nullopt},       {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(values::parsePastDate(c.text, today), c.expected) << c.text;
}

TEST(HostDates, ParseTable) {
    struct Case { const char* text; int y, m, d; };  // y 0: no date
    const Case cases[] = {
        {"1/5/07", 2007, 1, 5},
        {" 12-31-99 ", 1999, 12, 31},
        {"\t5/3/40\t", 2040, 5, 3},
        {"01/05/2007", 2007, 1, 5},
        {"5-3/1940", 1940, 5, 3},
        {"2/29/2000", 2000, 2, 29},
        {"2/29/24", 2024, 2, 29},
        {"12/31/45", 2045, 12, 31},  // the window ends 20 years after 2025
        {"1/1/46", 1946, 1, 1},      // and begins 79 years before it
        {"2/29/1900", 0, 0, 0},
        {"13/1/99", 0, 0, 0},
        {"0/1/99", 0, 0, 0},
        {"1/32/99", 0, 0, 0},
        {"1/1/9", 0, 0, 0},
        {"1/1/999", 0, 0, 0},
        {"1/1/19999", 0, 0, 0},
        {"1/1/99x", 0, 0, 0},
        {"1/5/07 10:00", 0, 0, 0},
        {"1.5.07", 0, 0, 0},
        {"1/5", 0, 0, 0},
        {"abc", 0, 0, 0},
        {"", 0, 0, 0},
        {"-1/5/07", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // With 2025 as the base year, two digits cover 1946 through 2045, whether or not the date
        // lies ahead. This differs from parsePastDate.
        const auto v = parseDate(c.text, 2025);
        if (c.y == 0) {
            EXPECT_FALSE(v) << "'" << c.text << "' gave " << formatDate(v.value_or(0));
        } else {
            // Must be an ASSERT, since the next check dereferences v.
            ASSERT_TRUE(v) << c.text;
            EXPECT_EQ(*v, date(c.y, c.m, c.d)) << c.text;
        }
    }
}

// Every date that a screen shows and writes back comes back unchanged when
// the sysop did not touch it, from 1900 through 2099, through the screen's
// own format buffer and read size.
TEST(HostDates, UntouchedDatesReadBackThroughEveryScreen) {
    // Both sizes count the terminating zero, so the text is cut to one character less below. The
    // tightest read, 10, still leaves nine characters, enough for the eight of 12/31/99.
    struct Screen { const char* field; std::uint32_t formatSize, readSize; };
    const Screen screens[] = {
        {"expiration", 20, 21}, {"birth", 11, 21}, {"Expire", 11, 12}, {"Processed", 11, 10},
    };
    DateReadBack memo(2025);
    const HostDate first = date(1900, 1, 1), last = date(2099, 12, 31);
    for (const Screen& s : screens) {
        // One step is a day of 1440 minutes, which makes 73049 dates for each screen.
        for (HostDate v = first; v <= last; v += 1440) {
            memo.clear();
            const std::string shown = formatDate(v).substr(0, s.formatSize - 1);
            // The order matters: formatted ties a value to its text, shown ties that text to a
            // control, read names the control last read, and parse then looks up the value for
            // that control.
            memo.formatted(v, shown);
            memo.shown(231, shown);
            // Another date on the same screen that formats alike must not interfere.
            memo.formatted(v + 100 * 365 * 1440, shown);
            // Control 169 now holds the same text for a value 36500 days later, so the text alone
            // can't tell which date is meant. Only the control number given to read can.
            memo.shown(169, shown);
            const std::string read = shown.substr(0, s.readSize - 1);
            memo.read(231, read);
            const auto back = memo.parse(read, date(2025, 6, 15));
            // An ASSERT ends the test at the first wrong day instead of reporting thousands.
            ASSERT_TRUE(back) << s.field << " " << shown;
            ASSERT_EQ(*back, v) << s.field << " " << shown;
        }
    }
}

TEST(HostDates, ReadBackOnlyForTheUnchangedTextOfTheControlReadLast) {
    DateReadBack memo(2025);
    const HostDate birth = date(1940, 5, 3);
    memo.formatted(birth, "5/3/40");
    memo.shown(163, "5/3/40");
    memo.shown(150, "John");  // not a formatted date: no memo for 150

    // Untouched text gives back 1940, although the two-digit window alone would read 40 as 2040.
    memo.read(163, "5/3/40");
    EXPECT_EQ(memo.parse("5/3/40", date(2025, 6, 15)), birth) << "untouched";
    memo.read(163, "5/4/40");
    EXPECT_EQ(memo.parse("5/4/40", date(2025, 6, 15)), date(2040, 5, 4)) << "typed: the two-digit window";
    memo.read(163, "5/3/1940");
    EXPECT_EQ(memo.parse("5/3/1940", date(2025, 6, 15)), birth);
    // The text is the one remembered for 163, but 150 has no date of its own, so it is parsed as
    // if typed.
    memo.read(150, "5/3/40");
    EXPECT_EQ(memo.parse("5/3/40", date(2025, 6, 15)), date(2040, 5, 3)) << "another control";
    memo.clear();
    memo.read(163, "5/3/40");
    EXPECT_EQ(memo.parse("5/3/40", date(2025, 6, 15)), date(2040, 5, 3)) << "a new screen forgets";
}

TEST(HostMoney, FormatTable) {
    struct Case { HostMoney cents; const char* text; };
    // Amounts are whole cents, written without thousands separators and with the sign before the
    // dollar sign. The lowest value is written as a subtraction because 2147483648 doesn't fit an
    // int, and its size has no positive 32-bit counterpart for formatMoney to negate into.
    const Case cases[] = {
        {0, "$0.00"}, {5, "$0.05"}, {29, "$0.29"}, {1999, "$19.99"}, {123456, "$1234.56"},
        {19999999, "$199999.99"}, {-1, "-$0.01"}, {-500, "-$5.00"},
        {2147483647, "$21474836.47"}, {-2147483647 - 1, "-$21474836.48"},
    };
    for (const Case& c : cases) EXPECT_EQ(values::formatMoney(c.cents), c.text);
}

// The plug-in's reading of a money text, restated here on its own for the
// texts the host writes: no "$", no spaces; a sign, digits, a point, digits;
// cut toward zero after the second decimal, read exactly.
std::int32_t moneyTextToCents(const std::string& typed) {
    std::string cleaned;
    for (char c : typed)
        if (c != '$' && c != ' ') cleaned += c;
    if (cleaned.empty()) return kEmpty32;
    size_t i = 0;
    const bool negative = cleaned[i] == '-';
    if (cleaned[i] == '-' || cleaned[i] == '+') ++i;
    // Wider than the result, so the digits can be gathered unsigned and the sign applied at the
    // end.
    long long cents = 0;
    while (i < cleaned.size() && std::isdigit(static_cast<unsigned char>(cleaned[i])))
        cents = cents * 10 + (cleaned[i++] - '0');
    int decimals = 0;
    if (i < cleaned.size() && cleaned[i] == '.') {
        ++i;
        // Stops after two decimals, so further digits are dropped and not rounded: 12.345 grows
        // from 12 to 123 to 1234.
        while (decimals < 2 && i < cleaned.size() && std::isdigit(static_cast<unsigned char>(cleaned[i]))) {
            cents = cents * 10 + (cleaned[i++] - '0');
            ++decimals;
        }
    }
    // Fills up missing decimals, so 12 becomes 1200 and 1.5 becomes 150.
    for (; decimals < 2; ++decimals) cents *= 10;
    return static_cast<std::int32_t>(negative ? -cents : cents);
}

TEST(HostMoney, TheRuleCopyMatchesItsExamples) {
    EXPECT_EQ(moneyTextToCents("$12.34"), 1234);
    EXPECT_EQ(moneyTextToCents("$ 1 2"), 1200);
    EXPECT_EQ(moneyTextToCents("19.99"), 1999);
    EXPECT_EQ(moneyTextToCents("0.29"), 29);
    EXPECT_EQ(moneyTextToCents("12.345"), 1234);
    EXPECT_EQ(moneyTextToCents("-3.999"), -399);
    // The comma ends the digits after the 1, no point follows, and the padding makes 100 cents.
    EXPECT_EQ(moneyTextToCents("1,250.00"), 100);
}

// Every amount the screens show reads back to itself through the plug-in's rule.
TEST(HostMoney, FormattedAmountsReadBack) {
    // Runs through every cent from -$10000.00 to $199999.99, where arithmetic in floating point
    // could lose a cent.
    for (std::int32_t c = -1000000; c < 20000000; ++c)
        ASSERT_EQ(moneyTextToCents(values::formatMoney(c)), c) << values::formatMoney(c);
    for (std::int32_t c : {2147483647, -2147483647})
        EXPECT_EQ(moneyTextToCents(values::formatMoney(c)), c) << values::formatMoney(c);
}

TEST(HostClock, TodayIsLocalTimeToTheMinute) {
    // The expected fields come from localtime_r, so the test holds in any time zone. This moment
    // is 20 seconds into its minute, and those seconds are dropped.
    const std::time_t t = 1700000000;
    std::tm local{};
    localtime_r(&t, &local);
    const values::CivilTime c = values::civil(values::fromTime(t));
    EXPECT_EQ(c.year, local.tm_year + 1900);
    EXPECT_EQ(c.month, local.tm_mon + 1);
    EXPECT_EQ(c.day, local.tm_mday);
    EXPECT_EQ(c.hour, local.tm_hour);
    EXPECT_EQ(c.minute, local.tm_min);
    EXPECT_NE(values::today(), kEmpty32);
}

TEST(HostBuffers, CopyCutsAndTerminates) {
    char buf[6];
    // Filled with a letter so that a missing terminator can't be hidden by a zero already there.
    std::memset(buf, 'z', sizeof buf);
    // The size counts the terminator, leaving room for five characters.
    values::copyToBuffer("12/31/99", buf, 6);
    EXPECT_STREQ(buf, "12/31");
    values::copyToBuffer("", buf, 6);
    EXPECT_STREQ(buf, "");
    values::copyToBuffer("abc", buf, 0);  // writes nothing
}

}  // namespace
}  // namespace bbs::testing

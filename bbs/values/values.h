// Host dates, times and money as texts.
//
// A host date value is the number of minutes since 1900-01-01 00:00, as a
// signed 32-bit number: 0 is that midnight, 1440 the midnight after it.
// Date-only fields hold midnight. kEmpty32 (-2147483648) is the empty date and
// formats as the empty text. Values before 1900 are negative and still format
// (proleptic Gregorian calendar).
#pragma once
#include <cstring>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "host/types.h"

namespace bbs::values {

// What HostParseDate should leave in its out argument (with result 0) when
// parseDate gives nullopt. It is not the empty value,
// so a typo in a date field cannot pass for "cleared": the command language
// refuses to store it (see bbs/script/executor.h), and as a range bound it
// lies after every real date, so a range starting there lists nothing.
constexpr HostDate kUnreadableDate = kEmpty32 + 1;

// The forms parseDate reads, in the words the sysop is told.
constexpr const char* kDateForms = "M/D/YY, M/D/YYYY or M-D-YY";

struct CivilTime {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0;
};

// Calendar date and time of day to a host date value; nullopt when the
// fields are no valid time or the value does not fit in 32 bits.
std::optional<HostDate> makeDate(const CivilTime& t);
// The calendar date and time of day of a host date value.
CivilTime civil(HostDate value);

// "m/d/yy" without leading zeros ("1/5/07", "12/31/99"): at most 8
// characters. Empty for kEmpty32.
std::string formatDate(HostDate value);
// "m/d/yyyy" ("1/5/2007", "2/10/1937"): at most 10 characters. Empty for
// kEmpty32. Wherever there is room a date is shown so, since a two-digit
// year cannot say its century.
std::string formatDateFull(HostDate value);
enum : std::uint32_t { kFullDateSize = 11 };  // a buffer of this size takes the longest "m/d/yyyy"

// A short time of day, 24-hour "h:mm" ("0:05", "13:45"). Empty for kEmpty32.
std::string formatTime(HostDate value);
enum : std::size_t { kTimeTextSize = 8 };
namespace detail {
constexpr int kMinutesPerDay = 1440;
// "h:mm" or "hh:mm" of every minute of a day, made at compile time: the
// call log formats a time for every entry it reads.
struct TimeTexts {
    char text[kMinutesPerDay][kTimeTextSize] = {};
    std::uint8_t size[kMinutesPerDay] = {};
};
constexpr TimeTexts makeTimeTexts() {
    TimeTexts t;
    for (int m = 0; m < kMinutesPerDay; ++m) {
        const int hour = m / 60, minute = m % 60;
        std::uint8_t n = 0;
        if (hour >= 10) t.text[m][n++] = static_cast<char>('0' + hour / 10);
        t.text[m][n++] = static_cast<char>('0' + hour % 10);
        t.text[m][n++] = ':';
        t.text[m][n++] = static_cast<char>('0' + minute / 10);
        t.text[m][n++] = static_cast<char>('0' + minute % 10);
        t.size[m] = n;
    }
    return t;
}
inline constexpr TimeTexts kTimeTexts = makeTimeTexts();
inline constexpr char kNoTime[kTimeTextSize] = {};
}  // namespace detail
// The same text in place, with no allocation or copy: the call-log fill asks
// for one a record (inline, so the fill's call takes no further call). It
// stays valid for the life of the program, and kTimeTextSize bytes can be
// read from its start (the text, then zeros).
inline std::string_view timeText(HostDate value) {
    if (value == kEmpty32) return {detail::kNoTime, 0};
    // The minute of the day, by a division the compiler makes a multiply (the divisor is known).
    int inDay = static_cast<int>(value % detail::kMinutesPerDay);
    if (inDay < 0) inDay += detail::kMinutesPerDay;
    return {detail::kTimeTexts.text[inDay], detail::kTimeTexts.size[inDay]};
}

// Reads "m/d/yy", "m-d-yy", "m/d/yyyy" or "m-d-yyyy" with blanks (space,
// tab) around; the two separators may differ. The result is midnight of that
// day. A two-digit year yy names the year of the 100-year window that ends 20
// years after pivotYear: with pivotYear 2025, "45" is 2045 and "46" is 1946.
// Dates outside that window need four digits, or the read-back memo of
// date_readback.h, which gives an untouched shown date its exact value.
std::optional<HostDate> parseDate(const std::string& text, int pivotYear);
// parseDate with the current year as pivot.
std::optional<HostDate> parseDate(const std::string& text);
// As parseDate, for a date that cannot lie ahead (a date of birth): a
// two-digit year names the latest year that puts the date on today or before
// ("2/11/37" is 1937, "1/1/26" on 15 June 2026 is 2026, "12/31/26" is 1926).
// Four-digit years are taken as typed.
std::optional<HostDate> parsePastDate(const std::string& text, HostDate today);

// "$1234.56": no thousands separator (a comma would end the plug-in's reading
// of the amount), negatives with a leading minus ("-$12.34"). Any 32-bit
// amount formats; the plug-in shows amounts of 20,000,000 cents and more, and
// negative ones, as an empty text anyway.
std::string formatMoney(HostMoney cents);

// The current local date and time to the minute, so a range that ends today
// takes today's entries.
HostDate today();
// The local date and time of a clock reading, to the minute.
HostDate fromTime(std::time_t when);
// The year of a host date value.
int yearOf(HostDate value);

// Copies text into a caller's buffer of size bytes, cut to size - 1
// characters and always terminated (nothing is written when size is 0).
void copyToBuffer(const std::string& text, char* buffer, std::uint32_t size);

// Copies n bytes with a few fixed-size moves instead of a call into the C
// library when n is small (a date's or a time's text, a record's field): a
// list's fill and a delivery's packing copy millions of such texts. Two moves
// of W bytes, one from each end, cover any length from W to 2W and touch
// nothing outside it.
template <std::size_t W>
inline void twoMoves(unsigned char* to, const unsigned char* from, std::size_t n) {
    unsigned char head[W], tail[W];
    std::memcpy(head, from, W);
    std::memcpy(tail, from + n - W, W);
    std::memcpy(to, head, W);
    std::memcpy(to + n - W, tail, W);
}

// The most common lengths (names, dates and times: 4 to 15) are told apart
// with two tests.
inline void copyShort(void* destination, const void* source, std::size_t n) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    if (n >= 8) {
        if (n < 16) twoMoves<8>(to, from, n);
        else if (n <= 32) twoMoves<16>(to, from, n);
        else std::memcpy(to, from, n);
    } else if (n >= 4) {
        twoMoves<4>(to, from, n);
    } else if (n >= 2) {
        twoMoves<2>(to, from, n);
    } else if (n == 1) {
        *to = *from;
    }
}

}  // namespace bbs::values

/*
 * Converts between a date held as minutes since 1 January 1900, its calendar fields and its text.
 * Date formatters take the value apart with civil; parsers read the fields, settle the century of
 * a two-digit year and pass them to makeDate, which rejects impossible or unrepresentable dates.
 * Values before 1900 are negative, so the split into days rounds down.
 */
#include "bbs/values/values.h"

#include <cstdio>
#include <cstring>

namespace bbs::values {
namespace {

constexpr std::int64_t kMinutesPerDay = 1440;

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the year before, which puts the leap day last.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March becomes month 0, the unsigned sum wrapping back into range; April gives (153 * 1 + 2)
    // / 5 = 31, the days of March before it.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Leap days come out before the division by 365, or the last day of a leap year would spill
    // into the next: day 1460 gives 1459 / 365 = 3, not 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// This is -25567, as daysFromCivil counts from 1970; subtracting it moves the count to 1900.
const std::int64_t kEpochDays = daysFromCivil(1900, 1, 1);

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // Division truncates toward zero, so -1 / 1440 is 0; the correction makes it -1, and minute -1
    // falls on 31 December 1899 at 23:59.
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads 1 to maxDigits decimal digits at text[pos]; returns the digit count.
int readDigits(const std::string& text, size_t& pos, int maxDigits, int& value) {
    int n = 0;
    value = 0;
    // Stops one digit past the limit: "123/" with a limit of 2 returns 3, which the caller
    // rejects, and value stays too small to overflow.
    while (pos < text.size() && n < maxDigits + 1 && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++n;
    }
    return n;
}

}  // namespace

std::optional<HostDate> makeDate(const CivilTime& t) {
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month)) return std::nullopt;
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59) return std::nullopt;
    const std::int64_t days = daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) - kEpochDays;
    const std::int64_t minutes = days * kMinutesPerDay + t.hour * 60 + t.minute;
    // The sum is 64-bit, so it can be checked before narrowing: 1/1/6000 has valid fields, but
    // 32-bit minutes run out early in 5983.
    if (minutes <= kUnreadableDate || minutes > INT32_MAX) return std::nullopt;  // the two lowest values are reserved
    return static_cast<HostDate>(minutes);
}

CivilTime civil(HostDate value) {
    const std::int64_t minutes = value;
    const std::int64_t days = floorDiv(minutes, kMinutesPerDay);
    const std::int64_t inDay = minutes - days * kMinutesPerDay;
    CivilTime t;
    civilFromDays(days + kEpochDays, t.year, t.month, t.day);
    t.hour = static_cast<int>(inDay / 60);
    t.minute = static_cast<int>(inDay % 60);
    return t;
}

int yearOf(HostDate value) { return civil(value).year; }

std::string formatDate(HostDate value) {
    if (value == kEmpty32) return std::string();
    const CivilTime t = civil(value);
    const int yy = ((t.year % 100) + 100) % 100;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d/%d/%02d", t.month, t.day, yy);
    return buf;
}

std::string formatDateFull(HostDate value) {
    if (value == kEmpty32) return std::string();
    const CivilTime t = civil(value);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%d/%d/%d", t.month, t.day, t.year);
    return buf;
}

std::string formatTime(HostDate value) { return std::string(timeText(value)); }

namespace {

struct TypedDate {
    int month = 0, day = 0, year = 0;
    bool twoDigitYear = false;
};

// "m/d/yy" or "m/d/yyyy" with "/" or "-" and blanks around; nullopt otherwise.
std::optional<TypedDate> readTypedDate(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    TypedDate d;
    int n = readDigits(text, pos, 2, d.month);
    // The two separators need not match, so "1-2/99" passes; a blank between the parts fails.
    if (n < 1 || n > 2 || pos >= text.size() || (text[pos] != '/' && text[pos] != '-')) return std::nullopt;
    ++pos;
    n = readDigits(text, pos, 2, d.day);
    if (n < 1 || n > 2 || pos >= text.size() || (text[pos] != '/' && text[pos] != '-')) return std::nullopt;
    ++pos;
    n = readDigits(text, pos, 4, d.year);
    if (n != 2 && n != 4) return std::nullopt;
    d.twoDigitYear = n == 2;
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    if (pos != text.size()) return std::nullopt;
    return d;
}

}  // namespace

std::optional<HostDate> parseDate(const std::string& text, int pivotYear) {
    std::optional<TypedDate> d = readTypedDate(text);
    if (!d) return std::nullopt;
    if (d->twoDigitYear) {
        // The window [pivotYear - 79, pivotYear + 20].
        const int last = pivotYear + 20;
        // With pivot 2024, last is 2044 and lastYy 44: 40 becomes 2040, while 50 becomes 2050, is
        // past last and drops to 1950.
        const int lastYy = ((last % 100) + 100) % 100;
        d->year += last - lastYy;
        if (d->year > last) d->year -= 100;
    }
    return makeDate(CivilTime{d->year, d->month, d->day, 0, 0});
}

std::optional<HostDate> parsePastDate(const std::string& text, HostDate today) {
    std::optional<TypedDate> d = readTypedDate(text);
    if (!d) return std::nullopt;
    if (!d->twoDigitYear) return makeDate(CivilTime{d->year, d->month, d->day, 0, 0});
    const CivilTime now = civil(today);
    // Starts in today's century and goes back one if the date lies ahead: on 5/10/2024, "5/10/24"
    // stays 2024 and "5/11/24" becomes 1924.
    int year = now.year - ((now.year % 100) + 100) % 100 + d->year;
    if (year > now.year || (year == now.year && (d->month > now.month || (d->month == now.month && d->day > now.day))))
        year -= 100;
    return makeDate(CivilTime{year, d->month, d->day, 0, 0});
}

std::optional<HostDate> parseDate(const std::string& text) { return parseDate(text, yearOf(today())); }

std::string formatMoney(HostMoney cents) {
    std::int64_t v = cents;
    const bool negative = v < 0;
    // The sign is printed apart, since the quotient can lose it and the remainder would repeat it:
    // -5 gives "-$0.05".
    if (negative) v = -v;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%s$%lld.%02lld", negative ? "-" : "", static_cast<long long>(v / 100),
                  static_cast<long long>(v % 100));
    return buf;
}

HostDate fromTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    const auto value = makeDate(CivilTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min});
    return value ? *value : kEmpty32;
}

HostDate today() {
    // A list's fill asks for today once an entry, and localtime_r takes a
    // lock and converts the time each call: kept for the second it was read in.
    thread_local std::time_t second = -1;
    thread_local HostDate value = kEmpty32;
    const std::time_t now = std::time(nullptr);
    // The clock does not return the starting -1, so a thread's first call fills its value; each
    // thread has its own pair and needs no lock.
    if (now != second) {
        value = fromTime(now);
        second = now;
    }
    return value;
}

void copyToBuffer(const std::string& text, char* buffer, std::uint32_t size) {
    // Size 0 must leave here, as size - 1 would wrap to a huge unsigned number. With size 5,
    // "12/25/99" is cut to "12/2" and the terminator.
    if (size == 0 || buffer == nullptr) return;
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}  // namespace bbs::values

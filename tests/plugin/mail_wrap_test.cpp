// The mail body as the reader shows it: control characters cleaned away and
// the text wrapped to rows of at most 80 columns.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "screens/mail/mail_body.h"

namespace {

void Collect(void* context, const char* row) {
    static_cast<std::vector<std::string>*>(context)->push_back(row);
}

// Wraps exactly the bytes given, with no NUL after them: the bound alone ends
// the body, so a read past it shows up under the address sanitizer.
std::vector<std::string> Wrap(const std::string& body, size_t bound) {
    std::vector<char> bytes(body.begin(), body.end());
    std::vector<std::string> rows;
    WrapMailBody(bytes.data(), bound, Collect, &rows);
    return rows;
}

std::vector<std::string> Wrap(const std::string& body) { return Wrap(body, body.size()); }

std::string Cleaned(const std::string& body, size_t bound, size_t* length = nullptr) {
    std::vector<char> bytes(body.begin(), body.end());
    const size_t n = CleanMailBody(bytes.data(), bound);
    if (length) *length = n;
    return std::string(bytes.begin(), bytes.end());
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

struct WrapCase {
    const char* what;
    std::string body;
    std::vector<std::string> rows;
};

}  // namespace

TEST(MailWrap, BodiesGiveTheirRows) {
    const WrapCase cases[] = {
        {"an empty body gives no row", "", {}},
        {"a short text is one row", "Hello there", {"Hello there"}},
        {"CR LF: the CR vanishes, the LF ends the row as a trailing blank", "ab\r\ncd\r\n", {"ab ", "cd "}},
        {"a lone LF is a blank", "\n", {" "}},
        {"a CR without LF joins both sides", "ab\rcd", {"abcd"}},
        {"a body of CRs alone still gives one empty row", "\r\r", {""}},
        {"more than 80 without blank or comma is cut hard at 80", Repeat('x', 100), {Repeat('x', 80), Repeat('x', 20)}},
        {"exactly 160 unbroken characters give two full rows", Repeat('x', 160), {Repeat('x', 80), Repeat('x', 80)}},
        {"an 80-character line and its line end give an extra blank row", Repeat('x', 80) + "\r\nz",
         {Repeat('x', 80), " ", "z"}},
        {"an LF at column 80 ends that row", Repeat('a', 79) + "\nnext", {Repeat('a', 79) + " ", "next"}},
        {"a cut at a blank: the next row begins with that blank", Repeat('a', 70) + " " + Repeat('b', 15),
         {Repeat('a', 70), " " + Repeat('b', 15)}},
        {"the last blank before column 80 is the break", "aa bb " + Repeat('c', 60) + " " + Repeat('d', 20),
         {"aa bb " + Repeat('c', 60), " " + Repeat('d', 20)}},
        {"an 80th character that is a blank keeps the row whole", Repeat('a', 79) + " next",
         {Repeat('a', 79) + " ", "next"}},
        {"an 80th character that is a comma is cut before it", Repeat('a', 79) + ",next", {Repeat('a', 79), ",next"}},
        {"a blank in the first column is no break point", " " + Repeat('a', 99), {" " + Repeat('a', 79), Repeat('a', 20)}},
        {"a comma in the first column is no break point", "," + Repeat('a', 99), {"," + Repeat('a', 79), Repeat('a', 20)}},
        {"a tab takes one column", "\t" + Repeat('a', 80), {"\t" + Repeat('a', 79), "a"}},
        {"a control character swallows the LF and the character after it", "ab\x01\ncd\nef", {"abd ", "ef"}},
        {"a control character swallows the two characters after it", "one\x1bXYtwo", {"onetwo"}},
        {"DEL is a control character too", "a\x7f" "bcd", {"ad"}},
        {"a control character near the end stays", "ab\x01" "c", {"ab\x01" "c"}},
        {"a control character at the very end stays", "ab\x02", {"ab\x02"}},
        {"codes 128 to 255 are ordinary", "a\x80\x9f\xff" "b", {"a\x80\x9f\xff" "b"}},
        {"a CR before the break does not move the next row's start", "\r" + Repeat('a', 70) + " " + Repeat('b', 15),
         {Repeat('a', 70), " " + Repeat('b', 15)}},
        // The read position moves back by characters, not columns: a CR after
        // the break makes the next row start one character later.
        {"a CR after the break loses the blank", Repeat('a', 70) + " " + Repeat('b', 5) + "\r" + Repeat('c', 10),
         {Repeat('a', 70), Repeat('b', 5) + Repeat('c', 10)}},
        // Moving back into the CRs a control character left: they stay CRs.
        {"a cut that moves back into a cleaned control character", Repeat('a', 71) + " b\x01xy" + Repeat('c', 10),
         {Repeat('a', 71), Repeat('c', 10)}},
        {"the text ends with the NUL", std::string("abc\0def", 7), {"abc"}},
    };
    for (const WrapCase& c : cases) {
        EXPECT_EQ(Wrap(c.body), c.rows) << c.what;
    }
}

TEST(MailWrap, TheBoundEndsABodyWithoutItsNul) {
    EXPECT_EQ(Wrap("abcdef", 3), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(Wrap("abcdef", 0), (std::vector<std::string>{}));
    // The control character needs two characters before the bound to be cleaned.
    EXPECT_EQ(Wrap("a\x01" "bcd", 3), (std::vector<std::string>{"a\x01" "b"}));
    EXPECT_EQ(Wrap("a\x01" "bcd", 4), (std::vector<std::string>{"a"}));
}

struct CleanCase {
    const char* what;
    std::string body;
    size_t bound;
    std::string cleaned;
    size_t length;
};

TEST(MailBodyCleaning, ControlCharactersAndTheTwoAfterThemBecomeCarriageReturns) {
    const CleanCase cases[] = {
        {"one control character", "a\x01" "bcd", 5, "a\r\r\rd", 5},
        {"code 31", "\x1f" "xyz", 4, "\r\r\rz", 4},
        {"DEL", "\x7f" "abc", 4, "\r\r\rc", 4},
        {"a run: each cleaning starts after the CRs of the one before", "\x01\x01\x01\x01xy", 6, "\r\r\r\r\r\r", 6},
        {"tab, LF and CR stay", "\t\n\rab", 5, "\t\n\rab", 5},
        {"codes 128 to 255 stay", "\x80\x9f\xff", 3, "\x80\x9f\xff", 3},
        {"exactly two characters left: cleaned", "ab\x01" "cd", 5, "ab\r\r\r", 5},
        {"one character left: stays", "ab\x01" "c", 4, "ab\x01" "c", 4},
        {"the NUL ends the body; nothing after it changes", std::string("a\0\x01" "bc", 5), 5,
         std::string("a\0\x01" "bc", 5), 1},
        {"the bound ends the body", "\x01" "bcd", 2, "\x01" "bcd", 2},
        {"the bound counts as the end for the two characters", "\x01" "bcd", 3, "\r\r\rd", 3},
    };
    for (const CleanCase& c : cases) {
        size_t length = 0;
        EXPECT_EQ(Cleaned(c.body, c.bound, &length), c.cleaned) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
    }
}

// The wrap reads the body as the cleaning leaves it, so wrapping a body and
// wrapping its cleaned copy give the same rows; every row also fits in 80
// columns and the wrap ends. Bodies are drawn from characters that matter.
TEST(MailWrap, WrapsEveryBodyAsItsCleanedCopy) {
    const char alphabet[] = {'a', 'b', ' ', ',', '\r', '\n', '\t', '\x01', '\x1f', '\x7f', '\xe9'};
    std::mt19937 random(20261222);
    for (int n = 0; n < 3000; ++n) {
        const size_t length = random() % 400;
        std::string body;
        for (size_t i = 0; i < length; ++i) {
            // Long stretches of letters make full rows and cuts likely.
            body += random() % 4 ? 'x' : alphabet[random() % sizeof alphabet];
        }
        const std::vector<std::string> rows = Wrap(body);
        EXPECT_EQ(rows, Wrap(Cleaned(body, body.size()))) << "body " << n;
        for (const std::string& row : rows) EXPECT_LE(row.size(), 80u);
        EXPECT_EQ(rows.empty(), body.empty());
    }
}

// The fuzzer's first input: no bytes at all, not even a pointer to them.
TEST(MailWrap, NoBytesWrapLikeAnEmptyBody) {
    std::vector<std::string> rows;
    WrapMailBody(nullptr, 0, Collect, &rows);
    EXPECT_EQ(rows, Wrap(std::string(1, '\0'), 1));
}

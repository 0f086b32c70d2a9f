// Database texts on their way to and from the page. A text of the BBS is
// 8-bit bytes; the page gets it as JSON strings (never as markup), each byte
// one character: printable bytes as Latin-1, line breaks of a multi-line
// edit as "\n", and every other control byte (C0, DEL, C1) as a visible
// stand-in (U+2400 control pictures, U+FFFD) so nothing reaches the page
// that could act on it. Text typed on the page comes back as UTF-8 and
// becomes bytes again; a character beyond Latin-1 is left out and counted.
#pragma once
#include <cstddef>
#include <string>

namespace bbs::web {

// The bytes as UTF-8 for the page.
std::string toPage(const std::string& bytes, bool multiline);
// UTF-8 from the page as bytes; in a multi-line edit "\n" becomes CR LF.
// `outside` counts the characters left out (beyond Latin-1, or not UTF-8).
std::string fromPage(const std::string& utf8, bool multiline, std::size_t& outside);

// A JSON string literal (with its quotes) of UTF-8 text; <, > and & are
// escaped too, so the text is inert wherever it lands.
std::string jsonString(const std::string& utf8);

}  // namespace bbs::web

/*
 * Converts between the 8-bit texts of the database and the UTF-8 of the page, and quotes UTF-8 for
 * JSON. toPage and fromPage work as a pair: the code points the first picks for C0 bytes and DEL
 * are those the second maps back. C1 bytes do not return, since they become U+FFFD, which fromPage
 * drops and counts in outside.
 */
#include "bbs/web/page_text.h"

#include <cstdint>

namespace bbs::web {

namespace {
// Writes at most three bytes, so cp must stay below 0x10000; the largest passed here is 0xFFFD.
// For example 0xE9 becomes C3 A9.
void putUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

std::string toPage(const std::string& bytes, bool multiline) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Only a full CR LF pair is folded; a lone CR falls through and shows as U+240D, which
        // fromPage turns back into a CR byte.
        if (multiline && b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            out += '\n';
            ++i;
        } else if (multiline && b == '\n') {
            out += '\n';
        } else if (b < 0x20) {
            putUtf8(out, 0x2400 + b);
        } else if (b == 0x7F) {
            putUtf8(out, 0x2421);
        } else if (b >= 0x80 && b < 0xA0) {
            putUtf8(out, 0xFFFD);
        } else {
            putUtf8(out, b);
        }
    }
    return out;
}

std::string fromPage(const std::string& utf8, bool multiline, std::size_t& outside) {
    outside = 0;
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = b;
        std::size_t len = 1;
        if (b >= 0xC0 && b < 0xE0) { cp = b & 0x1F; len = 2; }
        else if (b >= 0xE0 && b < 0xF0) { cp = b & 0x0F; len = 3; }
        else if (b >= 0xF0) { cp = b & 0x07; len = 4; }
        else if (b >= 0x80) { cp = 0xFFFD; }  // a stray continuation byte
        bool whole = i + len <= utf8.size();
        for (std::size_t k = 1; whole && k < len; ++k) {
            const auto c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) whole = false;
            else cp = (cp << 6) | (c & 0x3F);
        }
        // Only the lead byte is skipped, so what follows is read afresh: E2 41 counts one
        // character outside and still yields the A.
        if (!whole) { cp = 0xFFFD; len = 1; }
        i += len;
        // Both line break cases must come before the Latin-1 one, which would pass them as plain
        // bytes.
        if (cp == '\n' && multiline) out += "\r\n";
        else if (cp == '\r' && multiline) continue;  // the page's line breaks are "\n" alone
        else if (cp <= 0xFF) out += static_cast<char>(cp);
        else if (cp >= 0x2400 && cp < 0x2420) out += static_cast<char>(cp - 0x2400);  // the stand-ins toPage gave
        else if (cp == 0x2421) out += '\x7f';
        else ++outside;
    }
    return out;
}

std::string jsonString(const std::string& utf8) {
    static const char* const hex = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            default:
                if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7F) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace bbs::web

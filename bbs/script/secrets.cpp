/*
 * Masks password values in command texts and wipes buffers, zeroing the characters through
 * libsodium so that the compiler cannot drop the writes as dead.
 */
#include "bbs/script/secrets.h"

#include <sodium.h>

#include <cstring>

namespace bbs::script {

namespace {

// Only the text is folded, so word must be given in lower case.
bool sameFolded(const std::string& s, std::size_t at, const char* word) {
    const std::size_t n = std::strlen(word);
    if (at + n > s.size()) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

}  // namespace

void hidePasswords(std::string& text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!sameFolded(text, at, "password=")) continue;
        std::size_t from = at + 9;
        // Password="x": the value is quoted; "Password=x": the assignment is.
        const bool quotedValue = from < text.size() && text[from] == '"';
        if (quotedValue) ++from;
        const bool quotedAssignment = !quotedValue && at > 0 && text[at - 1] == '"';
        std::size_t to = from;
        if (quotedValue || quotedAssignment) {
            to = text.find('"', from);
        } else {
            to = text.find(')', from);
        }
        if (to == std::string::npos) to = text.size();
        // Zeroed before the replace, which may shift the text or move it to a new buffer and leave
        // the old characters behind. An unclosed value is hidden up to the end of the text.
        sodium_memzero(&text[from], to - from);
        text.replace(from, to - from, kHiddenPassword);
        at = from + std::strlen(kHiddenPassword);
    }
}

void wipe(std::string& text) {
    if (!text.empty()) sodium_memzero(&text[0], text.size());
    text.clear();
}

}  // namespace bbs::script

/*
 * Translates the toolkit's key codes into dialog key events or pasted bytes, and fills gaps in the
 * toolkit's key map. teachTerminalKeys() changes that shared map and returns the two keys that
 * stand for the start and end of a paste. Between those two, keys are meant for addPasted();
 * otherwise keyEventOf() translates them.
 */
#include "bbs/tui/keys.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace bbs::tui {

using dialogs::Key;
using dialogs::KeyEvent;
using finalcut::FKey;

namespace {

struct Named {
    FKey key;
    Key is;
    bool shift, ctrl;
};

// Several terminal keys may give one dialog key, as Return and Enter do, and Back_tab becomes Tab
// with shift. A key missing here falls through to the number ranges in keyEventOf().
constexpr Named kNamed[] = {
    {FKey::Tab, Key::Tab, false, false},
    {FKey::Back_tab, Key::Tab, true, false},
    {FKey::Return, Key::Enter, false, false},
    {FKey::Enter, Key::Enter, false, false},
    {FKey::Escape, Key::Escape, false, false},
    {FKey::Escape_mintty, Key::Escape, false, false},
    {FKey::Backspace, Key::Backspace, false, false},
    {FKey::Erase, Key::Backspace, false, false},
    {FKey::Del_char, Key::Delete, false, false},
    {FKey::Left, Key::Left, false, false},
    {FKey::Right, Key::Right, false, false},
    {FKey::Up, Key::Up, false, false},
    {FKey::Down, Key::Down, false, false},
    {FKey::Home, Key::Home, false, false},
    {FKey::End, Key::End, false, false},
    {FKey::Page_up, Key::PageUp, false, false},
    {FKey::Page_down, Key::PageDown, false, false},
    {FKey::Shift_left, Key::Left, true, false},
    {FKey::Shift_right, Key::Right, true, false},
    {FKey::Shift_up, Key::Up, true, false},
    {FKey::Shift_down, Key::Down, true, false},
    {FKey::Shift_home, Key::Home, true, false},
    {FKey::Shift_end, Key::End, true, false},
    {FKey::Shift_page_up, Key::PageUp, true, false},
    {FKey::Shift_page_down, Key::PageDown, true, false},
    {FKey::Ctrl_left, Key::Left, false, true},
    {FKey::Ctrl_right, Key::Right, false, true},
    {FKey::Ctrl_home, Key::Home, false, true},
    {FKey::Ctrl_end, Key::End, false, true},
    {FKey::Shift_Ctrl_left, Key::Left, true, true},
    {FKey::Shift_Ctrl_right, Key::Right, true, true},
    {FKey::Shift_Ctrl_home, Key::Home, true, true},
    {FKey::Shift_Ctrl_end, Key::End, true, true},
};

// Alt+character as the toolkit reports it: this offset plus the character.
constexpr std::uint32_t kMetaOffset = 0x020000e0u;

// xterm's sequences for shifted cursor keys, taught where the terminal's
// description has none.
struct Taught {
    FKey key;
    // The key map stores this pointer, not a copy, so it must be a literal or live as long.
    const char* sequence;
};
constexpr Taught kShifted[] = {
    {FKey::Shift_left, "\033[1;2D"},  {FKey::Shift_right, "\033[1;2C"}, {FKey::Shift_up, "\033[1;2A"},
    {FKey::Shift_down, "\033[1;2B"},  {FKey::Shift_home, "\033[1;2H"},  {FKey::Shift_end, "\033[1;2F"},
    {FKey::Shift_page_up, "\033[5;2~"}, {FKey::Shift_page_down, "\033[6;2~"}, {FKey::Back_tab, "\033[Z"},
};

// Keys no keyboard sends, lent to the paste markers when the terminal's
// description leaves them free.
constexpr FKey kLendable[] = {FKey::Clear_all_tabs, FKey::Clear_tab, FKey::Exit_insert, FKey::Clear,
                              FKey::Set_tab};

}  // namespace

std::optional<KeyEvent> keyEventOf(FKey key) {
    for (const Named& n : kNamed)
        if (n.key == key) return KeyEvent::of(n.is, n.shift, n.ctrl);
    const auto k = static_cast<std::uint32_t>(key);
    // Key 3 becomes 'c' with ctrl set.
    if (k >= 1 && k <= 26) {  // Ctrl+letter; Tab, Enter and Backspace are matched above
        KeyEvent e = KeyEvent::character(static_cast<char>('a' + k - 1));
        e.ctrl = true;
        return e;
    }
    // One byte per character: code 233 passes as it is, while 127 is no printable character and is
    // left out.
    if (k >= 32 && k < 256 && k != 127) return KeyEvent::character(static_cast<char>(k));
    // Alt+x arrives as 0x02000158; less the offset that is 0x78, 'x'. Only printable ASCII is
    // accepted.
    if (k >= kMetaOffset + 32 && k < kMetaOffset + 127) return KeyEvent::alted(static_cast<char>(k - kMetaOffset));
    return std::nullopt;
}

// The toolkit reports characters by their code points, and other keys from here up.
constexpr std::uint32_t kFirstNonCharacter = 0x01000000u;

// The euro sign, 0x20AC, lies between the two limits. Cursor and function keys start at the upper
// one and so do not count as characters.
bool outsideCharset(FKey key) {
    const auto k = static_cast<std::uint32_t>(key);
    return k > 0xFF && k < kFirstNonCharacter;
}

// Each key adds one byte or one to the count, never both. A cursor key adds a single escape byte,
// not its whole sequence.
void addPasted(FKey key, std::string& text, std::size_t& untypable) {
    const auto k = static_cast<std::uint32_t>(key);
    if (outsideCharset(key)) ++untypable;
    else if (key == FKey::Backspace) text += '\x7f';
    else if (k >= 1 && k <= 0xFF) text += static_cast<char>(k);
    else text += '\x1b';
}

// Works in a fixed order: fill the shifted keys, lend keys to the paste markers, sort the map,
// then hand it to the reader. Meant to be called once, as a second call would not recognise the
// markers already lent and would look for other free keys.
PasteKeys teachTerminalKeys() {
    auto& caps = finalcut::FKeyMap::getKeyCapMap();
    // The pointer is into the map itself and must not be used after the partition below, which
    // moves entries.
    auto entryOf = [&](FKey key) -> finalcut::FKeyMap::KeyCapMap* {
        for (auto& e : caps)
            if (e.num == key) return &e;
        return nullptr;
    };
    auto known = [&](const char* sequence) {
        for (const auto& e : caps)
            if (e.string && e.length > 0 && std::strcmp(e.string, sequence) == 0) return true;
        return false;
    };
    for (const Taught& t : kShifted) {
        auto* e = entryOf(t.key);
        // The terminal's own description wins: a key that has a sequence keeps it, and a sequence
        // already in use is not given to a second key.
        if (e && (!e->string || e->length == 0) && !known(t.sequence)) {
            e->string = t.sequence;
            e->length = std::strlen(t.sequence);
        }
    }
    PasteKeys paste;
    for (FKey lend : kLendable) {
        auto* e = entryOf(lend);
        if (!e || (e->string && e->length > 0)) continue;
        // The first free key gets the opening marker and the second the closing one. If just one
        // is free, `end` stays None.
        e->string = paste.begin == FKey::None ? "\033[200~" : "\033[201~";
        e->length = std::strlen(e->string);
        (paste.begin == FKey::None ? paste.begin : paste.end) = lend;
        if (paste.end != FKey::None) break;
    }
    // The reader stops at the first entry without a sequence: the taught ones go before it.
    std::stable_partition(caps.begin(), caps.end(),
                          [](const finalcut::FKeyMap::KeyCapMap& e) { return e.string && e.length > 0; });
    // Comes last, so that the reader gets the map filled and sorted.
    finalcut::FKeyboard::getInstance().setTermcapMap();
    return paste;
}

// The mode belongs to the terminal and outlasts the process, so it has to be turned off again
// before leaving. A failed write is not reported.
void setBracketedPaste(bool on) {
    const char* sequence = on ? "\033[?2004h" : "\033[?2004l";
    // The terminal is the program's own standard output.
    if (::write(STDOUT_FILENO, sequence, std::strlen(sequence)) < 0) return;
}

}  // namespace bbs::tui

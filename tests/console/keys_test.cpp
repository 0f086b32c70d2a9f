// The terminal's keys as the dialog model's key events.
#include <gtest/gtest.h>

#include "bbs/tui/keys.h"

namespace bbs::tui {
namespace {

using dialogs::Key;
using finalcut::FKey;

struct KeyCase {
    FKey terminal;
    Key key;
    char ch;
    bool shift, ctrl, alt;
};

TEST(ConsoleKeys, TerminalKeysBecomeModelKeys) {
    const KeyCase cases[] = {
        {FKey::Tab, Key::Tab, 0, false, false, false},
        {FKey::Back_tab, Key::Tab, 0, true, false, false},
        {FKey::Return, Key::Enter, 0, false, false, false},
        {FKey::Escape, Key::Escape, 0, false, false, false},
        {FKey::Backspace, Key::Backspace, 0, false, false, false},
        {FKey::Erase, Key::Backspace, 0, false, false, false},  // Ctrl+H
        {FKey::Del_char, Key::Delete, 0, false, false, false},
        {FKey::Shift_left, Key::Left, 0, true, false, false},
        {FKey::Shift_end, Key::End, 0, true, false, false},
        {FKey::Ctrl_right, Key::Right, 0, false, true, false},
        {static_cast<FKey>('a'), Key::Character, 'a', false, false, false},
        {static_cast<FKey>(' '), Key::Character, ' ', false, false, false},
        {static_cast<FKey>(0xe9), Key::Character, '\xe9', false, false, false},  // an 8-bit letter
        {FKey::Ctrl_a, Key::Character, 'a', false, true, false},
        {static_cast<FKey>(0x020000e0u + 'l'), Key::Character, 'l', false, false, true},  // Alt+L
    };
    for (const KeyCase& c : cases) {
        const auto e = keyEventOf(c.terminal);
        ASSERT_TRUE(e) << static_cast<std::uint32_t>(c.terminal);
        EXPECT_EQ(e->key, c.key) << static_cast<std::uint32_t>(c.terminal);
        EXPECT_EQ(e->ch, c.ch) << static_cast<std::uint32_t>(c.terminal);
        EXPECT_EQ(e->shift, c.shift) << static_cast<std::uint32_t>(c.terminal);
        EXPECT_EQ(e->ctrl, c.ctrl) << static_cast<std::uint32_t>(c.terminal);
        EXPECT_EQ(e->alt, c.alt) << static_cast<std::uint32_t>(c.terminal);
    }
    // The host's own keys and characters the plug-in's texts cannot hold are no dialog keys.
    EXPECT_FALSE(keyEventOf(FKey::F10));
    EXPECT_FALSE(keyEventOf(static_cast<FKey>(0x20ac)));  // the euro sign
    // Of those, the characters are said to be untypable; the host's keys are not characters.
    EXPECT_TRUE(outsideCharset(static_cast<FKey>(0x20ac)));
    EXPECT_FALSE(outsideCharset(static_cast<FKey>(0xe9)));
    EXPECT_FALSE(outsideCharset(FKey::F10));
}

// Inside a paste every key is text: what it stands for goes to the model,
// which decides what an edit takes; none of it is a key press.
TEST(ConsoleKeys, PastedKeysAreTheirText) {
    const std::pair<FKey, std::string> cases[] = {
        {FKey::Return, "\r"}, {FKey::Ctrl_j, "\n"}, {FKey::Tab, "\t"}, {static_cast<FKey>('x'), "x"},
        {static_cast<FKey>(0xe9), "\xe9"}, {FKey::Ctrl_a, "\x01"}, {FKey::Escape, "\x1b"},
        {FKey::Backspace, "\x7f"}, {FKey::F2, "\x1b"}, {FKey::Up, "\x1b"},
        {static_cast<FKey>(0x020000e0u + 'd'), "\x1b"},  // ESC d, read as Alt+D
    };
    for (const auto& [key, text] : cases) {
        std::string pasted;
        std::size_t untypable = 0;
        addPasted(key, pasted, untypable);
        EXPECT_EQ(pasted, text) << static_cast<std::uint32_t>(key);
        EXPECT_EQ(untypable, 0u);
    }
    std::string pasted;
    std::size_t untypable = 0;
    addPasted(static_cast<FKey>(0x20ac), pasted, untypable);  // the euro sign
    EXPECT_EQ(pasted, "");
    EXPECT_EQ(untypable, 1u);
}

}  // namespace
}  // namespace bbs::tui

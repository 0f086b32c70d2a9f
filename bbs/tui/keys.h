// The terminal's keys as the dialog model's key events, and what the
// terminal must be taught so that a sysop's keys reach the console whole.
#pragma once
#include <final/final.h>

#include <cstddef>
#include <optional>
#include <string>

#include "bbs/dialogs/interaction.h"

namespace bbs::tui {

// A terminal key as a key event of the dialog model; nullopt for keys the
// dialogs have no use for (function keys: the host's own). Characters are
// the 8-bit characters of the plug-in's texts; others are not typed.
std::optional<dialogs::KeyEvent> keyEventOf(finalcut::FKey key);

// The keys the terminal reports around a bracketed paste.
struct PasteKeys {
    finalcut::FKey begin = finalcut::FKey::None;
    finalcut::FKey end = finalcut::FKey::None;
};

// Teaches the toolkit's key reader, once the terminal is set up, the xterm
// sequences of shifted cursor keys that the terminal's description lacks
// (tmux and screen send them but describe none), and the bracketed paste
// markers, which it would otherwise drop together with the pasted text.
// Returns the keys the paste markers arrive as.
PasteKeys teachTerminalKeys();

// A character outside the 8-bit set the plug-in's texts hold (the euro
// sign): it cannot be typed.
bool outsideCharset(finalcut::FKey key);

// Adds what a key inside a paste stands for to the pasted text: a character
// as its byte, control characters too (the dialog model leaves them out and
// says so); a key the toolkit read from an escape sequence as the escape
// byte. A character outside the 8-bit set is counted in `untypable` instead.
void addPasted(finalcut::FKey key, std::string& text, std::size_t& untypable);

// Turn the terminal's bracketed paste mode on or off.
void setBracketedPaste(bool on);

}  // namespace bbs::tui

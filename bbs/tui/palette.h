// The colours of the console, kept in one place.
#pragma once
#include <final/final.h>

namespace bbs::tui {

// What each part of a screen is drawn in. Every control whose extent shows
// only by its colour (an edit, a list, a button, the focus) has a colour of
// its own, apart from the dialog's face and from each other.
struct Palette {
    finalcut::FColor text;           // on the face, a field, a button
    finalcut::FColor face;           // the dialog
    finalcut::FColor hotkey;         // a caption's underlined letter
    finalcut::FColor focusHotkey;    // the same on the focus
    finalcut::FColor shadow;         // frame lines lit from behind, rules, scroll bars
    finalcut::FColor light;          // frame lines lit from the front
    finalcut::FColor button;         // a push button; a list's chosen row away from the focus
    finalcut::FColor focus;          // the control with the focus
    finalcut::FColor focusText;
    finalcut::FColor field;          // edits and lists
    finalcut::FColor selection;      // selected text in an edit
    finalcut::FColor selectionText;
};

// The palette for a terminal that shows that many colours. One of eight
// shows the bright half of the sixteen as the dark half (white as light
// grey, dark grey as black), so it gets colours that stay apart there.
const Palette& paletteFor(int colours);
// The palette for the terminal the console runs in.
const Palette& palette();

}  // namespace bbs::tui

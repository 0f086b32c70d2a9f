#include "bbs/tui/palette.h"

namespace bbs::tui {

using finalcut::FColor;

const Palette& paletteFor(int colours) {
    static constexpr Palette full{
        FColor::Black,     // text
        FColor::LightGray, // face
        FColor::Red,       // hotkey
        FColor::Yellow,    // focusHotkey
        FColor::DarkGray,  // shadow
        FColor::White,     // light
        FColor::Cyan,      // button
        FColor::Blue,      // focus
        FColor::White,     // focusText
        FColor::White,     // field
        FColor::Cyan,      // selection
        FColor::Black,     // selectionText
    };
    // White fields would vanish into the light grey face: fields take cyan,
    // so buttons move to green; frames lose their light edge and are drawn
    // in black all round.
    static constexpr Palette eight{
        FColor::Black,     // text
        FColor::LightGray, // face
        FColor::Red,       // hotkey
        FColor::Yellow,    // focusHotkey
        FColor::Black,     // shadow
        FColor::Black,     // light
        FColor::Green,     // button
        FColor::Blue,      // focus
        FColor::White,     // focusText
        FColor::Cyan,      // field
        FColor::Cyan,      // selection
        FColor::Black,     // selectionText
    };
    return colours < 16 ? eight : full;
}

const Palette& palette() { return paletteFor(finalcut::FVTerm::getFOutput()->getMaxColor()); }

}  // namespace bbs::tui

// The console's colours stay apart where they must, on a terminal of eight
// colours as on one of more.
#include <gtest/gtest.h>

#include "bbs/tui/palette.h"

namespace bbs::tui {
namespace {

using finalcut::FColor;

// The colour a terminal shows: one of eight shows the bright half of the
// sixteen as their dark half.
int shownOn(int colours, FColor c) {
    // The comparison uses the number of the colour, since two different names can look the same on
    // a small terminal.
    const int n = static_cast<int>(c);
    // With eight colours, 12 shows as 12 % 8 = 4, so a pair of 4 and 12 would be invisible there.
    // Numbers from 16 up are not folded.
    return colours < 16 && n < 16 ? n % 8 : n;
}

TEST(ConsolePalette, ControlsStayApartFromWhatTheyLieOn) {
    struct Pair {
        const char* what;
        // Pointers to members let one table name the two roles of a pair and be applied to each
        // palette in turn. A new role that lies on another needs a row here, or nothing checks
        // that the two differ.
        FColor Palette::*a;
        FColor Palette::*b;
    } const pairs[] = {
        {"an edit or list on the dialog", &Palette::field, &Palette::face},
        {"a button on the dialog", &Palette::button, &Palette::face},
        {"a button and an edit", &Palette::button, &Palette::field},
        {"the focus on the dialog", &Palette::focus, &Palette::face},
        {"the focus on an edit or list", &Palette::focus, &Palette::field},
        {"the focus on a button", &Palette::focus, &Palette::button},
        {"a list's chosen row away from the focus", &Palette::button, &Palette::field},
        {"selected text in the focused edit", &Palette::selection, &Palette::focus},
        {"frame lines lit from behind", &Palette::shadow, &Palette::face},
        {"frame lines lit from the front", &Palette::light, &Palette::face},
        {"a list's border", &Palette::shadow, &Palette::field},
        {"text on the dialog", &Palette::text, &Palette::face},
        {"text in an edit", &Palette::text, &Palette::field},
        {"text on a button", &Palette::text, &Palette::button},
        {"text on the focus", &Palette::focusText, &Palette::focus},
        {"selected text", &Palette::selectionText, &Palette::selection},
        {"an underlined letter on the dialog", &Palette::hotkey, &Palette::face},
        {"an underlined letter on a button", &Palette::hotkey, &Palette::button},
        {"an underlined letter on the focus", &Palette::focusHotkey, &Palette::focus},
        {"an underlined letter on the focus and the text around it", &Palette::focusHotkey, &Palette::focusText},
    };
    // Only the 8 makes shownOn fold colours; 16 and 256 compare the numbers as they are.
    for (const int colours : {8, 16, 256}) {
        const Palette& p = paletteFor(colours);
        // EXPECT lets the loop go on, so one run reports every clashing pair, with its description
        // and the number of colours.
        for (const Pair& pair : pairs)
            EXPECT_NE(shownOn(colours, p.*pair.a), shownOn(colours, p.*pair.b)) << pair.what << ", " << colours << " colours";
    }
}

}  // namespace
}  // namespace bbs::tui

// Where template rectangles land in character cells, and how captions give
// their underlined letters.
#include <gtest/gtest.h>

#include "bbs/tui/layout.h"

namespace bbs::tui {
namespace {

struct CellCase {
    dialogs::Rect rect;
    Cells area, touched, line;
};

TEST(ConsoleLayout, RectanglesMapFourUnitsAcrossAndEightDown) {
    const CellCase cases[] = {
        // The main menu's title frame: the frame covers every row it touches,
        // so the title on the row through its middle stays inside.
        {{8, 6, 190, 22}, {2, 0, 47, 3}, {2, 0, 48, 4}, {2, 2, 47, 1}},
        // A button 20 units high sits on the row through its middle.
        {{146, 96, 46, 20}, {36, 12, 12, 2}, {36, 12, 12, 3}, {36, 13, 12, 1}},
        // Smaller than a cell: still one cell.
        {{1, 1, 2, 2}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}},
    };
    for (const CellCase& c : cases) {
        EXPECT_EQ(areaCells(c.rect), c.area) << c.rect.x << "," << c.rect.y;
        EXPECT_EQ(touchedCells(c.rect), c.touched) << c.rect.x << "," << c.rect.y;
        EXPECT_EQ(lineCells(c.rect), c.line) << c.rect.x << "," << c.rect.y;
    }
}

TEST(ConsoleLayout, TheLargestDialogNeedsEightySevenColumns) {
    const Cells mailReader = dialogCells({0, 0, 345, 216});
    EXPECT_EQ(mailReader.cols, 87);
    EXPECT_EQ(mailReader.rows, 27);
}

TEST(ConsoleLayout, CaptionsGiveTheirUnderlinedLetter) {
    struct Case {
        const char* text;
        const char* shown;
        int at;
        char hotkey;
    } cases[] = {
        {"&Execute", "Execute", 0, 'e'},
        {"E&XIT", "EXIT", 1, 'x'},
        {"Users M&ail", "Users Mail", 7, 'a'},
        {"Salt && Pepper", "Salt & Pepper", -1, 0},
        {"&& &Go", "& Go", 2, 'g'},
        {"Trailing&", "Trailing&", -1, 0},
        {"", "", -1, 0},
    };
    for (const Case& c : cases) {
        const Caption cap = parseCaption(c.text);
        EXPECT_EQ(cap.shown, c.shown) << c.text;
        EXPECT_EQ(cap.hotkeyAt, c.at) << c.text;
        EXPECT_EQ(cap.hotkey, c.hotkey) << c.text;
    }
}

TEST(ConsoleLayout, AlignedTextStartsWhereItsStyleSays) {
    EXPECT_EQ(alignedStart(4, 10, Align::Left), 0);
    EXPECT_EQ(alignedStart(4, 10, Align::Center), 3);
    EXPECT_EQ(alignedStart(4, 10, Align::Right), 6);
    EXPECT_EQ(alignedStart(12, 10, Align::Right), 0);  // too long: cut, from the left
}

}  // namespace
}  // namespace bbs::tui

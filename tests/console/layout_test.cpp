// Where template rectangles land in character cells, and how captions give
// their underlined letters.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bbs/dialogs/dialog.h"
#include "bbs/dialogs/styles.h"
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

// A long message shown above the screen, and a static of several rows: rows
// broken at blanks, nothing of the text lost but the blank at each break.
TEST(ConsoleLayout, TextWrapsAtBlanks) {
    const std::string refusal =
        "expiration: the date typed could not be read (type it as M/D/YY, M/D/YYYY or M-D-YY); not saved";
    struct Case {
        std::string text;
        int width, maxRows;
        std::vector<std::string> rows;
    } cases[] = {
        {refusal, 78, 9, {"expiration: the date typed could not be read (type it as M/D/YY, M/D/YYYY or",
                          "M-D-YY); not saved"}},
        {"short", 78, 9, {"short"}},
        {"", 10, 3, {}},
        {"one two three", 7, 9, {"one two", "three"}},               // a blank right at the width
        {"abcdefghijkl mn", 5, 9, {"abcde", "fghij", "kl mn"}},      // a word longer than a row is cut
        {"one two three four", 8, 2, {"one two", "three four"}},    // the last row takes the rest
    };
    for (const Case& c : cases) EXPECT_EQ(wrapAtBlanks(c.text, c.width, c.maxRows), c.rows) << c.text;
}

// ---------------------------------------------------------------- compact layout

const dialogs::ResourceScript& templates() {
    static const dialogs::ResourceScript script = [] {
        std::ifstream in(VELLORAN_RESOURCE_SCRIPT);
        std::stringstream text;
        text << in.rdbuf();
        return dialogs::parseResourceScript(text.str());
    }();
    return script;
}

bool overlap(const Cells& a, const Cells& b) {
    return a.col < b.col + b.cols && b.col < a.col + a.cols && a.row < b.row + b.rows && b.row < a.row + a.rows;
}

bool isFrame(const dialogs::ControlTemplate& c) { return dialogs::kindOf(c) == dialogs::ControlKind::Frame; }

TEST(ConsoleCompactLayout, EveryScreenFitsEightyByTwentyFour) {
    // 24 rows less the title bar and the status line.
    ASSERT_TRUE(templates().ok());
    for (const auto& [number, t] : templates().dialogs) {
        const Placement p = placeControls(t, 80, 22);
        EXPECT_LE(p.cols, 80) << "dialog " << number;
        EXPECT_LE(p.rows, 22) << "dialog " << number;
    }
}

TEST(ConsoleCompactLayout, AScreenThatFitsKeepsItsOwnCells) {
    for (const auto& [number, t] : templates().dialogs) {
        const Cells full = dialogCells(t.rect);
        const Placement p = placeControls(t, full.cols, full.rows);
        EXPECT_FALSE(p.compact) << "dialog " << number;
        EXPECT_EQ(p.cols, full.cols);
        EXPECT_EQ(p.rows, full.rows);
        for (std::size_t i = 0; i < t.controls.size(); ++i)
            EXPECT_EQ(p.cells[i].col, std::clamp(controlCells(t.controls[i]).col, 0, full.cols - 1))
                << "dialog " << number << " control " << i;
    }
}

// What compaction must never do, on every template and several terminal
// sizes: make controls meet that stood apart, change their order, cut a
// caption or a label, or shrink a list below three rows of text.
TEST(ConsoleCompactLayout, CompactingKeepsOrderGapsAndTexts) {
    const std::pair<int, int> rooms[] = {{80, 22}, {79, 21}, {100, 28}, {60, 15}, {1, 1}};
    for (const auto& [number, t] : templates().dialogs) {
        const Placement full = placeControls(t, 1000, 1000);
        for (const auto& [cols, rows] : rooms) {
            const Placement p = placeControls(t, cols, rows);
            const std::string where = "dialog " + std::to_string(number) + " in " + std::to_string(cols) + "x" +
                                      std::to_string(rows);
            for (std::size_t i = 0; i < t.controls.size(); ++i) {
                const auto& c = t.controls[i];
                if (!c.styles.has(dialogs::style::WS_VISIBLE)) continue;
                const Cells& a = p.cells[i];
                EXPECT_GE(a.col, 0) << where;
                EXPECT_LE(a.col + a.cols, p.cols) << where << " control " << i;
                EXPECT_LE(a.row + a.rows, p.rows) << where << " control " << i;
                const auto kind = dialogs::kindOf(c);
                const int captionWidth = static_cast<int>(parseCaption(c.text).shown.size());
                if (kind == dialogs::ControlKind::PushButton && !c.text.empty()) {
                    EXPECT_GE(a.cols, std::min(full.cells[i].cols, captionWidth + 4)) << where << " " << c.text;
                }
                if (kind == dialogs::ControlKind::Static && c.id == -1 && a.rows == 1) {
                    EXPECT_GE(a.cols, std::min(full.cells[i].cols, captionWidth)) << where << " " << c.text;
                }
                if (kind == dialogs::ControlKind::ListBox) {
                    EXPECT_GE(a.rows, std::min(full.cells[i].rows, 3)) << where << " list " << c.id;
                }
                for (std::size_t j = i + 1; j < t.controls.size(); ++j) {
                    const auto& d = t.controls[j];
                    if (!d.styles.has(dialogs::style::WS_VISIBLE) || isFrame(c) || isFrame(d)) continue;
                    const Cells& b = p.cells[j];
                    const Cells& fa = full.cells[i];
                    const Cells& fb = full.cells[j];
                    if (!overlap(fa, fb)) {
                        EXPECT_FALSE(overlap(a, b)) << where << " controls " << i << " and " << j;
                    }
                    // Side by side on a row: still in that order, still apart.
                    const bool sameRow = fa.row < fb.row + fb.rows && fb.row < fa.row + fa.rows;
                    if (sameRow && fa.col + fa.cols < fb.col) {
                        EXPECT_LT(a.col + a.cols, b.col) << where << " controls " << i << " and " << j;
                    }
                    if (fa.row + fa.rows <= fb.row) {
                        EXPECT_LE(a.row + a.rows, b.row) << where << " controls " << i << " and " << j;
                    }
                }
            }
        }
    }
}

// The smallest case: a list between a frame and a button row gives its rows,
// after the blank margin, and the button row moves up with it.
TEST(ConsoleCompactLayout, AListGivesItsRowsAfterTheMargins) {
    const char* script = R"(1 DIALOG 0, 0, 120, 120
STYLE WS_POPUP | WS_CAPTION
CLASS "bordlg"
CAPTION "List"
FONT 8, "MS Sans Serif"
BEGIN
  CONTROL "", -1, "BorShade", BSS_GROUP | WS_VISIBLE, 4, 4, 112, 16
  CONTROL "Name", -1, "STATIC", SS_LEFT | WS_VISIBLE, 8, 8, 40, 8
  CONTROL "", 10, "LISTBOX", WS_VSCROLL | WS_VISIBLE, 4, 24, 112, 64
  CONTROL "&Go", 20, "BorBtn", BS_DEFPUSHBUTTON | WS_VISIBLE, 4, 96, 40, 14
END
)";
    const auto parsed = dialogs::parseResourceScript(script);
    ASSERT_TRUE(parsed.ok()) << parsed.errors.front();
    const auto& t = *parsed.find(1);
    struct Case {
        int rows;
        int listRows, buttonRow, height;
    } cases[] = {
        {15, 8, 12, 15},  // fits: as drawn
        {14, 8, 12, 14},  // the blank last row goes first
        {11, 7, 10, 11},  // then the blank rows, then the list's
        {6, 3, 6, 7},     // the list keeps three rows: the screen stays taller
    };
    for (const Case& c : cases) {
        const Placement p = placeControls(t, 30, c.rows);
        EXPECT_EQ(p.cells[2].rows, c.listRows) << c.rows;
        EXPECT_EQ(p.cells[3].row, c.buttonRow) << c.rows;
        EXPECT_EQ(p.rows, c.height) << c.rows;
    }
}

// ---------------------------------------------------------------- viewport

TEST(ConsoleViewport, AControlShowsAsItsKindAllows) {
    const Cells view{10, 5, 20, 8};  // columns 10..29, rows 5..12
    struct Case {
        Cells control;
        ViewFit fit;
        bool shown;
        Cells at;
        int skipCols, skipRows;
    } cases[] = {
        {{12, 6, 5, 1}, ViewFit::Whole, true, {2, 1, 5, 1}, 0, 0},    // inside
        {{27, 6, 5, 1}, ViewFit::Whole, false, {}, 0, 0},             // a button half out: not shown
        {{0, 0, 40, 20}, ViewFit::Cut, true, {0, 0, 20, 8}, 10, 5},   // a frame around the view: cut
        {{12, 3, 10, 6}, ViewFit::Shrink, true, {2, 0, 10, 4}, 0, 0},  // a list half above: its lower part
        {{0, 20, 5, 1}, ViewFit::Cut, false, {}, 0, 0},               // below
        {{5, 6, 30, 1}, ViewFit::Whole, true, {0, 1, 20, 1}, 0, 0},   // wider than the view: its part in it
    };
    for (const Case& c : cases) {
        const InView v = inView(c.control, c.fit, view);
        EXPECT_EQ(v.shown, c.shown) << c.control.col << "," << c.control.row;
        if (!c.shown) continue;
        EXPECT_EQ(v.at, c.at) << c.control.col << "," << c.control.row;
        EXPECT_EQ(v.skipCols, c.skipCols);
        EXPECT_EQ(v.skipRows, c.skipRows);
    }
}

TEST(ConsoleViewport, TheViewFollowsTheFocusAsLittleAsItTakes) {
    const Cells view{0, 0, 80, 22};
    struct Case {
        Cells from, target;
        int col, row;
    } cases[] = {
        {view, {70, 10, 8, 1}, 0, 0},               // in view: no move
        {view, {10, 22, 8, 1}, 0, 1},               // one row below: one row down
        {{0, 2, 80, 22}, {10, 0, 8, 1}, 0, 0},      // above: up to it
        {view, {78, 5, 12, 1}, 10, 0},              // past the right edge
        {view, {0, 10, 10, 40}, 0, 2},              // taller than the view: its top, within the dialog
    };
    for (const Case& c : cases) {
        const Cells v = scrollToShow(c.from, c.target, 90, 24);
        EXPECT_EQ(v.col, c.col) << c.target.col << "," << c.target.row;
        EXPECT_EQ(v.row, c.row) << c.target.col << "," << c.target.row;
        EXPECT_EQ(v.cols, 80);
        EXPECT_EQ(v.rows, 22);
    }
    // Moved by the wheel or keys: never past the dialog's edges.
    EXPECT_EQ(scrollBy(view, 0, 5, 90, 24).row, 2);
    EXPECT_EQ(scrollBy(view, -4, -1, 90, 24).col, 0);
}

// Frames that meet share their lines: the meeting points join as tees and
// crosses, whichever frame is drawn last; a rule that stops a cell short of
// an edge (less than a cell of gap in the template) joins it too.
TEST(ConsoleCompactLayout, FramesThatMeetJoinTheirLines) {
    const char* script = R"(1 DIALOG 0, 0, 40, 40
STYLE WS_POPUP | WS_CAPTION
CLASS "bordlg"
FONT 8, "MS Sans Serif"
BEGIN
  CONTROL "", -1, "BorShade", BSS_GROUP | WS_VISIBLE, 0, 0, 40, 24
  CONTROL "", -1, "BorShade", BSS_RGROUP | WS_VISIBLE, 0, 16, 40, 24
  CONTROL "", -1, "BorShade", BSS_VDIP | WS_VISIBLE, 16, 8, 8, 24
END
)";
    const auto parsed = dialogs::parseResourceScript(script);
    ASSERT_TRUE(parsed.ok()) << parsed.errors.front();
    const auto& t = *parsed.find(1);
    const FrameLines lines = frameLines(t, placeControls(t, 10, 5));
    std::vector<std::u32string> drawn;
    for (int row = 0; row < lines.rows; ++row) {
        std::u32string line;
        for (int col = 0; col < lines.cols; ++col) line += lineGlyph(lines.at(col, row));
        drawn.push_back(line);
    }
    const std::vector<std::u32string> expected = {
        U"┌────┬───┐",
        U"│    │   │",
        U"├────┼───┤",
        U"│    │   │",
        U"└────┴───┘",
    };
    EXPECT_EQ(drawn, expected);
}

}  // namespace
}  // namespace bbs::tui

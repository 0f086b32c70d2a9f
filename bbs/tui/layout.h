// Where a template's controls land on the terminal, and how their texts are
// shown there. Pure functions: the widgets only ask these.
#pragma once
#include <string>
#include <vector>

#include "bbs/dialogs/dialog.h"

namespace bbs::tui {

using dialogs::kUnitsPerColumn;
using dialogs::kUnitsPerRow;

// A rectangle of character cells, 0-based within the dialog's client area.
struct Cells {
    int col = 0, row = 0, cols = 1, rows = 1;
    bool operator==(const Cells& o) const {
        return col == o.col && row == o.row && cols == o.cols && rows == o.rows;
    }
};

// The client area a dialog of this size needs.
Cells dialogCells(const dialogs::Rect& dialog);

// The cells a rectangle covers; at least one of each.
Cells areaCells(const dialogs::Rect& r);

// Every cell a rectangle touches: frames and rules, so that the controls
// inside a frame keep clear of its lines.
Cells touchedCells(const dialogs::Rect& r);

// A one-line control (button, radio, check box, single-line edit, a short
// static) sits on the row through its middle, across its full width.
Cells lineCells(const dialogs::Rect& r);

// The cells a control of the template covers, by its kind: one row for the
// one-line controls, every touched cell for frames, a column for a vertical
// rule, the area for lists and multi-line edits.
Cells controlCells(const dialogs::ControlTemplate& c);

// A template's controls placed for the client area a terminal has.
struct Placement {
    std::vector<Cells> cells;  // by control index (invisible controls included)
    int cols = 1, rows = 1;    // the client area the placed controls need
    bool compact = false;      // some rows or columns were taken out
};

// The template's own cells when they fit cols x rows. Otherwise rows and
// columns that carry nothing are taken out until it fits, as few as needed:
// first those no control covers (margins, gaps between frames), then blank
// ones inside frames, then the inner rows of lists and multi-line edits
// (they scroll), which keep at least three rows of text. A column is never
// the last blank between two things on a row, so labels, fields and
// buttons never run together. What still does not fit is for the window's
// viewport to scroll.
Placement placeControls(const dialogs::DialogTemplate& t, int cols, int rows);

// ---- the viewport: a placed dialog larger than the terminal shows a part of
// itself, and that part follows the focus.

// What of a control a view shows. Frames are cut at the view's edges (and
// drawn shifted by `skipCols`/`skipRows`); lists, multi-line edits and
// statics become as short or narrow as the part in view; a button, check
// box or edit shows only when all of it is in view (or, wider than the whole
// view, the part in it).
struct InView {
    bool shown = false;
    Cells at;  // within the view, 0-based
    int skipCols = 0, skipRows = 0;  // frames: cells cut off at the top left
};
enum class ViewFit { Cut, Shrink, Whole };
InView inView(const Cells& control, ViewFit fit, const Cells& view);
ViewFit viewFitOf(const dialogs::ControlTemplate& c);

// The view, moved as little as it takes to show `target` (its top left
// first when it is larger than the view), kept within cols x rows.
Cells scrollToShow(const Cells& view, const Cells& target, int cols, int rows);
// The view moved by a number of cells, kept within cols x rows.
Cells scrollBy(const Cells& view, int dcols, int drows, int cols, int rows);

// The lines the frames and rules of a placed dialog draw, cell by cell, as
// the directions a line leaves each cell in. Where frames meet (a compact
// layout lays a frame's edge on the next one) the lines join: a tee or a
// cross instead of one corner drawn over another.
enum LineBits : unsigned char { kLineUp = 1, kLineDown = 2, kLineLeft = 4, kLineRight = 8 };
struct FrameLines {
    int cols = 0, rows = 0;
    std::vector<unsigned char> bits;  // by row, then column
    unsigned char at(int col, int row) const {
        return col < 0 || row < 0 || col >= cols || row >= rows ? 0 : bits[static_cast<std::size_t>(row * cols + col)];
    }
};
FrameLines frameLines(const dialogs::DialogTemplate& t, const Placement& p);
// The box-drawing character for a cell's lines; a blank for none.
char32_t lineGlyph(unsigned char bits);

// A caption with its '&' marks: the text to show, the position of the
// underlined letter (or -1), and that letter folded to lower case (or 0).
struct Caption {
    std::string shown;
    int hotkeyAt = -1;
    char hotkey = 0;
};
Caption parseCaption(const std::string& text);

// The text placed in a field of this width: cut at the width, and for a
// centred or right-aligned static, padded on the left.
enum class Align { Left, Center, Right };
int alignedStart(int textWidth, int fieldWidth, Align align);

// Text broken into rows of at most `width` cells at blanks (a word longer than
// a row is cut); the last of `maxRows` rows takes all that is left.
std::vector<std::string> wrapAtBlanks(const std::string& text, int width, int maxRows);

}  // namespace bbs::tui

#include "bbs/tui/layout.h"

#include <algorithm>

#include "bbs/dialogs/styles.h"

namespace bbs::tui {

namespace {
int ceilDiv(int a, int b) { return (a + b - 1) / b; }
}  // namespace

Cells dialogCells(const dialogs::Rect& dialog) {
    return {0, 0, std::max(1, ceilDiv(dialog.cx, kUnitsPerColumn)),
            std::max(1, ceilDiv(dialog.cy, kUnitsPerRow))};
}

Cells areaCells(const dialogs::Rect& r) {
    Cells c;
    c.col = r.x / kUnitsPerColumn;
    c.row = r.y / kUnitsPerRow;
    c.cols = std::max(1, (r.x + r.cx) / kUnitsPerColumn - c.col);
    c.rows = std::max(1, (r.y + r.cy) / kUnitsPerRow - c.row);
    return c;
}

Cells touchedCells(const dialogs::Rect& r) {
    Cells c;
    c.col = r.x / kUnitsPerColumn;
    c.row = r.y / kUnitsPerRow;
    c.cols = std::max(1, ceilDiv(r.x + r.cx, kUnitsPerColumn) - c.col);
    c.rows = std::max(1, ceilDiv(r.y + r.cy, kUnitsPerRow) - c.row);
    return c;
}

Cells lineCells(const dialogs::Rect& r) {
    Cells c = areaCells(r);
    c.row = (r.y + r.cy / 2) / kUnitsPerRow;
    c.rows = 1;
    return c;
}

Cells controlCells(const dialogs::ControlTemplate& c) {
    namespace st = dialogs::style;
    const dialogs::Rect& r = c.rect;
    switch (dialogs::kindOf(c)) {
        case dialogs::ControlKind::PushButton:
        case dialogs::ControlKind::CheckBox:
        case dialogs::ControlKind::RadioButton: return lineCells(r);
        case dialogs::ControlKind::Edit: return c.styles.has(st::ES_MULTILINE) ? areaCells(r) : lineCells(r);
        case dialogs::ControlKind::ListBox: return areaCells(r);
        case dialogs::ControlKind::Frame: {
            const std::uint32_t type = c.styles.value & st::BSS_TYPEMASK;
            if (type == st::BSS_HDIP || type == st::BSS_HBUMP) return lineCells(r);
            Cells at = touchedCells(r);
            if (type == st::BSS_VDIP || type == st::BSS_VBUMP) {
                at.col = (r.x + r.cx / 2) / kUnitsPerColumn;
                at.cols = 1;
            }
            return at;
        }
        case dialogs::ControlKind::Static:
        case dialogs::ControlKind::Other: break;
    }
    // A static of one or two rows is one line through its middle; taller ones
    // show their text from the top, wrapped at blanks.
    return r.cy <= 2 * kUnitsPerRow ? lineCells(r) : areaCells(r);
}

namespace {

// What a line (a row or a column) costs to take out: the cheapest go first.
enum Cost {
    kBlank = 0,      // no control covers it
    kPadding = 1,    // blank inside a frame, or a button's room beyond its caption
    kScrolls = 2,    // an inner line of a list or multi-line edit, or of a value
    kShareLine = 3,  // a frame's edge laid on the frame line next to it
    kKeep = -1,
};

// How a placed control may give up rows or columns to a compact layout.
struct Box {
    Cells at;
    bool frame = false;  // a frame or rule: drawn as lines
    bool rule = false;   // a rule: one line, drawn along its length
    Cost across = kKeep, down = kKeep;  // what its inner lines cost
    int minCols = 1, minRows = 1;
};

// The axis a line runs across: `down` lines are rows.
int& from(Cells& c, bool down) { return down ? c.row : c.col; }
int& size(Cells& c, bool down) { return down ? c.rows : c.cols; }
int from(const Cells& c, bool down) { return down ? c.row : c.col; }
int size(const Cells& c, bool down) { return down ? c.rows : c.cols; }

Box boxOf(const dialogs::ControlTemplate& c, const Cells& at) {
    namespace st = dialogs::style;
    Box b;
    b.at = at;
    const dialogs::ControlKind kind = dialogs::kindOf(c);
    switch (kind) {
        case dialogs::ControlKind::Frame: {
            const std::uint32_t type = c.styles.value & st::BSS_TYPEMASK;
            const bool horizontal = type == st::BSS_HDIP || type == st::BSS_HBUMP;
            const bool vertical = type == st::BSS_VDIP || type == st::BSS_VBUMP;
            b.frame = true;
            b.rule = horizontal || vertical;
            b.across = vertical ? kKeep : kPadding;
            b.down = horizontal ? kKeep : kPadding;
            b.minCols = b.minRows = 2;
            break;
        }
        case dialogs::ControlKind::ListBox:
        case dialogs::ControlKind::Edit:
            if (kind == dialogs::ControlKind::Edit && !c.styles.has(st::ES_MULTILINE)) break;
            b.across = b.down = kScrolls;
            // Three rows of text, with room for a border and a horizontal scroll bar.
            b.minRows = 3 + (c.styles.has(st::WS_BORDER) ? 2 : 0) +
                        (c.styles.has(st::WS_HSCROLL) || c.styles.has(st::LBS_MULTICOLUMN) ? 1 : 0);
            b.minCols = 12;
            break;
        case dialogs::ControlKind::PushButton: {
            // A button keeps its caption between its marks: "[ Text ]".
            std::string caption = c.text;
            if (caption.empty()) caption = dialogs::standardFace(c.id);
            b.across = kPadding;
            b.minCols = static_cast<int>(parseCaption(caption).shown.size()) + 4;
            break;
        }
        case dialogs::ControlKind::Static:
            if (at.rows != 1) break;
            b.across = kScrolls;
            // A value the plug-in fills in (it has an id) keeps three quarters
            // of its width; a label keeps its text.
            if (c.id != -1)
                b.minCols = std::max(8, at.cols * 3 / 4);
            else
                b.minCols = std::max(1, static_cast<int>(parseCaption(c.text).shown.size()));
            break;
        default: break;
    }
    return b;
}

bool covers(const Cells& c, int col, int row) {
    return col >= c.col && col < c.col + c.cols && row >= c.row && row < c.row + c.rows;
}

// Whether a cell holds a frame's line that runs along the axis (a row of a
// frame's top or bottom edge, or a horizontal rule, when `down`).
bool frameLineAt(const std::vector<Box>& boxes, int col, int row, bool down) {
    for (const Box& b : boxes) {
        if (!b.frame || !covers(b.at, col, row)) continue;
        if (b.rule) {
            if (size(b.at, down) == 1) return true;
            continue;
        }
        const int k = down ? row : col;
        if (k == from(b.at, down) || k == from(b.at, down) + size(b.at, down) - 1) return true;
    }
    return false;
}

int coveredBy(const std::vector<Box>& boxes, int col, int row) {
    int n = 0;
    for (const Box& b : boxes) n += covers(b.at, col, row) ? 1 : 0;
    return n;
}

// Something drawn in a cell: a control's own cells, a frame's line, a rule.
bool solid(const std::vector<Box>& boxes, int col, int row) {
    for (const Box& b : boxes) {
        if (!covers(b.at, col, row)) continue;
        if (!b.frame || b.rule) return true;
        if (col == b.at.col || col == b.at.col + b.at.cols - 1 || row == b.at.row || row == b.at.row + b.at.rows - 1)
            return true;
    }
    return false;
}

// What taking line k out costs for one box.
Cost costFor(const std::vector<Box>& boxes, const Box& b, int k, bool down, int extent, int otherSize) {
    const int first = from(b.at, down), n = size(b.at, down);
    if (k < first || k >= first + n) return kBlank;
    const Cost inner = down ? b.down : b.across;
    if (inner != kKeep && k != first && k != first + n - 1 && n > (down ? b.minRows : b.minCols)) return inner;
    // A frame's last edge may lie on the frame line that follows it (or on a
    // gap between frames, where its edge then joins them).
    if (b.frame && !b.rule && k == first + n - 1 && k + 1 < extent && n > 2) {
        const int alongFrom = from(b.at, !down), alongSize = size(b.at, !down);
        for (int j = alongFrom; j < alongFrom + alongSize && j < otherSize; ++j) {
            const int col = down ? j : k + 1, row = down ? k + 1 : j;
            if (!frameLineAt(boxes, col, row, down) && coveredBy(boxes, col, row) > 0) return kKeep;
        }
        return kShareLine;
    }
    return kKeep;
}

Cost lineCost(const std::vector<Box>& boxes, int k, bool down, int extent, int otherSize) {
    Cost cost = kBlank;
    for (const Box& b : boxes) {
        const Cost c = costFor(boxes, b, k, down, extent, otherSize);
        if (c == kKeep) return kKeep;
        cost = std::max(cost, c);
    }
    if (!down) {
        // The last blank between two things on a row keeps them apart.
        for (int row = 0; row < otherSize; ++row)
            if (!solid(boxes, k, row) && solid(boxes, k - 1, row) && solid(boxes, k + 1, row)) return kKeep;
    }
    return cost;
}

void takeOut(std::vector<Box>& boxes, int k, bool down) {
    for (Box& b : boxes) {
        int& first = from(b.at, down);
        int& n = size(b.at, down);
        if (first > k) --first;
        else if (k < first + n - 1) --n;
        // A frame whose last edge went keeps its size: it now ends on the next line.
    }
}

// Takes lines out along one axis until `extent` is no more than `room`.
bool compact(std::vector<Box>& boxes, int& extent, int room, bool down, int otherSize) {
    bool changed = false;
    while (extent > room) {
        int best = -1;
        Cost bestCost = kKeep;
        for (int k = extent - 1; k >= 0; --k) {
            const Cost c = lineCost(boxes, k, down, extent, otherSize);
            if (c != kKeep && (bestCost == kKeep || c < bestCost)) best = k, bestCost = c;
        }
        if (best < 0) break;
        takeOut(boxes, best, down);
        --extent;
        changed = true;
    }
    return changed;
}

}  // namespace

Placement placeControls(const dialogs::DialogTemplate& t, int cols, int rows) {
    Placement p;
    const Cells client = dialogCells(t.rect);
    p.cols = client.cols;
    p.rows = client.rows;
    std::vector<Box> boxes;
    std::vector<int> boxOfControl(t.controls.size(), -1);
    for (std::size_t i = 0; i < t.controls.size(); ++i) {
        const auto& c = t.controls[i];
        Cells at = controlCells(c);
        // Controls reaching past the dialog are cut at its edge.
        at.col = std::clamp(at.col, 0, client.cols - 1);
        at.row = std::clamp(at.row, 0, client.rows - 1);
        at.cols = std::clamp(at.cols, 1, client.cols - at.col);
        at.rows = std::clamp(at.rows, 1, client.rows - at.row);
        p.cells.push_back(at);
        if (!c.styles.has(dialogs::style::WS_VISIBLE)) continue;
        boxOfControl[i] = static_cast<int>(boxes.size());
        boxes.push_back(boxOf(c, at));
    }
    // Rows first: a dialog too tall is the common case, and columns are
    // judged on the rows that stay.
    const bool down = compact(boxes, p.rows, rows, true, p.cols);
    const bool across = compact(boxes, p.cols, cols, false, p.rows);
    p.compact = down || across;
    for (std::size_t i = 0; i < t.controls.size(); ++i)
        if (boxOfControl[i] >= 0) p.cells[i] = boxes[static_cast<std::size_t>(boxOfControl[i])].at;
    return p;
}

ViewFit viewFitOf(const dialogs::ControlTemplate& c) {
    switch (dialogs::kindOf(c)) {
        case dialogs::ControlKind::Frame: return ViewFit::Cut;
        case dialogs::ControlKind::ListBox: return ViewFit::Shrink;
        case dialogs::ControlKind::Edit:
            return c.styles.has(dialogs::style::ES_MULTILINE) ? ViewFit::Shrink : ViewFit::Whole;
        case dialogs::ControlKind::Static:
        case dialogs::ControlKind::Other: return ViewFit::Shrink;
        default: return ViewFit::Whole;
    }
}

InView inView(const Cells& control, ViewFit fit, const Cells& view) {
    InView v;
    const int c0 = std::max(control.col, view.col), c1 = std::min(control.col + control.cols, view.col + view.cols);
    const int r0 = std::max(control.row, view.row), r1 = std::min(control.row + control.rows, view.row + view.rows);
    if (c0 >= c1 || r0 >= r1) return v;
    // A control wider than the whole view shows the part in it.
    if (fit == ViewFit::Whole && control.cols > view.cols) fit = ViewFit::Shrink;
    if (fit == ViewFit::Whole && (c0 != control.col || c1 != control.col + control.cols || r0 != control.row ||
                                  r1 != control.row + control.rows))
        return v;
    v.shown = true;
    v.at = {c0 - view.col, r0 - view.row, c1 - c0, r1 - r0};
    if (fit == ViewFit::Cut) {
        v.skipCols = c0 - control.col;
        v.skipRows = r0 - control.row;
    }
    return v;
}

namespace {
int clampStart(int start, int size, int extent) { return std::clamp(start, 0, std::max(0, extent - size)); }
}  // namespace

Cells scrollToShow(const Cells& view, const Cells& target, int cols, int rows) {
    Cells v = view;
    auto follow = [](int& start, int size, int from, int length) {
        if (from + length > start + size) start = from + length - size;
        if (from < start || length > size) start = from;
    };
    follow(v.col, v.cols, target.col, target.cols);
    follow(v.row, v.rows, target.row, target.rows);
    v.col = clampStart(v.col, v.cols, cols);
    v.row = clampStart(v.row, v.rows, rows);
    return v;
}

Cells scrollBy(const Cells& view, int dcols, int drows, int cols, int rows) {
    Cells v = view;
    v.col = clampStart(v.col + dcols, v.cols, cols);
    v.row = clampStart(v.row + drows, v.rows, rows);
    return v;
}

FrameLines frameLines(const dialogs::DialogTemplate& t, const Placement& p) {
    namespace st = dialogs::style;
    FrameLines lines;
    lines.cols = p.cols;
    lines.rows = p.rows;
    lines.bits.assign(static_cast<std::size_t>(p.cols * p.rows), 0);
    auto add = [&](int col, int row, unsigned char bits) {
        if (col >= 0 && row >= 0 && col < p.cols && row < p.rows)
            lines.bits[static_cast<std::size_t>(row * p.cols + col)] |= bits;
    };
    // Along a row from c0 to c1, or down a column from r0 to r1.
    auto across = [&](int row, int c0, int c1) {
        for (int c = c0; c <= c1; ++c)
            add(c, row, static_cast<unsigned char>((c > c0 ? kLineLeft : 0) | (c < c1 ? kLineRight : 0)));
    };
    auto down = [&](int col, int r0, int r1) {
        for (int r = r0; r <= r1; ++r)
            add(col, r, static_cast<unsigned char>((r > r0 ? kLineUp : 0) | (r < r1 ? kLineDown : 0)));
    };
    std::vector<Cells> verticals, horizontals;  // the rules, joined below once every line is in
    for (std::size_t i = 0; i < t.controls.size() && i < p.cells.size(); ++i) {
        const auto& c = t.controls[i];
        if (!c.styles.has(st::WS_VISIBLE) || dialogs::kindOf(c) != dialogs::ControlKind::Frame) continue;
        const Cells& a = p.cells[i];
        const int c1 = a.col + a.cols - 1, r1 = a.row + a.rows - 1;
        const std::uint32_t type = c.styles.value & st::BSS_TYPEMASK;
        if (type == st::BSS_VDIP || type == st::BSS_VBUMP) {
            down(a.col, a.row, r1);
            verticals.push_back({a.col, a.row, 1, r1 - a.row + 1});
        } else if (type == st::BSS_HDIP || type == st::BSS_HBUMP || a.cols < 2 || a.rows < 2) {
            across(a.row, a.col, c1);
            if (type == st::BSS_HDIP || type == st::BSS_HBUMP) horizontals.push_back({a.col, a.row, c1 - a.col + 1, 1});
        } else {
            across(a.row, a.col, c1);
            across(r1, a.col, c1);
            down(a.col, a.row, r1);
            down(c1, a.row, r1);
        }
    }
    // A rule that ends in the cell next to a line across its way (the gap the
    // template leaves is less than a cell) meets it in a tee, instead of
    // stopping against it.
    const auto joins = [&](int col, int row, unsigned char across) { return (lines.at(col, row) & across) != 0; };
    for (const Cells& v : verticals) {
        const int r1 = v.row + v.rows - 1;
        if (joins(v.col, v.row - 1, kLineLeft | kLineRight)) add(v.col, v.row - 1, kLineDown), add(v.col, v.row, kLineUp);
        if (joins(v.col, r1 + 1, kLineLeft | kLineRight)) add(v.col, r1 + 1, kLineUp), add(v.col, r1, kLineDown);
    }
    for (const Cells& h : horizontals) {
        const int c1 = h.col + h.cols - 1;
        if (joins(h.col - 1, h.row, kLineUp | kLineDown)) add(h.col - 1, h.row, kLineRight), add(h.col, h.row, kLineLeft);
        if (joins(c1 + 1, h.row, kLineUp | kLineDown)) add(c1 + 1, h.row, kLineLeft), add(c1, h.row, kLineRight);
    }
    return lines;
}

char32_t lineGlyph(unsigned char bits) {
    const bool up = bits & kLineUp, dn = bits & kLineDown, lf = bits & kLineLeft, rt = bits & kLineRight;
    if ((up || dn) && (lf || rt)) {
        if (up && dn && lf && rt) return U'\u253c';  // ┼
        if (up && dn) return lf ? U'\u2524' : U'\u251c';  // ┤ ├
        if (lf && rt) return dn ? U'\u252c' : U'\u2534';  // ┬ ┴
        if (dn) return rt ? U'\u250c' : U'\u2510';  // ┌ ┐
        return rt ? U'\u2514' : U'\u2518';          // └ ┘
    }
    if (up || dn) return U'\u2502';  // │
    if (lf || rt) return U'\u2500';  // ─
    return U' ';
}

Caption parseCaption(const std::string& text) {
    Caption c;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && c.hotkeyAt < 0) {
                c.hotkeyAt = static_cast<int>(c.shown.size());
                char ch = text[i];
                c.hotkey = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
            }
        }
        c.shown.push_back(text[i]);
    }
    return c;
}

int alignedStart(int textWidth, int fieldWidth, Align align) {
    if (textWidth >= fieldWidth) return 0;
    switch (align) {
        case Align::Center: return (fieldWidth - textWidth) / 2;
        case Align::Right: return fieldWidth - textWidth;
        case Align::Left: break;
    }
    return 0;
}

std::vector<std::string> wrapAtBlanks(const std::string& text, int width, int maxRows) {
    std::vector<std::string> rows;
    const std::size_t w = static_cast<std::size_t>(std::max(1, width));
    std::string rest = text;
    while (static_cast<int>(rows.size()) < maxRows && !rest.empty()) {
        if (rest.size() <= w || static_cast<int>(rows.size()) == maxRows - 1) {
            rows.push_back(rest);
            break;
        }
        std::size_t cut = rest.rfind(' ', w);
        if (cut == std::string::npos || cut == 0) cut = w;
        rows.push_back(rest.substr(0, cut));
        rest = rest.substr(cut);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    }
    return rows;
}

}  // namespace bbs::tui

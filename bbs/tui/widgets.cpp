/*
 * Draws a dialog's controls in terminal cells and turns a mouse cell back into a text offset, list
 * row or scroll bar part. A widget holds little besides its index: text, focus, caret and
 * selection are read from the live controls and the model at every paint, while keys and mouse
 * events are passed on to the window's host. What paint() shows, view() measures and hit() decodes
 * must follow the same geometry, so a change to one usually means a change to the others. The
 * multi-line edit keeps its first shown line here: paint() sets it and hit() reads it. Painted
 * text takes one cell per byte, which lets offsets and columns convert by plain addition.
 */
#include "bbs/tui/widgets.h"

#include <algorithm>

#include "bbs/dialogs/styles.h"
#include "bbs/tui/palette.h"
#include "bbs/tui/window.h"

namespace bbs::tui {

using finalcut::FColor;
using finalcut::FKey;
using finalcut::FPoint;
using finalcut::FString;
namespace st = dialogs::style;

// A control byte becomes the letter of its caret form: 1 gives 'A', 9 gives 'I', 27 gives '['.
// Byte 0 gives '@', so a result of zero can stand for "show the byte as it is". 127 to 159 share
// '?'.
char caretLetter(unsigned char byte) {
    if (byte < 32) return static_cast<char>('@' + byte);
    return byte >= 127 && byte < 160 ? '?' : '\0';
}

// Control bytes grow to two characters here, so offsets into the result do not match offsets into
// `text`. Where the two must match, put() draws a single reversed letter instead.
std::string caretForms(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char ch : text) {
        if (const char letter = caretLetter(ch)) {
            out += '^';
            out += letter;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

FString shownText(const std::string& text) {
    std::wstring wide;
    // The byte goes through unsigned char so that those from 0x80 up widen to 0x80..0xff and not
    // to negative values.
    for (unsigned char ch : caretForms(text)) wide.push_back(static_cast<wchar_t>(ch));
    return FString(wide);
}

namespace {

// Signed sizes, since the layout sums below subtract from them and may drop under zero before they
// are clamped.
int width(const finalcut::FWidget& w) { return static_cast<int>(w.getWidth()); }
int height(const finalcut::FWidget& w) { return static_cast<int>(w.getHeight()); }


}  // namespace

// ---------------------------------------------------------------- base

ControlWidget::ControlWidget(ConsoleWindow& window, std::size_t index)
    : finalcut::FWidget(&window), window_(window), index_(index) {
    // The model keeps the focus; the toolkit's focus only places the terminal cursor.
    setFocusable(live().canFocus());
    ignorePadding(false);
}

// Looked up by index at each call, so no reference to a control is held between events. The index
// must stay valid for the window's control list.
dialogs::LiveControl& ControlWidget::live() const { return window_.live().controls()[index_]; }
const dialogs::Interaction& ControlWidget::model() const { return window_.model(); }
// Asks the model, not the toolkit: the colours follow the model's focus even if the toolkit's
// differs.
bool ControlWidget::focused() const { return model().focus() == index_; }

// The base answer names just the control. Edits add a text offset and lists a row or a scroll bar
// part, starting from this event.
dialogs::MouseEvent ControlWidget::hit(const FPoint&) const {
    dialogs::MouseEvent e;
    e.control = index_;
    return e;
}

// Keys are not interpreted here, whatever the control. Accepting the event marks it as handled for
// the toolkit.
void ControlWidget::onKeyPress(finalcut::FKeyEvent* ev) {
    window_.host().keyArrived(ev->key());
    ev->accept();
}

// Events carry the cell within the widget; the window finds the control by the terminal's cell.
FPoint ControlWidget::terminalCell(const FPoint& local) const { return getTermPos() + local - FPoint{1, 1}; }

void ControlWidget::onMouseDown(finalcut::FMouseEvent* ev) {
    if (ev->getButton() != finalcut::MouseButton::Left) return;
    // The host gets the terminal's cell, not the widget's, because it is the window that looks up
    // which control lies there.
    window_.host().mouseArrived({dialogs::MouseAction::Click, terminalCell(ev->getPos())});
}

void ControlWidget::onMouseDoubleClick(finalcut::FMouseEvent* ev) {
    if (ev->getButton() != finalcut::MouseButton::Left) return;
    window_.host().mouseArrived({dialogs::MouseAction::DoubleClick, terminalCell(ev->getPos())});
}

void ControlWidget::onWheel(finalcut::FWheelEvent* ev) {
    const auto action = ev->getWheel() == finalcut::MouseWheel::Up ? dialogs::MouseAction::WheelUp
                                                                   : dialogs::MouseAction::WheelDown;
    window_.host().mouseArrived({action, terminalCell(ev->getPos())});
}

// Nothing is painted until the window is attached, as every paint() reads the model or the live
// controls through it.
void ControlWidget::draw() {
    if (window_.attached()) paint();
}

// Writes at a 1-based cell in the current colours, cut at the right edge: in a widget 10 wide,
// column 8 leaves room for 3 bytes. Rows outside the widget are dropped, but the left edge is not
// clipped, so `col` must be at least 1. A control byte takes one cell, as a reversed letter, which
// keeps offsets and columns in step.
void ControlWidget::put(int col, int row, const std::string& text) {
    const int room = width(*this) - col + 1;
    if (room <= 0 || row < 1 || row > height(*this)) return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(room));
    std::wstring plain;
    print() << FPoint{col, row};
    for (std::size_t i = 0; i < n; ++i) {
        const char letter = caretLetter(static_cast<unsigned char>(text[i]));
        if (!letter) {
            plain.push_back(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
            continue;
        }
        // The plain run collected so far must go out before the reversed letter, or the characters
        // would appear out of order and in the wrong attribute.
        if (!plain.empty()) print() << FString(plain);
        plain.clear();
        setReverse(true);
        print() << static_cast<wchar_t>(letter);
        setReverse(false);
    }
    if (!plain.empty()) print() << FString(plain);
}

// Leaves its colours set, and callers count on that: the push button and the edits write their
// text straight after it without another setColor().
void ControlWidget::fill(int row, FColor fg, FColor bg) {
    setColor(fg, bg);
    put(1, row, std::string(static_cast<std::size_t>(width(*this)), ' '));
}

// ---------------------------------------------------------------- push button

std::string PushButtonWidget::caption() const {
    const auto& c = live();
    // Ids 6 and 7 get a caption only when the control has none. The control's own text stays
    // empty, and the '&' is resolved by parseCaption() like any other.
    if (c.text.empty() && c.id() == 6) return "&Yes";
    if (c.text.empty() && c.id() == 7) return "&No";
    return c.text;
}

void PushButtonWidget::paint() {
    const Palette& pal = palette();
    unsetVisibleCursor();
    const Caption cap = parseCaption(caption());
    const bool focused = this->focused();
    const FColor fg = focused ? pal.focusText : pal.text;
    const FColor bg = focused ? pal.focus : pal.button;
    fill(1, fg, bg);
    // The button Enter presses now is marked with double angle quotes.
    const bool isDefault = model().defaultButton() == index_;
    const int w = width(*this);
    const int textWidth = static_cast<int>(cap.shown.size());
    // The angle quotes are single bytes, so size() is also their width in cells, as the sums below
    // need.
    std::string open = isDefault ? "\xbb" : "[", close = isDefault ? "\xab" : "]";
    // Three layouts by room. "OK" in 10 cells has blanks inside the marks: total 6, opening mark
    // at column 3, text at 5, closing part from 7. In 5 cells it is "[OK]" from column 1, and in 3
    // cells the bare text.
    const bool spaced = textWidth + 4 <= w;
    if (textWidth + 2 > w) open = close = "";  // too narrow for the marks: the text alone
    const int total = textWidth + static_cast<int>(open.size() + close.size()) + (spaced ? 2 : 0);
    // A caption wider than the button would give a negative margin; held at zero, it starts in
    // column 1 and put() cuts its end.
    int col = 1 + std::max(0, (w - total) / 2);
    put(col, 1, open + (spaced ? " " : ""));
    col += static_cast<int>(open.size()) + (spaced ? 1 : 0);
    put(col, 1, cap.shown);
    if (cap.hotkeyAt >= 0) {
        setColor(focused ? pal.focusHotkey : pal.hotkey, bg);
        // The letter is written again over the caption in its own colour; the normal pair is then
        // restored for the closing mark.
        put(col + cap.hotkeyAt, 1, cap.shown.substr(static_cast<std::size_t>(cap.hotkeyAt), 1));
        setColor(fg, bg);
    }
    put(col + textWidth, 1, (spaced ? " " : "") + close);
}

// ---------------------------------------------------------------- check boxes and radio buttons

void CheckWidget::paint() {
    const Palette& pal = palette();
    unsetVisibleCursor();
    const auto& c = live();
    const bool radio = c.kind == dialogs::ControlKind::RadioButton;
    const Caption cap = parseCaption(c.text);
    const bool focused = this->focused();
    const FColor fg = focused ? pal.focusText : pal.text;
    const FColor bg = focused ? pal.focus : pal.face;
    // The row is cleared in the face colours even with the focus, so the focus colour covers the
    // caption alone and the mark stays as it is.
    fill(1, pal.text, pal.face);
    std::string mark = radio ? (c.checked ? "(\xb7)" : "( )") : (c.checked ? "[X]" : "[ ]");
    if (radio && c.checked) mark = "(*)";
    setColor(pal.text, pal.face);
    put(1, 1, mark + " ");
    setColor(fg, bg);
    // Column 5 follows the three cells of the mark and one blank; the hotkey below is placed from
    // the same column.
    put(5, 1, cap.shown);
    if (cap.hotkeyAt >= 0) {
        setColor(focused ? pal.focusHotkey : pal.hotkey, bg);
        put(5 + cap.hotkeyAt, 1, cap.shown.substr(static_cast<std::size_t>(cap.hotkeyAt), 1));
    }
}

// ---------------------------------------------------------------- statics

void StaticWidget::paint() {
    const Palette& pal = palette();
    unsetVisibleCursor();
    const auto& c = live();
    const std::uint32_t type = c.style() & st::SS_TYPEMASK;
    const Align align = type == st::SS_CENTER ? Align::Center : type == st::SS_RIGHT ? Align::Right : Align::Left;
    const Caption cap = parseCaption(c.text);
    const int w = width(*this), h = height(*this);
    setColor(pal.text, pal.face);
    // The last row takes all the remaining text and may be longer than the width. put() cuts it,
    // and the length test below decides on the ellipsis.
    const std::vector<std::string> rows = wrapAtBlanks(cap.shown, w, h);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const int start = alignedStart(static_cast<int>(rows[r].size()), w, align);
        put(1 + start, 1 + r, rows[r]);
        // A value longer than its box ends in an ellipsis, as a list's row does, so it is not taken for whole.
        if (static_cast<int>(rows[r].size()) > w && w > 1) print() << FPoint{w, 1 + r} << L'\u2026';
        // The hotkey's position counts from the start of the whole caption, so it serves as an
        // index into the first row alone. A letter beyond that row keeps the text colour.
        if (r == 0 && cap.hotkeyAt >= 0 && cap.hotkeyAt < static_cast<int>(rows[r].size())) {
            setColor(pal.hotkey, pal.face);
            put(1 + start + cap.hotkeyAt, 1, rows[r].substr(static_cast<std::size_t>(cap.hotkeyAt), 1));
            setColor(pal.text, pal.face);
        }
    }
}

// ---------------------------------------------------------------- frames and rules

void FrameWidget::paint() {
    const Palette& pal = palette();
    unsetVisibleCursor();
    const auto& c = live();
    const std::uint32_t type = c.style() & st::BSS_TYPEMASK;
    // The frame's own size: the window's view may show only part of it.
    const int w = cells().cols, h = cells().rows;
    // A raised frame has its light edge at the top left and its dark edge at the bottom right;
    // other frames have them the other way round.
    const bool raised = type == st::BSS_RGROUP;
    const FColor topLeft = raised ? pal.light : pal.shadow;
    const FColor bottomRight = raised ? pal.shadow : pal.light;
    // Each cell shows the lines of every frame through it, so that frames
    // laid on each other join.
    auto at = [&](int col, int row, FColor fg) {
        // `col` and `row` count from 1 within the whole frame, x and y within the part in view.
        // With two columns cut off, frame column 3 lands in column 1, and columns 1 and 2 are
        // dropped by the test below.
        const int x = col - skipCols_, y = row - skipRows_;
        if (x < 1 || y < 1 || x > width(*this) || y > height(*this)) return;
        // The window's lines are addressed from 0 in the dialog's own cells, hence the minus one.
        // The frame's full position is used, so the glyph does not change as the view moves.
        const unsigned char lines = window_.frameLineAt(cells().col + col - 1, cells().row + row - 1);
        setColor(fg, pal.face);
        print() << FPoint{x, y} << static_cast<wchar_t>(lineGlyph(lines));
    };
    // Rules are one line of a single colour, without a lit and a shaded side.
    if (type == st::BSS_HDIP || type == st::BSS_HBUMP) {
        for (int x = 1; x <= w; ++x) at(x, 1, pal.shadow);
        return;
    }
    if (type == st::BSS_VDIP || type == st::BSS_VBUMP) {
        for (int y = 1; y <= h; ++y) at(1, y, pal.shadow);
        return;
    }
    // Too thin for four separate edges: the cells of the first row are drawn and nothing else.
    if (w < 2 || h < 2) {
        for (int x = 1; x <= w; ++x) at(x, 1, topLeft);
        return;
    }
    // The edges stop short of the corners, which are drawn once afterwards in a colour of their
    // own.
    for (int x = 2; x < w; ++x) {
        at(x, 1, topLeft);
        at(x, h, bottomRight);
    }
    for (int y = 2; y < h; ++y) {
        at(1, y, topLeft);
        at(w, y, bottomRight);
    }
    at(1, 1, topLeft);
    at(w, 1, topLeft);
    // The bottom left corner belongs to the top left colour; of the four corners, just the bottom
    // right takes the other.
    at(1, h, topLeft);
    at(w, h, bottomRight);
    // Comes after the lines because it overwrites part of them. Once the top row is out of view
    // there is no line to carry a caption.
    if (!c.text.empty() && skipRows_ == 0) {  // a captioned frame shows its caption in the top line
        setColor(pal.text, pal.face);
        const std::string caption = " " + parseCaption(c.text).shown + " ";
        // The caption begins in the frame's third column. With five columns cut off, `from` is -2,
        // so its first three characters are dropped and the rest starts at column 1.
        const int from = 3 - skipCols_;
        if (from >= 1)
            put(from, 1, caption);
        else if (1 - from < static_cast<int>(caption.size()))
            put(1, 1, caption.substr(static_cast<std::size_t>(1 - from)));
    }
}

// ---------------------------------------------------------------- single-line edit

namespace {

// Draws the selected part [from, to) of a row of text shown from `first`, `width` cells wide.
struct SelectionRun {
    // The column counts from 1, ready for put().
    int col = 0;
    std::string text;
};
// Intersects the selection with the shown window and the text. With `first` 4 and a width of 10, a
// selection of 6 to 8 gives two characters at column 3, and one of 2 to 8 gives four at column 1.
// An empty selection, or one wholly out of view, gives nothing.
std::optional<SelectionRun> selectedRun(const std::string& shown, std::size_t first, std::size_t width,
                                        std::size_t from, std::size_t to) {
    const std::size_t a = std::max(from, first), b = std::min({to, first + width, shown.size()});
    if (a >= b) return std::nullopt;
    return SelectionRun{1 + static_cast<int>(a - first), shown.substr(a, b - a)};
}

}  // namespace

// With 5 as the first shown offset, a click in column 3 gives offset 7. The result is not limited
// to the text's length, so a click right of the text gives an offset past its end.
dialogs::MouseEvent EditWidget::hit(const FPoint& at) const {
    dialogs::MouseEvent e = ControlWidget::hit(at);
    e.offset = model().firstShown(index_) + static_cast<std::size_t>(std::max(0, at.getX() - 1));
    return e;
}

// Columns and rows of text in view. Never less than one, however narrow the widget gets.
std::optional<std::pair<int, int>> EditWidget::view() const { return std::make_pair(std::max(1, width(*this)), 1); }

void EditWidget::paint() {
    const Palette& pal = palette();
    const std::string shown = live().shownText();
    const std::size_t w = static_cast<std::size_t>(std::max(1, width(*this)));
    const bool focused = this->focused();
    // Clamped to the text's length, since substr() throws when its start lies past the end.
    const std::size_t first = std::min(model().firstShown(index_), shown.size());
    const FColor fg = focused ? pal.focusText : pal.text;
    const FColor bg = focused ? pal.focus : pal.field;
    fill(1, fg, bg);
    put(1, 1, shown.substr(first, w));
    if (!focused) {
        unsetVisibleCursor();
        return;
    }
    const auto [from, to] = model().selection(index_);
    // The selected part is painted over the text already there, so it has to come after the plain
    // put().
    if (auto run = selectedRun(shown, first, w, from, to)) {
        setColor(pal.selectionText, pal.selection);
        put(run->col, 1, run->text);
    }
    // A whole text selected shows from its start, which may leave the caret at its end out of view.
    const std::size_t caret = std::min(model().caret(index_), shown.size());
    if (caret < first || caret >= first + w) {
        unsetVisibleCursor();
        return;
    }
    setVisibleCursor(true);
    // The caret may stand one past the last character, which is why it was clamped to size() and
    // not to the last index.
    setCursorPos(FPoint{1 + static_cast<int>(caret - first), 1});
}

// ---------------------------------------------------------------- multi-line edit

std::optional<std::pair<int, int>> MultiEditWidget::view() const {
    // One column stays free at the right for the caret after a full line.
    return std::make_pair(std::max(1, width(*this) - 1), std::max(1, height(*this)));
}

// Uses the first line as the last paint() left it, so the hit matches what is on the screen.
// Clicks below the text go to the last line and clicks right of a line to its end: for a line
// starting at 20 with 5 characters, column 9 gives offset 25. The model must supply at least one
// line.
dialogs::MouseEvent MultiEditWidget::hit(const FPoint& at) const {
    dialogs::MouseEvent e = ControlWidget::hit(at);
    const auto ls = model().lines(index_);
    const std::size_t l = std::min(ls.size() - 1, top_ + static_cast<std::size_t>(std::max(0, at.getY() - 1)));
    e.offset = ls[l].start + std::min(ls[l].length, static_cast<std::size_t>(std::max(0, at.getX() - 1)));
    return e;
}

void MultiEditWidget::paint() {
    const Palette& pal = palette();
    const auto ls = model().lines(index_);
    const std::string& text = live().text;
    const std::size_t caret = std::min(model().caret(index_), text.size());
    // The caret's line is the last one starting at or before it, so a caret exactly on a line's
    // start belongs to that line and not to the end of the one above. This needs the lines in
    // ascending order.
    std::size_t line = 0;
    for (std::size_t k = 0; k < ls.size(); ++k)
        if (ls[k].start <= caret) line = k;
    const std::size_t h = static_cast<std::size_t>(std::max(1, height(*this)));
    const bool focused = this->focused();
    // Away from the focus it shows its first lines, as a one-line edit shows its start.
    if (!focused) top_ = 0;
    if (focused && line < top_) top_ = line;
    if (focused && line >= top_ + h) top_ = line - h + 1;
    // The text may have become shorter since the last paint.
    if (top_ >= ls.size()) top_ = 0;
    const FColor fg = focused ? pal.focusText : pal.text;
    const FColor bg = focused ? pal.focus : pal.field;
    const auto [from, to] = model().selection(index_);
    for (std::size_t r = 0; r < h; ++r) {
        // Rows past the end of the text are filled too, which wipes what an earlier paint left
        // there.
        fill(static_cast<int>(r) + 1, fg, bg);
        if (top_ + r >= ls.size()) continue;
        const dialogs::TextLine& tl = ls[top_ + r];
        put(1, static_cast<int>(r) + 1, text.substr(tl.start, tl.length));
        if (!focused) continue;
        const std::string row = text.substr(tl.start, tl.length);
        // The selection is turned into offsets within this row: for a row starting at 10, a
        // selection of 6 to 14 becomes 0 to 4. The comparisons come first because these are
        // unsigned and would wrap below zero.
        if (auto run = selectedRun(row, 0, row.size(), from > tl.start ? from - tl.start : 0,
                                   to > tl.start ? to - tl.start : 0)) {
            setColor(pal.selectionText, pal.selection);
            put(run->col, static_cast<int>(r) + 1, run->text);
        }
    }
    if (focused) {
        setVisibleCursor(true);
        // After a line of full width the caret lands in the column that view() leaves free.
        setCursorPos(FPoint{1 + static_cast<int>(caret - ls[line].start), 1 + static_cast<int>(line - top_)});
    } else {
        unsetVisibleCursor();
    }
}

// ---------------------------------------------------------------- list box

bool ListWidget::multiColumn() const { return live().hasStyle(st::LBS_MULTICOLUMN); }

// Works out the area left for rows, from 1-based `col` and `row`, once the border and scroll bars
// have taken their cells. Order matters: the border shrinks the area first, the vertical bar is
// judged by the height before a horizontal bar takes its row, and that row goes last. Both bars
// end up just outside the returned area, where hit() and paint() expect them.
ListWidget::Inner ListWidget::inner() const {
    Inner in{1, 1, width(*this), height(*this), false, false};
    // A widget too small for a border plus some content goes without one. paint() recognises a
    // border by `col` being 2.
    if (live().hasStyle(st::WS_BORDER) && in.cols >= 4 && in.rows >= 3) in = {2, 2, in.cols - 2, in.rows - 2, false, false};
    const int count = static_cast<int>(live().rows.size());
    const bool always = live().hasStyle(st::LBS_DISABLENOSCROLL);
    if (!multiColumn() && live().hasStyle(st::WS_VSCROLL) && in.cols >= 3 && (always || count > in.rows)) {
        in.vbar = true;
        in.cols -= 1;
    }
    if (in.rows >= 3) {
        if (multiColumn()) {
            // A multi-column list scrolls across only when its columns do not all fit.
            const int columns = (count + in.rows - 1) / std::max(1, in.rows);
            // The last column needs no blank after it, hence the plus one. Ten entries in 4 rows
            // make 3 columns; at a width of 8 they take 24, so 23 cells are enough and 22 bring
            // the bar.
            in.hbar = always || columns * columnWidth() > in.cols + 1;
        } else {
            in.hbar = live().hasStyle(st::WS_HSCROLL);
        }
        if (in.hbar) in.rows -= 1;
    }
    return in;
}

// At least one, as it is the step from one column to the next. It builds on inner(), so inner()
// must not call it.
int ListWidget::perColumn() const { return std::max(1, inner().rows); }

// The widest row plus two: a list whose longest row has 6 characters gets columns of 8, of which
// drawing uses 7 and leaves one blank as a gap. An empty list gives 3, so dividing by the result
// is fine. Every row is measured at each call, so long loops should keep the value.
int ListWidget::columnWidth() const {
    std::size_t widest = 1;
    for (std::size_t r = 0; r < live().rows.size(); ++r) widest = std::max(widest, live().shownRow(r).size());
    return static_cast<int>(widest) + 2;
}

// The first number has two meanings: whole columns of entries in a multi-column list, characters
// in a plain one. With 23 cells and columns of 8 it is 3, the last gap not being needed.
std::optional<std::pair<int, int>> ListWidget::view() const {
    const Inner in = inner();
    if (multiColumn()) return std::make_pair(std::max(1, (in.cols + 1) / columnWidth()), std::max(1, in.rows));
    return std::make_pair(std::max(1, in.cols), std::max(1, in.rows));
}

dialogs::MouseEvent ListWidget::hit(const FPoint& at) const {
    dialogs::MouseEvent e = ControlWidget::hit(at);
    const Inner in = inner();
    // From here on, positions count from 0 within the inner area, so x equal to its width is the
    // vertical bar and y equal to its height the horizontal one.
    const int x = at.getX() - in.col, y = at.getY() - in.row;
    const int top = model().topRow(index_);
    const int count = static_cast<int>(live().rows.size());
    using dialogs::HitPart;
    if (in.vbar && x == in.cols && y >= 0 && y < in.rows) {
        if (y == 0) e.part = HitPart::ScrollLineUp;
        else if (y == in.rows - 1) e.part = HitPart::ScrollLineDown;
        else {
            const int span = std::max(1, in.rows - 2);
            // Must stay the same sum as the thumb in paint(), or clicks would page the wrong way.
            // With 10 rows, 50 entries and the top at 20, the span is 8 and the thumb sits at 1 +
            // 7 * 20 / 40 = 4. Cells above it page up; the thumb itself and those below page down.
            const int thumb = 1 + (span - 1) * top / std::max(1, count - in.rows);
            e.part = y < thumb ? HitPart::ScrollPageUp : HitPart::ScrollPageDown;
        }
        return e;
    }
    if (in.hbar && y == in.rows && x >= 0 && x < in.cols) {
        // The bar has no thumb to aim at: its left half scrolls left and the rest right.
        e.part = x < in.cols / 2 ? HitPart::ScrollLeft : HitPart::ScrollRight;
        return e;
    }
    if (x < 0 || y < 0 || x >= in.cols || y >= in.rows) return e;
    // Entries run down one column and then on to the next. With columns of 8 and 4 rows each, x 17
    // and y 1 give entry 2 * 4 + 1 = 9 after the top one.
    const int row = multiColumn() ? top + (x / columnWidth()) * perColumn() + y : top + y;
    // -1 marks the blank space after the last entry.
    e.row = row < count ? row : -1;
    return e;
}

void ListWidget::paint() {
    const Palette& pal = palette();
    unsetVisibleCursor();
    const auto& c = live();
    const Inner in = inner();
    const bool focused = this->focused();
    const int top = model().topRow(index_);
    const int left = model().leftColumn(index_);
    for (int r = 1; r <= height(*this); ++r) fill(r, pal.text, pal.field);
    if (in.col == 2) {
        setColor(pal.shadow, pal.field);
        finalcut::drawListBorder(this, finalcut::FRect{FPoint{1, 1}, getSize()});
    }
    const int count = static_cast<int>(c.rows.size());
    auto drawRow = [&](int row, int col, int line, int w) {
        const bool selected = row == c.selection;
        std::string shown = c.shownRow(static_cast<std::size_t>(row));
        // Scrolling across drops the leading characters; a row shorter than that shows as blank
        // and does not reach substr() with a start past its end.
        shown = static_cast<int>(shown.size()) > left ? shown.substr(static_cast<std::size_t>(left)) : "";
        const bool cut = static_cast<int>(shown.size()) > w && w > 1;
        // Padding to the full width lets the selection's colour run across the row. `cut` has to
        // be taken before this, while the real length is still known.
        shown.resize(static_cast<std::size_t>(std::max(0, w)), ' ');
        if (selected)
            setColor(focused ? pal.focusText : pal.text, focused ? pal.focus : pal.button);
        else
            setColor(pal.text, pal.field);
        put(col, line, shown);
        // A row longer than the list ends in an ellipsis, short of the scroll bar.
        if (cut) print() << FPoint{col + w - 1, line} << L'\u2026';
    };
    if (multiColumn()) {
        const int per = perColumn(), colw = columnWidth();
        // A column that fits only in part is drawn too, narrowed to the cells that remain, though
        // view() counts whole columns.
        for (int k = 0; k * colw < in.cols; ++k)
            for (int y = 0; y < per; ++y) {
                const int row = top + k * per + y;
                if (row < count) drawRow(row, in.col + k * colw, in.row + y, std::min(colw - 1, in.cols - k * colw));
            }
    } else {
        for (int y = 0; y < in.rows; ++y)
            if (top + y < count) drawRow(top + y, in.col, in.row + y, in.cols);
    }
    setColor(pal.shadow, pal.face);
    using finalcut::UniChar;
    if (in.vbar) {
        // inner() has already taken this column out of the area, so the bar covers no text.
        const int x = in.col + in.cols;
        for (int y = 0; y < in.rows; ++y) print() << FPoint{x, in.row + y} << UniChar::MediumShade;
        print() << FPoint{x, in.row} << UniChar::BlackUpPointingTriangle;
        print() << FPoint{x, in.row + in.rows - 1} << UniChar::BlackDownPointingTriangle;
        // A thumb needs something to scroll and at least one cell between the arrows. A bar that
        // is shown regardless of the count may go without.
        if (count > in.rows && in.rows > 2) {
            const int span = in.rows - 2;
            // At the last possible top the quotient is span - 1, which puts the thumb right above
            // the down arrow.
            const int thumb = in.row + 1 + (span - 1) * top / std::max(1, count - in.rows);
            print() << FPoint{x, thumb} << UniChar::FullBlock;
        }
    }
    if (in.hbar) {
        // The row that inner() gave up, directly below the last line of entries.
        const int y = in.row + in.rows;
        for (int x = 0; x < in.cols; ++x) print() << FPoint{in.col + x, y} << UniChar::MediumShade;
        print() << FPoint{in.col, y} << UniChar::BlackLeftPointingPointer;
        print() << FPoint{in.col + in.cols - 1, y} << UniChar::BlackRightPointingPointer;
    }
}

}  // namespace bbs::tui

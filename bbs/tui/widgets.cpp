#include "bbs/tui/widgets.h"

#include <algorithm>

#include "bbs/dialogs/styles.h"
#include "bbs/tui/window.h"

namespace bbs::tui {

using finalcut::FColor;
using finalcut::FKey;
using finalcut::FPoint;
using finalcut::FString;
namespace st = dialogs::style;

FString shownText(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    // C0, DEL and C1 controls from the database must not reach the terminal.
    for (unsigned char ch : text) wide.push_back(ch < 32 || (ch >= 127 && ch < 160) ? L' ' : static_cast<wchar_t>(ch));
    return FString(wide);
}

namespace {

int width(const finalcut::FWidget& w) { return static_cast<int>(w.getWidth()); }
int height(const finalcut::FWidget& w) { return static_cast<int>(w.getHeight()); }

bool isPrintable(FKey key) {
    const auto k = static_cast<std::uint32_t>(key);
    return k >= 32 && k < 256 && k != 127;
}

}  // namespace

// ---------------------------------------------------------------- base

ControlWidget::ControlWidget(ConsoleWindow& window, std::size_t index)
    : finalcut::FWidget(&window), window_(window), index_(index) {
    setFocusable(live().canFocus());
    ignorePadding(false);
}

dialogs::LiveControl& ControlWidget::live() const { return window_.live().controls()[index_]; }

void ControlWidget::onKeyPress(finalcut::FKeyEvent* ev) {
    const FKey key = ev->key();
    if (window_.keyBefore(key, this) || takeKey(key) || window_.keyAfter(key, this))
        ev->accept();
    else
        ev->ignore();
}

void ControlWidget::onMouseDown(finalcut::FMouseEvent* ev) {
    if (ev->getButton() != finalcut::MouseButton::Left) return;
    if (acceptFocus()) window_.focusControl(index_);
    clickAt(ev->getPos());
}

void ControlWidget::onWheel(finalcut::FWheelEvent* ev) {
    const int step = ev->getWheel() == finalcut::MouseWheel::Up ? -3 : 3;
    if (auto* list = dynamic_cast<ListWidget*>(this))
        list->scrollBy(step);
    else
        window_.scrollView(0, step);  // a screen larger than the terminal
}

void ControlWidget::draw() {
    if (window_.attached()) paint();
}

void ControlWidget::onFocusIn(finalcut::FFocusEvent*) { redraw(); }
void ControlWidget::onFocusOut(finalcut::FFocusEvent*) { redraw(); }

void ControlWidget::put(int col, int row, const std::string& text) {
    const int room = width(*this) - col + 1;
    if (room <= 0 || row < 1 || row > height(*this)) return;
    print() << FPoint{col, row} << shownText(text.substr(0, static_cast<std::size_t>(room)));
}

void ControlWidget::fill(int row, FColor fg, FColor bg) {
    setColor(fg, bg);
    put(1, row, std::string(static_cast<std::size_t>(width(*this)), ' '));
}

// ---------------------------------------------------------------- push button

std::string PushButtonWidget::caption() const {
    const auto& c = live();
    if (c.text.empty() && c.id() == 6) return "&Yes";
    if (c.text.empty() && c.id() == 7) return "&No";
    return c.text;
}

void PushButtonWidget::activate() { window_.press(index_); }

bool PushButtonWidget::takeKey(FKey key) {
    if (key == FKey::Space) {
        activate();
        return true;
    }
    return false;
}

void PushButtonWidget::paint() {
    unsetVisibleCursor();
    const Caption cap = parseCaption(caption());
    const bool focused = hasFocus();
    const FColor fg = focused ? Palette::focusText : Palette::text;
    const FColor bg = focused ? Palette::focus : Palette::button;
    fill(1, fg, bg);
    // The default button is marked with double angle quotes.
    const bool isDefault = live().isDefault();
    const int w = width(*this);
    const int textWidth = static_cast<int>(cap.shown.size());
    std::string open = isDefault ? "\xbb" : "[", close = isDefault ? "\xab" : "]";
    const bool spaced = textWidth + 4 <= w;
    if (textWidth + 2 > w) open = close = "";  // too narrow for the marks: the text alone
    const int total = textWidth + static_cast<int>(open.size() + close.size()) + (spaced ? 2 : 0);
    int col = 1 + std::max(0, (w - total) / 2);
    put(col, 1, open + (spaced ? " " : ""));
    col += static_cast<int>(open.size()) + (spaced ? 1 : 0);
    put(col, 1, cap.shown);
    if (cap.hotkeyAt >= 0) {
        setColor(focused ? FColor::Yellow : Palette::hotkey, bg);
        put(col + cap.hotkeyAt, 1, cap.shown.substr(static_cast<std::size_t>(cap.hotkeyAt), 1));
        setColor(fg, bg);
    }
    put(col + textWidth, 1, (spaced ? " " : "") + close);
}

// ---------------------------------------------------------------- check boxes and radio buttons

void CheckWidget::activate() { window_.click(index_); }

bool CheckWidget::takeKey(FKey key) {
    if (key == FKey::Space) {
        activate();
        return true;
    }
    return false;
}

void CheckWidget::paint() {
    unsetVisibleCursor();
    const auto& c = live();
    const bool radio = c.kind == dialogs::ControlKind::RadioButton;
    const Caption cap = parseCaption(c.text);
    const bool focused = hasFocus();
    const FColor fg = focused ? Palette::focusText : Palette::text;
    const FColor bg = focused ? Palette::focus : Palette::face;
    fill(1, Palette::text, Palette::face);
    std::string mark = radio ? (c.checked ? "(\xb7)" : "( )") : (c.checked ? "[X]" : "[ ]");
    if (radio && c.checked) mark = "(*)";
    setColor(Palette::text, Palette::face);
    put(1, 1, mark + " ");
    setColor(fg, bg);
    put(5, 1, cap.shown);
    if (cap.hotkeyAt >= 0) {
        setColor(focused ? FColor::Yellow : Palette::hotkey, bg);
        put(5 + cap.hotkeyAt, 1, cap.shown.substr(static_cast<std::size_t>(cap.hotkeyAt), 1));
    }
}

// ---------------------------------------------------------------- statics

void StaticWidget::paint() {
    unsetVisibleCursor();
    const auto& c = live();
    const std::uint32_t type = c.style() & st::SS_TYPEMASK;
    const Align align = type == st::SS_CENTER ? Align::Center : type == st::SS_RIGHT ? Align::Right : Align::Left;
    const Caption cap = parseCaption(c.text);
    const int w = width(*this), h = height(*this);
    setColor(Palette::text, Palette::face);
    // Break into rows of the width at blanks.
    std::vector<std::string> rows;
    std::string rest = cap.shown;
    while (static_cast<int>(rows.size()) < h && !rest.empty()) {
        if (static_cast<int>(rest.size()) <= w || static_cast<int>(rows.size()) == h - 1) {
            rows.push_back(rest);
            break;
        }
        std::size_t cut = rest.rfind(' ', static_cast<std::size_t>(w));
        if (cut == std::string::npos || cut == 0) cut = static_cast<std::size_t>(w);
        rows.push_back(rest.substr(0, cut));
        rest = rest.substr(cut);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    }
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const int start = alignedStart(static_cast<int>(rows[r].size()), w, align);
        put(1 + start, 1 + r, rows[r]);
        if (r == 0 && cap.hotkeyAt >= 0 && cap.hotkeyAt < static_cast<int>(rows[r].size())) {
            setColor(Palette::hotkey, Palette::face);
            put(1 + start + cap.hotkeyAt, 1, rows[r].substr(static_cast<std::size_t>(cap.hotkeyAt), 1));
            setColor(Palette::text, Palette::face);
        }
    }
}

// ---------------------------------------------------------------- frames and rules

void FrameWidget::paint() {
    unsetVisibleCursor();
    const auto& c = live();
    const std::uint32_t type = c.style() & st::BSS_TYPEMASK;
    // The frame's own size: the window's view may show only part of it.
    const int w = cells().cols, h = cells().rows;
    const bool raised = type == st::BSS_RGROUP;
    const FColor topLeft = raised ? Palette::light : Palette::shadow;
    const FColor bottomRight = raised ? Palette::shadow : Palette::light;
    // Each cell shows the lines of every frame through it, so that frames
    // laid on each other join.
    auto at = [&](int col, int row, FColor fg) {
        const int x = col - skipCols_, y = row - skipRows_;
        if (x < 1 || y < 1 || x > width(*this) || y > height(*this)) return;
        const unsigned char lines = window_.frameLineAt(cells().col + col - 1, cells().row + row - 1);
        setColor(fg, Palette::face);
        print() << FPoint{x, y} << static_cast<wchar_t>(lineGlyph(lines));
    };
    if (type == st::BSS_HDIP || type == st::BSS_HBUMP) {
        for (int x = 1; x <= w; ++x) at(x, 1, Palette::shadow);
        return;
    }
    if (type == st::BSS_VDIP || type == st::BSS_VBUMP) {
        for (int y = 1; y <= h; ++y) at(1, y, Palette::shadow);
        return;
    }
    if (w < 2 || h < 2) {
        for (int x = 1; x <= w; ++x) at(x, 1, topLeft);
        return;
    }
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
    at(1, h, topLeft);
    at(w, h, bottomRight);
    if (!c.text.empty() && skipRows_ == 0) {  // a captioned frame shows its caption in the top line
        setColor(Palette::text, Palette::face);
        const std::string caption = " " + parseCaption(c.text).shown + " ";
        const int from = 3 - skipCols_;
        if (from >= 1)
            put(from, 1, caption);
        else if (1 - from < static_cast<int>(caption.size()))
            put(1, 1, caption.substr(static_cast<std::size_t>(1 - from)));
    }
}

// ---------------------------------------------------------------- single-line edit

bool EditWidget::takeKey(FKey key) {
    const std::string& text = live().text;
    std::size_t pos = std::min(cursor_, text.size());
    if (key == FKey::Left) {
        if (pos > 0) cursor_ = pos - 1;
    } else if (key == FKey::Right) {
        cursor_ = std::min(pos + 1, text.size());
    } else if (key == FKey::Home) {
        cursor_ = 0;
    } else if (key == FKey::End) {
        cursor_ = std::string::npos;
    } else if (key == FKey::Backspace || key == FKey::Erase) {
        if (pos == 0) return true;
        std::string t = text;
        t.erase(pos - 1, 1);
        window_.replaceText(index_, t);
        cursor_ = pos - 1;
    } else if (key == FKey::Del_char) {
        if (pos >= text.size()) return true;
        std::string t = text;
        t.erase(pos, 1);
        window_.replaceText(index_, t);
        cursor_ = pos;
    } else if (isPrintable(key)) {
        if (window_.typeAt(index_, pos, static_cast<char>(static_cast<std::uint32_t>(key)))) cursor_ = pos + 1;
    } else {
        return false;
    }
    if (cursor_ != std::string::npos && cursor_ >= live().text.size()) cursor_ = std::string::npos;
    redraw();
    return true;
}

void EditWidget::clickAt(const FPoint& at) {
    const std::size_t pos = scroll_ + static_cast<std::size_t>(std::max(0, at.getX() - 1));
    cursor_ = pos >= live().text.size() ? std::string::npos : pos;
    redraw();
}

void EditWidget::paint() {
    const std::string shown = live().shownText();
    const std::size_t w = static_cast<std::size_t>(std::max(1, width(*this)));
    const bool focused = hasFocus();
    // Away from the focus an edit shows the start of its text, as it opens.
    if (!focused) cursor_ = 0;
    const std::size_t pos = std::min(cursor_, shown.size());
    // Keep the cursor in view; one cell stays free after the text for it.
    if (pos < scroll_) scroll_ = pos;
    if (pos >= scroll_ + w) scroll_ = pos - w + 1;
    // Never scrolled further than the text needs: after deleting, what is
    // left comes back into view instead of leaving a blank field.
    scroll_ = std::min(scroll_, shown.size() + 1 > w ? shown.size() + 1 - w : 0);
    fill(1, focused ? Palette::focusText : Palette::text, focused ? Palette::focus : Palette::field);
    put(1, 1, shown.substr(scroll_, w));
    if (focused) {
        setVisibleCursor(true);
        setCursorPos(FPoint{1 + static_cast<int>(pos - scroll_), 1});
    } else {
        unsetVisibleCursor();
    }
}

// ---------------------------------------------------------------- multi-line edit

std::vector<MultiEditWidget::Line> MultiEditWidget::lines() const {
    const std::string& t = live().text;
    const std::size_t w = static_cast<std::size_t>(std::max(1, width(*this) - 1));
    std::vector<Line> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = t.find('\n', start);
        std::size_t lineEnd = end == std::string::npos ? t.size() : end;
        std::size_t shownEnd = lineEnd > start && t[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
        std::size_t s = start;
        do {
            const std::size_t len = std::min(w, shownEnd - s);
            out.push_back({s, len});
            s += len;
        } while (s < shownEnd);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::size_t MultiEditWidget::lineOf(const std::vector<Line>& ls, std::size_t pos) const {
    std::size_t found = 0;
    for (std::size_t i = 0; i < ls.size(); ++i)
        if (ls[i].start <= pos) found = i;
    return found;
}

bool MultiEditWidget::takeKey(FKey key) {
    const std::string& text = live().text;
    std::size_t pos = std::min(cursor_, text.size());
    const auto ls = lines();
    const std::size_t line = lineOf(ls, pos);
    const std::size_t column = pos - ls[line].start;
    auto moveTo = [&](std::size_t l) {
        cursor_ = ls[l].start + std::min(column, ls[l].length);
    };
    if (key == FKey::Left) {
        if (pos > 0) cursor_ = pos >= 2 && text.compare(pos - 2, 2, "\r\n") == 0 ? pos - 2 : pos - 1;
    } else if (key == FKey::Right) {
        cursor_ = text.compare(pos, 2, "\r\n") == 0 ? pos + 2 : std::min(pos + 1, text.size());
    } else if (key == FKey::Up) {
        if (line > 0) moveTo(line - 1);
    } else if (key == FKey::Down) {
        if (line + 1 < ls.size()) moveTo(line + 1);
    } else if (key == FKey::Home) {
        cursor_ = ls[line].start;
    } else if (key == FKey::End) {
        cursor_ = ls[line].start + ls[line].length;
    } else if (key == FKey::Backspace || key == FKey::Erase) {
        if (pos == 0) return true;
        const std::size_t n = pos >= 2 && text.compare(pos - 2, 2, "\r\n") == 0 ? 2 : 1;
        std::string t = text;
        t.erase(pos - n, n);
        window_.replaceText(index_, t);
        cursor_ = pos - n;
    } else if (key == FKey::Del_char) {
        if (pos >= text.size()) return true;
        const std::size_t n = text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
        std::string t = text;
        t.erase(pos, n);
        window_.replaceText(index_, t);
        cursor_ = pos;
    } else if ((key == FKey::Return || key == FKey::Enter) && live().hasStyle(st::ES_WANTRETURN)) {
        if (window_.typeAt(index_, pos, '\r')) cursor_ = pos + 2;
    } else if (isPrintable(key)) {
        if (window_.typeAt(index_, pos, static_cast<char>(static_cast<std::uint32_t>(key)))) cursor_ = pos + 1;
    } else {
        return false;
    }
    redraw();
    return true;
}

void MultiEditWidget::clickAt(const FPoint& at) {
    const auto ls = lines();
    const std::size_t l = std::min(ls.size() - 1, top_ + static_cast<std::size_t>(std::max(0, at.getY() - 1)));
    cursor_ = ls[l].start + std::min(ls[l].length, static_cast<std::size_t>(std::max(0, at.getX() - 1)));
    redraw();
}

void MultiEditWidget::paint() {
    const auto ls = lines();
    const std::string& text = live().text;
    const std::size_t pos = std::min(cursor_, text.size());
    const std::size_t line = lineOf(ls, pos);
    const std::size_t h = static_cast<std::size_t>(std::max(1, height(*this)));
    if (line < top_) top_ = line;
    if (line >= top_ + h) top_ = line - h + 1;
    const bool focused = hasFocus();
    const FColor fg = focused ? Palette::focusText : Palette::text;
    const FColor bg = focused ? Palette::focus : Palette::field;
    for (std::size_t r = 0; r < h; ++r) {
        fill(static_cast<int>(r) + 1, fg, bg);
        if (top_ + r < ls.size()) put(1, static_cast<int>(r) + 1, text.substr(ls[top_ + r].start, ls[top_ + r].length));
    }
    if (focused) {
        setVisibleCursor(true);
        setCursorPos(FPoint{1 + static_cast<int>(pos - ls[line].start), 1 + static_cast<int>(line - top_)});
    } else {
        unsetVisibleCursor();
    }
}

// ---------------------------------------------------------------- list box

bool ListWidget::multiColumn() const { return live().hasStyle(st::LBS_MULTICOLUMN); }

ListWidget::Inner ListWidget::inner() const {
    Inner in{1, 1, width(*this), height(*this), false, false};
    if (live().hasStyle(st::WS_BORDER) && in.cols >= 4 && in.rows >= 3) in = {2, 2, in.cols - 2, in.rows - 2, false, false};
    const bool always = live().hasStyle(st::LBS_DISABLENOSCROLL);
    if (!multiColumn() && live().hasStyle(st::WS_VSCROLL) && in.cols >= 3 &&
        (always || static_cast<int>(live().rows.size()) > in.rows)) {
        in.vbar = true;
        in.cols -= 1;
    }
    if ((multiColumn() || live().hasStyle(st::WS_HSCROLL)) && in.rows >= 3) {
        in.hbar = true;
        in.rows -= 1;
    }
    return in;
}

int ListWidget::perColumn() const { return std::max(1, inner().rows); }

int ListWidget::columnWidth() const {
    std::size_t widest = 1;
    for (std::size_t r = 0; r < live().rows.size(); ++r) widest = std::max(widest, live().shownRow(r).size());
    return static_cast<int>(widest) + 2;
}

void ListWidget::select(int row) {
    const int count = static_cast<int>(live().rows.size());
    if (count == 0) return;
    row = std::clamp(row, 0, count - 1);
    window_.pick(index_, row);
    keepVisible();
    redraw();
}

void ListWidget::keepVisible() {
    const int sel = live().selection;
    if (sel < 0) return;
    const Inner in = inner();
    if (multiColumn()) {
        const int per = perColumn(), colw = columnWidth();
        const int visibleCols = std::max(1, in.cols / colw);
        const int col = sel / per, first = top_ / per;
        if (col < first) top_ = col * per;
        if (col >= first + visibleCols) top_ = (col - visibleCols + 1) * per;
        return;
    }
    if (sel < top_) top_ = sel;
    if (sel >= top_ + in.rows) top_ = sel - in.rows + 1;
}

void ListWidget::scrollBy(int rows) {
    const int count = static_cast<int>(live().rows.size());
    top_ = std::clamp(top_ + rows, 0, std::max(0, count - inner().rows));
    redraw();
}

bool ListWidget::takeKey(FKey key) {
    const int count = static_cast<int>(live().rows.size());
    const int sel = live().selection;
    const int page = std::max(1, inner().rows - 1);
    const int per = multiColumn() ? perColumn() : 1;
    if (key == FKey::Up) {
        select(sel < 0 ? 0 : sel - 1);
    } else if (key == FKey::Down) {
        select(sel < 0 ? 0 : sel + 1);
    } else if (key == FKey::Left && multiColumn()) {
        select(sel < 0 ? 0 : sel - per);
    } else if (key == FKey::Right && multiColumn()) {
        select(sel < 0 ? 0 : std::min(count - 1, sel + per));
    } else if (key == FKey::Left && live().hasStyle(st::WS_HSCROLL)) {
        hscroll_ = std::max(0, hscroll_ - 4);
        redraw();
    } else if (key == FKey::Right && live().hasStyle(st::WS_HSCROLL)) {
        hscroll_ += 4;
        redraw();
    } else if (key == FKey::Page_up) {
        select(sel < 0 ? 0 : sel - page);
    } else if (key == FKey::Page_down) {
        select(sel < 0 ? 0 : sel + page);
    } else if (key == FKey::Home) {
        select(0);
    } else if (key == FKey::End) {
        select(count - 1);
    } else if (isPrintable(key) && key != FKey::Space) {
        // A letter picks the next row that starts with it.
        auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
        const char want = fold(static_cast<char>(static_cast<std::uint32_t>(key)));
        for (int step = 1; step <= count; ++step) {
            const int r = ((sel < 0 ? -1 : sel) + step) % count;
            const std::string& row = live().rows[static_cast<std::size_t>(r)];
            if (!row.empty() && fold(row[0]) == want) {
                select(r);
                break;
            }
        }
    } else {
        return false;
    }
    return true;
}

void ListWidget::clickAt(const FPoint& at) {
    const Inner in = inner();
    const int x = at.getX() - in.col, y = at.getY() - in.row;
    if (in.vbar && x == in.cols) {  // the scroll bar: up or down a page
        scrollBy(y < in.rows / 2 ? -in.rows : in.rows);
        return;
    }
    if (x < 0 || y < 0 || x >= in.cols || y >= in.rows) return;
    int row = multiColumn() ? top_ + (x / columnWidth()) * perColumn() + y : top_ + y;
    if (row < static_cast<int>(live().rows.size())) select(row);
}

void ListWidget::paint() {
    unsetVisibleCursor();
    const auto& c = live();
    const Inner in = inner();
    const bool focused = hasFocus();
    for (int r = 1; r <= height(*this); ++r) fill(r, Palette::text, Palette::field);
    if (in.col == 2) {
        setColor(Palette::shadow, Palette::field);
        finalcut::drawListBorder(this, finalcut::FRect{FPoint{1, 1}, getSize()});
    }
    const int count = static_cast<int>(c.rows.size());
    auto drawRow = [&](int row, int col, int line, int w) {
        const bool selected = row == c.selection;
        std::string shown = c.shownRow(static_cast<std::size_t>(row));
        shown = static_cast<int>(shown.size()) > hscroll_ ? shown.substr(static_cast<std::size_t>(hscroll_)) : "";
        shown.resize(static_cast<std::size_t>(std::max(0, w)), ' ');
        if (selected)
            setColor(focused ? Palette::focusText : Palette::text, focused ? Palette::focus : Palette::button);
        else
            setColor(Palette::text, Palette::field);
        put(col, line, shown);
    };
    if (multiColumn()) {
        const int per = perColumn(), colw = columnWidth();
        for (int k = 0; k * colw < in.cols; ++k)
            for (int y = 0; y < per; ++y) {
                const int row = top_ + k * per + y;
                if (row < count) drawRow(row, in.col + k * colw, in.row + y, std::min(colw - 1, in.cols - k * colw));
            }
    } else {
        for (int y = 0; y < in.rows; ++y)
            if (top_ + y < count) drawRow(top_ + y, in.col, in.row + y, in.cols);
    }
    setColor(Palette::shadow, Palette::face);
    using finalcut::UniChar;
    if (in.vbar) {
        const int x = in.col + in.cols;
        for (int y = 0; y < in.rows; ++y) print() << FPoint{x, in.row + y} << UniChar::MediumShade;
        print() << FPoint{x, in.row} << UniChar::BlackUpPointingTriangle;
        print() << FPoint{x, in.row + in.rows - 1} << UniChar::BlackDownPointingTriangle;
        if (count > in.rows && in.rows > 2) {
            const int span = in.rows - 2;
            const int thumb = in.row + 1 + (span - 1) * top_ / std::max(1, count - in.rows);
            print() << FPoint{x, thumb} << UniChar::FullBlock;
        }
    }
    if (in.hbar) {
        const int y = in.row + in.rows;
        for (int x = 0; x < in.cols; ++x) print() << FPoint{in.col + x, y} << UniChar::MediumShade;
        print() << FPoint{in.col, y} << UniChar::BlackLeftPointingPointer;
        print() << FPoint{in.col + in.cols - 1, y} << UniChar::BlackRightPointingPointer;
    }
}

}  // namespace bbs::tui

#include "bbs/tui/window.h"

#include <algorithm>

#include "bbs/dialogs/styles.h"

namespace bbs::tui {

using dialogs::ControlKind;
using finalcut::FKey;
using finalcut::FPoint;
using finalcut::FSize;

namespace {

// Alt+letter as the toolkit reports it (0x020000e0 + the character); 0 for others.
char metaLetter(FKey key) {
    const auto k = static_cast<std::uint32_t>(key);
    const std::uint32_t base = 0x020000e0u;
    if (k < base + '0' || k > base + 'z') return 0;
    char ch = static_cast<char>(k - base);
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) ? ch : 0;
}

char plainLetter(FKey key) {
    const auto k = static_cast<std::uint32_t>(key);
    if (k >= 'A' && k <= 'Z') return static_cast<char>(k - 'A' + 'a');
    if ((k >= 'a' && k <= 'z') || (k >= '0' && k <= '9')) return static_cast<char>(k);
    return 0;
}

constexpr int kExitId = 143;
constexpr int kNoId = 7;

}  // namespace

ConsoleWindow::ConsoleWindow(finalcut::FWidget* parent, dialogs::Dialog& live, WindowHost& host, const FSize& room)
    : finalcut::FDialog(parent),
      live_(live),
      host_(host),
      placement_(placeControls(live.tmpl(), static_cast<int>(room.getWidth()),
                               static_cast<int>(room.getHeight()))),
      lines_(frameLines(live.tmpl(), placement_)),
      view_{0, 0, std::clamp(static_cast<int>(room.getWidth()), 1, placement_.cols),
            std::clamp(static_cast<int>(room.getHeight()), 1, placement_.rows)} {
    setText(shownText(live_.caption()));
    unsetBorder();
    setResizeable(false);
    setMinimizable(false);
    setTitlebarButtonVisibility(false);
    setForegroundColor(Palette::text);
    setBackgroundColor(Palette::face);
    const FSize size = neededSize();
    setGeometry(FPoint{1, 1}, size, false);
    build();
}

// The toolkit's teardown of the dialog redraws the children it still holds,
// and the controls draw through this window: they go while it is whole.
ConsoleWindow::~ConsoleWindow() {
    attached_ = false;
    for (ControlWidget*& w : widgets_) {
        delete w;
        w = nullptr;
    }
}

namespace {
// The least of a screen worth showing through a view.
constexpr int kLeastViewCols = 30, kLeastViewRows = 6;
}  // namespace

FSize ConsoleWindow::neededSize() const {
    const int cols = std::max(view_.cols, std::min(placement_.cols, kLeastViewCols));
    const int rows = std::max(view_.rows, std::min(placement_.rows, kLeastViewRows));
    return FSize{static_cast<std::size_t>(cols), static_cast<std::size_t>(rows + 1)};
}

void ConsoleWindow::place(const FPoint& origin, const FSize& area) {
    const FSize size = neededSize();
    const int x = origin.getX() + std::max(0, static_cast<int>(area.getWidth()) - static_cast<int>(size.getWidth())) / 2;
    const int y = origin.getY() + std::max(0, static_cast<int>(area.getHeight()) - static_cast<int>(size.getHeight())) / 2;
    setGeometry(FPoint{x, y}, size, false);
}

void ConsoleWindow::build() {
    auto& controls = live_.controls();
    widgets_.assign(controls.size(), nullptr);
    inView_.assign(controls.size(), false);
    // Frames first, so that every other control is drawn over them.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const auto& c = controls[i];
            const bool frame = c.kind == ControlKind::Frame;
            if ((pass == 0) != frame) continue;
            if (!c.hasStyle(dialogs::style::WS_VISIBLE)) continue;
            ControlWidget* w = nullptr;
            switch (c.kind) {
                case ControlKind::PushButton: w = new PushButtonWidget(*this, i); break;
                case ControlKind::CheckBox:
                case ControlKind::RadioButton: w = new CheckWidget(*this, i); break;
                case ControlKind::Edit:
                    if (c.hasStyle(dialogs::style::ES_MULTILINE))
                        w = new MultiEditWidget(*this, i);
                    else
                        w = new EditWidget(*this, i);
                    break;
                case ControlKind::ListBox: w = new ListWidget(*this, i); break;
                case ControlKind::Static: w = new StaticWidget(*this, i); break;
                case ControlKind::Frame: w = new FrameWidget(*this, i); break;
                case ControlKind::Other: w = new StaticWidget(*this, i); break;
            }
            w->setCells(placement_.cells[i]);
            widgets_[i] = w;
            inView_[i] = true;  // as a new widget is
        }
    }
    layoutWidgets();
}

void ConsoleWindow::layoutWidgets() {
    const auto& controls = live_.tmpl().controls;
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        ControlWidget* w = widgets_[i];
        if (!w) continue;
        const Cells& placed = placement_.cells[i];
        const InView v = inView(placed, viewFitOf(controls[i]), view_);
        const bool was = inView_[i];
        inView_[i] = v.shown;
        if (!v.shown) {
            if (was) w->hide();
            continue;
        }
        w->setSkip(v.skipCols, v.skipRows);
        w->setGeometry(FPoint{v.at.col + 1, v.at.row + 1},
                       FSize{static_cast<std::size_t>(v.at.cols), static_cast<std::size_t>(v.at.rows)}, false);
        if (!was) {
            // Back in view; before the window is up, its own show shows it.
            w->setVisible(true);
            if (isShown()) w->show();
        }
    }
    // The title says where more of the screen lies.
    std::wstring marks;
    if (view_.row > 0) marks += L"\u25b2";
    if (view_.row + view_.rows < placement_.rows) marks += L"\u25bc";
    if (view_.col > 0) marks += L"\u25c4";
    if (view_.col + view_.cols < placement_.cols) marks += L"\u25ba";
    finalcut::FString title = shownText(live_.caption());
    if (!marks.empty()) title += finalcut::FString(L"  ") + finalcut::FString(marks);
    setText(title);
}

void ConsoleWindow::scrollView(int dcols, int drows) {
    const Cells moved = scrollBy(view_, dcols, drows, placement_.cols, placement_.rows);
    if (moved == view_) return;
    const std::size_t focused = focusedIndex();
    view_ = moved;
    layoutWidgets();
    // The focus stays on a control in sight: the first in Tab order when its own went out.
    if (focused >= widgets_.size() || !inView_[focused]) {
        for (std::size_t i = 0; i < widgets_.size(); ++i)
            if (isTabStop(i) && inView_[i]) {
                focusControl(i);
                break;
            }
    }
    redraw();
}

bool ConsoleWindow::viewKey(FKey key) {
    if (view_.cols >= placement_.cols && view_.rows >= placement_.rows) return false;
    switch (key) {
        case FKey::Ctrl_up: scrollView(0, -1); return true;
        case FKey::Ctrl_down: scrollView(0, 1); return true;
        case FKey::Ctrl_left: scrollView(-4, 0); return true;
        case FKey::Ctrl_right: scrollView(4, 0); return true;
        case FKey::Ctrl_page_up: scrollView(0, -view_.rows); return true;
        case FKey::Ctrl_page_down: scrollView(0, view_.rows); return true;
        default: return false;
    }
}

void ConsoleWindow::onWheel(finalcut::FWheelEvent* ev) {
    scrollView(0, ev->getWheel() == finalcut::MouseWheel::Up ? -3 : 3);
}

ControlWidget* ConsoleWindow::widgetOf(std::size_t index) const {
    return index < widgets_.size() ? widgets_[index] : nullptr;
}

std::size_t ConsoleWindow::focusedIndex() const {
    for (std::size_t i = 0; i < widgets_.size(); ++i)
        if (widgets_[i] && widgets_[i]->hasFocus()) return i;
    return widgets_.size();
}

void ConsoleWindow::refresh() {
    for (ControlWidget* w : widgets_)
        if (w) w->redraw();
}

void ConsoleWindow::focusInitial() {
    std::size_t first = live_.initialFocus();
    // On a radio group the focus goes to its checked button.
    if (first < widgets_.size() && live_.controls()[first].kind == ControlKind::RadioButton) {
        const auto [from, to] = live_.groupOf(first);
        for (std::size_t i = from; i < to; ++i)
            if (live_.controls()[i].kind == ControlKind::RadioButton && live_.controls()[i].checked) first = i;
    }
    if (first < widgets_.size()) focusControl(first);
}

void ConsoleWindow::restoreFocus(std::size_t index) {
    ControlWidget* w = widgetOf(index);
    if (!w || !w->acceptFocus()) {
        focusInitial();
        return;
    }
    focusControl(index);
    if (auto* edit = dynamic_cast<EditWidget*>(w)) edit->caretAtEnd();
}

void ConsoleWindow::focusControl(std::size_t index) {
    ControlWidget* w = widgetOf(index);
    if (!w || !w->acceptFocus()) return;
    // The view follows the focus.
    const Cells shown = scrollToShow(view_, placement_.cells[index], placement_.cols, placement_.rows);
    if (!(shown == view_)) {
        view_ = shown;
        layoutWidgets();
        redraw();
    }
    const std::size_t before = focusedIndex();
    w->setFocus();
    if (ControlWidget* old = widgetOf(before)) old->redraw();
    w->redraw();
}

// ---------------------------------------------------------------- acting on the model

void ConsoleWindow::press(std::size_t index) {
    const auto& c = live_.controls()[index];
    if (c.style() & dialogs::style::WS_DISABLED) return;
    host_.pressed(c.id());
}

void ConsoleWindow::click(std::size_t index) {
    live_.click(live_.controls()[index].id());
    refresh();
}

void ConsoleWindow::pick(std::size_t index, int row) { live_.pick(live_.controls()[index].id(), row); }

bool ConsoleWindow::typeAt(std::size_t index, std::size_t pos, char ch) {
    auto& c = live_.controls()[index];
    const std::string typed = ch == '\r' ? std::string("\r\n") : std::string(1, ch);
    dialogs::TypeResult r;
    if (pos >= c.text.size()) {
        r = live_.typeAppending(c.id(), typed);
    } else {
        // Typing in the middle: the same rules as typing at the end, against the whole text.
        if (c.text.size() + typed.size() > static_cast<std::size_t>(c.typingCapacity())) {
            say("The field takes " + std::to_string(c.typingCapacity()) + " characters");
            return false;
        }
        const std::string suffix = c.text.substr(pos);
        live_.setText(c.id(), c.text.substr(0, pos));
        r = live_.typeAppending(c.id(), typed);
        live_.setText(c.id(), c.text + suffix);
    }
    if (r.refused > 0 || !r.ok) {
        std::string why = r.message;
        if (!why.empty()) why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
        say(why);
    }
    return r.typed > 0;
}

void ConsoleWindow::replaceText(std::size_t index, const std::string& text) {
    live_.setText(live_.controls()[index].id(), text);
}

// ---------------------------------------------------------------- keys

bool ConsoleWindow::keyBefore(FKey key, ControlWidget* from) {
    if (host_.hostKey(key) || viewKey(key)) return true;
    if (char letter = metaLetter(key)) return accelerator(letter);
    // Without Alt, a letter is an accelerator unless the focus is on a control that takes text.
    if (char letter = plainLetter(key)) {
        const bool takesText = from && (from->live().kind == ControlKind::Edit || from->live().kind == ControlKind::ListBox);
        if (!takesText) return accelerator(letter);
    }
    return false;
}

bool ConsoleWindow::keyAfter(FKey key, ControlWidget* from) {
    const std::size_t at = from ? from->index() : focusedIndex();
    if (key == FKey::Tab) {
        moveFocus(1);
        return true;
    }
    if (key == FKey::Back_tab) {
        moveFocus(-1);
        return true;
    }
    if (key == FKey::Return || key == FKey::Enter) {
        // A focused push button takes Enter; otherwise the default button does.
        if (from && from->live().kind == ControlKind::PushButton) {
            press(at);
            return true;
        }
        const auto& controls = live_.controls();
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i].kind == ControlKind::PushButton && controls[i].isDefault()) {
                press(i);
                return true;
            }
        return true;
    }
    if (key == FKey::Escape || key == FKey::Escape_mintty) {
        for (int id : {kExitId, kNoId}) {
            const auto& controls = live_.controls();
            for (std::size_t i = 0; i < controls.size(); ++i)
                if (controls[i].kind == ControlKind::PushButton && controls[i].id() == id) {
                    press(i);
                    return true;
                }
        }
        return true;
    }
    const bool arrowBack = key == FKey::Up || key == FKey::Left;
    const bool arrowOn = key == FKey::Down || key == FKey::Right;
    if ((arrowBack || arrowOn) && from) {
        const ControlKind kind = from->live().kind;
        if (kind == ControlKind::RadioButton) {
            moveInGroup(at, arrowOn ? 1 : -1);
            return true;
        }
        if (kind == ControlKind::PushButton || kind == ControlKind::CheckBox) {
            moveFocus(arrowOn ? 1 : -1);
            return true;
        }
    }
    return false;
}

void ConsoleWindow::onKeyPress(finalcut::FKeyEvent* ev) {
    // Keys that reach the window itself: nothing focused took them.
    const FKey key = ev->key();
    if (keyBefore(key, nullptr) || keyAfter(key, nullptr))
        ev->accept();
    else
        ev->ignore();
}

bool ConsoleWindow::isTabStop(std::size_t index) const {
    const auto& controls = live_.controls();
    const auto& c = controls[index];
    if (!widgets_[index] || !c.canFocus()) return false;
    if (c.kind != ControlKind::RadioButton) return true;
    // A radio group is one stop: its checked button, or its first when none is checked.
    const auto [from, to] = live_.groupOf(index);
    std::size_t first = to;
    for (std::size_t i = from; i < to; ++i) {
        if (controls[i].kind != ControlKind::RadioButton || !controls[i].canFocus()) continue;
        if (controls[i].checked) return i == index;
        if (first == to) first = i;
    }
    return first == index;
}

void ConsoleWindow::moveFocus(int step) {
    const std::size_t n = widgets_.size();
    if (n == 0) return;
    std::size_t at = focusedIndex();
    if (at >= n) at = step > 0 ? n - 1 : 0;
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t i = (at + n + (step > 0 ? k : n - k)) % n;
        if (isTabStop(i)) {
            focusControl(i);
            return;
        }
    }
}

void ConsoleWindow::moveInGroup(std::size_t index, int step) {
    const auto [from, to] = live_.groupOf(index);
    const std::size_t n = to - from;
    const auto& controls = live_.controls();
    for (std::size_t k = 1; k < n; ++k) {
        const std::size_t i = from + (index - from + (step > 0 ? k : n - k)) % n;
        if (controls[i].kind == ControlKind::RadioButton && controls[i].canFocus() && widgets_[i]) {
            focusControl(i);
            click(i);
            return;
        }
    }
}

bool ConsoleWindow::accelerator(char letter) {
    const auto& controls = live_.controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto& c = controls[i];
        ControlWidget* w = widgets_[i];
        if (!w || (c.style() & dialogs::style::WS_DISABLED)) continue;
        std::string text = c.text;
        if (auto* button = dynamic_cast<PushButtonWidget*>(w)) text = button->caption();
        if (parseCaption(text).hotkey != letter) continue;
        switch (c.kind) {
            case ControlKind::PushButton:
                focusControl(i);
                press(i);
                return true;
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
                focusControl(i);
                click(i);
                return true;
            case ControlKind::Static:
                // A label's letter goes to the control after it.
                for (std::size_t j = i + 1; j < controls.size(); ++j)
                    if (widgets_[j] && controls[j].canFocus()) {
                        focusControl(j);
                        return true;
                    }
                break;
            default: break;
        }
    }
    return false;
}

}  // namespace bbs::tui

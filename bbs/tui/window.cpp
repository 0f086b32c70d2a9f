#include "bbs/tui/window.h"

#include <algorithm>

#include "bbs/dialogs/styles.h"
#include "bbs/tui/keys.h"
#include "bbs/tui/palette.h"

namespace bbs::tui {

using dialogs::ControlKind;
using finalcut::FKey;
using finalcut::FPoint;
using finalcut::FSize;

ConsoleWindow::ConsoleWindow(finalcut::FWidget* parent, dialogs::Interaction& model, WindowHost& host,
                             const FSize& room)
    : finalcut::FDialog(parent),
      model_(model),
      host_(host),
      placement_(placeControls(model.dialog().tmpl(), static_cast<int>(room.getWidth()),
                               static_cast<int>(room.getHeight()))),
      lines_(frameLines(model.dialog().tmpl(), placement_)),
      view_{0, 0, std::clamp(static_cast<int>(room.getWidth()), 1, placement_.cols),
            std::clamp(static_cast<int>(room.getHeight()), 1, placement_.rows)} {
    setText(shownText(live().caption()));
    unsetBorder();
    setResizeable(false);
    setMinimizable(false);
    setTitlebarButtonVisibility(false);
    setForegroundColor(palette().text);
    setBackgroundColor(palette().face);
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
    auto& controls = live().controls();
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
    // The view starts where the focus is.
    view_ = scrollToShow(view_, placement_.cells[std::min(model_.focus(), placement_.cells.size() - 1)],
                         placement_.cols, placement_.rows);
    layoutWidgets();
}

void ConsoleWindow::layoutWidgets() {
    const auto& controls = live().tmpl().controls;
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
    finalcut::FString title = shownText(live().caption());
    if (!marks.empty()) title += finalcut::FString(L"  ") + finalcut::FString(marks);
    setText(title);
}

void ConsoleWindow::scrollView(int dcols, int drows) {
    const Cells moved = scrollBy(view_, dcols, drows, placement_.cols, placement_.rows);
    if (moved == view_) return;
    view_ = moved;
    layoutWidgets();
    // The focus stays on a control in sight: the first in Tab order when its own went out.
    const std::size_t focused = model_.focus();
    if (focused >= widgets_.size() || !inView_[focused]) {
        for (std::size_t i = 0; i < widgets_.size(); ++i)
            if (model_.isTabStop(i) && inView_[i]) {
                model_.focusFromKeyboard(i);
                break;
            }
    }
    refresh();
    redraw();
}

bool ConsoleWindow::viewKey(FKey key) {
    if (!viewIsPartial()) return false;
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

// The view follows the focus.
void ConsoleWindow::showFocus() {
    const std::size_t focused = model_.focus();
    if (focused >= placement_.cells.size()) return;
    const Cells shown = scrollToShow(view_, placement_.cells[focused], placement_.cols, placement_.rows);
    if (shown == view_) return;
    view_ = shown;
    layoutWidgets();
    redraw();
}

ControlWidget* ConsoleWindow::widgetOf(std::size_t index) const {
    return index < widgets_.size() ? widgets_[index] : nullptr;
}

void ConsoleWindow::refresh() {
    showFocus();
    // The model learns how the scrolling controls are drawn; then all is drawn from it.
    for (std::size_t i = 0; i < widgets_.size(); ++i)
        if (widgets_[i])
            if (auto v = widgets_[i]->view()) model_.setView(i, v->first, v->second);
    // The toolkit's focus follows the model's: it places the terminal cursor.
    ControlWidget* focused = widgetOf(model_.focus());
    if (focused && focused->acceptFocus() && !focused->hasFocus()) focused->setFocus();
    for (ControlWidget* w : widgets_)
        if (w) w->redraw();
}

std::optional<dialogs::Outcome> ConsoleWindow::key(FKey key) {
    if (viewKey(key)) {
        dialogs::Outcome o;
        o.handled = true;
        return o;
    }
    const auto event = keyEventOf(key);
    if (!event) return std::nullopt;
    const dialogs::Outcome o = model_.key(*event);
    refresh();
    return o;
}

dialogs::Outcome ConsoleWindow::mouse(const MouseInput& m) {
    // The control under the cell: one that takes input wins over a frame or
    // label drawn across the same cells.
    dialogs::MouseEvent e;
    for (int pass = 0; pass < 2 && e.control == dialogs::kNoControl; ++pass) {
        for (std::size_t i = 0; i < widgets_.size(); ++i) {
            ControlWidget* w = widgets_[i];
            if (!w || !inView_[i] || (pass == 0) != live().controls()[i].canFocus()) continue;
            const finalcut::FRect r = w->getTermGeometry();
            if (!r.contains(m.at)) continue;
            e = w->hit(FPoint{m.at.getX() - r.getX() + 1, m.at.getY() - r.getY() + 1});
            break;
        }
    }
    e.action = m.action;
    const bool wheel = m.action == dialogs::MouseAction::WheelUp || m.action == dialogs::MouseAction::WheelDown;
    if (wheel && viewIsPartial() &&
        (e.control == dialogs::kNoControl || live().controls()[e.control].kind != ControlKind::ListBox)) {
        // Off a list, the wheel moves a view that shows part of the screen.
        scrollView(0, m.action == dialogs::MouseAction::WheelUp ? -3 : 3);
        dialogs::Outcome o;
        o.handled = true;
        return o;
    }
    const dialogs::Outcome o = model_.mouse(e);
    refresh();
    return o;
}

dialogs::Outcome ConsoleWindow::paste(const std::string& text, std::size_t untypable) {
    const dialogs::Outcome o = model_.paste(text, untypable);
    refresh();
    return o;
}

void ConsoleWindow::onWheel(finalcut::FWheelEvent* ev) {
    // Off the controls the wheel scrolls the view, or the focused list.
    const auto action = ev->getWheel() == finalcut::MouseWheel::Up ? dialogs::MouseAction::WheelUp
                                                                   : dialogs::MouseAction::WheelDown;
    host_.mouseArrived({action, getTermPos() + ev->getPos() - FPoint{1, 1}});
}

void ConsoleWindow::onKeyPress(finalcut::FKeyEvent* ev) {
    host_.keyArrived(ev->key());
    ev->accept();
}

void ConsoleWindow::onMouseDown(finalcut::FMouseEvent* ev) {
    // The window stays where it is: no dragging by the title bar.
    if (ev->getButton() == finalcut::MouseButton::Left)
        host_.mouseArrived({dialogs::MouseAction::Click, getTermPos() + ev->getPos() - FPoint{1, 1}});
}

}  // namespace bbs::tui

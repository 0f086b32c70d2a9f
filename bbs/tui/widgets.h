// The controls of a live dialog drawn as terminal widgets. Each widget shows
// one control of the live model and hands what the sysop does to its window
// (ConsoleWindow), which forwards it to the model or the host; a widget keeps
// only view state (cursor, scroll position).
#pragma once
#include <final/final.h>

#include <cstddef>
#include <string>

#include "bbs/dialogs/dialog.h"
#include "bbs/tui/layout.h"

namespace bbs::tui {

class ConsoleWindow;

// Text of the plug-in (8-bit) as the terminal shows it.
finalcut::FString shownText(const std::string& text);

class ControlWidget : public finalcut::FWidget {
public:
    ControlWidget(ConsoleWindow& window, std::size_t index);

    std::size_t index() const { return index_; }
    dialogs::LiveControl& live() const;
    // The cells the control covers within the window, as the window placed it.
    const Cells& cells() const { return cells_; }
    void setCells(const Cells& at) { cells_ = at; }
    // A frame cut at the top left of the window's view skips that many cells.
    void setSkip(int cols, int rows) {
        skipCols_ = cols;
        skipRows_ = rows;
    }
    // What an accelerator, Space or a click means for this control.
    virtual void activate() {}
    // Keys the control itself takes; false leaves the key to the window.
    virtual bool takeKey(finalcut::FKey) { return false; }
    // A click at a cell of the widget (1-based, as the toolkit counts).
    virtual void clickAt(const finalcut::FPoint&) { activate(); }

protected:
    void onKeyPress(finalcut::FKeyEvent* ev) override;
    void onMouseDown(finalcut::FMouseEvent* ev) override;
    void onWheel(finalcut::FWheelEvent* ev) override;
    void onFocusIn(finalcut::FFocusEvent* ev) override;
    void onFocusOut(finalcut::FFocusEvent* ev) override;

    // Draws the control; never called once the window let go of its screen.
    virtual void paint() = 0;
    void draw() final;

    // Prints at a 1-based position, cut to the widget's width.
    void put(int col, int row, const std::string& text);
    void fill(int row, finalcut::FColor fg, finalcut::FColor bg);

    ConsoleWindow& window_;
    std::size_t index_;
    Cells cells_;
    int skipCols_ = 0, skipRows_ = 0;
};

class PushButtonWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;
    void activate() override;
    bool takeKey(finalcut::FKey key) override;
    // Buttons 6 and 7 without text show the Yes and No faces.
    std::string caption() const;

private:
    void paint() override;
};

class CheckWidget : public ControlWidget {  // check boxes and radio buttons
public:
    using ControlWidget::ControlWidget;
    void activate() override;
    bool takeKey(finalcut::FKey key) override;

private:
    void paint() override;
};

class StaticWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;

private:
    void paint() override;
};

class FrameWidget : public ControlWidget {  // frames and rules
public:
    using ControlWidget::ControlWidget;

private:
    void paint() override;
};

// A single-line edit: the text of the model, a cursor and a scroll offset.
class EditWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;
    bool takeKey(finalcut::FKey key) override;
    void clickAt(const finalcut::FPoint& at) override;
    // Typing goes on after the text, as after a resize.
    void caretAtEnd() {
        cursor_ = std::string::npos;
        redraw();
    }

private:
    void paint() override;
    std::size_t cursor_ = std::string::npos;  // npos: at the end
    std::size_t scroll_ = 0;
};

// A multi-line edit: lines broken at CR LF and wrapped at the width.
class MultiEditWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;
    bool takeKey(finalcut::FKey key) override;
    void clickAt(const finalcut::FPoint& at) override;

private:
    struct Line {
        std::size_t start, length;
    };
    std::vector<Line> lines() const;
    std::size_t lineOf(const std::vector<Line>& ls, std::size_t pos) const;
    void paint() override;
    std::size_t cursor_ = std::string::npos;
    std::size_t top_ = 0;
};

class ListWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;
    bool takeKey(finalcut::FKey key) override;
    void clickAt(const finalcut::FPoint& at) override;
    void scrollBy(int rows);

private:
    struct Inner {  // the row area inside border and scroll bars, 1-based
        int col, row, cols, rows;
        bool vbar, hbar;
    };
    Inner inner() const;
    int perColumn() const;    // rows in one column (multi-column lists)
    int columnWidth() const;  // multi-column lists
    bool multiColumn() const;
    void select(int row);
    void keepVisible();
    void paint() override;
    int top_ = 0;      // first row shown (first column's first row when multi-column)
    int hscroll_ = 0;  // characters scrolled off to the left
};

}  // namespace bbs::tui

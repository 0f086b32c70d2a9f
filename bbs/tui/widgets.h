// The controls of a live dialog drawn as terminal widgets. Each widget draws
// one control from the dialog model (values, focus, default mark, caret,
// selection, scroll) and passes the terminal's events to its window; it
// keeps only how far its text is scrolled to show the caret.
#pragma once
#include <final/final.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "bbs/dialogs/dialog.h"
#include "bbs/dialogs/interaction.h"
#include "bbs/tui/layout.h"

namespace bbs::tui {

class ConsoleWindow;

// Text of the plug-in (8-bit) as the terminal shows it where it runs free (a
// title, a message): a control byte in its caret form, "^A", "^[", "^?" for
// DEL, and "^?" too for a C1 byte, which has none; none reaches the terminal.
finalcut::FString shownText(const std::string& text);
// The same as 8-bit text, to be wrapped before it is shown.
std::string caretForms(const std::string& text);
// The letter of a control byte's caret form ('A' for 1, '[' for ESC, '?' for
// DEL and C1 bytes), or 0 for a byte that is no control. A control's text,
// counted a cell a byte, shows it in reverse video in the byte's one cell.
char caretLetter(unsigned char byte);

class ControlWidget : public finalcut::FWidget {
public:
    ControlWidget(ConsoleWindow& window, std::size_t index);

    std::size_t index() const { return index_; }
    dialogs::LiveControl& live() const;
    const dialogs::Interaction& model() const;
    bool focused() const;
    // The cells the control covers within the window, as the window placed it.
    const Cells& cells() const { return cells_; }
    void setCells(const Cells& at) { cells_ = at; }
    // A frame cut at the top left of the window's view skips that many cells.
    void setSkip(int cols, int rows) {
        skipCols_ = cols;
        skipRows_ = rows;
    }
    // What is under a cell of the widget (1-based, as the toolkit counts).
    virtual dialogs::MouseEvent hit(const finalcut::FPoint&) const;
    // The columns and rows of text the control shows, for the model; none
    // for controls that do not scroll.
    virtual std::optional<std::pair<int, int>> view() const { return std::nullopt; }

protected:
    void onKeyPress(finalcut::FKeyEvent* ev) override;
    void onMouseDown(finalcut::FMouseEvent* ev) override;
    void onMouseDoubleClick(finalcut::FMouseEvent* ev) override;
    void onWheel(finalcut::FWheelEvent* ev) override;

    finalcut::FPoint terminalCell(const finalcut::FPoint& local) const;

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
    // Buttons 6 and 7 without text show the Yes and No faces.
    std::string caption() const;

private:
    void paint() override;
};

class CheckWidget : public ControlWidget {  // check boxes and radio buttons
public:
    using ControlWidget::ControlWidget;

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

// A single-line edit: the model's text, caret and selection, from where the model's view of it starts.
class EditWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;
    dialogs::MouseEvent hit(const finalcut::FPoint& at) const override;
    std::optional<std::pair<int, int>> view() const override;

private:
    void paint() override;
};

// A multi-line edit: the model's lines, scrolled so the caret's line shows.
class MultiEditWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;
    dialogs::MouseEvent hit(const finalcut::FPoint& at) const override;
    std::optional<std::pair<int, int>> view() const override;

private:
    void paint() override;
    std::size_t top_ = 0;
};

class ListWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;
    dialogs::MouseEvent hit(const finalcut::FPoint& at) const override;
    std::optional<std::pair<int, int>> view() const override;

private:
    struct Inner {  // the row area inside border and scroll bars, 1-based
        int col, row, cols, rows;
        bool vbar, hbar;
    };
    Inner inner() const;
    int perColumn() const;    // rows in one column (multi-column lists)
    int columnWidth() const;  // multi-column lists
    bool multiColumn() const;
    void paint() override;
};

}  // namespace bbs::tui

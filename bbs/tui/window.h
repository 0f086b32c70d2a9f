// One live dialog as a terminal window: its caption on the title bar, every
// control of the template at its cells. Keys and clicks go to the dialog
// model (bbs/dialogs/interaction.h), which holds the rules; push button
// presses go on to the host.
#pragma once
#include <final/final.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bbs/dialogs/dialog.h"
#include "bbs/dialogs/interaction.h"
#include "bbs/tui/layout.h"
#include "bbs/tui/widgets.h"

namespace bbs::tui {

// A mouse event of the terminal: what happened, and the terminal cell (1-based).
struct MouseInput {
    dialogs::MouseAction action = dialogs::MouseAction::Click;
    finalcut::FPoint at;
};

// What a window hands on to the console around it: every key and mouse event
// as it arrives, to be handled in order, one at a time.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual void keyArrived(finalcut::FKey key) = 0;
    virtual void mouseArrived(const MouseInput& mouse) = 0;
};

// The window draws the dialog model's state and turns the terminal's events
// into the model's; it decides nothing about focus, keys or clicks itself.
class ConsoleWindow : public finalcut::FDialog {
public:
    // The window lays the template out for a client area of `room` cells
    // (the title bar not counted): as drawn when it fits, compacted when not.
    ConsoleWindow(finalcut::FWidget* parent, dialogs::Interaction& model, WindowHost& host, const finalcut::FSize& room);
    ~ConsoleWindow() override;

    dialogs::Dialog& live() { return model_.dialog(); }
    const dialogs::Interaction& model() const { return model_; }
    // The terminal cells the window needs, title bar included.
    finalcut::FSize neededSize() const;
    // Centres the window in an area of the terminal (1-based origin).
    void place(const finalcut::FPoint& origin, const finalcut::FSize& area);
    // The screen behind the window is gone (another one came up): draw nothing more.
    void detach() { attached_ = false; }
    bool attached() const { return attached_; }
    // Shows the model's current state again: values, focus, caret; the view
    // follows the focus.
    void refresh();
    // A screen larger than the room shows part of itself (the view); the
    // view follows the focus, and the wheel and Ctrl+arrows move it.
    void scrollView(int dcols, int drows);
    bool viewIsPartial() const { return view_.cols < placement_.cols || view_.rows < placement_.rows; }

    // ---- the terminal's events, handed to the model one at a time
    // A key; nullopt when it is no key of the dialogs (the host's own).
    std::optional<dialogs::Outcome> key(finalcut::FKey key);
    dialogs::Outcome mouse(const MouseInput& mouse);
    dialogs::Outcome paste(const std::string& text, std::size_t untypable);

    // ---- from the widgets
    WindowHost& host() { return host_; }
    // The frame lines through a cell of the client area (LineBits).
    unsigned char frameLineAt(int col, int row) const { return lines_.at(col, row); }

protected:
    void onKeyPress(finalcut::FKeyEvent* ev) override;
    void onMouseDown(finalcut::FMouseEvent* ev) override;
    void onWheel(finalcut::FWheelEvent* ev) override;

private:
    void build();
    // Places every widget for the view, and marks the title with the edges
    // that have more beyond them.
    void layoutWidgets();
    bool viewKey(finalcut::FKey key);
    void showFocus();
    ControlWidget* widgetOf(std::size_t index) const;

    dialogs::Interaction& model_;
    WindowHost& host_;
    Placement placement_;
    FrameLines lines_;
    Cells view_;  // the part of the placed dialog in the window
    std::vector<bool> inView_;  // by control index: the widget is shown
    bool attached_ = true;
    std::vector<ControlWidget*> widgets_;  // by control index; owned by the toolkit
};

}  // namespace bbs::tui

// One live dialog as a terminal window: its caption on the title bar, every
// control of the template at its cells, keys and clicks handled as a Windows
// dialog would (accelerators first, Tab order as in the template, Enter for
// the default button, Esc for Exit) and forwarded to the live model or, for
// push buttons, to the host.
#pragma once
#include <final/final.h>

#include <memory>
#include <string>
#include <vector>

#include "bbs/dialogs/dialog.h"
#include "bbs/tui/layout.h"
#include "bbs/tui/widgets.h"

namespace bbs::tui {

// What a window hands on to the console around it.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // A push button was pressed (by key, accelerator or click).
    virtual void pressed(int id) = 0;
    // A key the dialog does not take (host keys such as Preferences, Quit).
    virtual bool hostKey(finalcut::FKey key) = 0;
    // A line for the status bar (a refused keystroke, say).
    virtual void say(const std::string& message) = 0;
};

// The colours of the console, kept in one place.
struct Palette {
    static constexpr finalcut::FColor text = finalcut::FColor::Black;
    static constexpr finalcut::FColor face = finalcut::FColor::LightGray;
    static constexpr finalcut::FColor hotkey = finalcut::FColor::Red;
    static constexpr finalcut::FColor shadow = finalcut::FColor::DarkGray;
    static constexpr finalcut::FColor light = finalcut::FColor::White;
    static constexpr finalcut::FColor button = finalcut::FColor::Cyan;
    static constexpr finalcut::FColor focus = finalcut::FColor::Blue;
    static constexpr finalcut::FColor focusText = finalcut::FColor::White;
    static constexpr finalcut::FColor field = finalcut::FColor::White;
};

class ConsoleWindow : public finalcut::FDialog {
public:
    // The window lays the template out for a client area of `room` cells
    // (the title bar not counted): as drawn when it fits, compacted when not.
    ConsoleWindow(finalcut::FWidget* parent, dialogs::Dialog& live, WindowHost& host, const finalcut::FSize& room);
    ~ConsoleWindow() override;

    dialogs::Dialog& live() { return live_; }
    // The terminal cells the window needs, title bar included.
    finalcut::FSize neededSize() const;
    // Centres the window in an area of the terminal (1-based origin).
    void place(const finalcut::FPoint& origin, const finalcut::FSize& area);
    // The screen behind the window is gone (another one came up): draw nothing more.
    void detach() { attached_ = false; }
    bool attached() const { return attached_; }
    // Shows the model's current values again.
    void refresh();
    // A screen larger than the room shows part of itself (the view); the
    // view follows the focus, and the wheel and Ctrl+arrows move it.
    void scrollView(int dcols, int drows);
    // Puts the focus on the window's first control.
    void focusInitial();
    // The control index with the focus (controls().size() when none), and
    // putting it back on a control, as after a resize.
    std::size_t focusedIndex() const;
    void restoreFocus(std::size_t index);

    // ---- from the widgets
    // The frame lines through a cell of the client area (LineBits).
    unsigned char frameLineAt(int col, int row) const { return lines_.at(col, row); }
    void press(std::size_t index);
    void click(std::size_t index);
    void focusControl(std::size_t index);
    // Types one character at a position of an edit as a person would; false
    // when the edit refused it.
    bool typeAt(std::size_t index, std::size_t pos, char ch);
    void replaceText(std::size_t index, const std::string& text);
    void pick(std::size_t index, int row);
    void say(const std::string& message) { host_.say(message); }
    // Keys the window takes before the focused control: accelerators and host keys.
    bool keyBefore(finalcut::FKey key, ControlWidget* from);
    // Keys the focused control left: focus moves, Enter, Esc.
    bool keyAfter(finalcut::FKey key, ControlWidget* from);

protected:
    void onKeyPress(finalcut::FKeyEvent* ev) override;
    void onWheel(finalcut::FWheelEvent* ev) override;

private:
    void build();
    // Places every widget for the view, and marks the title with the edges
    // that have more beyond them.
    void layoutWidgets();
    bool viewKey(finalcut::FKey key);
    bool isTabStop(std::size_t index) const;
    void moveFocus(int step);
    void moveInGroup(std::size_t index, int step);
    bool accelerator(char letter);
    ControlWidget* widgetOf(std::size_t index) const;

    dialogs::Dialog& live_;
    WindowHost& host_;
    Placement placement_;
    FrameLines lines_;
    Cells view_;  // the part of the placed dialog in the window
    std::vector<bool> inView_;  // by control index: the widget is shown
    bool attached_ = true;
    std::vector<ControlWidget*> widgets_;  // by control index; owned by the toolkit
};

}  // namespace bbs::tui

#include "bbs/tui/console.h"

#include <final/final.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bbs/tui/window.h"

namespace bbs::tui {

using finalcut::FColor;
using finalcut::FKey;
using finalcut::FPoint;
using finalcut::FSize;

namespace {

constexpr FKey kPreferencesKey = FKey::F2;
constexpr FKey kHistoryKey = FKey::F3;
constexpr FKey kQuitKey = FKey::F10;

// The change history over the plug-in's screen; Esc or F3 closes it.
class HistoryWindow : public finalcut::FDialog {
public:
    HistoryWindow(finalcut::FWidget* parent, const std::vector<std::string>& lines) : finalcut::FDialog(parent) {
        setText("Change history (newest first) - Esc closes");
        setModal();
        view_.setGeometry(FPoint{1, 1}, FSize{10, 5});
        if (lines.empty()) view_.append("No changes recorded yet.");
        for (const std::string& line : lines) view_.append(shownText(line));
    }
    void place(const FSize& desk) {
        const std::size_t w = desk.getWidth() > 4 ? desk.getWidth() - 2 : desk.getWidth();
        const std::size_t h = desk.getHeight() > 4 ? desk.getHeight() - 3 : desk.getHeight();
        setGeometry(FPoint{2, 2}, FSize{w, h});
        view_.setGeometry(FPoint{1, 1}, FSize{w > 2 ? w - 2 : 1, h > 3 ? h - 2 : 1});
    }
    bool closeKey(FKey key) const { return key == FKey::Escape || key == FKey::Escape_mintty || key == kHistoryKey; }

protected:
    void onKeyPress(finalcut::FKeyEvent* ev) override {
        if (closeKey(ev->key())) {
            ev->accept();
            close();
            return;
        }
        finalcut::FDialog::onKeyPress(ev);
    }

private:
    finalcut::FTextView view_{this};
};

// The desktop: the current screen's window, the status line, and the notice
// shown instead of a screen that does not fit the terminal.
class ConsoleRoot : public finalcut::FWidget, public WindowHost {
public:
    ConsoleRoot(finalcut::FWidget* app, ConsoleSession& session) : finalcut::FWidget(app), session_(session) {
        status_ = std::make_unique<finalcut::FStatusBar>(this);
        auto* prefs = new finalcut::FStatusKey(kPreferencesKey, "Preferences", status_.get());
        auto* history = new finalcut::FStatusKey(kHistoryKey, "History", status_.get());
        auto* quit = new finalcut::FStatusKey(kQuitKey, "Quit", status_.get());
        prefs->addCallback("activate", [this] { pending_ = Pending::Preferences; });
        history->addCallback("activate", [this] { pending_ = Pending::History; });
        quit->addCallback("activate", [this] { pending_ = Pending::Quit; });
        addTimer(25);
    }

    // ---- WindowHost
    void pressed(int id) override {
        pending_ = Pending::Press;
        pendingId_ = id;
    }
    bool hostKey(FKey key) override {
        if (key == kPreferencesKey) pending_ = Pending::Preferences;
        else if (key == kHistoryKey) pending_ = Pending::History;
        else if (key == kQuitKey) pending_ = Pending::Quit;
        else return false;
        return true;
    }
    void say(const std::string& message) override {
        status_->setMessage(shownText(message));
        status_->drawMessage();
    }

    void start() {
        sync(true);
    }

protected:
    void onTimer(finalcut::FTimerEvent*) override {
        // Acting here, outside the window's own key handling, lets a press
        // replace the window safely.
        const Pending what = pending_;
        pending_ = Pending::None;
        switch (what) {
            case Pending::None: break;
            case Pending::Press:
                status_->clearMessage();
                session_.press(pendingId_);
                break;
            case Pending::Preferences:
                status_->clearMessage();
                session_.openPreferences();
                break;
            case Pending::History:
                showHistory();
                return;
            case Pending::Quit:
                finalcut::FApplication::getApplicationObject()->quit();
                return;
        }
        sync(what != Pending::None);
    }

    void onKeyPress(finalcut::FKeyEvent* ev) override {
        if (hostKey(ev->key())) ev->accept();
        else ev->ignore();
    }

    void draw() override {
        setColor(FColor::LightGray, FColor::Blue);
        clearArea(L' ');
        if (!notice_.empty()) {
            setColor(FColor::White, FColor::Blue);
            int row = 2;
            for (const std::string& line : notice_) print() << FPoint{2, row++} << shownText(line);
        }
        // What the last save refused, above the screen that followed it, for
        // as long as that screen is up.
        // Rows that held notes before are blanked first: they lie outside
        // every window, so nothing else paints them again.
        const std::size_t width = getWidth() > 2 ? getWidth() - 2 : 1;
        setColor(FColor::Yellow, FColor::Blue);
        for (int row = 1; row <= static_cast<int>(notesPainted_); ++row)
            print() << FPoint{2, row} << finalcut::FString(width, L' ');
        int row = 1;
        for (const std::string& line : notes_) {
            finalcut::FString shown = shownText(line);
            if (shown.getLength() > width) shown = shown.left(width);
            print() << FPoint{2, row++} << shown;
        }
        notesPainted_ = notes_.size();
    }

private:
    enum class Pending { None, Press, Preferences, History, Quit };

    void showHistory() {
        auto* view = new HistoryWindow(this, session_.history());
        view->place(FSize{getDesktopWidth(), getDesktopHeight()});
        view->show();
        view->exec();  // modal until closed
        delete view;
        if (window_) {
            window_->activateDialog();
            window_->redraw();
        }
        redraw();
    }

    // Brings the terminal in line with the session: messages, a new screen, new values.
    void sync(bool acted) {
        std::string last;
        for (const std::string& m : session_.takeMessages()) last = m;
        if (!last.empty()) say(last);
        if (session_.ended()) {
            finalcut::FApplication::getApplicationObject()->quit();
            return;
        }
        const FSize desk{getDesktopWidth(), getDesktopHeight()};
        const bool sizeChanged = desk != desk_;
        desk_ = desk;
        // The root draws the notes and notices behind the window: it takes the
        // whole terminal but the status line.
        if (sizeChanged)
            setGeometry(FPoint{1, 1}, FSize{desk.getWidth(), desk.getHeight() > 1 ? desk.getHeight() - 1 : 1}, false);
        dialogs::Dialog* screen = session_.screen();
        const bool screenChanged = session_.screenSerial() != serial_ || screen != built_;
        if (screenChanged || sizeChanged) {
            serial_ = session_.screenSerial();
            built_ = screen;
            rebuild(screen, !screenChanged);
            redraw();
        } else if (window_ && acted) {
            window_->refresh();
        }
    }

    // A new screen, or the same one in a new terminal size: the model keeps
    // what was typed, and the focus goes back where it was.
    void rebuild(dialogs::Dialog* screen, bool sameScreen) {
        std::size_t focused = ~std::size_t{0};
        if (window_) {
            if (sameScreen) focused = window_->focusedIndex();
            window_->detach();  // its live dialog may be gone already
            window_->hide();
            delete window_;
            window_ = nullptr;
        }
        notice_.clear();
        notes_ = session_.screenNotes();
        if (!screen) {
            notice_ = {"No screen of the plug-in is up.", "Press F2 for the preferences screen, F3 for the change history or F10 to quit."};
            return;
        }
        // The status line takes the last row, the notes of a refused save the
        // first ones (they must stay readable), the title bar one more.
        const std::size_t notesHeight = std::min(notes_.size(), desk_.getHeight() / 2);
        const std::size_t belowStatus = desk_.getHeight() > 1 ? desk_.getHeight() - 1 : 0;
        const std::size_t usableHeight = belowStatus > notesHeight ? belowStatus - notesHeight : 0;
        const FSize room{desk_.getWidth(), usableHeight > 1 ? usableHeight - 1 : 1};
        auto* w = new ConsoleWindow(this, *screen, *this, room);
        const FSize need = w->neededSize();
        if (need.getWidth() > desk_.getWidth() || need.getHeight() > usableHeight) {
            delete w;
            notice_ = {"The terminal is too small for the screen \"" + screen->caption() + "\".",
                       "It is " + std::to_string(desk_.getWidth()) + " x " + std::to_string(desk_.getHeight()) +
                           " cells; this screen needs " + std::to_string(need.getWidth()) + " x " +
                           std::to_string(need.getHeight() + 1) + ".",
                       "Enlarge the terminal window (every screen fits 80 x 24), or press F10 to quit."};
            return;
        }
        w->place(FPoint{1, 1 + static_cast<int>(notesHeight)}, FSize{desk_.getWidth(), usableHeight});
        window_ = w;
        window_->show();
        window_->activateDialog();
        if (focused < screen->controls().size())
            window_->restoreFocus(focused);
        else
            window_->focusInitial();
        window_->redraw();
    }

    ConsoleSession& session_;
    std::unique_ptr<finalcut::FStatusBar> status_;
    ConsoleWindow* window_ = nullptr;  // a child of this widget
    dialogs::Dialog* built_ = nullptr;  // the screen the window (or the notice) was made for
    std::uint64_t serial_ = ~std::uint64_t{0};
    FSize desk_{0, 0};
    std::vector<std::string> notice_;
    std::vector<std::string> notes_;
    std::size_t notesPainted_ = 0;
    Pending pending_ = Pending::None;
    int pendingId_ = 0;
};

}  // namespace

int runConsole(int argc, char** argv, ConsoleSession& session) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "bbshost: the console needs a terminal; use --script FILE to run without one\n");
        return 2;
    }
    // The toolkit reads its own options from the command line; ours are not for it.
    (void)argc;
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    finalcut::FApplication app(toolkitArgc, toolkitArgv);
    ConsoleRoot root(&app, session);
    finalcut::FWidget::setMainWidget(&root);
    root.show();
    root.start();
    return app.exec();
}

}  // namespace bbs::tui

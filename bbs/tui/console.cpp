#include "bbs/tui/console.h"

#include <final/final.h>
#include <unistd.h>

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
constexpr FKey kQuitKey = FKey::F10;

// The desktop: the current screen's window, the status line, and the notice
// shown instead of a screen that does not fit the terminal.
class ConsoleRoot : public finalcut::FWidget, public WindowHost {
public:
    ConsoleRoot(finalcut::FWidget* app, ConsoleSession& session) : finalcut::FWidget(app), session_(session) {
        status_ = std::make_unique<finalcut::FStatusBar>(this);
        auto* prefs = new finalcut::FStatusKey(kPreferencesKey, "Preferences", status_.get());
        auto* quit = new finalcut::FStatusKey(kQuitKey, "Quit", status_.get());
        prefs->addCallback("activate", [this] { pending_ = Pending::Preferences; });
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
    }

private:
    enum class Pending { None, Press, Preferences, Quit };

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
        dialogs::Dialog* screen = session_.screen();
        const bool screenChanged = session_.screenSerial() != serial_ || screen != built_;
        if (screenChanged || sizeChanged) {
            serial_ = session_.screenSerial();
            built_ = screen;
            rebuild(screen);
            redraw();
        } else if (window_ && acted) {
            window_->refresh();
        }
    }

    void rebuild(dialogs::Dialog* screen) {
        if (window_) {
            window_->detach();  // its live dialog may be gone already
            window_->hide();
            delete window_;
            window_ = nullptr;
        }
        notice_.clear();
        if (!screen) {
            notice_ = {"No screen of the plug-in is up.", "Press F2 for the preferences screen or F10 to quit."};
            return;
        }
        auto* w = new ConsoleWindow(this, *screen, *this);
        const FSize need = w->neededSize();
        const std::size_t usableHeight = desk_.getHeight() > 1 ? desk_.getHeight() - 1 : 0;  // the status line
        if (need.getWidth() > desk_.getWidth() || need.getHeight() > usableHeight) {
            delete w;
            notice_ = {"The terminal is too small for the screen \"" + screen->caption() + "\".",
                       "It is " + std::to_string(desk_.getWidth()) + " x " + std::to_string(desk_.getHeight()) +
                           " cells; this screen needs " + std::to_string(need.getWidth()) + " x " +
                           std::to_string(need.getHeight() + 1) + ".",
                       "Enlarge the terminal window (the largest screen needs 87 x 29), or press F10 to quit."};
            return;
        }
        w->place(FPoint{1, 1}, FSize{desk_.getWidth(), usableHeight});
        window_ = w;
        window_->show();
        window_->activateDialog();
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

#include "bbs/tui/console.h"

#include <final/final.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>

#include "bbs/dialogs/interaction.h"
#include "bbs/tui/host_screens.h"
#include "bbs/tui/keys.h"
#include "bbs/tui/window.h"

namespace bbs::tui {

using finalcut::FColor;
using finalcut::FKey;
using finalcut::FPoint;
using finalcut::FSize;
namespace hs = host_screens;

namespace {

constexpr FKey kMessageKey = FKey::F1;
constexpr FKey kPreferencesKey = FKey::F2;
constexpr FKey kHistoryKey = FKey::F3;
constexpr FKey kQuitKey = FKey::F10;

// The toolkit's application with a hook after each round of events: the
// console handles what arrived there, in order, outside any widget's own
// event handling, so that a press may replace the window safely.
class ConsoleApplication : public finalcut::FApplication {
public:
    using finalcut::FApplication::FApplication;
    std::function<void()> afterEvents;

protected:
    void processExternalUserEvent() override {
        if (afterEvents) afterEvents();
    }
};

// One of the console's own screens over the plug-in's: its template (with
// the caption it is opened with), the live dialog and the model over it.
struct HostScreen {
    HostScreen(int number, std::string caption) : tmpl(hs::screen(number)), dialog(tmpl) {
        if (!caption.empty()) tmpl.caption = std::move(caption);
    }
    void start() { model = std::make_unique<dialogs::Interaction>(dialog); }

    dialogs::DialogTemplate tmpl;
    dialogs::Dialog dialog;  // over tmpl: a HostScreen never moves
    std::unique_ptr<dialogs::Interaction> model;
    std::vector<HistoryEntry> entries;  // the history: by row
    std::int64_t user = 0;              // the history: whose changes; 0 for every user
    std::int64_t entry = 0;             // the undo question: the entry asked about
};

// One event as it arrived.
struct Input {
    // MouseSlot: a mouse report read before the keys after it, still to be
    // dispatched by the toolkit (it dispatches mouse events after the keys
    // of the same read); the click fills it, or it is dropped.
    enum class Kind { Key, Mouse, Paste, MouseSlot } kind = Kind::Key;
    FKey key = FKey::None;
    MouseInput mouse;
    std::string text;
    std::size_t untypable = 0;  // a paste: characters outside the 8-bit set, left out
    bool cut = false;           // a paste whose end was lost with part of its text
};

// The desktop: the current screen's window, the status line, and the notice
// shown instead of a screen that does not fit the terminal.
class ConsoleRoot : public finalcut::FWidget, public WindowHost {
public:
    ConsoleRoot(finalcut::FWidget* app, ConsoleSession& session) : finalcut::FWidget(app), session_(session) {
        status_ = std::make_unique<finalcut::FStatusBar>(this);
        // The status keys are also clicked: a click queues the key like a keystroke.
        const std::pair<FKey, const char*> keys[] = {
            {kPreferencesKey, "Preferences"}, {kHistoryKey, "History"}, {kQuitKey, "Quit"}};
        for (const auto& [key, name] : keys) {
            auto* k = new finalcut::FStatusKey(key, name, status_.get());
            k->addCallback("activate", [this, key = key] { keyArrived(key); });
            // The bar draws a key as " F2-Preferences" and a line after it.
            keysWidth_ += 1 + finalcut::FKeyboard::getInstance().getKeyName(key).getLength() + 1 +
                          std::char_traits<char>::length(name) + 1;
        }
        keysWidth_ += 2;  // the blanks around the line before a message
        addTimer(25);
    }

    // The terminal is set up: teach it the keys it lacks, show the first screen.
    void start() {
        paste_.keys = teachTerminalKeys();
        if (paste_.keys.begin != FKey::None) setBracketedPaste(true);
        sync();
    }
    void finish() {
        if (paste_.keys.begin != FKey::None) setBracketedPaste(false);
    }

    // ---- WindowHost: events are queued as they arrive and handled in order.
    void keyArrived(FKey key) override {
        const auto now = std::chrono::steady_clock::now();
        if (paste_.state == Paste::Ending) {
            if (key != paste_.keys.begin && now - paste_.seen <= kPasteTail) {
                // Sent with the paste: held as pasted text, the marker before
                // it too, unless no other end marker follows.
                paste_.state = Paste::In;
                paste_.heldFrom = paste_.text.size();
                paste_.heldUntypable = paste_.untypable;
                paste_.text += '\x1b';
            } else {
                endPaste(true);
            }
        }
        if (paste_.state == Paste::In) {
            paste_.seen = now;
            if (key == paste_.keys.end) {
                paste_.state = Paste::Ending;
                paste_.heldFrom = std::string::npos;  // what was held was pasted text
                paste_.held.clear();
            } else if (key != paste_.keys.begin) {
                addPasted(key, paste_.text, paste_.untypable);
                if (paste_.heldFrom != std::string::npos) paste_.held.push_back(key);
            }
            return;
        }
        if (key == paste_.keys.begin && key != FKey::None) {
            paste_.state = Paste::In;
            paste_.seen = now;
            return;
        }
        if (finalcut::FMouseControl::getInstance().hasDataInQueue() &&
            (queue_.empty() || queue_.back().kind != Input::Kind::MouseSlot))
            queue_.push_back({Input::Kind::MouseSlot, FKey::None, {}, {}});
        queue_.push_back({Input::Kind::Key, key, {}, {}});
    }
    void mouseArrived(const MouseInput& mouse) override {
        for (Input& in : queue_)
            if (in.kind == Input::Kind::MouseSlot) {
                in.kind = Input::Kind::Mouse;
                in.mouse = mouse;
                return;
            }
        queue_.push_back({Input::Kind::Mouse, FKey::None, mouse, {}});
    }

    // Handles every queued event, one at a time, each with its screen changes
    // done before the next: keys typed ahead land on the screen they were typed for.
    void drain() {
        if (draining_) return;
        draining_ = true;
        while (!queue_.empty() && !quitting_) {
            // A mouse report the toolkit has yet to dispatch holds back the keys typed after it.
            if (queue_.front().kind == Input::Kind::MouseSlot && finalcut::FMouseControl::getInstance().hasDataInQueue())
                break;
            Input in = std::move(queue_.front());
            queue_.pop_front();
            handle(in);
        }
        draining_ = false;
    }

protected:
    void onTimer(finalcut::FTimerEvent*) override {
        // The toolkit drops an escape sequence it does not know together with
        // the rest of its read, the paste's end marker too when the pasted
        // text holds one: a terminal sends a paste at once, so a paste with
        // nothing more for a while has ended, and the keys after it are keys.
        const auto quiet = std::chrono::steady_clock::now() - paste_.seen;
        if (paste_.state == Paste::In && quiet > kPasteQuiet) {
            if (paste_.heldFrom == std::string::npos) {
                endPaste(false);
            } else {
                // No end marker came after the keys held: they were typed
                // right after the paste, and are keys.
                paste_.text.erase(paste_.heldFrom);
                paste_.untypable = paste_.heldUntypable;
                const std::vector<FKey> typed = std::move(paste_.held);
                endPaste(true);
                for (FKey k : typed) keyArrived(k);
            }
        }
        if (paste_.state == Paste::Ending && quiet > kPasteTail) endPaste(true);
        drain();
        if (FSize{getDesktopWidth(), getDesktopHeight()} != desk_) sync();
    }

    void onKeyPress(finalcut::FKeyEvent* ev) override {
        keyArrived(ev->key());
        ev->accept();
    }

    void draw() override {
        setColor(FColor::LightGray, FColor::Blue);
        clearArea(L' ');
        if (!notice_.empty()) {
            setColor(FColor::White, FColor::Blue);
            int row = 2;
            for (const std::string& line : notice_) print() << FPoint{2, row++} << shownText(line);
        }
        // Above the screen: what the last save refused, for as long as the
        // screen that followed it is up, then a status message too long for
        // the status line, for as long as it stands there; as many rows as
        // the screen leaves (rowsAbove), the last one pointing to F1 when
        // they hold less than all.
        // Rows that held lines before are blanked first: they lie outside
        // every window, so nothing else paints them again.
        const std::size_t width = getWidth() > 2 ? getWidth() - 2 : 1;
        setColor(FColor::Yellow, FColor::Blue);
        for (int row = 1; row <= static_cast<int>(abovePainted_); ++row)
            print() << FPoint{2, row} << finalcut::FString(width, L' ');
        const std::vector<AboveLine> lines = above();
        int row = 1;
        for (std::size_t k = 0; k < lines.size() && k < aboveRows_; ++k) {
            // The heading is a bar of its own colour: the screen below may well say the save succeeded.
            const bool heading = lines[k].kind == AboveLine::Heading;
            if (heading) setColor(FColor::White, FColor::Red);
            else setColor(lines[k].kind == AboveLine::Note ? FColor::Yellow : FColor::White, FColor::Blue);
            // The last row that has room says where the rest is.
            std::string text = lines[k].text;
            // A heading with one row to itself would hide what it heads: the first note follows it there.
            if (heading && aboveRows_ == 1 && lines.size() > 1) text += " " + lines[1].text;
            if (k + 1 == aboveRows_ && lines.size() > aboveRows_) {
                const std::size_t keep = width > kRestHint.size() ? width - kRestHint.size() : 0;
                text = text.substr(0, keep) + std::string(kRestHint);
            }
            finalcut::FString shown = shownText(text);
            if (heading && shown.getLength() < width) shown += finalcut::FString(width - shown.getLength(), L' ');
            if (heading) setBold();
            print() << FPoint{2, row++} << shown;
            if (heading) unsetBold();
        }
        abovePainted_ = static_cast<std::size_t>(row - 1);
    }

private:
    static constexpr std::string_view kRestHint = " ... F1 shows all";
    static constexpr std::chrono::milliseconds kPasteQuiet{1000};
    // Keys this soon after a paste's end marker came in the same write as the paste.
    static constexpr std::chrono::milliseconds kPasteTail{20};
    static constexpr std::string_view kPasteCut = "text after an escape sequence in the paste was lost";

    void endPaste(bool whole) {
        queue_.push_back({Input::Kind::Paste, FKey::None, {}, std::move(paste_.text), paste_.untypable, !whole});
        const PasteKeys keys = paste_.keys;
        paste_ = Paste();
        paste_.keys = keys;
    }

    void say(const std::string& message) {
        message_ = message;
        showAbove();
        showStatus();
    }
    void clearStatus() {
        message_.clear();
        showAbove();
        showStatus();
    }
    bool statusHolds(const std::string& message) const {
        return shownText(message).getLength() + keysWidth_ <= getDesktopWidth();
    }
    // The message on the status line; one it cuts that is not whole above
    // starts with where to read it whole.
    void showStatus() {
        if (message_.empty()) {
            status_->clearMessage();
            return;
        }
        // Notes left out above are for F1 to show, even when the message fits.
        const bool whole = above().size() <= aboveRows_ || (statusHolds(message_) && notes_.empty());
        status_->setMessage(shownText(whole ? message_ : "F1 shows all: " + message_));
        status_->drawMessage();
    }

    // The lines above the screen, wrapped to the terminal's width.
    struct AboveLine {
        std::string text;
        enum Kind { Heading, Note, Message } kind = Message;  // of the last save's notes, or the status message
    };
    std::vector<AboveLine> above() const {
        const int width = std::max(1, static_cast<int>(getDesktopWidth()) - 2);
        std::vector<AboveLine> lines;
        // Wrapped as shown: a control byte takes two cells there.
        const auto add = [&](const std::string& text, AboveLine::Kind kind) {
            for (std::string& row : wrapAtBlanks(caretForms(text), width, INT_MAX)) lines.push_back({std::move(row), kind});
        };
        add(notes_.heading, AboveLine::Heading);
        for (const std::string& note : notes_.lines) add(note, AboveLine::Note);
        if (messageUp()) return lines;
        const bool aNote = std::find(notes_.lines.begin(), notes_.lines.end(), message_) != notes_.lines.end();
        if (!aNote && !statusHolds(message_)) add(message_, AboveLine::Message);
        return lines;
    }
    // The rows the lines above take: no more than the screen up can do
    // without, drawn as compact as it goes, so no part of it is pushed off
    // the terminal; what does not fit is for F1 to show.
    std::size_t rowsAbove() {
        const std::size_t usable = desk_.getHeight() > 1 ? desk_.getHeight() - 1 : 0;  // less the status line
        std::size_t spare = usable / 2;
        if (const dialogs::Interaction* model = currentModel()) {
            const Placement least = placeControls(model->dialog().tmpl(), static_cast<int>(desk_.getWidth()), 1);
            const std::size_t need = static_cast<std::size_t>(least.rows) + 1;  // and its title bar
            spare = std::min(spare, usable > need ? usable - need : 0);
        }
        return std::min(above().size(), spare);
    }
    // The screen moves down or up when the lines above it take another number of rows.
    void showAbove() {
        if (!window_ && notice_.empty()) return;  // not started yet
        // Another screen came up: its model is made first, then the rows counted for it.
        if (!top() && (session_.screenSerial() != serial_ || session_.screen() != built_)) {
            sync();
            return;
        }
        if (rowsAbove() != aboveRows_) {
            ++aboveChanges_;
            sync();
        } else {
            redraw();
        }
    }
    void quit() {
        quitting_ = true;
        finalcut::FApplication::getApplicationObject()->quit();
    }
    HostScreen* top() { return overlays_.empty() ? nullptr : overlays_.back().get(); }
    dialogs::Interaction* currentModel() { return top() ? top()->model.get() : screenModel_.get(); }

    void handle(const Input& in) {
        if (in.kind == Input::Kind::MouseSlot) return;  // a report that was no click
        if (in.kind == Input::Kind::Key && hostKey(in.key)) return;
        if (!window_) return;
        if (in.kind == Input::Kind::Key) {
            if (const auto o = window_->key(in.key)) act(*o);
            else if (outsideCharset(in.key)) say("That character cannot be typed here: the BBS keeps 8-bit (Latin-1) text");
        } else if (in.kind == Input::Kind::Mouse) {
            act(window_->mouse(in.mouse));
        } else {
            dialogs::Outcome o = window_->paste(in.text, in.untypable);
            if (in.cut && o.message.empty()) o.message = "T" + std::string(kPasteCut.substr(1));
            else if (in.cut) o.message += "; " + std::string(kPasteCut);
            act(o);
        }
    }

    // The host's own keys.
    bool hostKey(FKey key) {
        if (key == kPreferencesKey) {
            if (top()) {
                say("Close the " + top()->dialog.caption() + " screen first (Esc)");
                return true;
            }
            clearStatus();
            session_.openPreferences();
            afterPlugin();
            return true;
        }
        if (key == kMessageKey) {
            // Over the plug-in's screen or the history; a question is answered first.
            if (messageUp()) closeTop();
            else if (!top() || top()->tmpl.number == hs::kHistory) openMessage();
            return true;
        }
        if (key == kHistoryKey) {
            if (top() && top()->tmpl.number == hs::kHistory) closeTop();
            else if (!top()) openHistory(0, 0);
            return true;
        }
        if (key == kQuitKey) {
            if (top() && top()->tmpl.number == hs::kQuitQuestion) quit();
            else if (screenModel_ && screenModel_->hasUnsavedTyping()) askBeforeQuitting();
            else quit();
            return true;
        }
        return false;
    }

    void act(const dialogs::Outcome& o) {
        if (!o.message.empty()) say(o.message);
        if (HostScreen* screen = top()) {
            if (o.pressed) hostPressed(*screen, o.pressed);
            else if (screen->tmpl.number == hs::kHistory) {
                showSelectedEntry(*screen);
                if (window_) window_->refresh();
            }
            return;
        }
        if (!o.pressed) return;
        clearStatus();
        session_.press(o.pressed);
        afterPlugin();
    }

    // After the plug-in acted: its messages, and a fresh main menu when it closed its instance.
    void afterPlugin() {
        std::string last;
        bool ended = false;
        for (const std::string& m : session_.takeMessages()) last = m;
        if (session_.ended()) {
            ended = true;
            if (const Status reopened = session_.reopen(); reopened) {
                for (const std::string& m : session_.takeMessages()) last = m;
                if (last.empty()) last = "Exit: a new main menu is open";  // the status line shows F10-Quit beside it
            } else {
                last = "The plug-in could not open a new main menu: " + reopened.message + " (F10 quits)";
            }
        }
        if (!last.empty()) say(last);
        sync();
        // A main menu put in place of the one that closed left all but its
        // controls undrawn on some terminals (xterm-256color): the toolkit's
        // picture was right, the terminal's was not, so send it whole.
        if (ended) putVTerm();
    }

    // ---- the console's own screens

    void push(std::unique_ptr<HostScreen> screen) {
        screen->start();
        overlays_.push_back(std::move(screen));
        ++overlayChanges_;
        sync();
    }
    void popTop() {
        overlays_.pop_back();
        ++overlayChanges_;
    }
    void closeTop() {
        popTop();
        sync();
    }

    void openHistory(std::int64_t user, int row) {
        const std::string caption = user ? "Change History of user #" + std::to_string(user) + " (newest first)"
                                         : "Change History (newest first)";
        auto screen = std::make_unique<HostScreen>(hs::kHistory, caption);
        auto history = session_.history(user);
        if (history) screen->entries = history.take();
        for (const HistoryEntry& e : screen->entries) screen->dialog.addRow(hs::kHistoryList, e.line);
        // A history that cannot be read is said so, not shown as one without changes.
        const std::string unread = history ? "" : "The history cannot be read just now: " + history.message();
        if (!history) screen->dialog.addRow(hs::kHistoryList, unread);
        else if (screen->entries.empty())
            screen->dialog.addRow(hs::kHistoryList, user ? "No changes to this user recorded." : "No changes recorded yet.");
        screen->dialog.setSelection(hs::kHistoryList, std::min<int>(row, static_cast<int>(screen->entries.size()) - 1));
        screen->dialog.setText(hs::kUserButton, user ? "&All Users" : "&This User");
        screen->user = user;
        showSelectedEntry(*screen);
        push(std::move(screen));
        if (!unread.empty()) say(unread);
    }

    // The selected entry whole, wrapped, under the list.
    void showSelectedEntry(HostScreen& screen) {
        const int row = screen.dialog.selection(hs::kHistoryList);
        const bool some = row >= 0 && static_cast<std::size_t>(row) < screen.entries.size();
        screen.dialog.setText(hs::kHistoryEntry, some ? screen.entries[static_cast<std::size_t>(row)].line : "");
    }

    bool messageUp() const { return !overlays_.empty() && overlays_.back()->tmpl.number == hs::kMessage; }

    // What the last save refused and the message standing, whole, to scroll through.
    void openMessage() {
        const ScreenNotes notes = session_.screenNotes();
        std::string text = notes.heading;
        for (const std::string& note : notes.lines) text += (text.empty() ? "" : "\r\n\r\n") + note;
        if (!message_.empty() && text.find(message_) == std::string::npos)
            text += (text.empty() ? "" : "\r\n\r\n") + message_;
        auto screen = std::make_unique<HostScreen>(hs::kMessage, "");
        screen->dialog.setText(hs::kMessageText, text.empty() ? "No message stands." : text);
        push(std::move(screen));
    }

    void askBeforeQuitting() {
        auto screen = std::make_unique<HostScreen>(hs::kQuitQuestion, "");
        screen->dialog.setText(hs::kQuestionText,
                               "Text typed on \"" + screenModel_->dialog().caption() + "\" is not saved.");
        push(std::move(screen));
    }

    void hostPressed(HostScreen& screen, int id) {
        switch (screen.tmpl.number) {
            case hs::kHistory: historyPressed(screen, id); return;
            case hs::kUndoQuestion: {
                const std::int64_t entry = screen.entry;
                closeTop();
                if (id != hs::kYes) return;
                const Status undone = session_.undo(entry);
                // The history again, on the same row, with the undo in it.
                HostScreen& history = *top();
                const std::int64_t user = history.user;
                const int row = history.dialog.selection(hs::kHistoryList);
                popTop();
                openHistory(user, row);
                say(undone.message);
                return;
            }
            case hs::kQuitQuestion:
                if (id == hs::kYes) quit();
                else closeTop();
                return;
            case hs::kMessage:
                if (id == hs::kCloseButton) closeTop();
                return;
        }
    }

    void historyPressed(HostScreen& screen, int id) {
        const std::int64_t user = screen.user;
        if (id == hs::kCloseButton) {
            closeTop();
        } else if (id == hs::kUserButton) {
            const std::int64_t onScreen = session_.userOnScreen();
            if (!user && !onScreen) {
                say("No user has been on screen yet: open a user's screen first");
                return;
            }
            popTop();
            openHistory(user ? 0 : onScreen, 0);
        } else if (id == hs::kUndoButton) {
            const int row = screen.dialog.selection(hs::kHistoryList);
            if (row < 0 || static_cast<std::size_t>(row) >= screen.entries.size()) {
                say("Select the entry to undo first");
                return;
            }
            const HistoryEntry& e = screen.entries[static_cast<std::size_t>(row)];
            auto question = std::make_unique<HostScreen>(hs::kUndoQuestion, "");
            question->dialog.setText(hs::kQuestionText, e.line);
            question->entry = e.id;
            push(std::move(question));
        }
    }

    // ---- the window

    // Brings the terminal in line: the plug-in's screen (a new model when a
    // new screen came up), the console's screen over it, the terminal's size.
    void sync() {
        dialogs::Dialog* screen = session_.screen();
        if (session_.screenSerial() != serial_ || screen != built_) {
            serial_ = session_.screenSerial();
            built_ = screen;
            screenModel_ = screen ? std::make_unique<dialogs::Interaction>(*screen) : nullptr;
            ++screenChanges_;
        }
        const FSize desk{getDesktopWidth(), getDesktopHeight()};
        // The root draws the notes and notices behind the window: it takes the
        // whole terminal but the status line.
        if (desk != desk_)
            setGeometry(FPoint{1, 1}, FSize{desk.getWidth(), desk.getHeight() > 1 ? desk.getHeight() - 1 : 1}, false);
        // A model freed and another made may share an address: the window is
        // rebuilt by the count of changes, not by the model's address.
        const std::uint64_t showing = overlayChanges_ + screenChanges_ + aboveChanges_;
        if (showing != shown_ || desk != desk_) {
            desk_ = desk;
            shown_ = showing;
            rebuild();
            redraw();
            // The status bar redrawn for a new size has lost its message, and
            // another screen may hold the lines above in fewer rows.
            showStatus();
        } else if (window_) {
            window_->refresh();
        }
    }

    // A new window for the model on top; a resize keeps the model, so what
    // was typed and the focus stay.
    void rebuild() {
        if (window_) {
            window_->detach();  // its live dialog may be gone already
            window_->hide();
            delete window_;
            window_ = nullptr;
        }
        notice_.clear();
        // The notes belong to the plug-in's screen, not to the console's own over it.
        notes_ = top() ? ScreenNotes{} : session_.screenNotes();
        aboveRows_ = 0;
        dialogs::Interaction* model = currentModel();
        if (!model) {
            notice_ = {"No screen of the plug-in is up.",
                       "Press F2 for the preferences screen, F3 for the change history or F10 to quit."};
            return;
        }
        // The status line takes the last row, the lines above the screen the
        // first ones (they must stay readable), the title bar one more.
        const std::size_t notesHeight = rowsAbove();
        aboveRows_ = notesHeight;
        const std::size_t belowStatus = desk_.getHeight() > 1 ? desk_.getHeight() - 1 : 0;
        const std::size_t usableHeight = belowStatus > notesHeight ? belowStatus - notesHeight : 0;
        const FSize room{desk_.getWidth(), usableHeight > 1 ? usableHeight - 1 : 1};
        auto* w = new ConsoleWindow(this, *model, *this, room);
        const FSize need = w->neededSize();
        if (need.getWidth() > desk_.getWidth() || need.getHeight() > usableHeight) {
            delete w;
            notice_ = {"The terminal is too small for the screen \"" + model->dialog().caption() + "\".",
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
        window_->refresh();
        window_->redraw();
    }

    ConsoleSession& session_;
    std::unique_ptr<finalcut::FStatusBar> status_;
    std::unique_ptr<dialogs::Interaction> screenModel_;     // over the plug-in's screen
    std::vector<std::unique_ptr<HostScreen>> overlays_;      // the console's screens over it, top last
    ConsoleWindow* window_ = nullptr;                        // a child of this widget
    std::uint64_t screenChanges_ = 0, overlayChanges_ = 0;   // new plug-in screens, console screens opened or closed
    std::uint64_t aboveChanges_ = 0;                         // the lines above the screen took other rows
    std::uint64_t shown_ = ~std::uint64_t{0};                 // their sum when the window (or notice) was made
    dialogs::Dialog* built_ = nullptr;                       // the plug-in screen screenModel_ is over
    std::uint64_t serial_ = ~std::uint64_t{0};
    FSize desk_{0, 0};
    std::vector<std::string> notice_;
    ScreenNotes notes_;                  // what the last save refused
    std::string message_;                // the status line's message, whole
    std::size_t keysWidth_ = 0;          // cells the status keys take before a message
    std::size_t aboveRows_ = 0;          // rows the window leaves above it
    std::size_t abovePainted_ = 0;
    std::deque<Input> queue_;
    bool draining_ = false;
    bool quitting_ = false;
    // A bracketed paste coming in: its text is gathered, and handled as one
    // event once it has ended.
    struct Paste {
        PasteKeys keys;  // the keys the terminal's paste markers arrive as
        enum { None, In, Ending } state = None;  // Ending: its end marker came, maybe more of it follows
        std::string text;
        std::size_t untypable = 0;
        std::chrono::steady_clock::time_point seen;  // its last key
        // Keys that came right after an end marker: text from heldFrom on
        // if another end marker follows, else keys typed after the paste.
        std::size_t heldFrom = std::string::npos;
        std::size_t heldUntypable = 0;
        std::vector<FKey> held;
    } paste_;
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
    ConsoleApplication app(toolkitArgc, toolkitArgv);
    ConsoleRoot root(&app, session);
    app.afterEvents = [&root] { root.drain(); };
    finalcut::FWidget::setMainWidget(&root);
    root.show();
    root.start();
    const int status = app.exec();
    root.finish();
    return status;
}

}  // namespace bbs::tui

// The sysop console: the plug-in's screens in the terminal. It draws the
// screen that is up and forwards the sysop's keys and clicks; everything else
// (the plug-in calls, queries, commands) belongs to the session behind it.
#pragma once
#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "bbs/dialogs/dialog.h"
#include "bbs/status.h"

namespace bbs::tui {

// One entry of the change history as the console lists it.
struct HistoryEntry {
    std::int64_t id = 0;
    std::string line;  // as `bbshost history` prints it
};

// What the save before a screen refused, one refusal a line, under a
// heading that says how much of it was kept; both empty when nothing was.
struct ScreenNotes {
    std::string heading;
    std::vector<std::string> lines;
    bool empty() const { return heading.empty() && lines.empty(); }
};

// What the console needs from the running instance.
class ConsoleSession {
public:
    virtual ~ConsoleSession() = default;
    // The screen that is up, or null while none is.
    virtual dialogs::Dialog* screen() = 0;
    // Changes whenever another screen comes up (also the same template again).
    virtual std::uint64_t screenSerial() const = 0;
    // A push button: the plug-in's answer and the steps after it.
    virtual void press(int id) = 0;
    // The host's own action that opens the preferences screen.
    virtual void openPreferences() = 0;
    // The change history, newest first (the host's own view); user 0: every
    // user. Why not, when it cannot be read.
    virtual Result<std::vector<HistoryEntry>> history(std::int64_t user) = 0;
    // Takes one entry back with the rules and refusals of `bbshost undo`;
    // the message is for the sysop either way.
    virtual Status undo(std::int64_t entry) = 0;
    // The user whose record the screens read last; 0 when none yet.
    virtual std::int64_t userOnScreen() const = 0;
    // True once the instance has ended (Exit).
    virtual bool ended() const = 0;
    // Attaches a fresh instance (its main menu) after the last one ended.
    virtual Status reopen() = 0;
    // Messages for the sysop since the last call (a refused command, a
    // missing record), oldest first.
    virtual std::vector<std::string> takeMessages() = 0;
    // What the save before the screen that is up refused: shown for as long
    // as that screen is up.
    virtual ScreenNotes screenNotes() = 0;
};

// Runs the console until the sysop quits (F10); when the plug-in closes its
// instance the console opens a fresh main menu. The exit status for the
// program. It needs a terminal on standard input.
int runConsole(int argc, char** argv, ConsoleSession& session);

}  // namespace bbs::tui

// The sysop console: the plug-in's screens in the terminal. It draws the
// screen that is up and forwards the sysop's keys and clicks; everything else
// (the plug-in calls, queries, commands) belongs to the session behind it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bbs/dialogs/dialog.h"

namespace bbs::tui {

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
    // The change history, newest first, one line an entry (the host's own view).
    virtual std::vector<std::string> history() = 0;
    // True once the instance has ended (Exit), so the console closes.
    virtual bool ended() const = 0;
    // Messages for the sysop since the last call (a refused command, a
    // missing record), oldest first.
    virtual std::vector<std::string> takeMessages() = 0;
    // What the save before the screen that is up refused: shown for as long
    // as that screen is up.
    virtual std::vector<std::string> screenNotes() = 0;
};

// Runs the console until the sysop quits or the instance ends; the exit
// status for the program. It needs a terminal on standard input.
int runConsole(int argc, char** argv, ConsoleSession& session);

}  // namespace bbs::tui

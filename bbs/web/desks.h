// The plug-in side of the browser console: one "desk" per signed-in browser
// session, each with its own plug-in instance. Everything here runs on the
// plug-in thread only (plugin_thread.h); the server hands requests in.
//
// A desk's view is the JSON the page draws: the screen that is up (its
// dialog-unit size and every control with its kind, place, text, check,
// rows and selection, all texts escaped as text) and the sysop's messages
// since the last action.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bbs/dialogs/interaction.h"
#include "bbs/scheduler/scheduler.h"
#include "bbs/services/host.h"
#include "bbs/status.h"

namespace bbs::web {

// One action of the sysop on the page. Keys, clicks and pastes go through
// the host's dialog model (bbs/dialogs/interaction.h), as the terminal's do.
struct Action {
    std::string op;          // keys, mouse, paste, preferences, undo
    // keys: one key a line, in the order pressed: "key NAME S C A" (NAME a
    // dialogs::Key: Tab, Enter, Escape, Backspace, Delete, Left, Right, Up,
    // Down, Home, End, PageUp, PageDown) or "char CODE S C A" (CODE the
    // character's code, 1 to 255); S C A are 1 for Shift, Ctrl, Alt held.
    std::string keys;
    // mouse: a hit as the page found it under the pointer.
    dialogs::MouseEvent mouse;
    std::string text;        // paste: UTF-8 as the page has it
    std::int64_t entry = 0;  // undo: the history entry
};

// Reads the keys of an action; Invalid, naming the line at fault, for a key
// the host does not know.
Result<std::vector<dialogs::KeyEvent>> readKeys(const std::string& lines);

class Desks {
public:
    explicit Desks(scheduler::Scheduler& scheduler) : scheduler_(scheduler) {}
    // Closes every desk's instance.
    ~Desks();

    // A new desk with its own instance on the main menu, or why not.
    Status open(const std::string& key, const std::string& sysop);
    void close(const std::string& key);
    // Carries out an action; a failure, with a message the page shows, when
    // it could not be done at all (no such control, no screen).
    Status act(const std::string& key, const Action& action);
    // The view JSON; messages since the last view go with it once.
    std::string view(const std::string& key);
    // The change history, newest first: [{"id":12,"line":"..."}], at most limit entries.
    // Why not, when the history cannot be read.
    Result<std::string> history(std::int64_t limit);

    std::size_t size() const { return desks_.size(); }

private:
    struct Desk {
        std::string sysop;
        PluginHandle handle = 0;
        std::size_t seen = 0;  // instance messages already passed on
        std::vector<std::string> messages;  // since the last view
        // The dialog model of the screen that is up, made anew for every screen.
        std::unique_ptr<dialogs::Interaction> interaction;
        const dialogs::Dialog* modelOf = nullptr;
        std::uint64_t modelLoads = 0;
    };
    services::Instance* instance(Desk& d);
    // The model of the screen that is up; null when none is.
    dialogs::Interaction* model(Desk& d);
    // A push button the model pressed: the plug-in's answer and its steps.
    Status press(Desk& d, int id);
    // What the model did with a key, click or paste; a press only while done holds.
    void outcome(Desk& d, const dialogs::Outcome& o, Status& done);
    void note(Desk& d, const scheduler::Report& r);
    Status attach(Desk& d);

    scheduler::Scheduler& scheduler_;
    std::map<std::string, Desk> desks_;
};

}  // namespace bbs::web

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
#include <optional>
#include <string>
#include <vector>

#include "bbs/scheduler/scheduler.h"
#include "bbs/services/host.h"

namespace bbs::web {

// One action of the sysop on the page.
struct Action {
    std::string op;     // press, click, type, select, preferences, undo
    int control = 0;    // the control id (press, click, type, select)
    int row = -1;       // select
    std::string text;   // type: the edit's whole text, UTF-8 as the page has it
    std::int64_t entry = 0;  // undo: the history entry
};

class Desks {
public:
    explicit Desks(scheduler::Scheduler& scheduler) : scheduler_(scheduler) {}
    // Closes every desk's instance.
    ~Desks();

    // A new desk with its own instance on the main menu; false with why.
    bool open(const std::string& key, const std::string& sysop, std::string& error);
    void close(const std::string& key);
    // Carries out an action; false with a message the page shows when it
    // could not be done at all (no such control, no screen).
    bool act(const std::string& key, const Action& action, std::string& error);
    // The view JSON; messages since the last view go with it once.
    std::string view(const std::string& key);
    // The change history, newest first: [{"id":12,"line":"..."}], at most limit entries.
    std::string history(std::int64_t limit);

    std::size_t size() const { return desks_.size(); }

private:
    struct Desk {
        std::string sysop;
        PluginHandle handle = 0;
        std::size_t seen = 0;  // instance messages already passed on
        std::vector<std::string> messages;  // since the last view
    };
    services::Instance* instance(Desk& d);
    void note(Desk& d, const scheduler::Report& r);
    bool attach(Desk& d, std::string& error);

    scheduler::Scheduler& scheduler_;
    std::map<std::string, Desk> desks_;
};

}  // namespace bbs::web

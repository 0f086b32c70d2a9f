// The calling order the host keeps with each plug-in instance.
//
//   attach:  PLUGTYPE, then the steps below.
//   press:   PLUGDIALOG with the control id. Result 1: the steps below.
//            Result 2 is the host's: Exit (143) closes the instance (PLUGDESTROY),
//            any other control does nothing. A press answered 1 that changed
//            nothing at all (state, record, screen, queries, commands) is
//            treated like 2 as well, so Exit always leaves a screen that
//            does not act on it.
//   preferences: the host's own way into the preferences screen: the state
//            is set to ST_PREFERENCES (47) and the steps below run.
//
// The steps ("settle"): first every outstanding delivery goes to PLUGDATA, in
// the order of the queries and of their deliveries, always after the HostQuery
// call has returned; then PLUGPROCESS, again and again while it has work:
//
//   result 0   a screen waits for the sysop: stop.
//   result 1   stop when it made no progress (the same state, nothing issued,
//              nothing shown) and a screen is up: the screen waits. With no
//              screen up that is a stuck step: reported, not looped.
//   result 2   the credit range screen could not be opened: reported.
//
// A query that delivers nothing (a refused query) is told to the sysop; a
// step that then issues the same query again in the same state is stopped
// and reported instead of asking forever.
//
// A record that vanished under the sysop (deleted by another session or
// program since a list showed it) never leaves the instance waiting for it.
// Each screen that showed records is remembered with the state and record
// that built it (its rebuild point, services::RebuildPoint); when a record
// the plug-in asks for is gone, the host says so ("user 8 was deleted since
// the list was shown") and builds the screen the sysop came from again with
// fresh data, or the one before it when that needs the record too, or at
// last a fresh main menu. The same happens when a save finds its record gone
// and its steps end on a "complete" screen, and when a flag picked for
// removal is no longer on its row (the plug-in would remove the flag that
// took its place). While a screen is built again no command is applied.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbs/services/host.h"
#include "bbs/status.h"

namespace bbs::scheduler {

// What the host knows of the plug-in's states and screens.
constexpr std::uint16_t kMainMenuState = 2;      // ST_MAIN_MENU
constexpr std::uint16_t kFlagPickState = 11;     // ST_FLAG_DELETE_WAIT: the fresh flags for a removal
constexpr std::uint16_t kPreferencesState = 47;  // ST_PREFERENCES
constexpr int kMainMenuDialog = 1;
constexpr std::uint16_t kExitControl = 143;
// Rebuild points kept per instance; older ones are forgotten.
constexpr std::size_t kMaxWayBack = 8;

struct Report {
    // Why the step failed: NotFound for an instance or a record that is not
    // there, Internal for a plug-in that went wrong.
    Status status;
    bool closed = false;     // the instance was closed (Exit)
    int16_t result = 0;      // the result of the entry point called first
    int processCalls = 0;    // PLUGPROCESS calls made
    int deliveries = 0;      // PLUGDATA calls made
    // The host brought the sysop back to a screen built again (a record had
    // vanished); the words are among the instance's messages, and in status
    // too when the step failed (a script stops there).
    bool recovered = false;
    // The first failure is the one kept.
    void fail(Code code, std::string why) {
        if (status.ok()) status = Status::failure(code, std::move(why));
    }
};

class Scheduler {
public:
    struct Options {
        int maxSteps = 10000;  // PLUGPROCESS calls in one settle before it is called a loop
    };
    explicit Scheduler(services::Host& host);
    Scheduler(services::Host& host, const Options& options);
    // Closes every instance still attached.
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // A new instance: PLUGTYPE, then its steps. 0 when PLUGTYPE failed.
    PluginHandle attach(Report& report);
    Report press(PluginHandle h, std::uint16_t control);
    Report openPreferences(PluginHandle h);
    // The steps after a call that may have left work (public for hosts that
    // set a state themselves).
    Report settle(PluginHandle h);
    // PLUGDESTROY and forget the instance.
    void close(PluginHandle h);

    services::Host& host() { return host_; }

private:
    struct Trace;
    // The steps after a call; commandsFrom: the call's first command.
    void run(services::Instance& inst, Report& report, std::size_t commandsFrom);
    void steps(services::Instance& inst, Report& report, Trace& trace);
    // Back to the newest screen on the way back that builds again, else the main menu.
    bool recover(services::Instance& inst, Report& report);
    bool rebuild(services::Instance& inst, const services::RebuildPoint& point, Report& report);
    services::Host& host_;
    Options options_;
};

}  // namespace bbs::scheduler

#include "bbs/scheduler/scheduler.h"

#include <optional>

namespace bbs::scheduler {
namespace {

struct EmptyQuery {
    services::IssuedQuery issued;
    std::uint16_t state;
};

bool sameQuery(const services::IssuedQuery& a, const services::IssuedQuery& b) {
    return a.table == b.table && a.fields == b.fields && a.filter == b.filter;
}

std::string stateText(std::uint16_t s) { return "state " + std::to_string(s); }

// The instance as it stands: where a screen built from here would start.
services::RebuildPoint pointNow(const services::Instance& inst) {
    services::RebuildPoint p;
    p.state = inst.state;
    p.record = inst.data;
    for (const services::PendingQuery& q : inst.pending) p.queries.push_back(q.issued);
    return p;
}

// A newer visit of a screen replaces the older one and what came after it,
// so going back and forth between screens keeps the way back short.
void remember(services::Instance& inst, services::RebuildPoint point) {
    for (std::size_t i = 0; i < inst.wayBack.size(); ++i) {
        if (inst.wayBack[i].dialog == point.dialog) {
            inst.wayBack.resize(i);
            break;
        }
    }
    inst.wayBack.push_back(std::move(point));
    if (inst.wayBack.size() > kMaxWayBack) inst.wayBack.erase(inst.wayBack.begin());
}

// The flags record delivered for a removal, held against the row the sysop
// picked on the screen: the plug-in removes the flag at that row of the
// fresh record, which is another flag when the list changed meanwhile.
// Empty when the pick still holds (or nothing was picked).
std::string flagPickGone(const services::Instance& inst, const services::PendingQuery& q, const query::Delivery& d) {
    if (!inst.dialog || !q.run->bare() || d.bytes.size() < 6) return "";
    const dialogs::LiveControl* list = nullptr;
    for (const dialogs::LiveControl& c : inst.dialog->controls())
        if (c.kind == dialogs::ControlKind::ListBox && c.selection >= 0) list = &c;
    if (!list || static_cast<std::size_t>(list->selection) >= list->rows.size()) return "";
    const std::string& picked = list->rows[static_cast<std::size_t>(list->selection)];

    const std::size_t count = d.bytes[4] | (d.bytes[5] << 8);
    auto flagAt = [&d](std::size_t i) {
        const std::size_t at = 6 + store::kFlagWidth * i;
        if (at + store::kFlagWidth > d.bytes.size()) return std::string();
        const char* text = reinterpret_cast<const char*>(d.bytes.data() + at);
        std::size_t n = 0;
        while (n < store::kFlagWidth && text[n]) ++n;
        return std::string(text, n);
    };
    const std::size_t row = static_cast<std::size_t>(list->selection);
    if (row < count && flagAt(row) == picked) return "";
    const std::string user = "user " + std::to_string(q.run->key());
    for (std::size_t i = 0; i < count; ++i)
        if (flagAt(i) == picked) return "the flags of " + user + " changed meanwhile; nothing removed";
    return "flag " + picked + " of " + user + " was already removed";
}

}  // namespace

// What the steps after one call met.
struct Scheduler::Trace {
    std::string vanished;      // the first record a query found gone, in words ("user 8")
    std::uint16_t vanishedIn = 0;  // the state that waited for it
    bool stale = false;        // a command found its record gone, and nothing was delivered since
    bool pickRefused = false;  // a flag removal was stopped (its words are told)
    // Where the screen at the end was built from: the instance after the
    // call, or after the last command of the steps, with the deliveries since.
    services::RebuildPoint start;
    int deliveriesSinceStart = 0;
    std::size_t commandsSeen = 0;

    // Looks at the commands since the last look.
    void commands(const services::Instance& inst) {
        for (; commandsSeen < inst.commands.size(); ++commandsSeen)
            for (const script::Outcome& o : inst.commands[commandsSeen].result.outcomes)
                if (o.missing) stale = true;
    }
};

Scheduler::Scheduler(services::Host& host) : Scheduler(host, Options{}) {}
Scheduler::Scheduler(services::Host& host, const Options& options) : host_(host), options_(options) {}

Scheduler::~Scheduler() {
    for (PluginHandle h : host_.handles()) close(h);
}

PluginHandle Scheduler::attach(Report& report) {
    services::Instance& inst = host_.newInstance();
    report.result = host_.library().entry().PLUGTYPE(inst.handle, 0);
    if (!inst.allocated) {
        report.fail(Code::Internal, "The plug-in did not take its instance memory (PLUGTYPE gave " + std::to_string(report.result) + ")");
        close(inst.handle);
        return 0;
    }
    inst.callMessages = inst.messages.size();
    run(inst, report, inst.commands.size());
    return inst.handle;
}

Report Scheduler::press(PluginHandle h, std::uint16_t control) {
    Report report;
    services::Instance* inst = host_.find(h);
    if (!inst) {
        report.fail(Code::NotFound, "no such instance");
        return report;
    }
    services::Activity before = inst->activity;
    std::vector<std::uint8_t> record = inst->data;
    std::uint16_t state = inst->state;
    const std::size_t commandsFrom = inst->commands.size();
    inst->callMessages = inst->messages.size();
    report.result = host_.library().entry().PLUGDIALOG(h, control);
    bool changedNothing = inst->activity == before && inst->state == state && inst->data == record;
    if (report.result == 1 && !changedNothing) {
        run(*inst, report, commandsFrom);
        return report;
    }
    if (report.result != 1 && report.result != 2)
        inst->tell("The plug-in answered the press of " + std::to_string(control) + " with " +
                   std::to_string(report.result));
    // The host's own handling of a press the plug-in left to it.
    if (control == kExitControl) {
        close(h);
        report.closed = true;
    }
    return report;
}

Report Scheduler::openPreferences(PluginHandle h) {
    // No screen of the plug-in leads there: the host sets the state and lets it act.
    if (services::Instance* inst = host_.find(h)) {
        inst->state = kPreferencesState;
        ++inst->activity.stateSets;
    }
    return settle(h);
}

Report Scheduler::settle(PluginHandle h) {
    Report report;
    services::Instance* inst = host_.find(h);
    if (!inst) {
        report.fail(Code::NotFound, "no such instance");
        return report;
    }
    inst->callMessages = inst->messages.size();
    run(*inst, report, inst->commands.size());
    return report;
}

void Scheduler::close(PluginHandle h) {
    if (!host_.find(h)) return;
    host_.library().entry().PLUGDESTROY(h);
    host_.remove(h);
}

void Scheduler::run(services::Instance& inst, Report& report, std::size_t commandsFrom) {
    Trace trace;
    trace.start = pointNow(inst);
    trace.commandsSeen = commandsFrom;
    trace.commands(inst);  // the call's own (a delete on a confirmation, say)
    steps(inst, report, trace);

    if (trace.pickRefused) {
        // Like a removal that found no flag on its row: the screen is built again.
        if (recover(inst, report)) report.recovered = true;
        return;
    }
    if (!trace.vanished.empty()) {
        const std::string words = trace.vanished + " was deleted since the list was shown";
        // Said once: a save or flag command may have found it gone already.
        if (!inst.toldInThisCall(trace.vanished + " was deleted")) inst.tell(words);
        // A plug-in that moved on from the state that asked went on without it.
        if (report.status.ok() && inst.state != trace.vanishedIn) return;
        // It waits for the record (a screen still up takes no press in that
        // state): a script that drove this stops here as before, with the words.
        report.status = Status::failure(Code::NotFound, words);
        if (recover(inst, report)) report.recovered = true;
        return;
    }
    if (report.status.ok() && trace.stale) {
        // A save whose record is gone ends on its "complete" screen: go back
        // instead (the words were told with the command).
        if (recover(inst, report)) report.recovered = true;
        return;
    }
    if (report.status.ok() && inst.screenUp()) {
        if (inst.dialog->number() == kMainMenuDialog) {
            inst.wayBack.clear();  // from the main menu the way starts again
        } else if (trace.deliveriesSinceStart > 0) {
            trace.start.dialog = inst.dialog->number();
            remember(inst, std::move(trace.start));
        }
    }
}

bool Scheduler::recover(services::Instance& inst, Report& report) {
    inst.pending.clear();
    while (!inst.wayBack.empty()) {
        if (rebuild(inst, inst.wayBack.back(), report)) return true;
        inst.wayBack.pop_back();
    }
    services::RebuildPoint menu;
    menu.state = kMainMenuState;
    menu.record = inst.data;
    return rebuild(inst, menu, report);
}

bool Scheduler::rebuild(services::Instance& inst, const services::RebuildPoint& point, Report& report) {
    if (point.record.size() != inst.data.size()) return false;
    inst.dialog.reset();
    inst.shown = false;
    inst.state = point.state;
    ++inst.activity.stateSets;
    inst.data = point.record;
    inst.pending.clear();
    for (const services::IssuedQuery& q : point.queries) {
        inst.queries.push_back(q);
        inst.pending.push_back(host_.startQuery(q));
    }
    Report attempt;
    Trace trace;
    trace.start = point;
    trace.commandsSeen = inst.commands.size();
    const std::uint64_t commandsBefore = inst.activity.commands;
    inst.holdCommands = true;
    steps(inst, attempt, trace);
    inst.holdCommands = false;
    report.processCalls += attempt.processCalls;
    report.deliveries += attempt.deliveries;
    // A path that wanted to apply a command is not the screen it was.
    const bool built = attempt.status.ok() && inst.screenUp() && trace.vanished.empty() && !trace.pickRefused &&
                       inst.activity.commands == commandsBefore;
    if (!built) {
        inst.pending.clear();
        if (inst.state == kMainMenuState)
            report.fail(Code::Internal, attempt.status.ok() ? "the main menu could not be opened" : attempt.status.message);
    } else if (inst.dialog->number() == kMainMenuDialog) {
        inst.wayBack.clear();
    }
    return built;
}

void Scheduler::steps(services::Instance& inst, Report& report, Trace& trace) {
    const loader::EntryPoints& ep = host_.library().entry();
    std::optional<EmptyQuery> lastEmpty;
    // One buffer for every delivery of these steps.
    query::Delivery d;
    for (int steps = 0;; ++steps) {
        // Deliveries come first, each after the HostQuery that asked for it returned.
        while (!inst.pending.empty()) {
            services::PendingQuery& q = inst.pending.front();
            if (q.run->next(d)) {
                if (inst.state == kFlagPickState) {
                    const std::string gone = flagPickGone(inst, q, d);
                    if (!gone.empty()) {
                        inst.tell(gone);
                        inst.pending.clear();
                        trace.pickRefused = true;
                        return;
                    }
                }
                // Only a record of its own is shown in edits (a list is not).
                if (q.run->bare())
                    host_.data().shown().delivered(inst.handle, q.issued.table, q.issued.fields, q.issued.filter, d.bytes);
                ++q.delivered;
                if (!q.run->bare() && d.bytes.size() >= 4)
                    q.records += static_cast<std::size_t>(d.bytes[0] | d.bytes[1] << 8 | d.bytes[2] << 16) |
                                 static_cast<std::size_t>(d.bytes[3]) << 24;
                ++report.deliveries;
                ++trace.deliveriesSinceStart;
                trace.stale = false;
                ep.PLUGDATA(inst.handle, d.more ? 1 : 0, d.bytes.data());
                continue;
            }
            services::tellIfListFull(inst, q);
            if (q.run->cutShort()) {
                inst.tell("The list of " + q.issued.describe() + " is cut short: " + q.run->message());
            } else if (q.delivered == 0) {
                if (const store::TableDef* t = q.run->missingTable()) {
                    if (trace.vanished.empty()) {
                        trace.vanished = services::recordName(*t, q.run->key());
                        trace.vanishedIn = inst.state;
                    }
                } else if (!q.run->refused()) {
                    std::string why = q.run->message().empty() ? "" : ": " + q.run->message();
                    inst.tell("Nothing found for " + q.issued.describe() + why);
                }
                lastEmpty = EmptyQuery{q.issued, inst.state};
            }
            inst.pending.pop_front();
        }

        if (steps >= options_.maxSteps) {
            report.fail(Code::Internal, stateText(inst.state) + ": more than " + std::to_string(options_.maxSteps) +
                        " steps without waiting for the sysop; stopped");
            return;
        }
        services::Activity before = inst.activity;
        std::uint16_t state = inst.state;
        std::size_t queriesBefore = inst.queries.size();
        int16_t r = ep.PLUGPROCESS(inst.handle);
        ++report.processCalls;
        if (inst.activity.commands != before.commands) {
            // A screen built from here on starts after the commands, never before them.
            trace.commands(inst);
            trace.start = pointNow(inst);
            trace.deliveriesSinceStart = 0;
        }

        if (r == 0) {
            if (!inst.screenUp())
                report.fail(Code::Internal, stateText(inst.state) + ": the plug-in waits, but no screen is up" +
                            (inst.messages.empty() ? "" : " (" + inst.messages.back() + ")"));
            return;
        }
        if (r == 2) {
            report.fail(Code::Internal, stateText(inst.state) + ": the credit range screen could not be opened" +
                        (inst.messages.empty() ? "" : " (" + inst.messages.back() + ")"));
            return;
        }
        if (r != 1) {
            report.fail(Code::Internal, stateText(inst.state) + ": PLUGPROCESS gave " + std::to_string(r));
            return;
        }

        bool issued = inst.activity.queries != before.queries || inst.activity.commands != before.commands;
        bool progress = inst.state != state || issued || inst.activity.shows != before.shows;
        if (!progress) {
            if (inst.screenUp()) return;  // the screen waits for the sysop
            std::string why = inst.messages.empty() ? "" : " (" + inst.messages.back() + ")";
            report.fail(Code::Internal, stateText(inst.state) + ": the step made no progress (same state, nothing issued, nothing shown)" + why);
            return;
        }
        // Asking again, in the same state, for what was just not found.
        if (lastEmpty && inst.state == state && state == lastEmpty->state && inst.queries.size() > queriesBefore &&
            sameQuery(inst.queries.back(), lastEmpty->issued)) {
            inst.pending.clear();
            report.fail(Code::Internal, stateText(inst.state) + ": waits for " + lastEmpty->issued.describe() +
                        ", which delivers nothing; stopped");
            return;
        }
    }
}

}  // namespace bbs::scheduler

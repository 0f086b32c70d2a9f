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

}  // namespace

Scheduler::Scheduler(services::Host& host) : Scheduler(host, Options{}) {}
Scheduler::Scheduler(services::Host& host, const Options& options) : host_(host), options_(options) {}

Scheduler::~Scheduler() {
    for (PluginHandle h : host_.handles()) close(h);
}

PluginHandle Scheduler::attach(Report& report) {
    services::Instance& inst = host_.newInstance();
    report.result = host_.library().entry().PLUGTYPE(inst.handle, 0);
    if (!inst.allocated) {
        report.fail("The plug-in did not take its instance memory (PLUGTYPE gave " + std::to_string(report.result) + ")");
        close(inst.handle);
        return 0;
    }
    run(inst, report);
    return inst.handle;
}

Report Scheduler::press(PluginHandle h, std::uint16_t control) {
    Report report;
    services::Instance* inst = host_.find(h);
    if (!inst) {
        report.fail("no such instance");
        return report;
    }
    services::Activity before = inst->activity;
    std::vector<std::uint8_t> record = inst->data;
    std::uint16_t state = inst->state;
    report.result = host_.library().entry().PLUGDIALOG(h, control);
    bool changedNothing = inst->activity == before && inst->state == state && inst->data == record;
    if (report.result == 1 && !changedNothing) {
        run(*inst, report);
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
        report.fail("no such instance");
        return report;
    }
    run(*inst, report);
    return report;
}

void Scheduler::close(PluginHandle h) {
    if (!host_.find(h)) return;
    host_.library().entry().PLUGDESTROY(h);
    host_.remove(h);
}

void Scheduler::run(services::Instance& inst, Report& report) {
    const loader::EntryPoints& ep = host_.library().entry();
    std::optional<EmptyQuery> lastEmpty;
    for (int steps = 0;; ++steps) {
        // Deliveries come first, each after the HostQuery that asked for it returned.
        while (!inst.pending.empty()) {
            services::PendingQuery& q = inst.pending.front();
            query::Delivery d;
            if (q.run->next(d)) {
                host_.data().shown().delivered(inst.handle, q.issued.table, q.issued.fields, q.issued.filter, d.bytes);
                ++q.delivered;
                ++report.deliveries;
                ep.PLUGDATA(inst.handle, d.more ? 1 : 0, d.bytes.data());
                continue;
            }
            if (q.delivered == 0) {
                std::string why = q.run->message().empty() ? "" : ": " + q.run->message();
                if (!q.run->refused()) inst.tell("Nothing found for " + q.issued.describe() + why);
                lastEmpty = EmptyQuery{q.issued, inst.state};
            }
            inst.pending.pop_front();
        }

        if (steps >= options_.maxSteps) {
            report.fail(stateText(inst.state) + ": more than " + std::to_string(options_.maxSteps) +
                        " steps without waiting for the sysop; stopped");
            return;
        }
        services::Activity before = inst.activity;
        std::uint16_t state = inst.state;
        std::size_t queriesBefore = inst.queries.size();
        int16_t r = ep.PLUGPROCESS(inst.handle);
        ++report.processCalls;

        if (r == 0) {
            if (!inst.screenUp())
                report.fail(stateText(inst.state) + ": the plug-in waits, but no screen is up" +
                            (inst.messages.empty() ? "" : " (" + inst.messages.back() + ")"));
            return;
        }
        if (r == 2) {
            report.fail(stateText(inst.state) + ": the credit range screen could not be opened" +
                        (inst.messages.empty() ? "" : " (" + inst.messages.back() + ")"));
            return;
        }
        if (r != 1) {
            report.fail(stateText(inst.state) + ": PLUGPROCESS gave " + std::to_string(r));
            return;
        }

        bool issued = inst.activity.queries != before.queries || inst.activity.commands != before.commands;
        bool progress = inst.state != state || issued || inst.activity.shows != before.shows;
        if (!progress) {
            if (inst.screenUp()) return;  // the screen waits for the sysop
            std::string why = inst.messages.empty() ? "" : " (" + inst.messages.back() + ")";
            report.fail(stateText(inst.state) + ": the step made no progress (same state, nothing issued, nothing shown)" + why);
            return;
        }
        // Asking again, in the same state, for what was just not found.
        if (lastEmpty && inst.state == state && state == lastEmpty->state && inst.queries.size() > queriesBefore &&
            sameQuery(inst.queries.back(), lastEmpty->issued)) {
            inst.pending.clear();
            report.fail(stateText(inst.state) + ": waits for " + lastEmpty->issued.describe() +
                        ", which delivers nothing; stopped");
            return;
        }
    }
}

}  // namespace bbs::scheduler

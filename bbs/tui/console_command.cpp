/*
 * Starts the console and adapts one scheduler instance to the calls the console makes.
 * consoleMain() settles on a database, starts the runtime, attaches the session and then hands it
 * to runConsole() until that returns. The instance is looked up by its handle whenever it is
 * needed, so no pointer to it is kept between calls. Failures of key presses do not go back to the
 * caller: they pass through note() and wait until takeMessages() collects them.
 */
#include "bbs/tui/console_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bbs/demo/demo.h"
#include "bbs/query/parse.h"
#include "bbs/scheduler/scheduler.h"
#include "bbs/script/history.h"
#include "bbs/session/runtime.h"
#include "bbs/store/journal.h"
#include "bbs/store/store.h"
#include "bbs/tui/console.h"

namespace bbs::tui {

namespace {

// The console's view of one instance run by the scheduler.
class SchedulerSession : public ConsoleSession {
public:
    explicit SchedulerSession(scheduler::Scheduler& scheduler) : scheduler_(scheduler) {}

    // A zero handle is the failure, and the report then says why. The report of a successful
    // attach still goes through note(), so that a failure text or a close it carries is not lost.
    Status attach() {
        scheduler::Report r;
        handle_ = scheduler_.attach(r);
        if (!handle_) return r.status;
        note(r);
        return Status::success();
    }

    // Null both when the instance is gone and when it has no screen up. The instance owns the
    // dialog, so callers must not keep the pointer after the screen changes.
    dialogs::Dialog* screen() override {
        services::Instance* inst = instance();
        return inst && inst->screenUp() ? inst->dialog.get() : nullptr;
    }
    std::uint64_t screenSerial() const override {
        const services::Instance* inst = scheduler_.host().find(handle_);
        return inst ? inst->activity.loads : 0;
    }
    // Does nothing once the session has ended. The id is cut to 16 bits, so -1 would arrive as
    // 65535.
    void press(int id) override {
        if (ended()) return;
        note(scheduler_.press(handle_, static_cast<std::uint16_t>(id)));
    }
    void openPreferences() override {
        if (ended()) return;
        note(scheduler_.openPreferences(handle_));
    }
    // Reads at most 500 entries. The entry's id travels beside its text because undo() takes that
    // id, not the line shown.
    Result<std::vector<HistoryEntry>> history(std::int64_t user) override {
        store::HistoryFilter recent;
        recent.limit = 500;
        recent.user = user;
        store::Journal journal(scheduler_.host().data().store());
        const auto entries = journal.entries(recent);
        if (!entries) return entries.status();
        std::vector<HistoryEntry> out;
        for (const store::JournalEntry& e : *entries) out.push_back({e.id, script::historyLine(e)});
        return out;
    }
    Status undo(std::int64_t entry) override {
        return script::undoEntry(scheduler_.host().data().store(), store::Session::ofThisProcess(handle_), entry);
    }
    // Const, yet it remembers: the answer is stored in lastUser_, and that stays the answer when
    // the queries name no user or the instance is gone.
    std::int64_t userOnScreen() const override {
        // The screens read one user by "id==N": the last such query names the user they are on.
        const services::Instance* inst = scheduler_.host().find(handle_);
        if (inst) lastUser_ = lastUserQueried(*inst, lastUser_);
        return lastUser_;
    }
    bool ended() const override { return closed_ || !scheduler_.host().find(handle_); }
    Status reopen() override {
        if (!ended()) return Status::success();
        // ended() can be true through closed_ alone while the host still holds the instance. It is
        // closed here, before attach() overwrites the only handle to it.
        if (scheduler_.host().find(handle_)) scheduler_.close(handle_);
        closed_ = false;
        // The count of messages seen belongs to the old instance: a 5 left here would hide the
        // first five messages of the new one. Texts still in own_ are kept and reach the console
        // with the next takeMessages().
        seen_ = 0;
        lastUser_ = 0;
        return attach();
    }
    std::vector<std::string> takeMessages() override {
        std::vector<std::string> out = std::move(own_);
        // A moved-from vector has no promised content, so it is emptied explicitly.
        own_.clear();
        if (services::Instance* inst = instance()) {
            // seen_ is the index of the first message not yet handed out: with three messages and
            // seen_ at 1, the last two go out and seen_ becomes 3. This counts on the instance
            // only appending to its list.
            for (; seen_ < inst->messages.size(); ++seen_) out.push_back(inst->messages[seen_]);
        }
        return out;
    }

    ScreenNotes screenNotes() override {
        services::Instance* inst = instance();
        if (!inst || !inst->screenUp()) return {};
        return {inst->notesHeading, inst->screenNotes};
    }

private:
    services::Instance* instance() const { return scheduler_.host().find(handle_); }
    void note(const scheduler::Report& r) {
        // After a recovery the words are among the instance's messages already.
        if (!r.status.ok() && !r.recovered) own_.push_back(r.status.message);
        if (r.closed) closed_ = true;
    }

    // Goes through the queries in list order and lets a later match overwrite an earlier one, so
    // filters on user 4 and then 9 give 9. Queries without a filter, unparsable ones and those on
    // other tables leave the value alone.
    static std::int64_t lastUserQueried(const services::Instance& inst, std::int64_t otherwise) {
        std::int64_t last = otherwise;
        for (const services::IssuedQuery& q : inst.queries) {
            if (!q.filter) continue;
            const query::ParsedQuery p = query::parseQuery(q.table, q.fields, q.filter->c_str());
            if (p.ok() && p.keyed && p.table == &store::userTable()) last = p.filterValue;
        }
        return last;
    }

    scheduler::Scheduler& scheduler_;
    PluginHandle handle_ = 0;
    mutable std::int64_t lastUser_ = 0;  // kept over a fresh main menu
    bool closed_ = false;
    std::size_t seen_ = 0;
    std::vector<std::string> own_;
};

// "/a/b.db" gives "/a" and "b.db" gives ".". A file right under the root gives an empty string,
// for which makeFolders() makes nothing and succeeds.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Makes every missing folder of a path, private to the user.
Status makeFolders(const std::string& folder) {
    std::string sofar;
    std::size_t from = 0;
    // For "/a/b" the prefixes are "", "/a" and "/a/b"; the empty one is skipped. The last round
    // sets `from` to one past the size, which ends the loop.
    while (from <= folder.size()) {
        std::size_t slash = folder.find('/', from);
        if (slash == std::string::npos) slash = folder.size();
        sofar = folder.substr(0, slash);
        from = slash + 1;
        if (sofar.empty()) continue;
        if (::mkdir(sofar.c_str(), 0700) != 0 && errno != EEXIST)
            return Status::failure(Code::Internal, "cannot make the folder " + sofar + ": " + std::strerror(errno));
    }
    return Status::success();
}

}  // namespace

// A relative XDG_DATA_HOME is ignored as if unset. Without HOME the path starts at the current
// folder: "./.local/share/velloran/demo.db".
std::string demoDatabasePath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/velloran/demo.db";
}

int consoleMain(const char* program, std::string db, const std::string& pluginGiven) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "bbshost: the console needs a terminal; without one use --db FILE --script FILE\n");
        return 2;
    }

    // The demo database is made the first time; a database named by --db is opened as it is, and must be there.
    const bool demo = db.empty();
    if (demo) db = demoDatabasePath();
    // Only a missing demo database is built, so changes made in an earlier run are still there in
    // the next.
    if (demo && !store::targetExists(db)) {
        if (const Status made = makeFolders(folderOf(db)); !made) {
            std::fprintf(stderr, "bbshost: %s\n", made.message.c_str());
            return 1;
        }
        std::fprintf(stderr, "bbshost: making the demo database %s\n", db.c_str());
        const Status s = store::buildDatabase(
            db, {}, [](store::Store& made) { return demo::fillDemo(made, demo::DemoOptions{}); });
        if (!s.ok()) {
            std::fprintf(stderr, "bbshost: %s\n", s.message.c_str());
            return 1;
        }
    }
    session::StartOptions start;
    start.db = db;
    start.plugin = pluginGiven;
    auto started = session::Runtime::start(start);
    if (!started) {
        std::fprintf(stderr, "bbshost: %s\n", started.message().c_str());
        return 1;
    }
    // Declared before the session, which holds a reference to its scheduler: locals are destroyed
    // in reverse order, so the runtime outlives the session.
    const std::unique_ptr<session::Runtime> runtime = started.take();
    SchedulerSession session(runtime->scheduler());
    if (const Status attached = session.attach(); !attached) {
        std::fprintf(stderr, "bbshost: %s\n", attached.message.c_str());
        return 1;
    }
    char* argv[] = {const_cast<char*>(program), nullptr};
    return runConsole(1, argv, session);
}

}  // namespace bbs::tui

// The host side of the plug-in boundary: one loaded plug-in, its instances,
// and the data side they reach through the host services.
//
// The services are C symbols the plug-in binds to (services.cpp); each one
// finds the running Host and, by the PluginHandle, the Instance:
//
//   * state slot: the last value set;
//   * instance memory: HostAllocData gives a zero-filled block; the lock does
//     not nest (every HostLockData yields the same block, HostUnlockData on an
//     unlocked block does nothing);
//   * screens: HostLoadDialog creates a live dialog from the plug-in's
//     template (the previous screen of the instance closes first, so a load
//     that fails leaves no screen); control calls address that dialog;
//   * data: HostQuery queues a query run whose deliveries the scheduler hands
//     to PLUGDATA after the call has returned; HostExecute applies a command
//     text at once;
//   * dates, money and settings from bbs/values and the store. A date shown
//     in a control and read back unchanged parses to the value it was shown
//     from (bbs/values/date_readback.h).
//
// Anything the sysop should know (a command refused, a query that found
// nothing, a template that is missing) goes into the instance's messages;
// control calls that miss (no screen, no such control, wrong kind) go into
// its diagnostics, which tests check stay empty.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bbs/dialogs/dialog.h"
#include "bbs/loader/plugin_library.h"
#include "bbs/query/query.h"
#include "bbs/script/executor.h"
#include "bbs/script/shown_values.h"
#include "bbs/store/store.h"
#include "bbs/values/date_readback.h"
#include "bbs/values/values.h"
#include "host/types.h"

namespace bbs::services {

// One HostQuery as issued, with its run.
struct IssuedQuery {
    std::string table, fields;
    std::optional<std::string> filter;
    std::string describe() const;  // user "id,last,first,handle" id==5
};

struct PendingQuery {
    IssuedQuery issued;
    std::unique_ptr<query::QueryRun> run;
    std::size_t delivered = 0;
    std::size_t records = 0;  // in the deliveries of a list
};

// One HostExecute: the text and what came of it.
struct ExecutedCommand {
    std::string text;
    script::ExecuteResult result;
};

// Counters the scheduler compares before and after an entry-point call.
struct Activity {
    std::uint64_t stateSets = 0, loads = 0, shows = 0, queries = 0, commands = 0, controlWrites = 0;
    bool operator==(const Activity& o) const {
        return stateSets == o.stateSets && loads == o.loads && shows == o.shows && queries == o.queries &&
               commands == o.commands && controlWrites == o.controlWrites;
    }
    bool operator!=(const Activity& o) const { return !(*this == o); }
};

// A screen the host can build again with fresh data: the state and the
// InstanceRecord right after the step that led to it (a press, or the last
// command of the steps after it), and the queries then still to be answered,
// which are asked again.
struct RebuildPoint {
    int dialog = 0;
    std::uint16_t state = 0;
    std::vector<std::uint8_t> record;
    std::vector<IssuedQuery> queries;
};

// The headings over a save's notes.
inline constexpr const char* kSavedInPart = "Saved only in part:";
inline constexpr const char* kNothingSaved = "Nothing was saved:";

struct Instance;
// The plug-in's credit and mail lists hold 500 rows, its call log 3000, and
// what it reads past them it leaves out without a word (of the list and of
// its total). Said when a list query has ended with its screen's list full.
void tellIfListFull(Instance& inst, const PendingQuery& q);

// A record in the sysop's words: "user 8", "credit entry 12",
// "call-log entry 31", "mail 5".
std::string recordName(const store::TableDef& table, std::int64_t id);

// The last entries of an instance's log, so a session of any length keeps a
// bounded memory. Indexes count every entry ever logged: size() goes on
// growing, and an entry that was dropped reads as an empty one, so a reader
// that remembers how far it got keeps working.
template <class T>
class RecentLog {
public:
    explicit RecentLog(std::size_t keep) : keep_(keep) {}
    void push_back(T entry) {
        items_.push_back(std::move(entry));
        if (items_.size() > keep_) {
            items_.pop_front();
            ++dropped_;
        }
    }
    std::size_t size() const { return dropped_ + items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& back() const { return items_.back(); }
    const T& operator[](std::size_t i) const {
        static const T gone{};
        return i < dropped_ || i >= size() ? gone : items_[i - dropped_];
    }
    typename std::deque<T>::const_iterator begin() const { return items_.begin(); }
    typename std::deque<T>::const_iterator end() const { return items_.end(); }
    void clear() {
        dropped_ += items_.size();
        items_.clear();
    }

private:
    std::size_t keep_;
    std::size_t dropped_ = 0;
    std::deque<T> items_;
};

struct Instance {
    PluginHandle handle = 0;
    std::string pluginName;
    std::uint16_t state = 0;
    std::string sysop;  // who works this instance (a browser session's sysop); empty for the console

    std::vector<std::uint8_t> data;  // the InstanceRecord block
    bool allocated = false;
    bool locked = false;

    std::unique_ptr<dialogs::Dialog> dialog;  // the current screen; null when none
    bool shown = false;                       // HostShowDialog since the last load
    values::DateReadBack dates;

    std::deque<PendingQuery> pending;         // queries whose deliveries are still to come
    // The latest queries and command texts, in order; a password in a kept
    // command text is hidden (bbs/script/secrets.h).
    RecentLog<IssuedQuery> queries{200};
    RecentLog<ExecutedCommand> commands{100};

    // Texts read from edits since the last HostExecute that hold a double
    // quote, a bracket or a comma, the latest read of each edit: the plug-in
    // drops such a value without a word, so the host says so when the text
    // does not reach the command.
    std::vector<std::pair<int, std::string>> quotedReads;
    // The text the plug-in last put into each control of the screen: an edit
    // still holding it was not touched, and what it holds was not typed.
    std::map<int, std::string> filledTexts;

    // The screens that showed records, oldest first: the way back when a
    // record vanishes under a later one (bbs/scheduler).
    std::vector<RebuildPoint> wayBack;
    // Set while the host builds a screen again: a command then is not applied.
    bool holdCommands = false;

    RecentLog<std::string> messages{500};     // for the sysop's status line, oldest first
    // What a save refused stays in view on the screen that follows it (the
    // confirmation): told while command texts are applied, the messages wait
    // in pendingNotes and become the notes of the next screen shown.
    std::vector<std::string> pendingNotes;
    std::vector<std::string> screenNotes;
    // Over the notes, how much of the save was kept (kSavedInPart,
    // kNothingSaved), since the plug-in's confirmation says it all was; empty
    // when nothing was refused.
    std::string notesHeading;
    struct SaveTally {
        bool saved = false, refused = false;
    } pendingSave;
    // The flag typed for Add Flag as the plug-in read it, until a command
    // comes: the plug-in drops a flag it cannot send without a word.
    std::optional<std::string> flagRead;
    std::size_t callMessages = 0;             // the first message of the press or step the host is in
    RecentLog<std::string> diagnostics{500};  // service calls that missed
    Activity activity;

    // True when a screen is up and taking input.
    bool screenUp() const { return dialog && shown; }
    void tell(std::string message) { messages.push_back(std::move(message)); }
    // True when a message of the press or step the host is in starts with text.
    bool toldInThisCall(const std::string& text) const {
        for (std::size_t i = callMessages; i < messages.size(); ++i)
            if (messages[i].rfind(text, 0) == 0) return true;
        return false;
    }
    void note(std::string diagnostic) { diagnostics.push_back(std::move(diagnostic)); }
};

// The data the services reach: queries, commands and settings.
class DataSide {
public:
    explicit DataSide(store::Store& store);
    store::Store& store() { return store_; }
    query::QueryEngine& queries() { return queries_; }
    script::Executor& executor() { return executor_; }
    // What each instance was shown: its saves write only the fields the sysop changed.
    script::ShownValues& shown() { return shown_; }

private:
    store::Store& store_;
    query::QueryEngine queries_;
    script::ShownValues shown_;
    script::Executor executor_;
};

class Host {
public:
    struct Options {
        // HostToday's answer; unset: the clock. Scripts and tests pin the day.
        std::optional<HostDate> today;
        // The century window of two-digit years typed into date edits; 0: the current year.
        int pivotYear = 0;
    };

    // Only one Host may exist at a time: the plug-in's services are process-wide symbols.
    Host(loader::PluginLibrary& library, store::Store& store);
    Host(loader::PluginLibrary& library, store::Store& store, const Options& options);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The Host the services route to; null when none exists.
    static Host* current() { return current_; }

    loader::PluginLibrary& library() { return library_; }
    DataSide& data() { return data_; }
    const Options& options() const { return options_; }
    // Asked once an entry by the call log's fill.
    HostDate today() const { return options_.today ? *options_.today : values::today(); }

    // A new instance with a fresh handle (no entry point called yet).
    Instance& newInstance();
    // Asked a few times a record by a list's fill, so the last one found is at hand.
    Instance* find(PluginHandle h) { return lastFound_ && h == lastHandle_ ? lastFound_ : findAgain(h); }
    // The instance found last when it is h's; null otherwise (find() then looks).
    Instance* foundLast(PluginHandle h) const { return h == lastHandle_ ? lastFound_ : nullptr; }
    void remove(PluginHandle h);
    std::vector<PluginHandle> handles() const;

    // A query as HostQuery starts it; the run is read by the scheduler.
    PendingQuery startQuery(const IssuedQuery& issued);

private:
    Instance* findAgain(PluginHandle h);
    static inline Host* current_ = nullptr;
    loader::PluginLibrary& library_;
    DataSide data_;
    Options options_;
    std::map<PluginHandle, std::unique_ptr<Instance>> instances_;
    PluginHandle lastHandle_ = 0;
    Instance* lastFound_ = nullptr;
    PluginHandle nextHandle_ = 0x00010001;
};

}  // namespace bbs::services

// What every front end runs on, started one way: the database opened (its
// start messages said), history older than the kept days pruned, the plug-in
// loaded, the host services and the scheduler over them. The console, a
// scripted session and `serve` differ only in what they put on top.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "bbs/loader/plugin_library.h"
#include "bbs/scheduler/scheduler.h"
#include "bbs/services/host.h"
#include "bbs/store/store.h"

namespace bbs::session {

struct StartOptions {
    std::string db;      // an SQLite file or a PostgreSQL connection string; it must exist
    std::string plugin;  // empty: found as loader::findPlugin does
    store::Store::Options store;
    services::Host::Options host;
    std::string program = "bbshost";  // begins each line said on the error stream
    // serve saves: a database this user may only read is refused, saying so,
    // where the console and scripts browse it.
    bool mustWrite = false;
};

// What a command says of a database that is not there, and of one it must
// write that this user may only read (after "program: ").
std::string noSuchDatabase(const std::string& db);
std::string cannotWrite(const std::string& db, const std::string& program);

// The database of a command, opened as every start opens it: its start
// words said and old history pruned, each line on the error stream begun
// with `program`. Why not, when it cannot be opened.
Result<std::unique_ptr<store::Store>> openDatabase(const std::string& db, const std::string& program,
                                                   const store::Store::Options& options = {});

// The host's date for --today M/D/YYYY: noon of that day, so that the day's
// entries up to midday fall inside "today". Null when the text is no date.
std::optional<HostDate> todayAtNoon(const std::string& text);

class Runtime {
public:
    // Why not, when the database or the plug-in cannot be had (NotFound: no
    // such database). The database's start messages are said on the error
    // stream as they come.
    static Result<std::unique_ptr<Runtime>> start(const StartOptions& options);
    // Closes the instances, then the plug-in, then the database.
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    store::Store& store() { return *store_; }
    services::Host& host() { return *host_; }
    scheduler::Scheduler& scheduler() { return *scheduler_; }

private:
    Runtime() = default;
    // In the order they are made; each is gone before what it was made over.
    std::unique_ptr<store::Store> store_;
    std::unique_ptr<loader::PluginLibrary> library_;
    std::unique_ptr<services::Host> host_;
    std::unique_ptr<scheduler::Scheduler> scheduler_;
};

}  // namespace bbs::session

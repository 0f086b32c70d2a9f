/*
 * Opens a BBS database, says its start messages on the error stream and prunes its old history;
 * for a front end it then builds the plug-in library, the services host and the scheduler over it.
 * Runtime::start and openDatabase share begin, so both start a database alike. When a step of
 * start fails, its status is returned and the partly built Runtime is destroyed with the layers it
 * has.
 */
#include "bbs/session/runtime.h"

#include <cstdio>
#include <ctime>

#include "bbs/store/journal.h"
#include "bbs/values/values.h"

namespace bbs::session {

std::optional<HostDate> todayAtNoon(const std::string& text) {
    const auto d = values::parseDate(text);
    if (!d) return std::nullopt;
    // The date counts minutes, so 12 * 60 adds 720 and moves it from the day's start to midday.
    return *d + 12 * 60;
}

std::string noSuchDatabase(const std::string& db) {
    return db + ": no such database (make one with: bbshost demo " + db + ")";
}

std::string cannotWrite(const std::string& db, const std::string& program) {
    return db + " is read-only here, and " + program +
           " needs to write it (the user running bbshost needs write access to the file and its folder)";
}

namespace {

void begin(store::Store& store, const std::string& program) {
    for (const std::string& m : store.startMessages()) std::fprintf(stderr, "%s: %s\n", program.c_str(), m.c_str());
    // History older than the kept days goes at every start; the start goes on without.
    if (const Status pruned = store::pruneHistory(store, std::time(nullptr)); !pruned.ok())
        std::fprintf(stderr, "%s: keeping history: %s\n", program.c_str(), pruned.message.c_str());
}

}  // namespace

Result<std::unique_ptr<store::Store>> openDatabase(const std::string& db, const std::string& program,
                                                   const store::Store::Options& options) {
    auto store = store::Store::open(db, options);
    if (store) begin(**store, program);
    return store;
}

Result<std::unique_ptr<Runtime>> Runtime::start(const StartOptions& options) {
    const std::string& db = options.db;
    // A mistyped name must not quietly become a new, empty BBS.
    if (!store::targetExists(db)) return Status::failure(Code::NotFound, noSuchDatabase(db));
    // Opened here and not through openDatabase, because the mustWrite check has to come between
    // the opening and begin.
    auto opened = store::Store::open(db, options.store);
    if (!opened) return opened.status();
    std::unique_ptr<Runtime> r(new Runtime());
    r->store_ = opened.take();
    // Refused before the start words, which would offer browsing.
    if (options.mustWrite && r->store_->readOnly())
        return Status::failure(Code::Invalid, cannotWrite(db, options.program));
    begin(*r->store_, options.program);
    auto library = loader::PluginLibrary::load(loader::findPlugin(options.plugin));
    if (!library) return library.status();
    r->library_ = library.take();
    r->host_ = std::make_unique<services::Host>(*r->library_, *r->store_, options.host);
    r->scheduler_ = std::make_unique<scheduler::Scheduler>(*r->host_);
    return r;
}

Runtime::~Runtime() {
    // Taken down in the reverse order of start, since each layer refers to those below. After a
    // failed start the later pointers are still null, and reset does nothing to them.
    scheduler_.reset();
    host_.reset();
    library_.reset();
    store_.reset();
}

}  // namespace bbs::session

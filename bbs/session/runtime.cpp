#include "bbs/session/runtime.h"

#include <cstdio>
#include <ctime>

#include "bbs/store/journal.h"
#include "bbs/values/values.h"

namespace bbs::session {

std::optional<HostDate> todayAtNoon(const std::string& text) {
    const auto d = values::parseDate(text);
    if (!d) return std::nullopt;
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

std::unique_ptr<store::Store> openStore(const std::string& db, const std::string& program,
                                        const store::Store::Options& options) {
    auto opened = store::Store::open(db, options);
    if (!opened) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), opened.message().c_str());
        return nullptr;
    }
    return opened.take();
}

void begin(store::Store& store, const std::string& program) {
    for (const std::string& m : store.startMessages()) std::fprintf(stderr, "%s: %s\n", program.c_str(), m.c_str());
    // History older than the kept days goes at every start; the start goes on without.
    if (const store::Status pruned = store::pruneHistory(store, std::time(nullptr)); !pruned.ok())
        std::fprintf(stderr, "%s: keeping history: %s\n", program.c_str(), pruned.message.c_str());
}

}  // namespace

std::unique_ptr<store::Store> openDatabase(const std::string& db, const std::string& program,
                                           const store::Store::Options& options) {
    auto store = openStore(db, program, options);
    if (store) begin(*store, program);
    return store;
}

std::unique_ptr<Runtime> Runtime::start(const StartOptions& options) {
    const char* program = options.program.c_str();
    const std::string& db = options.db;
    // A mistyped name must not quietly become a new, empty BBS.
    if (!store::targetExists(db)) {
        std::fprintf(stderr, "%s: %s\n", program, noSuchDatabase(db).c_str());
        return nullptr;
    }
    std::unique_ptr<Runtime> r(new Runtime());
    r->store_ = openStore(db, options.program, options.store);
    if (!r->store_) return nullptr;
    // Refused before the start words, which would offer browsing.
    if (options.mustWrite && r->store_->readOnly()) {
        std::fprintf(stderr, "%s: %s\n", program, cannotWrite(db, options.program).c_str());
        return nullptr;
    }
    begin(*r->store_, options.program);
    std::string error;
    r->library_ = loader::PluginLibrary::load(loader::findPlugin(options.plugin), error);
    if (!r->library_) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return nullptr;
    }
    r->host_ = std::make_unique<services::Host>(*r->library_, *r->store_, options.host);
    r->scheduler_ = std::make_unique<scheduler::Scheduler>(*r->host_);
    return r;
}

Runtime::~Runtime() {
    scheduler_.reset();
    host_.reset();
    library_.reset();
    store_.reset();
}

}  // namespace bbs::session

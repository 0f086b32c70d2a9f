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

std::unique_ptr<Runtime> Runtime::start(const StartOptions& options) {
    const char* program = options.program.c_str();
    const std::string& db = options.db;
    // A mistyped name must not quietly become a new, empty BBS.
    if (!store::targetExists(db)) {
        std::fprintf(stderr, "%s: %s: no such database (make one with: bbshost demo %s)\n", program, db.c_str(),
                     db.c_str());
        return nullptr;
    }
    std::unique_ptr<Runtime> r(new Runtime());
    std::string error;
    r->store_ = store::Store::open(db, error);
    if (!r->store_) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return nullptr;
    }
    for (const std::string& m : r->store_->startMessages()) std::fprintf(stderr, "%s: %s\n", program, m.c_str());
    // History older than the kept days goes at every start; the start goes on without.
    if (const store::Status pruned = store::pruneHistory(*r->store_, std::time(nullptr)); !pruned.ok())
        std::fprintf(stderr, "%s: keeping history: %s\n", program, pruned.message.c_str());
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

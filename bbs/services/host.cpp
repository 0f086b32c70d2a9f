#include "bbs/services/host.h"

#include "bbs/values/values.h"

namespace bbs::services {
namespace {
Host* gCurrent = nullptr;
}

std::string IssuedQuery::describe() const {
    std::string s = table + " \"" + fields + "\"";
    s += filter ? " " + *filter : std::string(" (all)");
    return s;
}

DataSide::DataSide(store::Store& store) : store_(store), queries_(store), executor_(store, &shown_) {}

Host::Host(loader::PluginLibrary& library, store::Store& store) : Host(library, store, Options{}) {}

Host::Host(loader::PluginLibrary& library, store::Store& store, const Options& options)
    : library_(library), data_(store), options_(options) {
    gCurrent = this;
}

Host::~Host() {
    if (gCurrent == this) gCurrent = nullptr;
}

Host* Host::current() { return gCurrent; }

HostDate Host::today() const { return options_.today ? *options_.today : values::today(); }

Instance& Host::newInstance() {
    auto inst = std::make_unique<Instance>();
    inst->handle = nextHandle_;
    nextHandle_ += 0x00010001;
    inst->dates = values::DateReadBack(options_.pivotYear);
    Instance& ref = *inst;
    instances_[ref.handle] = std::move(inst);
    return ref;
}

Instance* Host::find(PluginHandle h) {
    auto it = instances_.find(h);
    return it == instances_.end() ? nullptr : it->second.get();
}

void Host::remove(PluginHandle h) {
    data_.shown().forget(h);
    instances_.erase(h);
}

std::vector<PluginHandle> Host::handles() const {
    std::vector<PluginHandle> out;
    for (const auto& [h, inst] : instances_) out.push_back(h);
    return out;
}

}  // namespace bbs::services

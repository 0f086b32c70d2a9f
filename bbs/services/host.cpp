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

std::string recordName(const store::TableDef& table, std::int64_t id) {
    const std::string n = std::to_string(id);
    if (&table == &store::creditTable()) return "credit entry " + n;
    if (&table == &store::logTable()) return "call-log entry " + n;
    if (&table == &store::mailTable()) return "mail " + n;
    return std::string(&table == &store::userFlagTable() ? "user" : table.name) + " " + n;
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

PendingQuery Host::startQuery(const IssuedQuery& issued) {
    PendingQuery q;
    q.issued = issued;
    const char* filter = issued.filter ? issued.filter->c_str() : nullptr;
    q.run = std::make_unique<query::QueryRun>(data_.queries().run(issued.table, issued.fields, filter));
    return q;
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

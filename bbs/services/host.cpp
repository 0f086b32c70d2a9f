/*
 * Creates, finds and removes plug-in instances by handle and starts their queries against the data
 * side. newInstance files an instance under a fresh handle, find falls back to findAgain when the
 * handle is not the one found last, and remove clears that cached pointer along with what the
 * instance was shown. The Host built last is the one current() returns until it is destroyed.
 */
#include "bbs/services/host.h"

#include <algorithm>

#include "bbs/values/values.h"

namespace bbs::services {

std::string IssuedQuery::describe() const {
    std::string s = table + " \"" + fields + "\"";
    s += filter ? " " + *filter : std::string(" (all)");
    return s;
}

// Tables are told apart by address, so the argument must be the store's own definition, not a
// copy.
std::string recordName(const store::TableDef& table, std::int64_t id) {
    const std::string n = std::to_string(id);
    if (&table == &store::creditTable()) return "credit entry " + n;
    if (&table == &store::logTable()) return "call-log entry " + n;
    if (&table == &store::mailTable()) return "mail " + n;
    return std::string(&table == &store::userFlagTable() ? "user" : table.name) + " " + n;
}

void tellIfListFull(Instance& inst, const PendingQuery& q) {
    const store::TableDef* t = q.run->table();
    if (q.run->bare() || !t || !inst.dialog) return;
    const bool credits = t == &store::creditTable(), mail = t == &store::mailTable();
    if (!credits && !mail && t != &store::logTable()) return;
    const std::size_t holds = credits || mail ? 500 : 3000;
    std::size_t rows = 0;
    for (const dialogs::LiveControl& c : inst.dialog->controls())
        if (c.kind == dialogs::ControlKind::ListBox) rows = std::max(rows, c.rows.size());
    // Exactly 500 records fill a credit list but leave nothing out, so nothing is said; 620
    // records with 500 rows give 120 not listed.
    if (rows < holds || q.records <= holds) return;
    const char* what = credits ? "credit entries" : mail ? "mails" : "call-log entries";
    inst.tell("The list holds " + std::to_string(holds) + " rows and is full: " + std::to_string(q.records - rows) +
              " more of the " + std::to_string(q.records) + " " + what + " read are not listed" +
              (credits ? ", nor in its total" : ""));
}

// executor_ is handed a pointer to shown_, which is declared before it and so is built first and
// destroyed after it.
DataSide::DataSide(store::Store& store) : store_(store), queries_(store), executor_(store, &shown_) {}

Host::Host(loader::PluginLibrary& library, store::Store& store) : Host(library, store, Options{}) {}

Host::Host(loader::PluginLibrary& library, store::Store& store, const Options& options)
    : library_(library), data_(store), options_(options) {
    current_ = this;
}

Host::~Host() {
    if (current_ == this) current_ = nullptr;
}

Instance& Host::newInstance() {
    auto inst = std::make_unique<Instance>();
    inst->handle = nextHandle_;
    // Both 16-bit halves go up by one: 0x00010001, then 0x00020002.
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

Instance* Host::findAgain(PluginHandle h) {
    auto it = instances_.find(h);
    if (it == instances_.end()) return nullptr;
    lastHandle_ = h;
    lastFound_ = it->second.get();
    return lastFound_;
}

void Host::remove(PluginHandle h) {
    // The cached pointer must be cleared when the erase frees the instance, or find(h) would
    // return it dangling.
    if (h == lastHandle_) lastFound_ = nullptr;
    data_.shown().forget(h);
    instances_.erase(h);
}

// Returns a copy in ascending order, so the caller may remove instances while walking it.
std::vector<PluginHandle> Host::handles() const {
    std::vector<PluginHandle> out;
    for (const auto& [h, inst] : instances_) out.push_back(h);
    return out;
}

}  // namespace bbs::services

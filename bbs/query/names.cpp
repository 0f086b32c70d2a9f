#include "bbs/query/names.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace bbs::query {
namespace {

const NameField kNameFields[] = {
    {"Credit", "First", "UserID", kFirst},      {"Credit", "Last", "UserID", kLast},
    {"Log", "First", "UserID", kFirst},         {"Log", "Middle", "UserID", kMiddle},
    {"Log", "Last", "UserID", kLast},           {"Log", "Handle", "UserID", kHandle},
    {"mail", "first", "userid", kFirst},        {"mail", "middle", "userid", kMiddle},
    {"mail", "last", "userid", kLast},          {"mail", "handle", "userid", kHandle},
    {"mail", "sendfirst", "fromid", kFirst},    {"mail", "sendmiddle", "fromid", kMiddle},
    {"mail", "sendlast", "fromid", kLast},      {"mail", "sendhandle", "fromid", kHandle},
};

}  // namespace

const NameField* nameField(const store::TableDef& table, const store::FieldDef& field) {
    for (const NameField& n : kNameFields)
        if (std::strcmp(table.name, n.table) == 0 && std::strcmp(field.name, n.field) == 0) return &n;
    return nullptr;
}

NameCache::NameCache(store::Store& store) : store_(store) {
    const store::TableDef& user = store::userTable();
    fields_ = {user.field("first"), user.field("middle"), user.field("last"), user.field("handle")};
}

std::uint32_t NameCache::newRun() {
    if (!keys_) {
        keys_.reset(new Key[kSlots]);
        names_.reset(new UserNames[kSlots]);
    }
    triedWhole_ = false;
    if (++runs_ == 0) {
        // After four billion runs the numbers start again: forget every slot.
        for (std::size_t i = 0; i < kSlots; ++i) keys_[i].run = 0;
        runs_ = 1;
    }
    return runs_;
}

UserNames* NameCache::claim(std::int64_t id, std::uint32_t run) {
    // Record ids are 32-bit; an id outside that range is no user.
    if (id < INT32_MIN || id > INT32_MAX) return nullptr;
    const std::size_t at = static_cast<std::uint64_t>(id) % kSlots;
    keys_[at] = Key{static_cast<std::int32_t>(id), run};
    std::memset(names_[at].bytes, 0, sizeof names_[at].bytes);
    return &names_[at];
}

namespace {

// The names of a row of first, middle, last and handle into a slot.
void pack(UserNames& slot, const store::Row& r) {
    for (int p = kFirst; p <= kHandle; ++p) {
        const std::string_view text = r.textView(p);
        const std::size_t n = text.size() < UserNames::kWidth[p] - 1u ? text.size() : UserNames::kWidth[p] - 1u;
        if (n) std::memcpy(slot.bytes + UserNames::kAt[p], text.data(), n);
    }
}

}  // namespace

void NameCache::load(const std::int64_t* ids, std::size_t count, std::uint32_t run) {
    missing_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t id = ids[i];
        if (holds(static_cast<std::uint64_t>(id) % kSlots, id, run)) continue;
        // Taken now, so the user's later records in the page count as read;
        // two users of the page that share a slot leave the one taken last,
        // and names() reads the other again.
        if (claim(id, run)) missing_.push_back(id);
    }
    // Many users at once, and every user's id has a slot of its own: one
    // pass over the user table costs less than a lookup each.
    if (missing_.size() > store::Store::kKeysPerRead && !triedWhole_) {
        triedWhole_ = true;
        if (readWhole(run)) return;
    }
    // A few are read one by one: a statement for many costs more than a lookup each.
    if (missing_.size() <= kFewUsers) {
        for (std::int64_t id : missing_) read(id, run);
        return;
    }
    // In id order, so the reads of a batch walk the user table one way.
    std::sort(missing_.begin(), missing_.end());
    for (std::size_t at = 0; at < missing_.size(); at += store::Store::kKeysPerRead) {
        const std::size_t n = std::min(store::Store::kKeysPerRead, missing_.size() - at);
        readBatch(missing_.data() + at, n, run);
    }
}

bool NameCache::readWhole(std::uint32_t run) {
    const bbs::Result<std::int64_t> largest = store_.largestKey(store::userTable());
    if (!largest || *largest >= static_cast<std::int64_t>(kSlots)) return false;
    const bbs::Result<std::unique_ptr<store::Scan>> scan = store_.scan(store::userTable(), fields_, nullptr, 0);
    if (!scan) return false;
    return (*scan)->fetch(kSlots, [this, run](const store::Row& r) {
        if (UserNames* slot = claim(r.key(), run)) pack(*slot, r);
    }).ok();
}

void NameCache::readBatch(const std::int64_t* ids, std::size_t count, std::uint32_t run) {
    const bbs::Status read =
        store_.readRecords(store::userTable(), ids, count, fields_, [this, run](const store::Row& r) {
            const std::size_t at = static_cast<std::uint64_t>(r.key()) % kSlots;
            if (holds(at, r.key(), run)) pack(names_[at], r);
        });
    if (read) return;
    // Not read: asked again, one at a time, when a record needs them.
    for (std::size_t i = 0; i < count; ++i) {
        Key& key = keys_[static_cast<std::uint64_t>(ids[i]) % kSlots];
        if (key.id == ids[i]) key.run = 0;
    }
}

const UserNames& NameCache::read(std::int64_t id, std::uint32_t run) {
    static const UserNames nobody;
    UserNames* slot = claim(id, run);
    if (!slot) return nobody;
    const bbs::Status read =
        store_.readRecord(store::userTable(), id, fields_, [slot](const store::Row& r) { pack(*slot, r); });
    // A user who is not there has no name; one that could not be read is asked again.
    if (!read && read.code != bbs::Code::NotFound) keys_[static_cast<std::uint64_t>(id) % kSlots].run = 0;
    return *slot;
}

}  // namespace bbs::query

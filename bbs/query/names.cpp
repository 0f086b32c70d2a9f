#include "bbs/query/names.h"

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
    if (slots_.empty()) slots_.resize(kSlots);
    if (++runs_ == 0) {
        // After four billion runs the numbers start again: forget every slot.
        for (UserNames& slot : slots_) slot.run = 0;
        runs_ = 1;
    }
    return runs_;
}

const UserNames& NameCache::read(std::int64_t id, std::uint32_t run) {
    UserNames& slot = slots_[static_cast<std::uint64_t>(id) % kSlots];
    // Record ids are 32-bit; an id outside that range is no user.
    slot.id = static_cast<std::int32_t>(id);
    slot.run = run;
    std::memset(slot.size, 0, sizeof slot.size);
    if (id != slot.id) {
        slot.run = 0;
        return slot;
    }
    store_.readRecord(store::userTable(), id, fields_, [&slot](const store::Row& r) {
        for (int p = kFirst; p <= kHandle; ++p) {
            const std::string_view t = r.textView(p);
            const std::size_t n = t.size() < UserNames::kMax[p] ? t.size() : UserNames::kMax[p];
            std::memcpy(slot.text + UserNames::kStart[p], t.data(), n);
            slot.size[p] = static_cast<std::uint8_t>(n);
        }
    });
    return slot;
}

}  // namespace bbs::query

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

const UserNames& NameCache::names(std::int64_t id, std::uint64_t run) {
    if (slots_.empty()) slots_.resize(kSlots);
    UserNames& slot = slots_[static_cast<std::uint64_t>(id) % kSlots];
    if (slot.run == run && slot.id == id) return slot;
    slot.id = id;
    slot.run = run;
    std::memset(slot.size, 0, sizeof slot.size);
    store_.readRecord(store::userTable(), id, fields_, [&slot](const store::Row& r) {
        for (int p = kFirst; p <= kHandle; ++p) {
            const std::string_view t = r.textView(p);
            const std::size_t n = t.size() < UserNames::kMax ? t.size() : UserNames::kMax;
            std::memcpy(slot.text[p], t.data(), n);
            slot.size[p] = static_cast<std::uint8_t>(n);
        }
    });
    return slot;
}

}  // namespace bbs::query

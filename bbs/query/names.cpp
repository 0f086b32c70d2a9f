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
    if (!slots_) {
        slots_.reset(new UserNames[kSlots]);
        overflow_.reset(new char[kSlots * UserNames::kLongest]);
    }
    if (++runs_ == 0) {
        // After four billion runs the numbers start again: forget every slot.
        for (std::size_t i = 0; i < kSlots; ++i) slots_[i].run = 0;
        runs_ = 1;
    }
    return runs_;
}

const UserNames& NameCache::read(std::int64_t id, std::uint32_t run) {
    const std::size_t at = static_cast<std::uint64_t>(id) % kSlots;
    UserNames& slot = slots_[at];
    // Record ids are 32-bit; an id outside that range is no user.
    slot.id = static_cast<std::int32_t>(id);
    slot.run = run;
    std::memset(slot.size, 0, sizeof slot.size);
    if (id != slot.id) {
        slot.run = 0;
        return slot;
    }
    char* const overflow = overflow_.get() + at * UserNames::kLongest;
    const store::Status read = store_.readRecord(store::userTable(), id, fields_, [&slot, overflow](const store::Row& r) {
        std::string_view parts[4];
        std::size_t total = 0;
        for (int p = kFirst; p <= kHandle; ++p) {
            parts[p] = r.textView(p).substr(0, UserNames::kMax[p]);
            total += parts[p].size();
        }
        char* to = total <= UserNames::kInline ? slot.inlineText : overflow;
        slot.text = to;
        for (int p = kFirst; p <= kHandle; ++p) {
            if (!parts[p].empty()) std::memcpy(to, parts[p].data(), parts[p].size());
            to += parts[p].size();
            slot.size[p] = static_cast<std::uint8_t>(parts[p].size());
        }
    });
    // A user who is not there has no name; one that could not be read is asked again.
    if (!read && read.code != store::Code::NotFound) slot.run = 0;
    return slot;
}

}  // namespace bbs::query

// The user names that the call-log, credit and mail lists show beside each
// record. Joining every record to its user reads the user table's B-tree
// once a record; most records of a long list belong to users seen a moment
// before, so the query engine reads each user's names once a query run and
// keeps them in a bounded table instead. The bytes delivered are the join's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "bbs/store/store.h"

namespace bbs::query {

enum NamePart : std::int8_t { kNoName = -1, kFirst, kMiddle, kLast, kHandle };

// A field that shows a user's name through the join: the table's field that
// holds that user's id, and which name. Null for the table's own fields.
struct NameField {
    const char* table;
    const char* field;
    const char* idField;
    NamePart part;
};
const NameField* nameField(const store::TableDef& table, const store::FieldDef& field);

// One user's names, each cut to the widest field it goes into (first,
// middle and last names 20 characters, a handle 40), one after another. A
// slot is one cache line: most users' names fit in it, so a record costs
// one memory read; longer names are kept in the cache's overflow beside it.
struct alignas(64) UserNames {
    static constexpr std::uint8_t kMax[4] = {20, 20, 20, 40};
    static constexpr std::size_t kLongest = 20 + 20 + 20 + 40;
    static constexpr std::size_t kInline = 40;
    std::int32_t id = 0;
    std::uint32_t run = 0;  // the query run that read them; 0: none
    std::uint8_t size[4] = {};
    const char* text = inlineText;  // inlineText, or the slot's place in the overflow
    char inlineText[kInline];
    std::string_view part(NamePart p) const {
        std::size_t start = 0;
        for (int i = 0; i < p; ++i) start += size[i];
        return {text + start, size[p]};
    }
    UserNames() = default;
    UserNames(const UserNames&) = delete;  // text may point into the slot itself
    UserNames& operator=(const UserNames&) = delete;
};
static_assert(sizeof(UserNames) == 64, "a slot is one cache line");

class NameCache {
public:
    // Users kept at once: a direct-mapped table by id, 1 MB when in use (and
    // the overflow's pages that long names have touched).
    static constexpr std::size_t kSlots = 16384;

    explicit NameCache(store::Store& store);
    // A number for a new query run: names read in an earlier run are read again.
    // Called before names() of that run.
    std::uint32_t newRun();
    // The user's names as this run first read them; empty for a user that does not exist.
    const UserNames& names(std::int64_t id, std::uint32_t run) {
        const UserNames& slot = slots_[static_cast<std::uint64_t>(id) % kSlots];
        return slot.run == run && slot.id == id ? slot : read(id, run);
    }

    // Starts reading the user's slot into the processor's cache.
    void prefetch(std::int64_t id) const { __builtin_prefetch(&slots_[static_cast<std::uint64_t>(id) % kSlots]); }

private:
    const UserNames& read(std::int64_t id, std::uint32_t run);

    store::Store& store_;
    std::unique_ptr<UserNames[]> slots_;  // made by the first run
    // kLongest bytes a slot, for names longer than a slot holds; left
    // uninitialised, so only the pages written take memory.
    std::unique_ptr<char[]> overflow_;
    std::vector<const store::FieldDef*> fields_;
    std::uint32_t runs_ = 0;
};

}  // namespace bbs::query

// The user names that the call-log, credit and mail lists show beside each
// record. Joining every record to its user reads the user table's B-tree
// once a record; most records of a long list belong to users seen a moment
// before, so the query engine reads each user's names once a query run and
// keeps them in a bounded table instead. The bytes delivered are the join's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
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

// One user's names as a record holds them, packed once when they are read:
// first, middle and last name in 21 bytes each, then the handle in 41, each
// cut to its width less one and padded with zeros. A record's name field of
// that width is a plain copy of its part (the call log's four names, one
// copy of all 104 bytes); a narrower one is the same copy ended early.
struct alignas(64) UserNames {
    static constexpr std::uint8_t kWidth[4] = {21, 21, 21, 41};
    static constexpr std::uint8_t kAt[4] = {0, 21, 42, 63};
    static constexpr std::size_t kBytes = 104;
    std::uint8_t bytes[kBytes] = {};
};
static_assert(sizeof(UserNames) == 128, "a slot's names take two cache lines");

class NameCache {
public:
    // Users kept at once: a direct-mapped table by id, 2 MB when in use,
    // beside the slots' keys (128 kB, so that telling a user met from one
    // to read stays in the processor's nearer caches).
    static constexpr std::size_t kSlots = 16384;
    // At most this many users of a delivery are read one at a time.
    static constexpr std::size_t kFewUsers = 4;

    explicit NameCache(store::Store& store);
    // A number for a new query run: names read in an earlier run are read again.
    // Called before load() and names() of that run.
    std::uint32_t newRun();
    // Reads the names of those of these users that this run has not read
    // yet, a batch of them (in id order) a statement, so that a page of
    // records costs a few statements rather than one a user; or, for many
    // users of a small user table, the whole table in one pass.
    void load(const std::int64_t* ids, std::size_t count, std::uint32_t run);
    // The user's names as this run first read them; empty for a user that does not exist.
    const UserNames& names(std::int64_t id, std::uint32_t run) {
        const std::size_t at = static_cast<std::uint64_t>(id) % kSlots;
        return holds(at, id, run) ? names_[at] : read(id, run);
    }

    // Starts reading the user's names into the processor's cache.
    void prefetch(std::int64_t id) const {
        const UserNames* slot = &names_[static_cast<std::uint64_t>(id) % kSlots];
        __builtin_prefetch(slot);
        __builtin_prefetch(reinterpret_cast<const char*>(slot) + 64);
    }

private:
    struct Key {
        std::int32_t id = 0;
        std::uint32_t run = 0;  // the query run that read the names; 0: none
    };
    bool holds(std::size_t at, std::int64_t id, std::uint32_t run) const {
        return keys_[at].run == run && keys_[at].id == id;
    }
    const UserNames& read(std::int64_t id, std::uint32_t run);
    // The user's slot, taken for this run with no names yet; null for an id that is no user's.
    UserNames* claim(std::int64_t id, std::uint32_t run);
    void readBatch(const std::int64_t* ids, std::size_t count, std::uint32_t run);
    // Every user's names, when every id has a slot of its own; false when
    // they are not all read so.
    bool readWhole(std::uint32_t run);

    store::Store& store_;
    std::unique_ptr<Key[]> keys_;  // made by the first run
    std::unique_ptr<UserNames[]> names_;
    std::vector<const store::FieldDef*> fields_;
    std::vector<std::int64_t> missing_;
    std::uint32_t runs_ = 0;
    bool triedWhole_ = false;  // this run
};

}  // namespace bbs::query

#include "bbs/query/query.h"

#include <algorithm>
#include <cstring>

#include "bbs/query/layouts.h"
#include "bbs/query/parse.h"

namespace bbs::query {

using store::FieldDef;
using store::FieldKind;
using store::TableDef;

void putInt32(std::uint8_t* at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    at[0] = static_cast<std::uint8_t>(u);
    at[1] = static_cast<std::uint8_t>(u >> 8);
    at[2] = static_cast<std::uint8_t>(u >> 16);
    at[3] = static_cast<std::uint8_t>(u >> 24);
}

void putInt16(std::uint8_t* at, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    at[0] = static_cast<std::uint8_t>(u);
    at[1] = static_cast<std::uint8_t>(u >> 8);
}

void putText(std::uint8_t* at, std::size_t width, std::string_view text) {
    if (width == 0) return;
    const std::size_t n = text.size() < width - 1 ? text.size() : width - 1;
    std::memcpy(at, text.data(), n);
    at[n] = 0;
}

// ---------------------------------------------------------------- QueryRun

QueryRun::QueryRun(QueryRun&&) noexcept = default;
QueryRun& QueryRun::operator=(QueryRun&&) noexcept = default;
QueryRun::~QueryRun() = default;

void QueryRun::pack(const store::Row& row, std::vector<std::uint8_t>& out) const {
    const std::size_t start = out.size();
    out.resize(start + recordSize_, 0);
    // The names go in last: their users' slots are asked for first, so that
    // reading them from memory overlaps the packing of the record's own fields.
    if (names_)
        for (int column : nameColumns_) names_->prefetch(row.integer(column));
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].name != kNoName) continue;
        const FieldDef& f = *slots_[i].field;
        const int column = slots_[i].column;
        // out may grow for a body, so the record is addressed afresh each time.
        std::uint8_t* at = out.data() + start + slots_[i].offset;
        switch (f.kind) {
        case FieldKind::Int8: *at = static_cast<std::uint8_t>(row.integer(column)); break;
        case FieldKind::Int16: putInt16(at, static_cast<std::int16_t>(row.integer(column))); break;
        case FieldKind::Int32:
        case FieldKind::Money:
        case FieldKind::Date: putInt32(at, static_cast<std::int32_t>(row.integer(column))); break;
        // Texts are copied from SQLite's buffer straight into the record.
        case FieldKind::Text: putText(at, f.width, row.textView(column)); break;
        case FieldKind::Password: putText(at, f.width, store::kPasswordPlaceholder); break;
        case FieldKind::Body: {
            // The body is the last field: the record runs to its NUL.
            const std::string_view body = row.textView(column);
            const void* nul = std::memchr(body.data(), 0, body.size());  // a NUL inside ends the text anyway
            const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - body.data()) : body.size();
            // Appended as it is, not zero-filled first and copied over.
            const std::size_t bodyAt = start + slots_[i].offset;
            out.reserve(bodyAt + n + 1);
            out.resize(bodyAt);
            out.insert(out.end(), body.data(), body.data() + n);
            out.push_back(0);
            break;
        }
        }
    }
    if (!names_) return;
    // A record's names mostly belong to one user (a mail's to two): looked up once for all its parts.
    const UserNames* user = nullptr;
    int userColumn = -1;
    for (const FieldSlot& slot : slots_) {
        if (slot.name == kNoName) continue;
        if (slot.column != userColumn) {
            user = &names_->names(row.integer(slot.column), namesRun_);
            userColumn = slot.column;
        }
        putText(out.data() + start + slot.offset, slot.field->width, user->part(slot.name));
    }
}

bool QueryRun::next(Delivery& out) {
    out.bytes.clear();
    out.more = false;
    if (refused_ || done_) return false;

    if (keyed_) {
        done_ = true;
        store::Status found;
        if (flags_) {
            found = store_->exists(store::userTable(), key_);
            store::Result<std::vector<std::string>> read = found ? store_->flags(key_) : found;
            if (!read) found = read.status();
            if (found) {
                const std::vector<std::string>& flags = *read;
                const std::size_t n = flags.size() < store::kMaxFlags ? flags.size() : store::kMaxFlags;
                namespace flag = user_flag_record;
                out.bytes.assign(flag::SizeFor(n), 0);
                putInt32(out.bytes.data() + flag::kUserId.offset, static_cast<std::int32_t>(key_));
                putInt16(out.bytes.data() + flag::kCount.offset, static_cast<std::int16_t>(n));
                for (std::size_t i = 0; i < n; ++i) {
                    const RecordField entry = flag::Entry(i);
                    putText(out.bytes.data() + entry.offset, entry.width, flags[i]);
                }
            }
        } else {
            found = store_->readRecord(*table_, key_, columns_, [&](const store::Row& r) { pack(r, out.bytes); });
        }
        if (found.code == store::Code::NotFound) {
            missing_ = true;
            message_ = std::string(table_->name) + " " + std::to_string(key_) + ": no such record";
            return false;
        }
        // Not said as a vanished record: it may be there, but could not be read.
        if (!found) {
            message_ = std::string(table_->name) + " " + std::to_string(key_) + ": the database cannot be read: " +
                       found.message;
            return false;
        }
        return true;
    }

    // One allocation a delivery: the block is sized for its records up front.
    out.bytes.reserve(4 + perDelivery_ * recordSize_);
    out.bytes.assign(4, 0);
    std::size_t count = 0;
    if (hasPending_) {
        out.bytes.insert(out.bytes.end(), pending_.begin(), pending_.end());
        hasPending_ = false;
        count = 1;
    }
    scan_->fetch(perDelivery_ + 1 - count, [&](const store::Row& r) {
        if (count < perDelivery_) {
            pack(r, out.bytes);
            ++count;
        } else {
            pending_.clear();
            pack(r, pending_);
            hasPending_ = true;
        }
    });
    // A page that could not be read ends the list here: the rows before it
    // are shown, and the sysop is told the list is short rather than handed
    // it as complete.
    if (scan_->failed()) {
        hasPending_ = false;
        cutShort_ = true;
        message_ = std::string(table_->name) + ": the database cannot be read: " + scan_->failure().message;
    }
    putInt32(out.bytes.data(), static_cast<std::int32_t>(count));
    out.more = hasPending_;
    if (!out.more) done_ = true;
    return true;
}

// ---------------------------------------------------------------- QueryEngine

QueryEngine::QueryEngine(store::Store& store) : QueryEngine(store, Options{}) {}
QueryEngine::QueryEngine(store::Store& store, const Options& options)
    : store_(store), options_(options), names_(store) {}

QueryRun QueryEngine::run(const std::string& tableName, const std::string& fieldList, const char* filter) {
    QueryRun q;
    q.store_ = &store_;
    auto refuse = [&q](std::string message) {
        q.refused_ = true;
        q.message_ = std::move(message);
        return std::move(q);
    };

    ParsedQuery parsed = parseQuery(tableName, fieldList, filter);
    if (!parsed.ok()) return refuse(std::move(parsed.error));
    const TableDef* table = parsed.table;
    q.table_ = table;
    q.keyed_ = parsed.keyed;
    q.key_ = parsed.filterValue;
    if (parsed.flags) {
        q.flags_ = true;
        return q;
    }
    for (const PlacedField& p : parsed.fields) q.slots_.push_back({p.field, p.offset});
    q.recordSize_ = parsed.recordSize;
    // A list's user names come from the name cache: the scan reads the
    // table's own columns and each named user's id (the join then reads no
    // user page at all).
    const bool cacheNames = !q.keyed_ && !options_.joinNames;
    auto columnOf = [&q](const FieldDef* f) {
        for (std::size_t c = 0; c < q.columns_.size(); ++c)
            if (q.columns_[c] == f) return static_cast<int>(c);
        q.columns_.push_back(f);
        return static_cast<int>(q.columns_.size() - 1);
    };
    for (FieldSlot& s : q.slots_) {
        const NameField* n = cacheNames ? nameField(*table, *s.field) : nullptr;
        // A field wider than the cache keeps of that name is joined instead.
        if (!n || s.field->width - 1u > UserNames::kMax[n->part]) continue;
        s.name = n->part;
        q.names_ = &names_;
    }
    for (FieldSlot& s : q.slots_) {
        s.column = s.name == kNoName ? columnOf(s.field) : columnOf(table->field(nameField(*table, *s.field)->idField));
        if (s.name != kNoName && std::find(q.nameColumns_.begin(), q.nameColumns_.end(), s.column) == q.nameColumns_.end())
            q.nameColumns_.push_back(s.column);
    }
    if (q.names_) q.namesRun_ = names_.newRun();

    if (!q.keyed_) {
        std::size_t per = options_.maxDeliveryBytes / (q.recordSize_ ? q.recordSize_ : 1);
        if (per < 1) per = 1;
        if (per > kMaxRecords) per = kMaxRecords;
        q.perDelivery_ = per;
        q.scan_ = store_.scan(*table, q.columns_, parsed.filterField, parsed.filterValue);
        if (!q.scan_->ok()) return refuse(std::string(table->name) + ": the database cannot be read: " + q.scan_->failure().message);
    }
    return q;
}

}  // namespace bbs::query

#include "bbs/query/query.h"

#include <cstring>

#include "bbs/query/layouts.h"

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

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isName(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// A signed decimal number of at most 10 digits.
bool parseInteger(const std::string& s, std::int64_t& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    const std::string digits = s.substr(i);
    if (!allDigits(digits) || digits.size() > 10) return false;
    std::int64_t v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    out = negative ? -v : v;
    return true;
}

bool inRange(const FieldDef& f, std::int64_t v) {
    switch (f.kind) {
    case FieldKind::Int8: return v >= 0 && v <= 255;
    case FieldKind::Int16: return v >= INT16_MIN && v <= INT16_MAX;
    default: return v >= INT32_MIN && v <= INT32_MAX;
    }
}

std::string tableList() { return "user, userflag, Credit, Log, mail"; }

}  // namespace

// ---------------------------------------------------------------- QueryRun

QueryRun::QueryRun(QueryRun&&) noexcept = default;
QueryRun& QueryRun::operator=(QueryRun&&) noexcept = default;
QueryRun::~QueryRun() = default;

void QueryRun::pack(const store::Row& row, std::vector<std::uint8_t>& out) const {
    const std::size_t start = out.size();
    out.resize(start + recordSize_, 0);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const FieldDef& f = *slots_[i].field;
        const int column = slots_[i].column;
        // out may grow for a body, so the record is addressed afresh each time.
        std::uint8_t* at = out.data() + start + slots_[i].offset;
        if (slots_[i].name != kNoName) {
            putText(at, f.width, names_->names(row.integer(column), namesRun_).part(slots_[i].name));
            continue;
        }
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
}

bool QueryRun::next(Delivery& out) {
    out.bytes.clear();
    out.more = false;
    if (refused_ || done_) return false;

    if (keyed_) {
        done_ = true;
        bool found;
        if (flags_) {
            found = store_->exists(store::userTable(), key_);
            if (found) {
                const std::vector<std::string> flags = store_->flags(key_);
                const std::size_t n = flags.size() < store::kMaxFlags ? flags.size() : store::kMaxFlags;
                out.bytes.assign(kUserFlagHeader + store::kFlagWidth * n, 0);
                putInt32(out.bytes.data(), static_cast<std::int32_t>(key_));
                putInt16(out.bytes.data() + 4, static_cast<std::int16_t>(n));
                for (std::size_t i = 0; i < n; ++i)
                    putText(out.bytes.data() + kUserFlagHeader + store::kFlagWidth * i, store::kFlagWidth, flags[i]);
            }
        } else {
            found = store_->readRecord(*table_, key_, columns_, [&](const store::Row& r) { pack(r, out.bytes); });
        }
        if (!found) {
            missing_ = true;
            message_ = std::string(table_->name) + " " + std::to_string(key_) + ": no such record";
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

    const TableDef* table = store::findTable(trim(tableName));
    if (!table) return refuse("Query: no table '" + tableName + "' (tables: " + tableList() + ")");
    q.table_ = table;
    const std::string tname = table->name;

    // Filter: exactly  field==integer.
    const FieldDef* filterField = nullptr;
    std::int64_t filterValue = 0;
    if (filter) {
        const std::string f = filter;
        const std::size_t eq = f.find("==");
        if (eq == std::string::npos || f.find("==", eq + 2) != std::string::npos)
            return refuse(tname + ": filter '" + f + "' not understood; only field==number is");
        const std::string name = trim(f.substr(0, eq));
        const std::string value = trim(f.substr(eq + 2));
        if (!isName(name)) return refuse(tname + ": filter '" + f + "' not understood; only field==number is");
        filterField = table->field(name);
        if (!filterField) return refuse(tname + ": filter on '" + name + "': no such field");
        if (!filterField->isNumber())
            return refuse(tname + ": filter on " + filterField->name + ": only number fields can be filtered");
        if (!parseInteger(value, filterValue))
            return refuse(tname + ": filter on " + filterField->name + ": '" + value + "' is not a number");
        if (!inRange(*filterField, filterValue))
            return refuse(tname + ": filter on " + filterField->name + ": " + value + " is out of range");
        q.keyed_ = filterField == table->key();
        q.key_ = filterValue;
    }

    // Field list.
    const std::string list = trim(fieldList);
    if (table == &store::userFlagTable()) {
        if (!store::sameName(list, "all")) return refuse("userflag: only the field list 'all' is known");
        if (!q.keyed_) return refuse("userflag: give one user with the filter id==number");
        q.flags_ = true;
        return q;
    }
    if (store::sameName(list, "all")) {
        const RecordLayout* layout = fullRecordLayout(*table);
        for (const LayoutField& lf : layout->fields) q.slots_.push_back({table->field(lf.field), lf.offset});
        q.recordSize_ = layout->size;
    } else {
        if (list.empty()) return refuse(tname + ": the field list is empty");
        std::size_t offset = 0, start = 0;
        while (true) {
            const std::size_t comma = list.find(',', start);
            const std::string token = trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            const FieldDef* f = nullptr;
            if (token.empty()) return refuse(tname + ": empty name in the field list '" + list + "'");
            if (allDigits(token)) {
                const unsigned long n = token.size() > 4 ? 99999 : std::stoul(token);
                if (n >= table->fields.size())
                    return refuse(tname + ": no field number " + token + " (0 to " +
                                  std::to_string(table->fields.size() - 1) + ")");
                f = &table->fields[n];
            } else {
                f = isName(token) ? table->field(token) : nullptr;
                if (!f) return refuse(tname + ": no field '" + token + "'");
            }
            if (!q.slots_.empty() && q.slots_.back().field->kind == FieldKind::Body)
                return refuse(tname + ": body must be the last field of the list");
            q.slots_.push_back({f, offset});
            offset += f->width;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        q.recordSize_ = offset;
    }
    const bool hasBody = q.slots_.back().field->kind == FieldKind::Body;
    if (hasBody && !q.keyed_)
        return refuse(tname + ": body can be read only for one record (" + table->keyField + "==number)");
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
    for (FieldSlot& s : q.slots_)
        s.column = s.name == kNoName ? columnOf(s.field) : columnOf(table->field(nameField(*table, *s.field)->idField));
    if (q.names_) q.namesRun_ = names_.newRun();

    if (!q.keyed_) {
        std::size_t per = options_.maxDeliveryBytes / (q.recordSize_ ? q.recordSize_ : 1);
        if (per < 1) per = 1;
        if (per > kMaxRecords) per = kMaxRecords;
        q.perDelivery_ = per;
        q.scan_ = store_.scan(*table, q.columns_, filterField, filterValue);
        if (!q.scan_->ok()) return refuse(tname + ": the database cannot be read: " + q.scan_->error());
    }
    return q;
}

}  // namespace bbs::query

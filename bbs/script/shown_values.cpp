#include "bbs/script/shown_values.h"

#include <climits>
#include <cstdlib>

#include "bbs/query/layouts.h"

namespace bbs::script {

namespace {

using store::FieldDef;
using store::FieldKind;
using store::FieldValue;
using store::TableDef;

std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// The record id of a filter "key==N" on the table's key; nullopt otherwise.
std::optional<std::int64_t> keyFilter(const TableDef& table, const std::string& filter) {
    const auto eq = filter.find("==");
    if (eq == std::string::npos) return std::nullopt;
    const std::string name = trim(filter.substr(0, eq));
    const std::string number = trim(filter.substr(eq + 2));
    if (!table.key() || table.field(name) != table.key() || number.empty()) return std::nullopt;
    char* end = nullptr;
    const long long v = std::strtoll(number.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    return v;
}

struct Placed {
    const FieldDef* field;
    std::size_t offset;
};

// Where each field of the list stands in the record: "all" is the table's
// full layout; a list of names or numbers packs them at their widths.
std::vector<Placed> placeFields(const TableDef& table, const std::string& fields) {
    std::vector<Placed> out;
    if (trim(fields) == "all") {
        const query::RecordLayout* layout = query::fullRecordLayout(table);
        if (!layout) return {};
        for (const query::LayoutField& lf : layout->fields)
            if (const FieldDef* f = table.field(lf.field)) out.push_back({f, lf.offset});
        return out;
    }
    std::size_t offset = 0;
    std::size_t start = 0;
    while (start <= fields.size()) {
        const auto comma = fields.find(',', start);
        const std::string part = trim(fields.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        const FieldDef* f = nullptr;
        if (!part.empty() && part.find_first_not_of("0123456789") == std::string::npos) {
            const unsigned long n = std::strtoul(part.c_str(), nullptr, 10);
            if (n < table.fields.size()) f = &table.fields[n];
        } else {
            f = table.field(part);
        }
        if (!f) return {};  // a list the query engine refuses delivers nothing
        out.push_back({f, offset});
        offset += f->width;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::optional<FieldValue> readValue(const FieldDef& f, const std::vector<std::uint8_t>& bytes, std::size_t at) {
    auto le = [&](std::size_t n) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < n; ++k) v |= static_cast<std::uint32_t>(bytes[at + k]) << (8 * k);
        return v;
    };
    if (f.kind == FieldKind::Body || f.kind == FieldKind::Password || at + f.width > bytes.size()) return std::nullopt;
    switch (f.kind) {
    case FieldKind::Int8: return FieldValue(static_cast<std::int64_t>(bytes[at]));
    case FieldKind::Int16: return FieldValue(static_cast<std::int64_t>(static_cast<std::int16_t>(le(2))));
    case FieldKind::Int32:
    case FieldKind::Money:
    case FieldKind::Date: return FieldValue(static_cast<std::int64_t>(static_cast<std::int32_t>(le(4))));
    case FieldKind::Text: {
        std::size_t n = 0;
        while (n < f.width && bytes[at + n] != 0) ++n;
        return FieldValue(std::string(reinterpret_cast<const char*>(bytes.data() + at), n));
    }
    default: return std::nullopt;
    }
}

}  // namespace

void ShownValues::delivered(std::uint32_t instance, const std::string& tableName, const std::string& fields,
                            const std::optional<std::string>& filter, const std::vector<std::uint8_t>& bytes) {
    const TableDef* table = store::findTable(tableName);
    if (!table || !filter) return;
    const auto id = keyFilter(*table, *filter);
    if (!id) return;
    // A screen shows one record of a table at a time: the instance's other
    // records of the table are forgotten, so the memory stays small.
    for (auto it = shown_.lower_bound(Key{instance, table, INT64_MIN, ""});
         it != shown_.end() && std::get<0>(it->first) == instance && std::get<1>(it->first) == table;)
        it = std::get<2>(it->first) != *id ? shown_.erase(it) : std::next(it);
    for (const Placed& p : placeFields(*table, fields)) {
        if (!p.field->writable) continue;
        if (auto v = readValue(*p.field, bytes, p.offset)) shown_[Key{instance, table, *id, p.field->name}] = *v;
    }
}

void ShownValues::shownSetting(std::uint32_t instance, const std::string& name, const std::string& value) {
    shown_[Key{instance, nullptr, 0, name}] = FieldValue(value);
}

void ShownValues::forget(std::uint32_t instance) {
    for (auto it = shown_.begin(); it != shown_.end();)
        it = std::get<0>(it->first) == instance ? shown_.erase(it) : std::next(it);
}

void ShownValues::beginText(std::uint32_t instance) {
    instance_ = instance;
    written_.clear();
}

void ShownValues::endText(bool committed) {
    if (committed)
        for (auto& [key, value] : written_) shown_[key] = std::move(value);
    written_.clear();
    instance_.reset();
}

std::optional<ShownValues::Key> ShownValues::keyOf(const Change& change) const {
    if (!instance_ || !change.after) return std::nullopt;
    // A password is never shown (the record carries a stand-in), so every
    // password set is one the sysop typed: none is kept as unchanged.
    if (change.field && change.field->kind == store::FieldKind::Password) return std::nullopt;
    if (change.kind == Change::Kind::SetField && change.table && change.field)
        return Key{*instance_, change.table, change.id, change.field->name};
    if (change.kind == Change::Kind::SetSetting) return Key{*instance_, nullptr, 0, change.name};
    return std::nullopt;
}

bool ShownValues::sameAsShown(const Change& change, const FieldValue& shown) const {
    if (*change.after == shown) return true;
    // A negative number shows as an empty edit, which writes the empty value back.
    if (change.field && change.field->isNumber()) {
        const auto* v = std::get_if<std::int64_t>(&shown);
        const auto* a = std::get_if<std::int64_t>(&*change.after);
        return v && a && *v < 0 && *a == change.field->emptyValue();
    }
    return false;
}

bool ShownValues::keeps(const Change& change, std::string& note) {
    const auto key = keyOf(change);
    if (!key) return false;
    const auto it = shown_.find(*key);
    if (it == shown_.end() || !sameAsShown(change, it->second)) return false;
    const bool changedElsewhere = change.before && *change.before != it->second;
    note = std::get<3>(*key) + (changedElsewhere ? ": not changed on this screen; kept as another session saved it"
                                                 : ": unchanged");
    return true;
}

store::Status ShownValues::onChange(const Change& change) {
    const auto key = keyOf(change);
    if (!key) return store::Status::success();
    const auto it = shown_.find(*key);
    if (it != shown_.end() && change.before && *change.before != it->second)
        return store::Status::failure(std::get<3>(*key) +
                                      ": changed by another session since this screen showed it; not saved");
    written_.emplace_back(*key, *change.after);
    return store::Status::success();
}

std::optional<FieldValue> ShownValues::shown(std::uint32_t instance, const TableDef& table, std::int64_t id,
                                             const FieldDef& field) const {
    const auto it = shown_.find(Key{instance, &table, id, field.name});
    if (it == shown_.end()) return std::nullopt;
    return it->second;
}

}  // namespace bbs::script

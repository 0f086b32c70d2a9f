/*
 * Keeps, per instance, the field values last delivered to it and compares the sets of a running
 * command text with them. delivered and shownSetting fill the memory; between beginText and
 * endText, keeps answers whether a set merely repeats what was shown, and onChange refuses one
 * whose stored value has moved on. Applied values wait in written_ and reach shown_ only when
 * endText reports a commit, so a failed text leaves the memory as it was. Outside that bracket
 * instance_ is unset and every change passes.
 */
#include "bbs/script/shown_values.h"

#include <climits>

#include "bbs/query/parse.h"

namespace bbs::script {

namespace {

using store::FieldDef;
using store::FieldKind;
using store::FieldValue;
using store::TableDef;

// Decodes one field from little-endian bytes; nullopt for bodies, passwords and fields that would
// run past the end. Two- and four-byte numbers are sign-extended (FE FF as an Int16 is -2), while
// an Int8 is read unsigned (FE is 254).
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
        // A text that fills its whole width has no terminating zero, so the width bounds the scan.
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
    // Read as the query engine read it, so each field is taken from where the engine put it.
    const query::ParsedQuery q = query::parseQuery(tableName, fields, filter ? filter->c_str() : nullptr);
    // The record's id is taken from the key filter, not from the bytes, so without one there is
    // nothing to remember the values under.
    if (!q.ok() || !q.keyed || q.flags) return;
    const TableDef* table = q.table;
    const std::int64_t id = q.filterValue;
    // A screen shows one record of a table at a time: the instance's other
    // records of the table are forgotten, so the memory stays small.
    for (auto it = shown_.lower_bound(Key{instance, table, INT64_MIN, ""});
         it != shown_.end() && std::get<0>(it->first) == instance && std::get<1>(it->first) == table;)
        it = std::get<2>(it->first) != id ? shown_.erase(it) : std::next(it);
    // Fields of the same record from an earlier delivery stay unless this one carries them again.
    for (const query::PlacedField& p : q.fields) {
        if (!p.field->writable) continue;
        if (auto v = readValue(*p.field, bytes, p.offset)) shown_[Key{instance, table, id, p.field->name}] = *v;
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

// A key is returned only when change.after is set, which lets sameAsShown and applied dereference
// it unchecked.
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
        // A shown 5 replaced by the empty value is a real change; only a shown value below zero is
        // matched this way.
        return v && a && *v < 0 && *a == change.field->emptyValue();
    }
    return false;
}

bool ShownValues::keeps(const Change& change, std::string& note) {
    const auto key = keyOf(change);
    if (!key) return false;
    const auto it = shown_.find(*key);
    if (it == shown_.end() || !sameAsShown(change, it->second)) return false;
    // Shown 30 and written 30 while 45 is stored gives the longer note; with 30 stored it is just
    // unchanged.
    const bool changedElsewhere = change.before && *change.before != it->second;
    note = std::get<3>(*key) + (changedElsewhere ? ": not changed on this screen; kept as another session saved it"
                                                 : ": unchanged");
    return true;
}

bbs::Status ShownValues::onChange(const Change& change) {
    const auto key = keyOf(change);
    if (!key) return bbs::Status::success();
    const auto it = shown_.find(*key);
    // Shown 30, stored 45, written 50 is a conflict. A change without a before value cannot be
    // compared and passes.
    if (it != shown_.end() && change.before && *change.before != it->second)
        return bbs::Status::failure(bbs::Code::Conflict,
                                      std::get<3>(*key) + ": changed by another session since this screen showed it");
    return bbs::Status::success();
}

void ShownValues::applied(const Change& change) {
    if (const auto key = keyOf(change)) written_.emplace_back(*key, *change.after);
}

// instance_ stays set, so sets that follow in the same text are still checked.
void ShownValues::rolledBack() { written_.clear(); }

std::optional<FieldValue> ShownValues::shown(std::uint32_t instance, const TableDef& table, std::int64_t id,
                                             const FieldDef& field) const {
    const auto it = shown_.find(Key{instance, &table, id, field.name});
    if (it == shown_.end()) return std::nullopt;
    return it->second;
}

}  // namespace bbs::script

#include "bbs/query/query.h"

#include <algorithm>
#include <cstring>

#include "bbs/query/layouts.h"
#include "bbs/query/parse.h"
#include "bbs/values/values.h"

namespace bbs::query {

using store::FieldDef;
using store::FieldKind;
using store::TableDef;

// ---------------------------------------------------------------- QueryRun

QueryRun::QueryRun(QueryRun&&) noexcept = default;
QueryRun& QueryRun::operator=(QueryRun&&) noexcept = default;
QueryRun::~QueryRun() = default;

[[gnu::always_inline]] inline void QueryRun::packFields(const std::int64_t* n, const std::string_view* t, std::uint8_t* at) const {
    // The record is zero when it comes here (a delivery's records are zeroed
    // together, unless their numbers and names cover them), so each text is
    // one move of its own bytes, cut to its width.
    for (const NumberField& f : int32s_) putInt32(at + f.offset, static_cast<std::int32_t>(n[f.number]));
    for (const NumberField& f : int16s_) putInt16(at + f.offset, static_cast<std::int16_t>(n[f.number]));
    for (const NumberField& f : int8s_) at[f.offset] = static_cast<std::uint8_t>(n[f.number]);
    // Texts are copied from the engine's buffer straight into the record.
    const TextField* const texts = textFields_.data();
    for (std::size_t i = 0, count = textFields_.size(); i < count; ++i) {
        const std::size_t most = texts[i].most;
        values::copyShort(at + texts[i].offset, t[i].data(), t[i].size() < most ? t[i].size() : most);
    }
    // A plain copy: the sanitizer build's bounds check cannot see that the
    // placeholder's length bounds copyShort's moves.
    for (const TextField& f : passwordFields_)
        std::memcpy(at + f.offset, store::kPasswordPlaceholder,
                    std::min<std::size_t>(std::strlen(store::kPasswordPlaceholder), f.most));
}

inline void QueryRun::packNames(std::uint8_t* at, const std::int64_t* users) const {
    // The call log's four names: one copy of a size known here, in the loop that calls.
    if (oneNameCopy_) std::memcpy(at + nameCopies_.front().to, names_->names(users[0], namesRun_).bytes, UserNames::kBytes);
    else packNameParts(at, users);
}

void QueryRun::packNameParts(std::uint8_t* at, const std::int64_t* users) const {
    const UserNames* user = nullptr;
    int current = -1;
    for (const NameCopy& c : nameCopies_) {
        // A record's names mostly belong to one user (a mail's to two): looked up once for all its parts.
        if (c.user != current) {
            user = &names_->names(users[c.user], namesRun_);
            current = c.user;
        }
        // All four names: one copy of a size known here.
        if (c.size == UserNames::kBytes) std::memcpy(at + c.to, user->bytes, UserNames::kBytes);
        else std::memcpy(at + c.to, user->bytes + c.from, c.size);
        if (c.end >= 0) at[c.end] = 0;
    }
}

void QueryRun::pack(const store::Row& row, std::vector<std::uint8_t>& out) {
    const std::size_t start = out.size();
    out.resize(start + recordSize_, 0);
    numbers_[0] = row.key();
    row.integers(numberColumns_.data(), numberColumns_.size(), numbers_.data() + 1);
    for (std::size_t i = 0; i < textColumns_.size(); ++i) texts_[i] = row.textView(textColumns_[i]);
    packFields(numbers_.data(), texts_.data(), out.data() + start);
    if (names_) {
        std::int64_t users[kMostUsers];
        for (std::size_t u = 0; u < users_; ++u) users[u] = numbers_[userNumbers_[u]];
        packNames(out.data() + start, users);
    }
    if (bodyColumn_ < 0) return;
    // The body is the last field: the record runs to its NUL.
    const std::string_view body = row.textView(bodyColumn_);
    const void* nul = std::memchr(body.data(), 0, body.size());  // a NUL inside ends the text anyway
    const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - body.data()) : body.size();
    // Appended as it is, not zero-filled first and copied over.
    const std::size_t bodyAt = start + bodyOffset_;
    out.reserve(bodyAt + n + 1);
    out.resize(bodyAt);
    out.insert(out.end(), body.data(), body.data() + n);
    out.push_back(0);
}

bool QueryRun::fieldsCoverRecord() const {
    std::vector<bool> covered(recordSize_, false);
    auto cover = [&covered](std::size_t from, std::size_t size) {
        for (std::size_t i = from; i < from + size && i < covered.size(); ++i) covered[i] = true;
    };
    for (const NumberField& f : int32s_) cover(f.offset, 4);
    for (const NumberField& f : int16s_) cover(f.offset, 2);
    for (const NumberField& f : int8s_) cover(f.offset, 1);
    for (const NameCopy& c : nameCopies_) cover(c.to, c.size);
    return std::find(covered.begin(), covered.end(), false) == covered.end();
}

// A delivery of a list: the page's rows are packed into the block as they
// come, their users noted; then the users the run has not met yet are read
// together, and the names written into each record.
bool QueryRun::nextBlock(Delivery& out) {
    const std::size_t size = recordSize_;
    // Room for the page and the record read ahead, zeroed in one go: the
    // buffer of the delivery before (the scheduler keeps one for all) is
    // written over, and a record's fields are then packed over zeros. A
    // record whose numbers and names write all of it (the call log's) is
    // not zeroed first.
    out.bytes.resize(4 + (perDelivery_ + 1) * size);
    std::uint8_t* const records = out.bytes.data() + 4;
    if (zeroRecords_) std::memset(records, 0, (perDelivery_ + 1) * size);
    std::size_t count = 0;
    if (hasPending_) {
        std::memcpy(records, pending_.data(), size);
        hasPending_ = false;
        count = 1;
    }
    const std::size_t first = count;
    pageUsers_.resize((perDelivery_ + 1) * users_);
    std::int64_t* const pageUsers = pageUsers_.data();
    const bbs::Status read = scan_->fetch(perDelivery_ + 1 - count, [&](const store::Row& r) {
        const std::int64_t* const numbers = r.numbers();
        packFields(numbers, r.texts(), records + count * size);
        std::int64_t* const ids = pageUsers + (count - first) * users_;
        for (std::size_t u = 0; u < users_; ++u) ids[u] = numbers[userNumbers_[u]];
        ++count;
    });
    if (names_) {
        names_->load(pageUsers, (count - first) * users_, namesRun_);
        for (std::size_t i = first; i < count; ++i) {
            const std::int64_t* ids = pageUsers + (i - first) * users_;
            // The slots of records a few ahead are fetched from memory meanwhile.
            if (i + 16 < count) names_->prefetch(ids[16 * users_]);
            packNames(records + i * size, ids);
        }
    }
    // A page that could not be read ends the list here: the rows before it
    // are shown, and the sysop is told the list is short rather than handed
    // it as complete.
    if (!read) {
        cutShort_ = true;
        message_ = std::string(table_->name) + ": the database cannot be read: " + read.message;
        if (count > perDelivery_) count = perDelivery_;
    } else if (count > perDelivery_) {
        count = perDelivery_;
        pending_.assign(records + count * size, records + (count + 1) * size);
        hasPending_ = true;
    }
    out.bytes.resize(4 + count * size);
    putInt32(out.bytes.data(), static_cast<std::int32_t>(count));
    out.more = hasPending_;
    if (!out.more) done_ = true;
    return true;
}

bool QueryRun::next(Delivery& out) {
    out.more = false;
    if (refused_ || done_) {
        out.bytes.clear();
        return false;
    }
    if (keyed_) {
        out.bytes.clear();
        done_ = true;
        bbs::Status found;
        if (flags_) {
            found = store_->exists(store::userTable(), key_);
            bbs::Result<std::vector<std::string>> read = found ? store_->flags(key_) : found;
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
        if (found.code == bbs::Code::NotFound) {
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

    return nextBlock(out);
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
    // The scanned columns read as numbers, each once: its place among the row's numbers.
    auto numberOf = [&q, table](int column) {
        if (q.columns_[static_cast<std::size_t>(column)] == table->key()) return std::uint16_t{0};
        for (std::size_t i = 0; i < q.numberColumns_.size(); ++i)
            if (q.numberColumns_[i] == column) return static_cast<std::uint16_t>(i + 1);
        q.numberColumns_.push_back(column);
        return static_cast<std::uint16_t>(q.numberColumns_.size());
    };
    std::vector<int> userColumns;
    for (FieldSlot& s : q.slots_) {
        const NameField* n = cacheNames ? nameField(*table, *s.field) : nullptr;
        // A field wider than the cache keeps of that name is joined instead.
        if (n && s.field->width <= UserNames::kWidth[n->part]) {
            const int idColumn = columnOf(table->field(n->idField));
            auto user = std::find(userColumns.begin(), userColumns.end(), idColumn);
            if (user == userColumns.end() && userColumns.size() < QueryRun::kMostUsers) {
                q.userNumbers_[userColumns.size()] = numberOf(idColumn);
                user = userColumns.insert(user, idColumn);
            }
            if (user != userColumns.end()) {
                s.name = n->part;
                s.column = idColumn;
                q.names_ = &names_;
                const auto width = static_cast<std::uint16_t>(s.field->width);
                NameCopy c{static_cast<std::uint16_t>(s.offset), UserNames::kAt[s.name], width,
                           static_cast<std::int16_t>(width < UserNames::kWidth[s.name] ? s.offset + width - 1 : -1),
                           static_cast<std::uint8_t>(user - userColumns.begin())};
                // Whole fields side by side here and in the cache: one copy.
                NameCopy* last = q.nameCopies_.empty() ? nullptr : &q.nameCopies_.back();
                if (last && last->end < 0 && c.end < 0 && last->user == c.user && last->to + last->size == c.to &&
                    last->from + last->size == c.from)
                    last->size = static_cast<std::uint16_t>(last->size + c.size);
                else
                    q.nameCopies_.push_back(c);
                continue;
            }
        }
        s.column = columnOf(s.field);
        const auto offset = static_cast<std::uint16_t>(s.offset);
        switch (s.field->kind) {
        case FieldKind::Int8: q.int8s_.push_back({offset, numberOf(s.column)}); break;
        case FieldKind::Int16: q.int16s_.push_back({offset, numberOf(s.column)}); break;
        case FieldKind::Int32:
        case FieldKind::Money:
        case FieldKind::Date: q.int32s_.push_back({offset, numberOf(s.column)}); break;
        // A text takes at least its NUL (packFields cuts it to width - 1).
        case FieldKind::Text:
            if (s.field->width == 0) break;
            q.textFields_.push_back({offset, static_cast<std::uint16_t>(s.field->width - 1)});
            q.textColumns_.push_back(s.column);
            break;
        case FieldKind::Password:
            if (s.field->width > 0)
                q.passwordFields_.push_back({offset, static_cast<std::uint16_t>(s.field->width - 1)});
            break;
        case FieldKind::Body:
            q.bodyColumn_ = s.column;
            q.bodyOffset_ = s.offset;
            break;
        }
    }
    q.users_ = userColumns.size();
    q.zeroRecords_ = !q.fieldsCoverRecord();
    q.oneNameCopy_ = q.nameCopies_.size() == 1 && q.nameCopies_[0].size == UserNames::kBytes &&
                     q.nameCopies_[0].end < 0 && q.nameCopies_[0].user == 0;
    q.numbers_.resize(q.numberColumns_.size() + 1);
    q.texts_.resize(q.textColumns_.size());
    if (q.names_) q.namesRun_ = names_.newRun();

    if (!q.keyed_) {
        std::size_t per = options_.maxDeliveryBytes / (q.recordSize_ ? q.recordSize_ : 1);
        if (per < 1) per = 1;
        if (per > kMaxRecords) per = kMaxRecords;
        q.perDelivery_ = per;
        bbs::Result<std::unique_ptr<store::Scan>> scan = store_.scan(*table, q.columns_, parsed.filterField, parsed.filterValue);
        if (!scan) return refuse(std::string(table->name) + ": the database cannot be read: " + scan.message());
        q.scan_ = scan.take();
        q.scan_->readNumbers(q.numberColumns_);
        q.scan_->readTexts(q.textColumns_);
        // Not for mail bodies, whose size has no bound: rows read ahead may have to be kept.
        if (store_.remote() && q.bodyColumn_ < 0) q.scan_->readAhead(per * options_.deliveriesPerQuery);
    }
    return q;
}

}  // namespace bbs::query

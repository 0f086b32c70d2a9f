/*
 * Copies a whole BBS from one store into another and compares the copy with the source before
 * committing it. bbsTables fixes which tables and in what order; copyBbs walks that list to
 * compare columns, to insert and to read back. readTable feeds rows to a callback, and
 * TableChecksum folds them into a digest, once as they leave the source and once as the target
 * returns them. The column names found at the start serve the later steps.
 */
#include "bbs/store/tables.h"

#include <algorithm>
#include <cstring>

namespace bbs::store {

namespace {

// Quoting lets a reserved word such as user serve as a table name and keeps the case of a name
// such as ID.
std::string quoted(const std::string& identifier) { return "\"" + identifier + "\""; }

// Columns of no fixed type: read and written as the kind each value has.
bool isVariant(const SqlTable& table, const std::string& column) {
    static const std::pair<const char*, const char*> kVariant[] = {
        {"settings", "value"}, {"journal", "before_value"}, {"journal", "after_value"}, {"journal_kept", "value"}};
    for (const auto& [t, c] : kVariant)
        if (std::strcmp(table.name, t) == 0 && column == c) return true;
    return false;
}

}  // namespace

// statement() hands out the store's shared, cached statement; ownStatement() prepares a new one
// that the caller owns and can step without disturbing a cached one.
struct TableAccess {
    static Statement& statement(Store& s, const std::string& sql) { return s.cached(sql); }
    static std::unique_ptr<Statement> ownStatement(Store& s, const std::string& sql) { return s.db_->prepare(sql); }
};

const std::vector<SqlTable>& bbsTables() {
    // The second field goes into ORDER BY as it stands, so a column that needs quotes carries them
    // here, while the table name gets its quotes from quoted().
    static const std::vector<SqlTable> tables = {
        {"user", "id"},          {"userflag", "seq"},      {"credit", "\"ID\""},
        {"log", "\"ID\""},       {"mail", "\"ID\""},       {"settings", "name"},
        {"journal", "id"},       {"journal_kept", "entry, seq"}, {"sysop", "name"},
    };
    return tables;
}

Result<std::vector<std::string>> tableColumns(Store& store, const SqlTable& table) {
    std::vector<std::string> names;
    // LIMIT 0 asks for the columns without rows; the statement is prepared but never stepped.
    const auto s = TableAccess::ownStatement(store, "SELECT * FROM " + quoted(table.name) + " LIMIT 0");
    if (!s->ok()) return s->failure().within(std::string(table.name) + ": ");
    for (int i = 0; i < s->columnCount(); ++i) names.push_back(s->columnName(i));
    return names;
}

Status readTable(Store& store, const SqlTable& table, const std::vector<std::string>& columns,
                 const std::function<void(const TableRow&)>& onRow) {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + quoted(columns[i]);
    sql += " FROM " + quoted(table.name) + " ORDER BY " + table.orderBy;
    // A statement of its own: a copy reads tables while the target's statements run.
    const auto s = TableAccess::ownStatement(store, sql);
    if (!s->ok()) return s->failure().within(std::string(table.name) + ": ");
    std::vector<bool> variant;
    for (const std::string& c : columns) variant.push_back(isVariant(table, c));
    // One row serves the whole loop and is overwritten each time, so onRow must copy whatever it
    // keeps.
    TableRow row(columns.size());
    Step step;
    while ((step = s->step()) == Step::Row) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            row[i] = variant[i] ? s->variant(static_cast<int>(i)) : s->value(static_cast<int>(i));
        onRow(row);
    }
    if (step == Step::Failed) return s->failure().within(std::string(table.name) + ": ");
    return Status::success();
}

TableChecksum::TableChecksum() { crypto_generichash_init(&state_, nullptr, 0, 32); }

void TableChecksum::add(const TableRow& row) {
    ++rows_;
    // The texts ab, c and a, bc differ by their lengths, the integer 7 and the text 7 by the kinds
    // i and t, and null and an empty text by n and t.
    for (const std::optional<FieldValue>& v : row) {
        // The kind, then the length, then the bytes: no two rows read alike.
        std::string bytes;
        unsigned char kind = 'n';
        if (v && std::holds_alternative<std::int64_t>(*v)) {
            kind = 'i';
            bytes = std::to_string(std::get<std::int64_t>(*v));
        } else if (v) {
            kind = 't';
            bytes = std::get<std::string>(*v);
        }
        const std::uint64_t n = bytes.size();
        unsigned char length[8];
        // Lowest byte first whatever the machine's byte order, so checksums agree between hosts: a
        // length of 300 gives 44, 1 and six zeros.
        for (int k = 0; k < 8; ++k) length[k] = static_cast<unsigned char>(n >> (8 * k));
        crypto_generichash_update(&state_, &kind, 1);
        crypto_generichash_update(&state_, length, sizeof length);
        crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
}

// Finishes the hash state, so call it once, after the last add().
std::string TableChecksum::hex() {
    unsigned char out[32];
    crypto_generichash_final(&state_, out, sizeof out);
    char text[65];
    sodium_bin2hex(text, sizeof text, out, sizeof out);
    return text;
}

namespace {

Result<std::int64_t> rowsOf(Store& store, const SqlTable& table) {
    Statement& s = TableAccess::statement(store, "SELECT count(*) FROM " + quoted(table.name));
    // count(*) gives one row even for an empty table, so anything but Row is a failure.
    const Result<std::int64_t> n = s.step() == Step::Row ? Result<std::int64_t>(s.integer(0))
                                                         : s.failure().within(std::string(table.name) + ": ");
    s.reset();
    return n;
}

}  // namespace

// Nothing is written until versions, columns and emptiness have been checked, and an early return
// leaves the target's transaction uncommitted. The list copied grows table by table, so its
// contents count only on success.
Status copyBbs(Store& from, Store& to, std::vector<CopiedTable>& copied) {
    copied.clear();
    const Result<int> fromVersion = from.schemaVersion(), toVersion = to.schemaVersion();
    if (!fromVersion) return fromVersion.status().within("the source: the schema version cannot be read: ");
    if (!toVersion) return toVersion.status().within("the target: the schema version cannot be read: ");
    if (*fromVersion != *toVersion)
        return Status::failure(Code::Invalid, "the two databases have different schema versions");
    std::vector<std::vector<std::string>> columns;
    for (const SqlTable& t : bbsTables()) {
        Result<std::vector<std::string>> source = tableColumns(from, t), target = tableColumns(to, t);
        if (!source) return source.status().within("the source: ");
        if (!target) return target.status().within("the target: ");
        columns.push_back(*source);
        std::vector<std::string> theirs = target.take(), ours = columns.back();
        // Sorted copies are compared, since column order may differ: id, name matches name, id.
        // The entry in columns keeps the source's order, which the later statements spell out.
        std::sort(theirs.begin(), theirs.end());
        std::sort(ours.begin(), ours.end());
        if (theirs != ours) return Status::failure(Code::Invalid, std::string("the table ") + t.name + " differs between the two databases");
    }

    // The source's write lock keeps its writers out, so its tables are read as of one moment.
    auto reading = from.begin();
    if (!reading) return reading.status().within("the source: ");
    auto writing = to.begin();
    if (!writing) return writing.status().within("the target: ");
    for (const SqlTable& t : bbsTables()) {
        if (std::strcmp(t.name, "settings") == 0) continue;
        const Result<std::int64_t> n = rowsOf(to, t);
        if (!n) return n.status().within("the target: ");
        if (*n != 0)
            return Status::failure(Code::Conflict, "the target already holds a BBS (" + std::to_string(*n) + " rows in " + t.name +
                                   "); copy goes into a new, empty database");
    }
    // The settings a new database starts with give way to the source's.
    Statement& clear = TableAccess::statement(to, "DELETE FROM settings");
    if (Status s = clear.run(); !s) return s.within("the target: ");

    for (std::size_t k = 0; k < bbsTables().size(); ++k) {
        const SqlTable& t = bbsTables()[k];
        const std::vector<std::string>& cols = columns[k];
        // For columns id and name of user this gives INSERT INTO "user"("id", "name") VALUES (?1,
        // ?2); the numbers follow the order of cols, and so of the values in a row.
        std::string sql = "INSERT INTO " + quoted(t.name) + "(", params;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            sql += (i ? ", " : "") + quoted(cols[i]);
            params += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        sql += ") VALUES (" + params + ")";
        Statement& insert = TableAccess::statement(to, sql);
        if (!insert.ok()) return insert.failure().within(std::string(t.name) + ": ");
        std::vector<bool> variant;
        for (const std::string& c : cols) variant.push_back(isVariant(t, c));
        TableChecksum sum;
        Status failed = Status::success();
        // The callback cannot stop readTable, so after a failed insert the remaining rows pass by
        // unused and the first error is kept. Two statuses tell a source failure from a target
        // one.
        Status read = readTable(from, t, cols, [&](const TableRow& row) {
            if (!failed) return;
            // Summed from the source's values before they are bound, so the read-back also covers
            // what binding and storing did to them.
            sum.add(row);
            for (std::size_t i = 0; i < row.size(); ++i) {
                const int at = static_cast<int>(i + 1);
                if (variant[i]) insert.bindVariant(at, row[i]);
                else insert.bind(at, row[i]);
            }
            if (Status s = insert.run(); !s) failed = s.within(std::string(t.name) + ": ");
        });
        if (!read) return read.within("the source: ");
        if (!failed) return failed.within("the target: ");
        copied.push_back({t.name, sum.rows(), sum.hex()});
    }

    // What the target now holds, read back before it is committed.
    for (std::size_t k = 0; k < bbsTables().size(); ++k) {
        TableChecksum sum;
        // Uses the same column order as the source's read, because the checksum depends on the
        // order of values as well as of rows.
        Status read = readTable(to, bbsTables()[k], columns[k], [&](const TableRow& row) { sum.add(row); });
        if (!read) return read.within("the target: ");
        const std::string hex = sum.hex();
        if (sum.rows() != copied[k].rows || hex != copied[k].checksum)
            return Status::failure(Code::Internal, std::string("the copy of ") + copied[k].table + " does not match (" +
                                   std::to_string(sum.rows()) + " rows read back of " +
                                   std::to_string(copied[k].rows) + "); nothing was copied");
    }
    const Status committed = writing->commit();
    if (!committed) return Status{committed.code, "the target: " + committed.message + "; nothing was copied"};
    return Status::success();
}

}  // namespace bbs::store

/*
 * Holds what does not depend on the engine: binding and reading values of either kind, running a
 * statement to its end, a row-by-row bulk insert, and telling a PostgreSQL target from a file
 * path. The work goes through the virtual methods that an engine supplies.
 */
#include "bbs/store/backend.h"

#include <sys/stat.h>

namespace bbs::store {

Statement& Statement::bind(int index, const FieldValue& value) {
    if (std::holds_alternative<std::int64_t>(value)) return bind(index, std::get<std::int64_t>(value));
    return bind(index, std::get<std::string>(value));
}

Statement& Statement::bind(int index, const std::optional<FieldValue>& value) {
    return value ? bind(index, *value) : bindNull(index);
}

Status Statement::run() {
    Step s;
    // Rows that a statement returns are stepped over and dropped.
    while ((s = step()) == Step::Row) {
    }
    // Comes before failure() is read below, so an engine's reset() must leave the last failure in
    // place.
    reset();
    return s == Step::Done ? Status::success() : failure();
}

std::optional<FieldValue> Statement::value(int column) const {
    switch (kind(column)) {
    case ValueKind::Null: return std::nullopt;
    case ValueKind::Integer: return FieldValue(integer(column));
    case ValueKind::Text: return FieldValue(text(column));
    }
    return std::nullopt;
}

BulkInsert& BulkInsert::value(const FieldValue& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value)) return number(*n);
    return text(std::get<std::string>(value));
}

namespace {

// A kept INSERT, run for each row as it ends.
class InsertEachRow final : public BulkInsert {
public:
    explicit InsertEachRow(std::unique_ptr<Statement> insert) : insert_(std::move(insert)) {}
    BulkInsert& number(std::int64_t value) override {
        insert_->bind(++at_, value);
        return *this;
    }
    BulkInsert& text(std::string_view value) override {
        insert_->bind(++at_, std::string(value));
        return *this;
    }
    BulkInsert& null() override {
        insert_->bindNull(++at_);
        return *this;
    }
    Status endRow() override {
        // Cleared before anything can fail, so the next row starts again at ?1. A statement that
        // did not prepare is reported here, since number() and text() return no status.
        at_ = 0;
        if (!insert_->ok()) return insert_->failure();
        return insert_->run();
    }

private:
    std::unique_ptr<Statement> insert_;
    int at_ = 0;
};

}  // namespace

std::unique_ptr<BulkInsert> Backend::bulkInsert(const std::string& table, const std::vector<std::string>& columns) {
    std::string sql = "INSERT INTO \"" + table + "\"(", values;
    // For table log with columns ID and Code this builds INSERT INTO "log"("ID", "Code") VALUES
    // (?1, ?2).
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", \"" : "\"") + columns[i] + "\"";
        values += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    return std::make_unique<InsertEachRow>(prepare(sql + ") VALUES (" + values + ")"));
}

bool isPostgresTarget(const std::string& target) {
    if (target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0) return true;
    // keyword=value ...: a lower-case word and '=' first. A file of such a
    // name is written with its directory (./host=x).
    std::size_t i = 0;
    while (i < target.size() && ((target[i] >= 'a' && target[i] <= 'z') || target[i] == '_')) ++i;
    while (i < target.size() && target[i] == ' ') ++i;
    // "host=x" stops at the '=' with i at 4 and is a connection string; "./host=x" stops at once
    // with i at 0 and is a file.
    return i > 0 && i < target.size() && target[i] == '=';
}

bool targetExists(const std::string& target) {
    if (isPostgresTarget(target)) return true;
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0;
}

}  // namespace bbs::store

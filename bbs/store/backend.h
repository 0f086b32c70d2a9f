// The database engines the store runs on, behind one interface: a
// connection that prepares statements and keeps transactions, and the
// statements themselves. The store's SQL is written once for both engines
// (parameters as ?1, ?2 ...; identifiers of mixed case in double quotes);
// what differs between them (the write lock, the schema version, values of
// no fixed type) is here, so everything above the store stays the same.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bbs/status.h"

namespace bbs::store {

// A field's value: numbers of every kind as integers, texts as bytes.
using FieldValue = std::variant<std::int64_t, std::string>;

enum class Step : std::uint8_t { Row, Done, Failed };
enum class ValueKind : std::uint8_t { Null, Integer, Text };

// A prepared statement, reset before each use so it can be kept and reused.
// One statement at a time runs on a connection: a statement that another
// starts before this one was read to its end or reset is ended first.
class Statement {
public:
    virtual ~Statement() = default;
    virtual bool ok() const = 0;
    // The last failure of preparing or running it, coded from the engine's result.
    virtual const Status& failure() const = 0;

    virtual Statement& reset() = 0;  // also clears the bindings
    virtual Statement& bind(int index, std::int64_t value) = 0;
    virtual Statement& bind(int index, const std::string& value) = 0;
    virtual Statement& bindNull(int index) = 0;
    Statement& bind(int index, const FieldValue& value);
    Statement& bind(int index, const std::optional<FieldValue>& value);  // null for none
    // A value for a column of no fixed type (a setting, a journal value): it
    // reads back as the same kind it was written as.
    virtual Statement& bindVariant(int index, const std::optional<FieldValue>& value) = 0;

    virtual Step step() = 0;
    // What a list's scan reads of each row in the step to it: the integers
    // of some columns and the texts of others (each valid until the next
    // step or reset), in one call a row.
    struct RowReads {
        const int* numberColumns = nullptr;
        std::size_t numbers = 0;
        std::int64_t* numbersOut = nullptr;
        const int* textColumns = nullptr;
        std::size_t texts = 0;
        std::string_view* textsOut = nullptr;
    };
    virtual Step stepAndRead(const RowReads& r) {
        const Step s = step();
        if (s != Step::Row) return s;
        integers(r.numberColumns, r.numbers, r.numbersOut);
        for (std::size_t i = 0; i < r.texts; ++i) r.textsOut[i] = textView(r.textColumns[i]);
        return s;
    }
    // Runs to completion: success, or failure().
    Status run();
    // Rows the last run of an INSERT, UPDATE or DELETE changed.
    virtual std::int64_t changes() const = 0;

    virtual int columnCount() const = 0;
    virtual std::string columnName(int column) const = 0;
    virtual ValueKind kind(int column) const = 0;
    bool isNull(int column) const { return kind(column) == ValueKind::Null; }
    virtual std::int64_t integer(int column) const = 0;
    // Several columns' integers in one call (a list's scan reads a few a row).
    virtual void integers(const int* columns, std::size_t count, std::int64_t* out) const {
        for (std::size_t i = 0; i < count; ++i) out[i] = integer(columns[i]);
    }
    std::string text(int column) const { return std::string(textView(column)); }
    // The text in place, valid until the next step or reset: no copy.
    virtual std::string_view textView(int column) const = 0;
    // A column of a fixed type as a value of that type; null for NULL.
    std::optional<FieldValue> value(int column) const;
    // A column written with bindVariant.
    virtual std::optional<FieldValue> variant(int column) const = 0;

    // The scan (Scan's number in its store) whose run of rows is still open
    // on this statement between its fetches; 0 for none. The store clears it
    // whenever it resets the statement for another use.
    std::uint64_t scanRun = 0;
};

// Rows added to one table many at a time, inside the open transaction. By
// default a kept INSERT runs for each row; PostgreSQL holds the rows and
// sends them with COPY, a round trip for many rows instead of one a row.
// Either way the values go as data, never into the SQL.
class BulkInsert {
public:
    virtual ~BulkInsert() = default;
    // The row's next value, in the order of the columns named.
    virtual BulkInsert& number(std::int64_t value) = 0;
    virtual BulkInsert& text(std::string_view value) = 0;
    virtual BulkInsert& null() = 0;
    BulkInsert& value(const FieldValue& value);
    // Ends the row: inserted now, or held to be sent.
    virtual Status endRow() = 0;
    // Bytes held for the server.
    virtual std::size_t held() const { return 0; }
    // Sends what is held.
    virtual Status flush() { return Status::success(); }
};

class Backend {
public:
    virtual ~Backend() = default;
    // "sqlite" or "postgresql".
    virtual const char* name() const = 0;
    virtual std::unique_ptr<Statement> prepare(const std::string& sql) = 0;
    // Statements without values (schema changes, transaction control).
    virtual Status exec(const std::string& sql) = 0;
    // One of the store's few fixed statements of transaction control
    // (SAVEPOINT command and the like), run several times in every save:
    // SQLite keeps each one prepared instead of reading it again each time.
    virtual Status control(const char* sql) { return exec(sql); }
    // Rows for table's columns (names as the schema spells them).
    virtual std::unique_ptr<BulkInsert> bulkInsert(const std::string& table, const std::vector<std::string>& columns);

    // A transaction that holds the write lock from its start, waiting for it
    // up to the busy timeout: one writer at a time, as every text must see
    // the records it checks unchanged until it commits. Code::Busy with
    // kBusyMessage when another session kept it; Code::Lost (from commit
    // too) when the connection went and the server rolled the work back.
    virtual Status beginWrite() = 0;
    virtual Status commit() = 0;
    virtual void rollback() = 0;

    // The schema version of the database (0 for a new one), or why it cannot be read.
    virtual Result<int> schemaVersion() = 0;
    // Inside the migration's transaction.
    virtual Status setSchemaVersion(int version) = 0;

    // The connection was lost and made again since the last call: the
    // statements the store keeps are prepared afresh.
    virtual bool takeReconnected() = 0;
    // Opened for browsing only: nothing can be written.
    virtual bool readOnly() const { return false; }
    // A page of a scan ends where its statement's LIMIT says. Without one
    // (an engine in this process, where a statement stopped part-way costs
    // nothing), the scan stops stepping when its page is full instead, and
    // the engine does not count the rows a second time.
    virtual bool pagesByLimit() const { return true; }
    // Each statement is a round trip to a server, not a call into a library.
    virtual bool remote() const { return false; }
};

// True for a PostgreSQL connection string ("postgresql://..." or
// "host=... dbname=..."); anything else names an SQLite file.
bool isPostgresTarget(const std::string& target);
// The target as messages name it: an SQLite file's path; for PostgreSQL the
// database, server and user, never a password.
std::string describeTarget(const std::string& target);
// An SQLite file that exists; a PostgreSQL database is asked when connecting
// (a database that is not there is refused in plain words).
bool targetExists(const std::string& target);

// The message every engine gives when another session holds the write lock.
constexpr const char* kBusyMessage = "the database is busy: another session is saving or holds it locked; try again";

}  // namespace bbs::store

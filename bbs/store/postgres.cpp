#include "bbs/store/postgres.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bbs::store {
namespace {

// Type ids of the integer types (pg_type.oid).
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;

// COPY data goes to libpq in pieces of this size.
constexpr std::size_t kCopyChunk = 1 << 20;

// The advisory lock every writer of a BBS database takes first, as SQLite's
// BEGIN IMMEDIATE takes its file's write lock: "Velloran" in ASCII.
constexpr const char* kTakeWriteLock = "SELECT pg_advisory_xact_lock(6225350728163926382)";

// An integer as the server writes it (its digits, a minus sign before),
// read at once; anything else (a text column another program made of a
// number's) as strtoll reads it.
std::int64_t digits(const char* v) {
    const char* p = v + (*v == '-');
    const char* const first = p;
    std::uint64_t n = 0;
    while (*p >= '0' && *p <= '9') n = n * 10 + static_cast<std::uint64_t>(*p++ - '0');
    if (*p != '\0' || p == first || p - first > 18) return std::strtoll(v, nullptr, 10);
    return *v == '-' ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
}

std::string trimmed(std::string m) {
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    // libpq repeats the severity and indents follow-up lines; one line reads better.
    for (char& c : m)
        if (c == '\n') c = ' ';
    return m;
}

// "?1" becomes "$1" outside quotes: the store writes its SQL once for both engines.
std::string toDollarParameters(const std::string& sql, int& count) {
    std::string out;
    out.reserve(sql.size());
    char quote = 0;
    count = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            if (c == quote) quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            out += '$';
            int n = 0;
            while (i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
                n = n * 10 + (sql[i + 1] - '0');
                out += sql[++i];
            }
            if (n > count) count = n;
        } else {
            out += c;
        }
    }
    return out;
}

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, ResultFree>;

class PgStatement;

// The connection, shared by the backend and its statements so that a
// statement outliving the store finds it gone rather than freed.
struct Connection {
    PGconn* conn = nullptr;
    std::string conninfo;
    PostgresOptions options;
    // Bumped with each new connection: statements prepare themselves afresh.
    std::uint64_t generation = 1;
    PgStatement* active = nullptr;  // the statement whose rows are arriving
    bool inTransaction = false;
    bool lostInTransaction = false;
    bool reconnected = false;
    Code lastFailure = Code::Ok;
    std::uint64_t names = 0;
    std::vector<std::string> unused;  // prepared statements to deallocate

    ~Connection() {
        if (conn) PQfinish(conn);
    }
    bool alive() const { return conn && PQstatus(conn) == CONNECTION_OK; }
    // Makes the connection free for another statement: the rows still to
    // come of the one arriving are read into its own buffer first.
    void finishActive();
    Status setUp();
    // A new connection, once: only outside a transaction, whose work the
    // server has rolled back with the old one.
    bool reconnect();
    // The code of a failed result, from its SQLSTATE: a lock not had in
    // time, a deadlock or a serialization failure is another session's
    // doing; a constraint refused the row; a value did not fit.
    Code classify(const PGresult* r) const {
        if (!alive()) return Code::Lost;
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        if (!state) return Code::Internal;
        if (std::strcmp(state, "55P03") == 0 || std::strcmp(state, "40P01") == 0 || std::strcmp(state, "40001") == 0)
            return Code::Busy;
        if (std::strncmp(state, "23", 2) == 0) return Code::Conflict;
        if (std::strncmp(state, "22", 2) == 0) return Code::Invalid;
        return Code::Internal;
    }
    // Records a failure; a connection lost in a transaction loses the
    // transaction with it, and every statement after fails until it ends.
    Code note(const PGresult* r) {
        lastFailure = classify(r);
        if (lastFailure == Code::Lost && inTransaction) lostInTransaction = true;
        return lastFailure;
    }
    // The failure just noted, in words.
    Status noted(const PGresult* r) const {
        if (lastFailure == Code::Lost) return gone();
        if (lastFailure == Code::Busy) return Status::failure(Code::Busy, kBusyMessage);
        return Status::failure(lastFailure, trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)));
    }
    Status gone() const { return Status::failure(Code::Lost, goneMessage()); }
    bool lost() const { return inTransaction && lostInTransaction; }
    std::string goneMessage() const {
        return "the database went away (" + trimmed(PQerrorMessage(conn)) + ")";
    }
    // One statement without values; its failure classified.
    Status run(const std::string& sql, PgResult* out = nullptr);
    // A COPY ... FROM STDIN with its rows in COPY's text format.
    Status copyIn(const std::string& sql, const std::string& rows);
};

class PgStatement final : public Statement {
public:
    PgStatement(std::shared_ptr<Connection> c, const std::string& sql) : c_(std::move(c)) {
        sql_ = toDollarParameters(sql, params_);
        name_ = "s" + std::to_string(++c_->names);
        values_.resize(static_cast<std::size_t>(params_));
        isNull_.assign(static_cast<std::size_t>(params_), true);
        ok_ = prepareIfNeeded();
    }
    ~PgStatement() override {
        finish();
        if (preparedIn_ == c_->generation) c_->unused.push_back(name_);
    }

    bool ok() const override { return ok_; }
    const Status& failure() const override { return failure_; }

    Statement& reset() override {
        finish();
        isNull_.assign(isNull_.size(), true);
        return *this;
    }
    Statement& bind(int index, std::int64_t value) override { return set(index, std::to_string(value)); }
    Statement& bind(int index, const std::string& value) override { return set(index, value); }
    Statement& bindNull(int index) override {
        if (index >= 1 && index <= params_) isNull_[static_cast<std::size_t>(index - 1)] = true;
        return *this;
    }
    Statement& bindVariant(int index, const std::optional<FieldValue>& value) override {
        if (!value) return bindNull(index);
        if (std::holds_alternative<std::int64_t>(*value)) return set(index, "i" + std::to_string(std::get<std::int64_t>(*value)));
        return set(index, "t" + std::get<std::string>(*value));
    }

    Step step() override;
    // A scan's row straight from libpq's result: no call through the row a column.
    Step stepAndRead(const RowReads& r) override {
        const Step s = step();
        if (s != Step::Row) return s;
        if (!row_) {
            integers(r.numberColumns, r.numbers, r.numbersOut);
            for (std::size_t i = 0; i < r.texts; ++i) r.textsOut[i] = textView(r.textColumns[i]);
            return s;
        }
        const PGresult* const res = row_.get();
        for (std::size_t i = 0; i < r.numbers; ++i) r.numbersOut[i] = digits(PQgetvalue(res, 0, r.numberColumns[i]));
        for (std::size_t i = 0; i < r.texts; ++i) {
            const int c = r.textColumns[i];
            r.textsOut[i] = std::string_view(PQgetvalue(res, 0, c), static_cast<std::size_t>(PQgetlength(res, 0, c)));
        }
        return s;
    }
    std::int64_t changes() const override { return changes_; }

    int columnCount() const override { return static_cast<int>(names_.size()); }
    std::string columnName(int column) const override { return names_[static_cast<std::size_t>(column)]; }
    ValueKind kind(int column) const override {
        if (isNullAt(column)) return ValueKind::Null;
        const Oid t = row_ ? PQftype(row_.get(), column) : types_[static_cast<std::size_t>(column)];
        return t == kInt8 || t == kInt4 || t == kInt2 ? ValueKind::Integer : ValueKind::Text;
    }
    std::int64_t integer(int column) const override {
        // Both libpq's row and the kept rows end each value with a NUL.
        const std::string_view v = textView(column);
        return v.data() ? digits(v.data()) : 0;
    }
    std::string_view textView(int column) const override {
        if (row_)
            return std::string_view(PQgetvalue(row_.get(), 0, column),
                                    static_cast<std::size_t>(PQgetlength(row_.get(), 0, column)));
        if (!keptRow_) return {};
        const KeptCell& c = keptRow_[column];
        return c.length < 0 ? std::string_view() : std::string_view(kept_.data() + c.offset, static_cast<std::size_t>(c.length));
    }
    std::optional<FieldValue> variant(int column) const override {
        if (kind(column) == ValueKind::Null) return std::nullopt;
        const std::string_view v = textView(column);
        if (!v.empty() && v[0] == 'i') return FieldValue(std::strtoll(std::string(v.substr(1)).c_str(), nullptr, 10));
        if (!v.empty() && v[0] == 't') return FieldValue(std::string(v.substr(1)));
        return FieldValue(std::string(v));  // written by hand: a text as it stands
    }

    // Ends a run: what is left of it is read and dropped.
    void finish() {
        row_.reset();
        keptRow_ = nullptr;
        kept_.clear();
        keptCells_.clear();
        keptAt_ = 0;
        end_.reset();
        suspended_ = false;
        if (!running_) return;
        running_ = false;
        if (c_->active == this) c_->active = nullptr;
        if (!c_->conn) return;
        while (PGresult* r = PQgetResult(c_->conn)) PQclear(r);
    }
    // Another statement runs while this one is read (a lookup made for each
    // row): the rest of this run is kept, and step() goes on from it. A run
    // is a scan's query of a bounded number of rows, so the rows kept stay
    // few; they are copied into one buffer, not kept as libpq's result of a
    // row each (a few kB apiece).
    void suspend() {
        if (!running_) return;
        running_ = false;
        if (c_->active == this) c_->active = nullptr;
        while (PgResult r{PQgetResult(c_->conn)}) {
            if (PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE) keep(r.get());
            else if (!end_) end_ = std::move(r);
        }
        suspended_ = true;
    }

private:
    struct KeptCell {
        std::uint32_t offset;
        std::int32_t length;  // -1: null
    };
    bool isNullAt(int column) const {
        if (row_) return PQgetisnull(row_.get(), 0, column);
        return !keptRow_ || keptRow_[column].length < 0;
    }
    void keep(const PGresult* r) {
        const int n = PQnfields(r);
        if (keptCells_.empty()) {
            keptWidth_ = static_cast<std::size_t>(n);
            types_.resize(keptWidth_);
            for (int c = 0; c < n; ++c) types_[static_cast<std::size_t>(c)] = PQftype(r, c);
        }
        for (int c = 0; c < n; ++c) {
            const bool null = PQgetisnull(r, 0, c);
            const int length = null ? -1 : PQgetlength(r, 0, c);
            keptCells_.push_back({static_cast<std::uint32_t>(kept_.size()), length});
            if (length > 0) kept_.append(PQgetvalue(r, 0, c), static_cast<std::size_t>(length));
            kept_ += '\0';
        }
    }
    Statement& set(int index, std::string value) {
        if (index < 1 || index > params_) return *this;
        values_[static_cast<std::size_t>(index - 1)] = std::move(value);
        isNull_[static_cast<std::size_t>(index - 1)] = false;
        return *this;
    }
    bool prepareIfNeeded();
    bool send();
    Step fail(Status failure);

    std::shared_ptr<Connection> c_;
    std::string sql_, name_;
    Status failure_;
    int params_ = 0;
    bool ok_ = false;
    bool running_ = false;
    bool suspended_ = false;  // the rest of the run is in kept_ and end_
    bool gaveRow_ = false;
    // The rows kept by suspend(): their values side by side, and a cell a
    // column a row (a row's columns in order); the next is at keptAt_.
    std::string kept_;
    std::vector<KeptCell> keptCells_;
    std::size_t keptAt_ = 0;
    std::size_t keptWidth_ = 0;  // columns a row
    const KeptCell* keptRow_ = nullptr;  // the row step() gave from them
    std::vector<Oid> types_;  // each column's, as the server sent the kept rows
    PgResult end_;
    std::uint64_t preparedIn_ = 0;
    std::vector<std::string> values_;
    std::vector<bool> isNull_;
    std::vector<std::string> names_;
    PgResult row_;
    std::int64_t changes_ = 0;
};

void Connection::finishActive() {
    if (active) active->suspend();
    active = nullptr;
    if (!unused.empty() && alive()) {
        std::vector<std::string> names;
        names.swap(unused);
        for (const std::string& n : names) PQclear(PQexec(conn, ("DEALLOCATE " + n).c_str()));
    }
}

Status Connection::setUp() {
    // Notices (a table that already exists, and the like) are not for the sysop.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    const char* encoding = PQparameterStatus(conn, "server_encoding");
    if (!encoding || std::strcmp(encoding, "SQL_ASCII") != 0)
        return Status::failure(Code::Invalid, std::string("the database's encoding is ") + (encoding ? encoding : "unknown") +
                               "; the BBS keeps its 8-bit texts byte for byte and needs a database made with "
                               "ENCODING 'SQL_ASCII' (see the README)");
    return run("SET client_encoding = 'SQL_ASCII'; SET lock_timeout = " + std::to_string(options.busyTimeoutMs) +
               "; SET application_name = 'bbshost'");
}

bool Connection::reconnect() {
    if (inTransaction) return false;
    active = nullptr;
    unused.clear();
    PQreset(conn);
    if (!alive()) return false;
    ++generation;
    reconnected = true;
    return static_cast<bool>(setUp());
}

Status Connection::run(const std::string& sql, PgResult* out) {
    finishActive();
    for (int attempt = 0;; ++attempt) {
        if (lost() || (!alive() && (attempt > 0 || !reconnect()))) {
            lastFailure = Code::Lost;
            if (inTransaction) lostInTransaction = true;
            return gone();
        }
        PgResult r(PQexec(conn, sql.c_str()));
        const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
            if (out) *out = std::move(r);
            return Status::success();
        }
        if (note(r.get()) == Code::Lost && !inTransaction && attempt == 0 && reconnect()) continue;
        return noted(r.get());
    }
}

Status Connection::copyIn(const std::string& sql, const std::string& rows) {
    finishActive();
    if (lost() || !alive()) {
        lastFailure = Code::Lost;
        if (inTransaction) lostInTransaction = true;
        return gone();
    }
    PgResult started(PQexec(conn, sql.c_str()));
    if (PQresultStatus(started.get()) != PGRES_COPY_IN) {
        note(started.get());
        return noted(started.get());
    }
    // Blocking: each call returns once libpq has queued or sent the bytes.
    bool sent = true;
    for (std::size_t at = 0; sent && at < rows.size(); at += kCopyChunk) {
        const std::size_t n = std::min(kCopyChunk, rows.size() - at);
        sent = PQputCopyData(conn, rows.data() + at, static_cast<int>(n)) == 1;
    }
    PQputCopyEnd(conn, sent ? nullptr : "the rows could not be sent");
    // Every result read before the failure is judged: a server that ended
    // the connection is seen to be gone only once its end has been read.
    PgResult failed;
    while (PgResult r{PQgetResult(conn)})
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && !failed) failed = std::move(r);
    if (!failed && sent) return Status::success();
    note(failed.get());
    return noted(failed.get());
}

// Rows held in COPY's text format until flush() sends them in one COPY.
class PgBulkInsert final : public BulkInsert {
public:
    PgBulkInsert(std::shared_ptr<Connection> c, std::string copy, std::size_t columns)
        : c_(std::move(c)), copy_(std::move(copy)), columns_(columns) {}

    BulkInsert& number(std::int64_t value) override {
        separate();
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        rows_.append(digits, end);
        return *this;
    }
    BulkInsert& text(std::string_view value) override {
        separate();
        appendCopyText(rows_, value);
        return *this;
    }
    BulkInsert& null() override {
        separate();
        rows_ += "\\N";
        return *this;
    }
    Status endRow() override {
        const std::size_t given = at_;
        at_ = 0;
        if (given != columns_) {
            rows_.resize(rowStart_);
            return Status::failure(Code::Internal, "a row of " + std::to_string(given) + " values for " +
                                                       std::to_string(columns_) + " columns");
        }
        rows_ += '\n';
        rowStart_ = rows_.size();
        return Status::success();
    }
    std::size_t held() const override { return rowStart_; }
    Status flush() override {
        if (rowStart_ == 0) return Status::success();
        rows_.resize(rowStart_);
        Status s = c_->copyIn(copy_, rows_);
        rows_.clear();
        rowStart_ = 0;
        return s;
    }

private:
    void separate() {
        if (at_++) rows_ += '\t';
    }
    std::shared_ptr<Connection> c_;
    std::string copy_;
    std::size_t columns_;
    std::size_t at_ = 0;        // values given of the row being written
    std::size_t rowStart_ = 0;  // where it starts: the rows before are whole
    std::string rows_;
};

// False for a statement that cannot be prepared; a lost connection is not
// the statement's fault, so it stays ok() and the next step tries again.
bool PgStatement::prepareIfNeeded() {
    if (preparedIn_ == c_->generation) return true;
    c_->finishActive();
    for (int attempt = 0;; ++attempt) {
        if (c_->lost() || (!c_->alive() && (attempt > 0 || !c_->reconnect()))) {
            c_->lastFailure = Code::Lost;
            if (c_->inTransaction) c_->lostInTransaction = true;
            failure_ = c_->gone();
            return true;
        }
        PgResult r(PQprepare(c_->conn, name_.c_str(), sql_.c_str(), params_, nullptr));
        if (r && PQresultStatus(r.get()) == PGRES_COMMAND_OK) break;
        const bool gone = c_->note(r.get()) == Code::Lost;
        if (gone && !c_->inTransaction && attempt == 0 && c_->reconnect()) continue;
        failure_ = c_->noted(r.get());
        return gone;
    }
    PgResult d(PQdescribePrepared(c_->conn, name_.c_str()));
    names_.clear();
    if (d && PQresultStatus(d.get()) == PGRES_COMMAND_OK)
        for (int i = 0; i < PQnfields(d.get()); ++i) names_.emplace_back(PQfname(d.get(), i));
    preparedIn_ = c_->generation;
    return true;
}

bool PgStatement::send() {
    std::vector<const char*> values(static_cast<std::size_t>(params_));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = isNull_[i] ? nullptr : values_[i].c_str();
    if (!PQsendQueryPrepared(c_->conn, name_.c_str(), params_, values.data(), nullptr, nullptr, 0)) return false;
    // Rows come one at a time, so a large result is never held whole.
    PQsetSingleRowMode(c_->conn);
    running_ = true;
    gaveRow_ = false;
    c_->active = this;
    return true;
}

Step PgStatement::fail(Status failure) {
    failure_ = std::move(failure);
    return Step::Failed;
}

Step PgStatement::step() {
    row_.reset();
    keptRow_ = nullptr;
    if (suspended_) {
        if (keptAt_ < keptCells_.size()) {
            keptRow_ = keptCells_.data() + keptAt_;
            keptAt_ += keptWidth_;
            return Step::Row;
        }
        kept_.clear();
        keptCells_.clear();
        keptAt_ = 0;
        suspended_ = false;
        PgResult end = std::move(end_);
        const ExecStatusType st = end ? PQresultStatus(end.get()) : PGRES_COMMAND_OK;
        if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
            if (end && st == PGRES_COMMAND_OK) changes_ = std::strtoll(PQcmdTuples(end.get()), nullptr, 10);
            return Step::Done;
        }
        c_->note(end.get());
        return fail(c_->noted(end.get()));
    }
    for (int attempt = 0;; ++attempt) {
        if (!running_) {
            if (c_->active != this) c_->finishActive();
            if (c_->lost()) {
                c_->lastFailure = Code::Lost;
                return fail(c_->gone());
            }
            ok_ = prepareIfNeeded();
            if (!ok_) return Step::Failed;
            if (preparedIn_ != c_->generation) return Step::Failed;  // the connection is gone: failure_ says so
            if (!send()) {
                if (c_->note(nullptr) == Code::Lost && !c_->inTransaction && attempt == 0 && c_->reconnect()) continue;
                return fail(c_->gone());
            }
        }
        PgResult r(PQgetResult(c_->conn));
        const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_COMMAND_OK;
        if (st == PGRES_SINGLE_TUPLE) {
            row_ = std::move(r);
            gaveRow_ = true;
            return Step::Row;
        }
        if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
            if (r && st == PGRES_COMMAND_OK) changes_ = std::strtoll(PQcmdTuples(r.get()), nullptr, 10);
            finish();
            return Step::Done;
        }
        c_->note(r.get());
        Status failure = c_->noted(r.get());
        const bool retry = c_->lastFailure == Code::Lost && !gaveRow_ && !c_->inTransaction && attempt == 0;
        finish();
        if (retry && c_->reconnect()) {
            ok_ = prepareIfNeeded();
            if (!ok_) return Step::Failed;
            continue;
        }
        return fail(std::move(failure));
    }
}

class PgBackend final : public Backend {
public:
    explicit PgBackend(std::shared_ptr<Connection> c) : c_(std::move(c)) {}
    ~PgBackend() override {
        c_->finishActive();
        // Statements kept elsewhere find the connection closed.
        PQfinish(c_->conn);
        c_->conn = nullptr;
    }

    const char* name() const override { return "postgresql"; }
    bool remote() const override { return true; }
    std::unique_ptr<Statement> prepare(const std::string& sql) override {
        return std::make_unique<PgStatement>(c_, sql);
    }
    Status exec(const std::string& sql) override { return c_->run(sql); }
    std::unique_ptr<BulkInsert> bulkInsert(const std::string& table, const std::vector<std::string>& columns) override {
        std::string copy = "COPY \"" + table + "\" (";
        for (std::size_t i = 0; i < columns.size(); ++i) copy += (i ? ", \"" : "\"") + columns[i] + "\"";
        return std::make_unique<PgBulkInsert>(c_, copy + ") FROM STDIN", columns.size());
    }

    Status beginWrite() override {
        // One round trip: the lock is taken in the transaction the same text begins.
        Status s = c_->run(std::string("BEGIN; ") + kTakeWriteLock);
        if (!s) {
            // The BEGIN may have run before the lock failed; a ROLLBACK outside one does nothing.
            if (c_->alive()) (void)c_->run("ROLLBACK");
            return s;
        }
        c_->inTransaction = true;
        c_->lostInTransaction = false;
        return s;
    }
    Status commit() override {
        PgResult r;
        Status s = c_->run("COMMIT", &r);
        const bool lost = c_->lostInTransaction;
        c_->inTransaction = false;
        c_->lostInTransaction = false;
        if (lost) {
            c_->lastFailure = Code::Lost;
            return c_->gone();
        }
        // A transaction that went wrong on the way commits as a rollback.
        if (s && std::strcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
            return Status::failure(Code::Internal, "the transaction failed on the way and was rolled back");
        return s;
    }
    void rollback() override {
        if (!c_->inTransaction) return;
        if (!c_->lostInTransaction) (void)c_->run("ROLLBACK");  // a failure here ends the transaction all the same
        c_->inTransaction = false;
        c_->lostInTransaction = false;
    }

    Result<int> schemaVersion() override {
        // Asked first, as a statement on a missing table would end a transaction.
        PgResult exists;
        if (Status s = c_->run("SELECT to_regclass('schema_version') IS NOT NULL", &exists); !s) return s;
        if (PQntuples(exists.get()) != 1) return Status::failure(Code::Internal, "the server did not say whether the schema version is kept");
        if (std::strcmp(PQgetvalue(exists.get(), 0, 0), "t") != 0) return 0;
        PgResult r;
        if (Status s = c_->run("SELECT max(version) FROM schema_version", &r); !s) return s;
        // The table is there but holds no row: another program emptied it.
        if (PQntuples(r.get()) != 1 || PQgetisnull(r.get(), 0, 0))
            return Status::failure(Code::Internal, "the table schema_version holds no version");
        return std::atoi(PQgetvalue(r.get(), 0, 0));
    }
    Status setSchemaVersion(int version) override {
        return c_->run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL); "
                       "DELETE FROM schema_version; INSERT INTO schema_version VALUES (" +
                       std::to_string(version) + ")");
    }

    bool takeReconnected() override {
        const bool r = c_->reconnected;
        c_->reconnected = false;
        return r;
    }

private:
    std::shared_ptr<Connection> c_;
};

}  // namespace

void appendCopyText(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
}

Result<std::unique_ptr<Backend>> openPostgres(const std::string& conninfo, const PostgresOptions& options) {
    if (const Status loaded = loadLibpq(); !loaded) return loaded.within("PostgreSQL: ");
    auto c = std::make_shared<Connection>();
    c->conninfo = conninfo;
    c->options = options;
    c->conn = PQconnectdb(conninfo.c_str());
    if (!c->alive())
        return Status::failure(Code::NotFound, describeTarget(conninfo) + ": cannot connect: " +
                                                   trimmed(c->conn ? PQerrorMessage(c->conn) : "out of memory"));
    if (const Status s = c->setUp(); !s) return s.within(describeTarget(conninfo) + ": ");
    return std::unique_ptr<Backend>(std::make_unique<PgBackend>(std::move(c)));
}

std::string describeTarget(const std::string& target) {
    if (!isPostgresTarget(target)) return target;
    if (!loadLibpq()) return "PostgreSQL";
    char* err = nullptr;
    PQconninfoOption* options = PQconninfoParse(target.c_str(), &err);
    if (!options) {
        PQfreemem(err);
        // The parser's message may quote the string, and with it a password.
        return "PostgreSQL (the connection string is not understood)";
    }
    std::string db, host, port, user;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        if (std::strcmp(o->keyword, "dbname") == 0) db = o->val;
        else if (std::strcmp(o->keyword, "host") == 0) host = o->val;
        else if (std::strcmp(o->keyword, "port") == 0) port = o->val;
        else if (std::strcmp(o->keyword, "user") == 0) user = o->val;
    }
    PQconninfoFree(options);
    std::string out = "PostgreSQL database " + (db.empty() ? std::string("(default)") : db);
    if (!host.empty()) out += " on " + host + (port.empty() ? "" : ":" + port);
    if (!user.empty()) out += " as " + user;
    return out;
}

}  // namespace bbs::store

// The host's database: users, their flags, credits, the call log, mail and
// the BBS settings, in an SQLite file or on a PostgreSQL server (backend.h).
// Every SQL statement of the host is in this folder; callers name tables and
// fields through the catalog and pass values, which are always bound.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bbs/store/backend.h"
#include "bbs/store/card_cipher.h"
#include "bbs/store/catalog.h"
#include "bbs/store/password.h"
#include "host/types.h"

namespace bbs::store {

class Store;

// One row read by a Scan or a keyed read, its columns in the order of the
// fields asked for, and its key. A credit's card number reads as the number,
// opened with the store's key.
class Row {
public:
    Row(const Statement& s, std::int64_t key, const Store* store = nullptr, int cardField = -1)
        : s_(s), store_(store), cardField_(cardField), key_(key), numbers_(nullptr), texts_(nullptr) {}
    // A scan's row, one for all the rows of a page: what the step to each
    // row reads into numbers (its key first) and texts.
    Row(const Statement& s, const Store* store, int cardField, const std::int64_t* numbers,
        const std::string_view* texts)
        : s_(s), store_(store), cardField_(cardField), key_(0), numbers_(numbers), texts_(texts) {}
    std::int64_t integer(int field) const { return s_.integer(field); }
    void integers(const int* fields, std::size_t count, std::int64_t* out) const { s_.integers(fields, count, out); }
    std::int64_t key() const { return numbers_ ? numbers_[0] : key_; }
    // A scan's row: its key, then the fields it was asked to read as numbers
    // (Scan::readNumbers), in that order, read as it stepped to the row; null otherwise.
    const std::int64_t* numbers() const { return numbers_; }
    // A scan's row: the texts of the fields it was asked to read as texts
    // (Scan::readTexts), in that order; null otherwise. Valid only while
    // the row is being handled.
    const std::string_view* texts() const { return texts_; }
    std::string text(int field) const { return std::string(textView(field)); }
    // Valid only while the row is being handled.
    std::string_view textView(int field) const { return field == cardField_ ? cardNumber() : s_.textView(field); }
private:
    std::string_view cardNumber() const;
    const Statement& s_;
    const Store* store_;
    int cardField_;
    std::int64_t key_;
    const std::int64_t* numbers_;
    const std::string_view* texts_;
    mutable std::string clear_;
};

// Reads rows of one table in key order, a page at a time: each page is a
// fresh bounded query that starts after the last key read, so memory does
// not grow with the table and no read transaction stays open between pages.
// A scan told to read ahead asks each query for more rows than a fetch
// takes, and the rest of them come with the fetches after (on PostgreSQL a
// query is a round trip to the server).
class Scan {
public:
    // Calls onRow(const Row&) for up to limit rows after the last one read
    // (fewer at the end of the table). A page that fails part-way has
    // called onRow for the rows before, and answers the failure.
    template <class OnRow>
    Status fetch(std::size_t limit, OnRow&& onRow) {
        failed_ = false;
        const Row row(*stmt_, store_, cardField_, numbers_.data(), texts_.data());
        for (std::size_t n = 0; n < limit && step(limit - n); ++n) {
            if (cardText_ >= 0) texts_[static_cast<std::size_t>(cardText_)] = row.textView(cardField_);
            onRow(row);
        }
        // A query read to its limit ends with the fetch that read its last row.
        if (left_ == 0 && stmt_->scanRun == id_) ended(Step::Done);
        return failed_ ? stmt_->failure() : Status::success();
    }
    // Each row's numbers of these fields (by their place in the scan's
    // fields) are read with the step to it, for Row::numbers().
    void readNumbers(const std::vector<int>& fields);
    // The same for texts, for Row::texts() (a card number opened, as
    // Row::textView reads it).
    void readTexts(const std::vector<int>& fields);
    // Each query asks for at least this many rows, whatever a fetch takes;
    // the rows a fetch leaves wait for the next one. Should another statement
    // run on the connection in between, the engine keeps them (PostgreSQL
    // reads them into a buffer of the statement's), so they stay few.
    void readAhead(std::size_t rows) { readAhead_ = rows; }

private:
    friend class Store;
    // Starts a query for at least wanted rows after the last key read.
    void start(std::size_t wanted);
    // The next row, in this scan's open query or a new one; false at the
    // end of the table or on failure (the statement is then reset).
    bool step(std::size_t wanted) {
        // A query that gave all the rows it asked for is followed by the next.
        if (left_ == 0 && stmt_->scanRun == id_) ended(Step::Done);
        if (stmt_->scanRun != id_) start(wanted);
        const Step step = stmt_->stepAndRead(reads_);
        if (step == Step::Row) {
            --left_;
            return true;
        }
        ended(step);
        return false;
    }
    void ended(Step step);
    // The store's kept statement for this scan's SQL. Scans of the same SQL
    // share it: a scan whose query another has reset starts again after its
    // own last key.
    Statement* stmt_ = nullptr;
    // Its own statement, when the store keeps no more kinds of list (see kept()).
    std::unique_ptr<Statement> own_;
    std::uint64_t id_ = 0;          // its number in the store, for Statement::scanRun
    std::size_t readAhead_ = 0;
    std::size_t left_ = 0;          // rows the open query may still give
    bool failed_ = false;
    const Store* store_ = nullptr;
    int cardField_ = -1;  // the card number's place in the fields; -1 for none
    std::vector<int> columns_;             // read with each step: the key's, then readNumbers'
    std::vector<std::int64_t> numbers_;    // the row's, as read
    std::vector<int> textColumns_;         // readTexts'
    int cardText_ = -1;                    // the card number's place among them; -1 for none
    std::vector<std::string_view> texts_;  // the row's, as read
    Statement::RowReads reads_;            // the four above, as the step reads them
    void planReads();
    bool filtered_ = false;
    bool limited_ = true;  // the SQL ends each page with its LIMIT (Backend::pagesByLimit)
    std::int64_t filterValue_ = 0;
};

// Plain rows for filling a database (demo data, tests). Unset numbers are empty.
struct UserRow {
    std::int64_t id = 0;  // 0: the next free id
    std::string first, middle, last, handle;
    std::map<std::string, FieldValue> fields;  // any other field of the user table, by name
    std::optional<std::string> passwordHash;
};
struct CreditRow {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    HostMoney amount = kEmpty32;
    HostDate date = kEmpty32, processed = kEmpty32, expire = kEmpty32;
    std::string card, number, approval, item, holder, address;
};
struct LogRow {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    HostDate date = kEmpty32;
    int second = 0;
    int code = 0;
};
struct MailRow {
    std::int64_t id = 0;
    std::int64_t userId = 0, fromId = 0;
    HostDate sent = kEmpty32, received = kEmpty32;
    std::string attach, subject, body;
};

// A record that is not there: NotFound, "Credit 5: no such record", as a
// read of it says, and a write of it that changed no row (the record went
// after it was read: a program that does not take the host's write lock
// may delete it).
Status noSuchRecord(const TableDef& table, std::int64_t key);
// True for a failure that noSuchRecord made (not, say, a missing card key).
bool isNoSuchRecord(const Status& s);
// A write that changed no row though nothing refused it in words (another
// program's trigger or rule kept the row): Internal, naming what.
Status nothingWritten(const std::string& what);

// How long a writer waits for another's write lock before it gives up with
// kBusyMessage: $VELLORAN_BUSY_TIMEOUT in milliseconds (0 to 600000), else 5000.
int defaultBusyTimeoutMs();

class Store {
public:
    struct Options {
        PasswordCost passwordCost = PasswordCost::Interactive;
        int busyTimeoutMs = defaultBusyTimeoutMs();
        // Browse only: nothing is written, not even the schema brought up to
        // date. An SQLite file this user may not write is opened so without asking.
        bool readOnly = false;
        // SQLite's VFS by name (tests give a failing disk); null: the default.
        const char* vfs = nullptr;
        // The card key file (card_cipher.h); empty: keyFileFor(the target).
        std::string keyFile;
    };

    // Opens the database and brings its schema up to date. The target is an
    // SQLite file or a PostgreSQL connection string (isPostgresTarget). An
    // SQLite file must exist and be a Velloran database: another program's
    // file is refused and left exactly as it was, and an existing file ends
    // owner-only (sqlite.h). ":memory:" opens a private new database in
    // memory. The failure in words a sysop can act on when it cannot be used.
    static Result<std::unique_ptr<Store>> open(const std::string& path);
    static Result<std::unique_ptr<Store>> open(const std::string& path, const Options& options);
    // Makes a new SQLite database at path (which must not exist), mode 0600
    // from its first byte, with the current schema; on PostgreSQL the same as open.
    static Result<std::unique_ptr<Store>> create(const std::string& path);
    static Result<std::unique_ptr<Store>> create(const std::string& path, const Options& options);

    // Opened for browsing only: begin() refuses, saying why.
    bool readOnly() const { return db_->readOnly(); }
    // The target as it was named when opened.
    const std::string& path() const { return path_; }

    // --- card numbers, sealed at rest (card_cipher.h). The key is read from
    // its file when the store opens; a database without a key yet (a new
    // one, or one written before numbers were sealed) gets one, and its
    // clear numbers are sealed once, in one transaction.
    // Success when card numbers can be read and saved; else why not:
    // NotFound when there is no key (none named, or its file is missing),
    // Invalid when the key is not this database's or the database is
    // read-only before its numbers were sealed.
    const Status& cardKeyStatus() const { return cardProblem_; }
    const std::string& keyFile() const { return keyFile_; }
    // The key that opens the card numbers; null without one (cardKeyStatus() says why).
    const CardKey* cardKey() const { return cardKey_ ? &*cardKey_ : nullptr; }
    // True once the card numbers are sealed (the database holds its key's
    // check): from then on only that key opens them.
    bool cardNumbersSealed() const { return sealed_; }
    // What opening did that the sysop should hear of (numbers sealed, a key
    // change finished), in order.
    const std::vector<std::string>& notices() const { return notices_; }
    // What a program starting on this store tells its sysop first: a
    // read-only database, the notices, why card numbers cannot be read.
    std::vector<std::string> startMessages() const;
    // The number a stored value holds for this credit, or why it cannot be
    // read: cardKeyStatus() without the key, Internal when the value fails
    // its check (changed outside Velloran, or taken from another credit).
    Result<std::string> openCardNumber(const std::string& stored, std::int64_t creditId) const;
    // Success when the card number of this credit can be shown; else why
    // it shows empty.
    Status cardNumberStatus(std::int64_t creditId);
    // Seals every card number again under a new key, in one transaction, and
    // puts the new key in the key file (the old one kept as FILE.old).
    Status rekey();

    // The schema version the database now has (the last migration applied;
    // 0 for one that has none yet), or why it cannot be read.
    Result<int> schemaVersion();
    // The newest schema version this program knows.
    static int latestSchemaVersion();

    // --- transactions. A Transaction rolls back unless committed; savepoints
    // nest inside it so one command can be undone without the others.
    class Transaction {
    public:
        Transaction(Transaction&& other) noexcept;
        Transaction& operator=(Transaction&& other) noexcept;
        ~Transaction();
        // Lost when the connection to the server went meanwhile: the server
        // rolled the transaction back whole, so it may be run again.
        Status commit();
    private:
        friend class Store;
        explicit Transaction(Store* s) : store_(s) {}
        Store* store_;
    };
    // Takes the write lock at once (waiting up to the busy timeout): Busy
    // when another session kept it, Invalid on a read-only database.
    Result<Transaction> begin();
    Status savepoint();
    Status releaseSavepoint();
    Status rollbackToSavepoint();

    // --- reads for the query engine.
    // A scan of the listed fields of table, all rows or those whose filter
    // field equals filterValue, in key order; a failure when its statement
    // cannot be made (a column another program removed, as a rule).
    Result<std::unique_ptr<Scan>> scan(const TableDef& table, const std::vector<const FieldDef*>& fields,
                                       const FieldDef* filter, std::int64_t filterValue);
    // The listed fields of the record with this key; NotFound when it does not exist.
    Status readRecord(const TableDef& table, std::int64_t key, const std::vector<const FieldDef*>& fields,
                      const std::function<void(const Row&)>& onRow);
    // The listed fields of the records with these keys (at most
    // kKeysPerRead), in one statement: onRow for each that exists, in no
    // particular order, its key in Row::key().
    static constexpr std::size_t kKeysPerRead = 64;
    Status readRecords(const TableDef& table, const std::int64_t* keys, std::size_t count,
                       const std::vector<const FieldDef*>& fields, const std::function<void(const Row&)>& onRow);

    // --- single records and fields, for the command language. A record
    // that is not there is NotFound; a question answered no is NotFound too.
    // Each write is judged by the rows it changed: one that changed none
    // fails (noSuchRecord for a record, the flag's words for a flag).
    Status exists(const TableDef& table, std::int64_t key);
    Result<FieldValue> readField(const TableDef& table, std::int64_t key, const FieldDef& field);
    // Writes a writable field; the Password field takes the new password and stores its hash.
    Status writeField(const TableDef& table, std::int64_t key, const FieldDef& field, const FieldValue& value);
    // Writes writable fields of one record, each named once, in one
    // statement; the Password field is written by setPassword only.
    using FieldValues = std::vector<std::pair<const FieldDef*, FieldValue>>;
    Status writeFields(const TableDef& table, std::int64_t key, const FieldValues& values);
    Status deleteRecord(const TableDef& table, std::int64_t key);

    Result<std::vector<std::string>> flags(std::int64_t userId);  // in the order they were added
    Status hasFlag(std::int64_t userId, const std::string& flag);
    Status addFlag(std::int64_t userId, const std::string& flag);
    Status removeFlag(std::int64_t userId, const std::string& flag);

    // Sets a user's password (stored as its hash); checks one against it
    // (Invalid when it is another, NotFound when the user has none).
    Status setPassword(std::int64_t userId, const std::string& password);
    Status checkPassword(std::int64_t userId, const std::string& password);

    // --- settings (the settings table: name, value).
    // NotFound when it is not set.
    Result<std::string> setting(const std::string& name);
    Status setSetting(const std::string& name, const FieldValue& value);

    // --- filling (demo data, tests). Each answers the new record's id.
    Result<std::int64_t> insertUser(const UserRow& row);
    Result<std::int64_t> insertCredit(const CreditRow& row);
    Result<std::int64_t> insertLog(const LogRow& row);
    Result<std::int64_t> insertMail(const MailRow& row);
    Result<std::int64_t> count(const TableDef& table);

    // Fills tables in bulk (the demo) inside the open transaction: every row
    // with its id, as into tables filled afresh, a row after those it refers
    // to. The rows go to the engine many at a time (COPY on PostgreSQL), so a
    // failure may be said by a later call than the row's; finish() sends the
    // rows held, and must succeed before the commit.
    class Loader {
    public:
        // The fields are those of the first user, in every user.
        Status user(const UserRow& row);
        Status flag(std::int64_t seq, std::int64_t userId, const std::string& flag);
        Status credit(const CreditRow& row);  // its card number sealed for its id
        Status log(const LogRow& row);
        Status mail(const MailRow& row);
        Status finish();

    private:
        friend class Store;
        explicit Loader(Store& store) : store_(&store) {}
        // The table's rows, made at its first row.
        BulkInsert& rows(int table, const char* name, const std::vector<std::string>& columns);
        Status ended(BulkInsert& rows);
        Store* store_;
        // In the order rows refer to each other: users first.
        std::unique_ptr<BulkInsert> tables_[5];
        std::vector<std::string> userFields_;
    };
    Loader loader() { return Loader(*this); }

    // The table's largest key; 0 for an empty table.
    Result<std::int64_t> largestKey(const TableDef& table);

    PasswordCost passwordCost() const { return options_.passwordCost; }
    // Once after the connection to a database server was lost and made
    // again: words for the sysop. Empty otherwise (and always on SQLite).
    std::string takeReconnectNotice();
    // "sqlite" or "postgresql".
    const char* backendName() const { return db_->name(); }
    // Each statement is a round trip to a server (Backend::remote).
    bool remote() const { return db_->remote(); }
    // Prepared statements the store keeps (at most kMaxKept plus the fixed ones).
    std::size_t keptStatements() const { return statements_.size(); }
    static constexpr std::size_t kMaxKept = 1024;

private:
    friend class Journal;  // the change journal (journal.h) keeps its SQL here too
    friend struct TableAccess;  // whole tables (tables.h)
    friend class SysopAccounts;  // sysop accounts (sysops.h) likewise
    friend Status buildDatabase(const std::string&, const Options&, const std::function<Status(Store&)>&, const CardKey*);
    Store() = default;
    // held: everything the store does is one transaction, committed by
    // held_->done() (buildDatabase).
    static Result<std::unique_ptr<Store>> connect(const std::string& path, const Options& options, bool create,
                                                  bool held = false);
    class HeldTransaction;
    HeldTransaction* held_ = nullptr;
    // Every column the catalog reads is there: a column another program
    // dropped would otherwise fail each read of its table as "no such record".
    Status checkColumns();
    Status exec(const std::string& sql) { return db_->exec(sql); }
    // Runs an INSERT ... RETURNING of one id.
    Result<std::int64_t> insertReturningId(Statement& s);
    Statement& cached(const std::string& sql);
    // The kept statement for SQL made from a field list, whose kinds are as
    // many as there are lists: null once kMaxKept statements are kept, and
    // the caller prepares its own. Kept statements are never dropped, since
    // scans point at them.
    Statement* kept(const std::string& sql);
    // The kept statement, or one prepared into own once kMaxKept are kept.
    Statement& keptOr(const std::string& sql, std::unique_ptr<Statement>& own);
    Status migrate();

    std::unique_ptr<Backend> db_;
    Options options_;
    std::map<std::string, std::unique_ptr<Statement>> statements_;
    std::uint64_t scans_ = 0;  // scans made, each numbered for Statement::scanRun
    std::string path_;
    std::optional<CardKey> cardKey_;
    std::string keyFile_;
    Status cardProblem_;
    bool sealed_ = false;
    std::vector<std::string> notices_;
    Status setUpCardKey();
    // Seals the clear numbers (a database of an earlier version) and the key check.
    Status sealClearNumbers(const CardKey& key);
    // The value to store for a card number; failure without a key.
    Result<std::string> sealCardNumber(const std::string& number, std::int64_t creditId);
    friend class Row;
};

// Makes a new database at path, filled by fill, atomically: an SQLite file is
// built beside path (path.partial-PID) and renamed to path only once whole,
// so a run that is killed or fails leaves no half-made database at path; an
// interrupt (SIGINT, SIGHUP, SIGTERM, unless ignored) removes the partial
// files before it ends the program.
// Refused when path exists. On PostgreSQL, the schema is made and filled in
// the database the target names in one transaction, which the server rolls
// back whole when the run fails, is killed or loses the connection. A card
// key file made for it goes again when it fails.
// key: the card key the new database takes (a copy keeps its source's),
// written to its key file first when that is not there; refused, before
// anything is made, when the file there holds another key. Null: the key
// file's key, or a new one.
Status buildDatabase(const std::string& path, const Store::Options& options,
                     const std::function<Status(Store&)>& fill, const CardKey* key = nullptr);

}  // namespace bbs::store

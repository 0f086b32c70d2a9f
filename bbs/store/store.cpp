/*
 * Keeps users, credits, logs, mail, flags and settings in SQLite or PostgreSQL behind one Backend,
 * and seals card numbers on their way in. Opening runs through connect: open the backend, migrate
 * the schema, probe the columns, set up the card key. SQL is built from the catalog's table and
 * field definitions, and its prepared statements are shared through one cache, so a method resets
 * its statement when it has finished reading. Changes that belong together run in a Transaction,
 * which rolls back unless committed. A new database is built aside, or in one held transaction,
 * and appears only when whole.
 */
#include "bbs/store/store.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <sodium.h>

#include "bbs/store/migrations.h"
#include "bbs/store/postgres.h"
#include "bbs/store/sqlite.h"

namespace bbs::store {
namespace {

// The identifier is wrapped as it is, with no doubling of quotes inside it, so it must come from
// the catalog or a constant. insertUser and Loader::user also compare a field's column with this
// form to tell a plain column from any other expression.
std::string quoted(const char* identifier) { return std::string("\"") + identifier + "\""; }

// The fields in order, then the key unless it is among them; keyColumn gets its place.
std::string selectList(const TableDef& table, const std::vector<const FieldDef*>& fields, int* keyColumn = nullptr) {
    std::string sql = "SELECT ";
    const FieldDef* key = table.key();
    int at = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The first place wins if the key is listed twice.
        if (fields[i] == key && at < 0) at = static_cast<int>(i);
        sql += i ? ", " : "";
        sql += fields[i]->column;
    }
    // Two fields A and B without the key give "SELECT A, B, key" and place 2; no fields at all
    // give "SELECT key" and place 0, which is what exists() relies on.
    if (at < 0) {
        at = static_cast<int>(fields.size());
        sql += fields.empty() ? "" : ", ";
        sql += key->column;
    }
    if (keyColumn) *keyColumn = at;
    sql += " FROM ";
    sql += table.sqlFrom;
    return sql;
}

// The key of the SQL table that commands change: the catalog name without alias.
const char* plainKey(const TableDef& table) { return table.keyField; }

// Fields are compared by address throughout, so callers must pass the catalog's own FieldDef and
// not a copy of it.
const FieldDef* cardNumberField() { return creditTable().field("Number"); }

// Where the credit's card number is among fields; -1 when it is not there.
int cardFieldOf(const TableDef& table, const std::vector<const FieldDef*>& fields) {
    if (&table != &creditTable()) return -1;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == cardNumberField()) return static_cast<int>(i);
    return -1;
}

// The setting that holds the check value of the key the card numbers are sealed with. A non-empty
// value also means that the one-time sealing has been done, so it must be written in the same
// transaction as the sealed numbers.
constexpr const char* kKeyCheckSetting = "CardKeyCheck";

// Runs a write meant to change a row. One that changed none found its row
// gone (deleted since it was read, by a program that does not take the
// host's write lock) or kept by another program's trigger: no success.
template <class NoRow>
Status changedARow(Statement& s, NoRow&& noRow) {
    // noRow is asked only after a run that succeeded and changed nothing, so a database error
    // keeps its own message.
    Status r = s.run();
    if (r && s.changes() == 0) return noRow();
    return r;
}

// The files of a database being built beside its name, and a key made for
// it: removed when the build is interrupted (Ctrl-C, a terminal closed, a
// TERM) before the signal ends the program as it would have.
const char* gBuilding[5] = {};
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// A handler gets no argument but the signal, hence the global list. It uses only calls allowed in
// a signal handler. Putting the default action back and raising the signal again lets the program
// end by that signal, so a shell or parent sees the true cause.
extern "C" void removeBuildingAndStop(int signal) {
    for (const char* file : gBuilding)
        if (file) ::unlink(file);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// While it lives, an interrupt removes the files named.
class RemovedOnInterrupt {
public:
    // The list is filled before a handler is installed, so a signal cannot meet it half written.
    // Only the pointers are kept: the strings must outlive this object. buildDatabase passes at
    // most four names, the database, its -wal and -shm, and the key; names beyond the size of the
    // list would be left out.
    explicit RemovedOnInterrupt(const std::vector<const char*>& files) {
        for (std::size_t i = 0; i < files.size() && i < std::size(gBuilding); ++i) gBuilding[i] = files[i];
        struct sigaction removing {};
        removing.sa_handler = removeBuildingAndStop;
        sigemptyset(&removing.sa_mask);
        // A signal ignored (nohup, a background job of a script) stays ignored.
        for (std::size_t i = 0; i < std::size(kInterrupts); ++i)
            if (sigaction(kInterrupts[i], nullptr, &before_[i]) == 0 && before_[i].sa_handler != SIG_IGN)
                sigaction(kInterrupts[i], &removing, nullptr);
    }
    ~RemovedOnInterrupt() {
        // The earlier handlers come back first and the names are cleared after, so the removing
        // handler does not run on a list that is being emptied.
        for (std::size_t i = 0; i < std::size(kInterrupts); ++i) sigaction(kInterrupts[i], &before_[i], nullptr);
        for (const char*& file : gBuilding) file = nullptr;
    }
    RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

private:
    struct sigaction before_[std::size(kInterrupts)] {};
};

}  // namespace

// ---------------------------------------------------------------- Scan

void Scan::start(std::size_t wanted) {
    Statement& s = *stmt_;
    // The larger of the two is asked for: wanted 10 with a read-ahead of 100 reads 100 rows,
    // wanted 500 reads 500.
    left_ = wanted > readAhead_ ? wanted : readAhead_;
    // After the last key read: the first of the numbers read.
    s.reset().bind(1, numbers_[0]);
    if (filtered_) s.bind(2, filterValue_);
    // The places must match the SQL made in Store::scan: the key is ?1, a filter takes ?2, and the
    // limit takes the next free one, ?3 with a filter and ?2 without.
    if (limited_) s.bind(filtered_ ? 3 : 2, static_cast<std::int64_t>(left_));
    // Scans with the same SQL share one kept statement. cached() sets this mark to 0 when it hands
    // the statement out, and another scan writes its own id, so the mark names this scan only
    // while nobody else has taken the statement.
    s.scanRun = id_;
}

// Called with the step that ended the rows. The reset gives up the read the statement still holds
// in the database, and the cleared mark says that no scan is running on it.
void Scan::ended(Step step) {
    failed_ = step == Step::Failed;
    stmt_->reset();
    stmt_->scanRun = 0;
}

void Scan::readNumbers(const std::vector<int>& fields) {
    // Shrinking to one entry keeps the key's column, put first by Store::scan, and drops the
    // fields of an earlier call. With the key at column 2 and fields 3 and 5, columns_ becomes 2,
    // 3, 5. numbers_[0] therefore stays the last key read, which start() continues from.
    columns_.resize(1);
    columns_.insert(columns_.end(), fields.begin(), fields.end());
    numbers_.resize(columns_.size());
    planReads();
}

void Scan::readTexts(const std::vector<int>& fields) {
    textColumns_ = fields;
    texts_.assign(fields.size(), std::string_view());
    // Places in texts_ differ from columns in the row, so the card number's place is looked up
    // again here; -1 means it was not asked for.
    cardText_ = -1;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == cardField_) cardText_ = static_cast<int>(i);
    planReads();
}

void Scan::planReads() {
    // reads_ holds bare pointers into these vectors. Whatever resizes or reassigns one of them
    // must call this afterwards, or the reads would go to freed memory.
    reads_ = {columns_.data(), columns_.size(), numbers_.data(), textColumns_.data(), textColumns_.size(), texts_.data()};
}

// ---------------------------------------------------------------- opening

int defaultBusyTimeoutMs() {
    constexpr int kDefault = 5000, kMost = 600000;
    const char* given = std::getenv("VELLORAN_BUSY_TIMEOUT");
    if (!given || !*given) return kDefault;
    char* end = nullptr;
    const long ms = std::strtol(given, &end, 10);
    // A value that is not wholly a number in range is dropped for the default, not clamped: "250"
    // gives 250, while "250ms", "-1" and "700000" all give 5000. A number too large for long is
    // returned as the largest long and fails the same test.
    return *end == '\0' && ms >= 0 && ms <= kMost ? static_cast<int>(ms) : kDefault;
}

Result<std::unique_ptr<Store>> Store::open(const std::string& path) { return connect(path, Options{}, false); }

Result<std::unique_ptr<Store>> Store::open(const std::string& path, const Options& options) {
    return connect(path, options, false);
}

Result<std::unique_ptr<Store>> Store::create(const std::string& path) { return connect(path, Options{}, true); }

Result<std::unique_ptr<Store>> Store::create(const std::string& path, const Options& options) {
    return connect(path, options, true);
}

// The backend inside one transaction, from start() until done() commits it:
// the store's own transactions are savepoints within it, so everything done
// in between is committed together, or, when it is closed before done(),
// not at all.
class Store::HeldTransaction final : public Backend {
public:
    explicit HeldTransaction(std::unique_ptr<Backend> db) : db_(std::move(db)) {}
    ~HeldTransaction() override {
        // Reached when done() was not called or start() was the last thing to succeed; everything
        // written since start() is undone.
        if (open_) db_->rollback();
    }
    Status start() {
        Status s = db_->beginWrite();
        open_ = s.ok();
        return s;
    }
    Status done() {
        if (!open_) return Status::failure(Code::Internal, "the transaction has already ended");
        // Cleared before the commit is tried. A failed commit is rolled back just below, and the
        // destructor must not do it a second time.
        open_ = false;
        Status s = db_->commit();
        if (!s) db_->rollback();
        return s;
    }

    const char* name() const override { return db_->name(); }
    std::unique_ptr<Statement> prepare(const std::string& sql) override { return db_->prepare(sql); }
    Status exec(const std::string& sql) override { return db_->exec(sql); }
    Status control(const char* sql) override { return db_->control(sql); }
    std::unique_ptr<BulkInsert> bulkInsert(const std::string& table, const std::vector<std::string>& columns) override {
        return db_->bulkInsert(table, columns);
    }
    Status beginWrite() override {
        // Nested savepoints can share one name, since the database takes a name to mean the newest
        // of them. So only their number has to be kept.
        Status s = db_->control("SAVEPOINT held");
        if (s) ++depth_;
        return s;
    }
    Status commit() override {
        if (depth_ == 0) return Status::failure(Code::Internal, "no transaction to commit");
        Status s = db_->control("RELEASE held");
        // When the release fails the count stays, because callers answer a failed commit with
        // rollback(), which has to find the savepoint still counted.
        if (s) --depth_;
        return s;
    }
    void rollback() override {
        if (depth_ == 0) return;
        --depth_;
        // ROLLBACK TO undoes the changes but leaves the savepoint open; the release is what
        // removes it.
        if (db_->control("ROLLBACK TO held")) (void)db_->control("RELEASE held");
    }
    Result<int> schemaVersion() override { return db_->schemaVersion(); }
    Status setSchemaVersion(int version) override { return db_->setSchemaVersion(version); }
    bool takeReconnected() override { return db_->takeReconnected(); }
    bool readOnly() const override { return db_->readOnly(); }

private:
    std::unique_ptr<Backend> db_;
    bool open_ = false;
    int depth_ = 0;  // savepoints open
};

Result<std::unique_ptr<Store>> Store::connect(const std::string& path, const Options& options, bool create,
                                              bool held) {
    // The steps share one status and the first failure skips the rest. Their order matters: an
    // older schema may lack columns that checkColumns asks for, and setUpCardKey reads and writes
    // the settings and credit tables, so both come after the migrations.
    std::unique_ptr<Store> store(new Store());
    store->options_ = options;
    store->path_ = path;
    const bool postgres = isPostgresTarget(path);
    SqliteOptions o;
    o.busyTimeoutMs = options.busyTimeoutMs;
    o.create = create;
    o.readOnly = options.readOnly;
    o.vfs = options.vfs;
    Result<std::unique_ptr<Backend>> db =
        postgres ? openPostgres(path, PostgresOptions{options.busyTimeoutMs}) : openSqlite(path, o);
    if (!db) return db.status();
    store->db_ = db.take();
    Status s = Status::success();
    // The outer transaction is begun before migrate(), so the schema, the card key's check and the
    // caller's rows all fall within it and are committed together.
    if (held) {
        auto outer = std::make_unique<HeldTransaction>(std::move(store->db_));
        s = outer->start();
        // A plain pointer beside the owner: db_ owns the wrapper from the next line on, and
        // buildDatabase reaches done() through held_.
        store->held_ = outer.get();
        store->db_ = std::move(outer);
    }
    if (s) s = store->migrate();
    if (s) s = store->checkColumns();
    if (s) s = store->setUpCardKey();
    if (!s) {
        // The connection is closed before its files are removed, as SQLite works on the -wal and
        // -shm files while it is open. Only a database made by this call is removed; one that
        // existed before stays on disk however the opening fails.
        store.reset();
        if (create && !postgres && path != ":memory:")
            for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
        return s.within(describeTarget(path) + ": ");
    }
    return store;
}

Status Store::checkColumns() {
    for (const TableDef* t : {&userTable(), &creditTable(), &logTable(), &mailTable()}) {
        std::vector<const FieldDef*> all;
        for (const FieldDef& f : t->fields) all.push_back(&f);
        // LIMIT 0 makes the database resolve every column name without reading a row, so the check
        // costs the same on a large table as on an empty one.
        const std::unique_ptr<Statement> s = db_->prepare(selectList(*t, all) + " LIMIT 0");
        if (s->ok() && s->step() != Step::Failed) continue;
        // Which column it is, asked one at a time (only now, as it failed).
        for (const FieldDef* f : all) {
            const std::unique_ptr<Statement> one = db_->prepare(selectList(*t, {f}) + " LIMIT 0");
            if (!one->ok() || one->step() == Step::Failed)
                return Status::failure(Code::Internal, "table " + std::string(t->sqlTable) + " has no column " + f->name +
                                                           " (another program removed it?); restore the database from a backup");
        }
        // Reached when each column can be read alone but the whole list could not, so the failure
        // of the full statement is the one reported.
        return Status::failure(Code::Internal, "table " + std::string(t->sqlTable) + " cannot be read (" +
                                                   s->failure().message + "); restore the database from a backup");
    }
    return Status::success();
}

// Makes a new database and lets fill put its rows in. On PostgreSQL the schema and the rows are
// one held transaction. On SQLite the work is done in a file beside path, which gets its real name
// only at the end, so path holds either nothing or the whole database. A given key is used for the
// card numbers; with key null the store takes the key file that is there or makes one.
Status buildDatabase(const std::string& path, const Store::Options& options,
                     const std::function<Status(Store&)>& fill, const CardKey* key) {
    // The key belongs to the database's own name; one there already (a key
    // kept for several databases) is used, one made here goes if the build fails.
    Store::Options withKey = options;
    // Set from the final path on purpose. The store is opened under the partial name below, and
    // setUpCardKey would otherwise derive the key file's name from that.
    if (withKey.keyFile.empty()) withKey.keyFile = keyFileFor(path);
    const std::string& keyFile = withKey.keyFile;
    struct stat st {};
    if (!isPostgresTarget(path) && ::lstat(path.c_str(), &st) == 0)
        return Status::failure(Code::Conflict, path + ": the file exists already; a new database needs a new name");
    // lstat: a link to nowhere is someone's, not a key made here.
    const bool keyThere = keyFile.empty() || ::lstat(keyFile.c_str(), &st) == 0;
    // keyThere is also true when no key file is named, so an empty name is not passed on, and a
    // key that was there before the build is left alone.
    auto removeKey = [&] {
        if (!keyThere) std::remove(keyFile.c_str());
    };
    // A key file that exists is not overwritten by the given key. The two are compared by their
    // check values, and a difference stops the build before anything has been made.
    if (key && keyThere && !keyFile.empty()) {
        const Result<CardKey> held = CardKey::load(keyFile);
        if (!held) return held.status().within("the card key ");
        if (held->check() != key->check())
            return Status::failure(Code::Conflict, keyFile + " holds another card key, which would not open the new "
                                                   "database's card numbers: move it away, or name another key file with --key FILE");
    }
    // Written before the store opens, so that it takes this key and makes none.
    auto writeKey = [&] { return key && !keyThere ? key->save(keyFile).within("the card key cannot be made: ") : Status::success(); };
    if (isPostgresTarget(path)) {
        // The server rolls the transaction back when the program ends; the key goes with it.
        std::optional<RemovedOnInterrupt> interrupted;
        // Set up before the key is written, so that an interrupt right after the save still
        // removes it.
        if (!keyThere) interrupted.emplace(std::vector<const char*>{keyFile.c_str()});
        if (Status s = writeKey(); !s) return s;
        // No create flag for a server's database; the last argument asks for the held transaction.
        auto opened = Store::connect(path, withKey, false, true);
        Status s = opened ? fill(**opened) : opened.status();
        // From here an interrupt leaves the key file alone. The commit that follows may already
        // have reached the server, and a committed database without its key could not open its
        // card numbers.
        interrupted.reset();
        if (s) s = (*opened)->held_->done();
        if (!s) removeKey();
        return s;
    }
    // The process number keeps two builds of the same path apart. It lies beside path, so that the
    // final rename stays within one file system.
    const std::string partial = path + ".partial-" + std::to_string(::getpid());
    auto removePartial = [&] {
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((partial + suffix).c_str());
        removeKey();
    };
    // Leftovers of an ended process that had the same number; creating a database needs a name
    // that is free.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((partial + suffix).c_str());
    // Named variables, because the interrupt list keeps pointers into these strings until it is
    // reset.
    const std::string wal = partial + "-wal", shm = partial + "-shm";
    std::vector<const char*> building = {partial.c_str(), wal.c_str(), shm.c_str()};
    if (!keyThere) building.push_back(keyFile.c_str());
    std::optional<RemovedOnInterrupt> interrupted(std::in_place, building);
    if (Status s = writeKey(); !s) return s;
    auto created = Store::create(partial, withKey);
    if (!created) {
        removePartial();
        return created.status();
    }
    std::unique_ptr<Store> store = created.take();
    Status s = fill(*store);
    // Closing the only connection folds the write-ahead log into the file
    // and removes it, so the one file renamed is the whole database.
    if (s) s = store->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    // The file is closed before it is renamed, since SQLite ties the -wal and -shm files to the
    // database by name.
    store.reset();
    // Whole from here: the key stays with it.
    interrupted.reset();
    // A log still there could hold committed pages that the main file lacks, and renaming the main
    // file alone would lose them. So the build fails instead.
    if (s && ::stat((partial + "-wal").c_str(), &st) == 0)
        s = Status::failure(Code::Internal, partial + ": the write-ahead log was not folded in");
    // Never replaces a file that appeared at path meanwhile.
    if (s && ::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        // A file system without that rename: a hard link never replaces either.
        const bool linked = errno == EINVAL && ::link(partial.c_str(), path.c_str()) == 0;
        // After the link both names lead to the same file, so the partial one is dropped.
        // Otherwise errno is from the link if it was tried, and from the rename if not; EEXIST
        // from either means that path was taken while the build ran.
        if (linked) ::unlink(partial.c_str());
        else s = errno == EEXIST ? Status::failure(Code::Conflict, path + ": the file exists already")
                                 : Status::failure(Code::Internal, path + ": " + std::strerror(errno));
    }
    // One place for every failure since the store was filled: the partial files go, and with them
    // a key made for this build.
    if (!s) removePartial();
    return s;
}

// For an INSERT with RETURNING, whose new id comes back as a row. The id is taken before the
// reset, which ends the current row.
Result<std::int64_t> Store::insertReturningId(Statement& s) {
    const Result<std::int64_t> id = s.step() == Step::Row ? Result<std::int64_t>(s.integer(0)) : s.failure();
    s.reset();
    return id;
}

// Hands out the one statement kept for this SQL text, reset and ready to bind. The reference is
// shared: asking for the same text again, even from a callback during a read, resets it and ends
// that read. There is no size limit here, so the text should be one of a small set; kept() is for
// texts that vary with the caller's fields.
Statement& Store::cached(const std::string& sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) it = statements_.emplace(sql, db_->prepare(sql)).first;
    it->second->scanRun = 0;
    return it->second->reset();
}

// Past kMaxKept a new text gets null and the caller prepares its own, while texts already kept go
// on being served. Nothing is evicted, so references handed out earlier stay valid.
Statement* Store::kept(const std::string& sql) {
    if (statements_.count(sql) == 0 && statements_.size() >= kMaxKept) return nullptr;
    return &cached(sql);
}

// own holds the statement when the cache is full, so the caller must keep it alive for as long as
// it uses the reference.
Statement& Store::keptOr(const std::string& sql, std::unique_ptr<Statement>& own) {
    if (Statement* s = kept(sql)) return *s;
    own = db_->prepare(sql);
    return *own;
}

Result<int> Store::schemaVersion() { return db_->schemaVersion(); }

std::string Store::takeReconnectNotice() {
    if (!db_->takeReconnected()) return std::string();
    return "the database went away and was connected to again; what was not saved was tried once more";
}

// Takes the last entry for the newest, so migrations() must be in rising order of version.
// migrate() relies on that order as well.
int Store::latestSchemaVersion() { return migrations().empty() ? 0 : migrations().back().version; }

Status Store::migrate() {
    const bool postgres = std::strcmp(db_->name(), "postgresql") == 0;
    const auto unreadable = [](const Result<int>& v) { return v.status().within("the schema version cannot be read: "); };
    const auto tooNew = [](int version) {
        return Status::failure(Code::Invalid, "the database has schema version " + std::to_string(version) +
                                                  ", newer than this program knows (" +
                                                  std::to_string(latestSchemaVersion()) + ")");
    };
    // Read first without a transaction, so that opening a database that is up to date does not
    // need the write lock.
    const Result<int> seen = schemaVersion();
    if (!seen) return unreadable(seen);
    if (db_->readOnly() && *seen < latestSchemaVersion())
        return Status::failure(Code::Invalid, "the database is read-only here and was written by an older version (schema " +
                               std::to_string(*seen) + "); open it once with write access to bring it up to date");
    if (*seen > latestSchemaVersion()) return tooNew(*seen);
    for (const Migration& m : migrations()) {
        if (m.version <= *seen) continue;
        // Read inside each transaction: another host may be migrating the same database.
        Status s = db_->beginWrite();
        // When beginWrite failed, its status is put in place of a version, and the checks below
        // return it.
        const Result<int> current = s ? schemaVersion() : Result<int>(s);
        if (s) s = !current ? unreadable(current) : *current > latestSchemaVersion() ? tooNew(*current) : Status::success();
        if (!s) {
            db_->rollback();
            return s;
        }
        // With version 3 seen and 5 the latest, another host may bring the database to 4 before
        // this transaction starts. The turn for 4 then finds 4 done and passes on, and the turn
        // for 5 runs.
        if (m.version <= *current) {
            db_->rollback();
            continue;
        }
        s = exec(postgres ? m.postgres : m.sqlite);
        // Stored in the same transaction as the change itself, so the number cannot run ahead of
        // the tables or lag behind them. Each migration commits by itself: if the second of two
        // fails, the first stays done and the next opening goes on from there.
        if (s) s = db_->setSchemaVersion(m.version);
        if (s) s = db_->commit();
        if (!s) {
            db_->rollback();
            return s.within("schema migration " + std::to_string(m.version) + " failed: ");
        }
    }
    return Status::success();
}

// ---------------------------------------------------------------- transactions

Store::Transaction::Transaction(Transaction&& other) noexcept : store_(other.store_) { other.store_ = nullptr; }

Store::Transaction& Store::Transaction::operator=(Transaction&& other) noexcept {
    if (this != &other) {
        // A transaction still open in the target is given up before the other one is taken over.
        if (store_) store_->db_->rollback();
        store_ = other.store_;
        other.store_ = nullptr;
    }
    return *this;
}

Store::Transaction::~Transaction() {
    if (store_) store_->db_->rollback();
}

Status Store::Transaction::commit() {
    Store* s = store_;
    // Let go before the commit is tried, so that the destructor does not roll back what was
    // committed, or what is rolled back here. Calling commit() again, or on an object that was
    // moved from, ends in the failure below.
    store_ = nullptr;
    if (!s) return Status::failure(Code::Internal, "the transaction has already ended");
    Status st = s->db_->commit();
    if (!st) s->db_->rollback();
    return st;
}

Result<Store::Transaction> Store::begin() {
    // The SQLite code is used only for its wording, so that a store opened read-only refuses in
    // the same words as the database would.
    Status s = readOnly() ? Status::failure(Code::Invalid, describeSqliteProblem(SQLITE_READONLY, ""))
                          : db_->beginWrite();
    if (!s) return s;
    return Transaction(this);
}

// Lets one command inside a transaction be undone without losing the rest. The name differs from
// the "held" of HeldTransaction, so the two kinds of savepoint cannot be taken for each other.
Status Store::savepoint() { return db_->control("SAVEPOINT command"); }
Status Store::releaseSavepoint() { return db_->control("RELEASE command"); }
Status Store::rollbackToSavepoint() {
    Status s = db_->control("ROLLBACK TO command");
    if (s) s = db_->control("RELEASE command");
    return s;
}

// ---------------------------------------------------------------- reads

Result<std::unique_ptr<Scan>> Store::scan(const TableDef& table, const std::vector<const FieldDef*>& fields,
                                          const FieldDef* filter, std::int64_t filterValue) {
    int keyColumn = 0;
    // Pages go by key and not by offset: each starts after the last key read, so after a page that
    // ended at key 120 the next asks for keys above 120. Rows added or deleted meanwhile neither
    // shift a page nor make it repeat a row.
    std::string sql = selectList(table, fields, &keyColumn) + " WHERE " + table.key()->column + " > ?1";
    if (filter) sql += std::string(" AND ") + filter->column + " = ?2";
    sql += std::string(" ORDER BY ") + table.key()->column;
    const bool limited = db_->pagesByLimit();
    if (limited) sql += filter ? " LIMIT ?3" : " LIMIT ?2";
    std::unique_ptr<Scan> scan(new Scan());
    scan->stmt_ = kept(sql);  // prepared once, kept for every later scan of the same kind
    if (!scan->stmt_) {
        scan->own_ = db_->prepare(sql);
        scan->stmt_ = scan->own_.get();
    }
    if (!scan->stmt_->ok()) return scan->stmt_->failure();
    // Two scans may use the same kept statement at once, so each gets a number to mark it with in
    // start().
    scan->id_ = ++scans_;
    scan->filtered_ = filter != nullptr;
    scan->limited_ = limited;
    scan->filterValue_ = filterValue;
    scan->store_ = this;
    scan->cardField_ = cardFieldOf(table, fields);
    scan->columns_ = {keyColumn};
    scan->numbers_ = {INT64_MIN};  // the key: the first page starts after the smallest
    // The vectors were filled directly above, so the pointers in reads_ have to be taken anew.
    scan->planReads();
    return scan;
}

Status Store::readRecord(const TableDef& table, std::int64_t key, const std::vector<const FieldDef*>& fields,
                         const std::function<void(const Row&)>& onRow) {
    const std::string sql = selectList(table, fields) + " WHERE " + table.key()->column + " = ?1";
    std::unique_ptr<Statement> own;
    Statement& s = keptOr(sql, own);
    if (!s.ok()) return s.failure();
    s.bind(1, key);
    const Step step = s.step();
    // The Row reads straight from the statement's current row, so it and what it returns are good
    // only within the callback. The callback must not ask for the same table, fields and kind of
    // read, which would reset this statement.
    if (step == Step::Row) onRow(Row(s, key, this, cardFieldOf(table, fields)));
    s.reset();
    if (step == Step::Failed) return s.failure();
    if (step == Step::Done) return noSuchRecord(table, key);
    return Status::success();
}

Status Store::readRecords(const TableDef& table, const std::int64_t* keys, std::size_t count,
                          const std::vector<const FieldDef*>& fields, const std::function<void(const Row&)>& onRow) {
    if (count == 0) return Status::success();
    if (count > kKeysPerRead) return Status::failure(Code::Invalid, "too many keys for one read");
    // One statement for every count: the places past count are null and match nothing.
    int keyColumn = 0;
    std::string sql = selectList(table, fields, &keyColumn) + " WHERE " + table.key()->column + " IN (";
    // The text has all kKeysPerRead places whatever count is, so one kept statement serves every
    // call. Keys that are not found give no row and no failure, a key given twice gives one row,
    // and the order is the database's, not that of keys.
    for (std::size_t i = 1; i <= kKeysPerRead; ++i) sql += (i > 1 ? ", ?" : "?") + std::to_string(i);
    sql += ")";
    std::unique_ptr<Statement> own;
    Statement& s = keptOr(sql, own);
    if (!s.ok()) return s.failure();
    for (std::size_t i = 0; i < kKeysPerRead; ++i) {
        // Every place is bound on each call, so a key from an earlier, longer call cannot be left
        // in one. IN is not true for a null.
        if (i < count) s.bind(static_cast<int>(i + 1), keys[i]);
        else s.bindNull(static_cast<int>(i + 1));
    }
    const int card = cardFieldOf(table, fields);
    Step step;
    while ((step = s.step()) == Step::Row) onRow(Row(s, s.integer(keyColumn), this, card));
    s.reset();
    return step == Step::Failed ? s.failure() : Status::success();
}

Status Store::exists(const TableDef& table, std::int64_t key) {
    // An empty field list selects the key alone; the status is success for a record that is there
    // and NotFound for one that is not.
    return readRecord(table, key, {}, [](const Row&) {});
}

Result<FieldValue> Store::readField(const TableDef& table, std::int64_t key, const FieldDef& field) {
    FieldValue value;
    // The one field asked for is column 0 of the row.
    const Status s = readRecord(table, key, {&field}, [&](const Row& r) {
        if (field.isNumber())
            value = r.integer(0);
        else
            value = r.text(0);
    });
    if (!s) return s;
    return value;
}

// ---------------------------------------------------------------- writes

Status noSuchRecord(const TableDef& table, std::int64_t key) {
    // isNoSuchRecord knows this failure by the end of its message, so the two wordings have to be
    // changed together.
    return Status::failure(Code::NotFound, std::string(table.name) + " " + std::to_string(key) + ": no such record");
}

Status nothingWritten(const std::string& what) {
    return Status::failure(Code::Internal, what + ": the database wrote nothing (another program's trigger or rule?)");
}

bool isNoSuchRecord(const Status& s) {
    static constexpr std::string_view kWords = ": no such record";
    // The code alone is not enough: a missing flag, password or setting is NotFound too. The
    // message must also be longer than the words themselves, that is, name a record.
    return s.code == Code::NotFound && s.message.size() > kWords.size() &&
           s.message.compare(s.message.size() - kWords.size(), kWords.size(), kWords) == 0;
}

Status Store::writeField(const TableDef& table, std::int64_t key, const FieldDef& field, const FieldValue& value) {
    if (!field.writable) return Status::failure(Code::Invalid, std::string(field.name) + " cannot be changed");
    // A password is hashed by setPassword; writeFields refuses this kind of field, so its clear
    // text cannot reach a column that way.
    if (field.kind == FieldKind::Password) {
        if (!std::holds_alternative<std::string>(value)) return Status::failure(Code::Invalid, "Password: not a text");
        return setPassword(key, std::get<std::string>(value));
    }
    return writeFields(table, key, {{&field, value}});
}

Status Store::writeFields(const TableDef& table, std::int64_t key, const FieldValues& values) {
    if (values.empty()) return Status::success();
    std::string sql = "UPDATE " + quoted(table.sqlTable) + " SET ";
    // Two fields A and B of a table keyed by K give SET "A" = ?1, "B" = ?2 WHERE "K" = ?3. Every
    // field is checked while the text is built, so one that may not be written stops the call
    // before anything is changed.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const FieldDef& f = *values[i].first;
        if (!f.writable || f.kind == FieldKind::Password)
            return Status::failure(Code::Invalid, std::string(f.name) + " cannot be changed");
        sql += (i ? ", " : "") + quoted(f.name) + " = ?" + std::to_string(i + 1);
    }
    const int keyPlace = static_cast<int>(values.size()) + 1;
    sql += " WHERE " + quoted(plainKey(table)) + " = ?" + std::to_string(keyPlace);
    std::unique_ptr<Statement> own;
    Statement& s = keptOr(sql, own);
    if (!s.ok()) return s.failure();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& [field, value] = values[i];
        // The number is sealed for this record's key, because opening it later takes the same
        // credit id. Without a card key the write fails here, unless the number is empty.
        if (field == cardNumberField() && std::holds_alternative<std::string>(value)) {
            Result<std::string> sealed = sealCardNumber(std::get<std::string>(value), key);
            if (!sealed) return sealed.status();
            s.bind(static_cast<int>(i + 1), FieldValue(sealed.take()));
        } else {
            s.bind(static_cast<int>(i + 1), value);
        }
    }
    s.bind(keyPlace, key);
    return changedARow(s, [&] { return noSuchRecord(table, key); });
}

Status Store::deleteRecord(const TableDef& table, std::int64_t key) {
    // The text depends on the table alone, so these few statements can always be kept.
    Statement& s = cached("DELETE FROM " + quoted(table.sqlTable) + " WHERE " + quoted(plainKey(table)) + " = ?1");
    if (!s.ok()) return s.failure();
    s.bind(1, key);
    return changedARow(s, [&] { return noSuchRecord(table, key); });
}

Result<std::vector<std::string>> Store::flags(std::int64_t userId) {
    std::vector<std::string> out;
    // A user without flags, or one who does not exist, gives an empty list and no failure.
    Statement& s = cached("SELECT flag FROM userflag WHERE userid = ?1 ORDER BY seq");
    s.bind(1, userId);
    Step step;
    while ((step = s.step()) == Step::Row) out.push_back(s.text(0));
    s.reset();
    if (step == Step::Failed) return s.failure();
    return out;
}

Status Store::hasFlag(std::int64_t userId, const std::string& flag) {
    // Success means the user has the flag and NotFound that he has not; any other failure comes
    // from the database and answers nothing.
    Statement& s = cached("SELECT 1 FROM userflag WHERE userid = ?1 AND flag = ?2");
    s.bind(1, userId).bind(2, flag);
    const Step step = s.step();
    s.reset();
    if (step == Step::Failed) return s.failure();
    if (step == Step::Done)
        return Status::failure(Code::NotFound, "user " + std::to_string(userId) + " has no flag " + flag);
    return Status::success();
}

Status Store::addFlag(std::int64_t userId, const std::string& flag) {
    // A flag already there changes no row, which changedARow turns into the Conflict below. As an
    // error of the database it would, on PostgreSQL, spoil the whole surrounding transaction.
    Statement& s = cached("INSERT INTO userflag(userid, flag) VALUES (?1, ?2) ON CONFLICT DO NOTHING");
    s.bind(1, userId).bind(2, flag);
    return changedARow(s, [&] {
        return Status::failure(Code::Conflict, "user " + std::to_string(userId) + " has flag " + flag + " already");
    });
}

Status Store::removeFlag(std::int64_t userId, const std::string& flag) {
    Statement& s = cached("DELETE FROM userflag WHERE userid = ?1 AND flag = ?2");
    s.bind(1, userId).bind(2, flag);
    return changedARow(s, [&] {
        return Status::failure(Code::NotFound, "user " + std::to_string(userId) + " has no flag " + flag);
    });
}

Status Store::setPassword(std::int64_t userId, const std::string& password) {
    // Hashing comes first, so a password that cannot be hashed leaves the stored one as it was.
    const auto hash = hashPassword(password, options_.passwordCost);
    if (!hash) return Status::failure(Code::Internal, "Password: the password could not be hashed");
    Statement& s = cached("UPDATE \"user\" SET \"PasswordHash\" = ?1 WHERE id = ?2");
    s.bind(1, *hash).bind(2, userId);
    return changedARow(s, [&] { return noSuchRecord(userTable(), userId); });
}

Status Store::checkPassword(std::int64_t userId, const std::string& password) {
    Statement& s = cached("SELECT \"PasswordHash\" FROM \"user\" WHERE id = ?1");
    s.bind(1, userId);
    const Step step = s.step();
    std::optional<std::string> hash;
    // Copied out before the reset ends the row. A null hash and a missing user both leave this
    // empty and get the same NotFound.
    if (step == Step::Row && !s.isNull(0)) hash = s.text(0);
    s.reset();
    if (step == Step::Failed) return s.failure();
    if (!hash) return Status::failure(Code::NotFound, "user " + std::to_string(userId) + " has no password");
    if (!verifyPassword(*hash, password)) return Status::failure(Code::Invalid, "the password is not user " + std::to_string(userId) + "'s");
    return Status::success();
}

// ---------------------------------------------------------------- settings

Result<std::string> Store::setting(const std::string& name) {
    Statement& s = cached("SELECT value FROM settings WHERE name = ?1");
    s.bind(1, name);
    const Step step = s.step();
    std::string value;
    if (step == Step::Row) {
        // The value column may hold a number or a text. A stored 42 comes back as "42", and a null
        // as an empty text, which differs from the NotFound of a setting that has no row.
        const std::optional<FieldValue> v = s.variant(0);
        if (v && std::holds_alternative<std::int64_t>(*v)) value = std::to_string(std::get<std::int64_t>(*v));
        else if (v) value = std::get<std::string>(*v);
    }
    s.reset();
    if (step == Step::Failed) return s.failure();
    if (step == Step::Done) return Status::failure(Code::NotFound, "no setting " + name);
    return value;
}

Status Store::setSetting(const std::string& name, const FieldValue& value) {
    // Inserting and replacing in one statement leaves no gap between looking for the row and
    // writing it. Either way one row changes, so a count of zero means that something in the
    // database held the write back.
    Statement& s = cached("INSERT INTO settings(name, value) VALUES (?1, ?2) "
                          "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    s.bind(1, name).bindVariant(2, value);
    return changedARow(s, [&] { return nothingWritten("setting " + name); });
}

// ---------------------------------------------------------------- filling

Result<std::int64_t> Store::insertUser(const UserRow& row) {
    // The places are given out in this order: five fixed columns, the id if there is one, then the
    // fields. The binds below must follow it. With an id and two fields the id is ?6 and the
    // fields are ?7 and ?8; without an id they are ?6 and ?7.
    std::string columns = "first, middle, last, handle, \"PasswordHash\"";
    std::string params = "?1, ?2, ?3, ?4, ?5";
    int n = 5;
    std::vector<const FieldValue*> values;
    if (row.id != 0) {
        columns += ", id";
        params += ", ?" + std::to_string(++n);
    }
    for (const auto& [name, value] : row.fields) {
        const FieldDef* f = userTable().field(name);
        // Refuses a name the catalog lacks, a password, and a field whose column is not simply its
        // own name, as that one cannot be inserted into. The name put into the SQL is the
        // catalog's, not the caller's.
        if (!f || f->kind == FieldKind::Password || f->column != quoted(f->name))
            return Status::failure(Code::Invalid, "user: no field " + name);
        columns += ", " + quoted(f->name);
        params += ", ?" + std::to_string(++n);
        values.push_back(&value);
    }
    Statement& s = cached("INSERT INTO \"user\"(" + columns + ") VALUES (" + params + ") RETURNING id");
    if (!s.ok()) return s.failure();
    s.bind(1, row.first).bind(2, row.middle).bind(3, row.last).bind(4, row.handle);
    if (row.passwordHash) s.bind(5, *row.passwordHash); else s.bindNull(5);
    int i = 6;
    if (row.id != 0) s.bind(i++, row.id);
    for (const FieldValue* v : values) s.bind(i++, *v);
    return insertReturningId(s);
}

Result<std::int64_t> Store::insertCredit(const CreditRow& r) {
    // The number is sealed for the credit's id, so a credit without one gets
    // its id first and its number after.
    if (!r.number.empty()) {
        // The copy has no number, so the call below takes the other branch and goes no deeper.
        // writeField then seals the number for the id that came back.
        CreditRow first = r;
        first.number.clear();
        const Result<std::int64_t> id = insertCredit(first);
        if (!id) return id;
        const Status s = writeField(creditTable(), *id, *cardNumberField(), FieldValue(r.number));
        if (!s) {
            (void)deleteRecord(creditTable(), *id);  // the failure said is the first one
            return s;
        }
        return id;
    }
    Statement& s = cached(
        "INSERT INTO credit(\"ID\", \"UserID\", \"Amount\", \"Date\", \"Processed\", \"Expire\", \"Card\", "
        "\"Number\", \"Approval\", \"Item\", \"Holder\", \"Address\") "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) RETURNING \"ID\"");
    // An id of 0 means that the database is to choose one, so null is bound for it; RETURNING
    // tells which was chosen.
    if (r.id) s.bind(1, r.id); else s.bindNull(1);
    s.bind(2, r.userId).bind(3, std::int64_t{r.amount}).bind(4, std::int64_t{r.date}).bind(5, std::int64_t{r.processed});
    s.bind(6, std::int64_t{r.expire}).bind(7, r.card).bind(8, r.number).bind(9, r.approval).bind(10, r.item);
    s.bind(11, r.holder).bind(12, r.address);
    return insertReturningId(s);
}

Result<std::int64_t> Store::insertLog(const LogRow& r) {
    Statement& s = cached("INSERT INTO log(\"ID\", \"UserID\", \"Date\", \"Second\", \"Code\") "
                          "VALUES (?1, ?2, ?3, ?4, ?5) RETURNING \"ID\"");
    if (r.id) s.bind(1, r.id); else s.bindNull(1);
    s.bind(2, r.userId).bind(3, std::int64_t{r.date}).bind(4, std::int64_t{r.second}).bind(5, std::int64_t{r.code});
    return insertReturningId(s);
}

Result<std::int64_t> Store::insertMail(const MailRow& r) {
    Statement& s = cached("INSERT INTO mail(\"ID\", userid, fromid, sent, received, attach, subject, body) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) RETURNING \"ID\"");
    if (r.id) s.bind(1, r.id); else s.bindNull(1);
    s.bind(2, r.userId).bind(3, r.fromId).bind(4, std::int64_t{r.sent}).bind(5, std::int64_t{r.received});
    s.bind(6, r.attach).bind(7, r.subject).bind(8, r.body);
    return insertReturningId(s);
}

// The table numbers are the order in which finish() sends: 0 user, 1 userflag, 2 credit, 3 log, 4
// mail. The name and columns count only in the first call for a table, so later rows must give
// their values in the same order.
BulkInsert& Store::Loader::rows(int table, const char* name, const std::vector<std::string>& columns) {
    if (!tables_[table]) tables_[table] = store_->db_->bulkInsert(name, columns);
    return *tables_[table];
}

Status Store::Loader::ended(BulkInsert& rows) {
    // Sent about 1 MB at a time, every table in the order rows refer
    // to each other, so no row arrives before one it names.
    constexpr std::size_t kHeldMost = 1 << 20;
    Status s = rows.endRow();
    std::size_t held = 0;
    for (const auto& t : tables_) held += t ? t->held() : 0;
    // The sum over the tables decides, not the one just added to: 600 KB of users with 500 KB of
    // flags makes 1,126,400 bytes, above the limit of 1,048,576, and sends both.
    return s && held >= kHeldMost ? finish() : s;
}

// Has to be called after the last row as well, since ended() sends only when enough is held and
// the rest would stay unsent. The first table that fails stops the sending, so no later table goes
// out ahead of it.
Status Store::Loader::finish() {
    for (const auto& t : tables_)
        if (t)
            if (Status s = t->flush(); !s) return s;
    return Status::success();
}

Status Store::Loader::user(const UserRow& row) {
    if (row.id <= 0) return Status::failure(Code::Invalid, "user: a loaded row needs its id");
    // The first user fixes the columns for the whole load, because a bulk insert has one column
    // list for all its rows.
    if (!tables_[0]) {
        std::vector<std::string> columns = {"id", "first", "middle", "last", "handle", "PasswordHash"};
        for (const auto& [name, value] : row.fields) {
            const FieldDef* f = userTable().field(name);
            if (!f || f->kind == FieldKind::Password || f->column != quoted(f->name))
                return Status::failure(Code::Invalid, "user: no field " + name);
            columns.push_back(f->name);
            userFields_.push_back(name);
        }
        rows(0, "user", columns);
    }
    // The names must be the same and in the same order; values are added by position, so a
    // different order would put them in the wrong columns.
    const bool same = row.fields.size() == userFields_.size() &&
                      std::equal(row.fields.begin(), row.fields.end(), userFields_.begin(),
                                 [](const auto& field, const std::string& name) { return field.first == name; });
    if (!same) return Status::failure(Code::Invalid, "user " + std::to_string(row.id) + ": not the fields of the first user");
    BulkInsert& b = *tables_[0];
    b.number(row.id).text(row.first).text(row.middle).text(row.last).text(row.handle);
    if (row.passwordHash) b.text(*row.passwordHash);
    else b.null();
    for (const auto& field : row.fields) b.value(field.second);
    return ended(b);
}

Status Store::Loader::flag(std::int64_t seq, std::int64_t userId, const std::string& flag) {
    BulkInsert& b = rows(1, "userflag", {"seq", "userid", "flag"});
    b.number(seq).number(userId).text(flag);
    return ended(b);
}

Status Store::Loader::credit(const CreditRow& r) {
    if (r.id <= 0) return Status::failure(Code::Invalid, "credit: a loaded row needs its id");
    // Sealed before the row is begun, so a number that cannot be sealed does not leave half a row
    // in the bulk insert. An empty number stays empty and needs no key.
    const Result<std::string> number = store_->sealCardNumber(r.number, r.id);
    if (!number) return number.status().within("credit " + std::to_string(r.id) + ": ");
    BulkInsert& b = rows(2, "credit", {"ID", "UserID", "Amount", "Date", "Processed", "Expire", "Card", "Number",
                                       "Approval", "Item", "Holder", "Address"});
    b.number(r.id).number(r.userId).number(r.amount).number(r.date).number(r.processed).number(r.expire);
    b.text(r.card).text(*number).text(r.approval).text(r.item).text(r.holder).text(r.address);
    return ended(b);
}

Status Store::Loader::log(const LogRow& r) {
    if (r.id <= 0) return Status::failure(Code::Invalid, "log: a loaded row needs its id");
    BulkInsert& b = rows(3, "log", {"ID", "UserID", "Date", "Second", "Code"});
    b.number(r.id).number(r.userId).number(r.date).number(r.second).number(r.code);
    return ended(b);
}

Status Store::Loader::mail(const MailRow& r) {
    if (r.id <= 0) return Status::failure(Code::Invalid, "mail: a loaded row needs its id");
    BulkInsert& b = rows(4, "mail", {"ID", "userid", "fromid", "sent", "received", "attach", "subject", "body"});
    b.number(r.id).number(r.userId).number(r.fromId).number(r.sent).number(r.received);
    b.text(r.attach).text(r.subject).text(r.body);
    return ended(b);
}

Result<std::int64_t> Store::count(const TableDef& table) {
    // Counts the plain table and not sqlFrom, so nothing joined there can alter the number.
    Statement& s = cached("SELECT count(*) FROM " + quoted(table.sqlTable));
    Result<std::int64_t> n = s.step() == Step::Row ? Result<std::int64_t>(s.integer(0))
                                                   : s.failure().within(std::string(table.name) + ": ");
    s.reset();
    return n;
}

Result<std::int64_t> Store::largestKey(const TableDef& table) {
    Statement& s = cached("SELECT max(" + quoted(table.keyField) + ") FROM " + quoted(table.sqlTable));
    // max() over an empty table is a row with null, which is returned as 0.
    Result<std::int64_t> n = s.step() == Step::Row ? Result<std::int64_t>(s.isNull(0) ? 0 : s.integer(0))
                                                   : s.failure().within(std::string(table.name) + ": ");
    s.reset();
    return n;
}

}  // namespace bbs::store

// ---------------------------------------------------------------- card numbers

namespace bbs::store {

// The text returned points into clear_, so it holds until the next call on this Row or the end of
// the Row. Without a store the stored text is given as it is, sealed or not.
std::string_view Row::cardNumber() const {
    // One that cannot be read shows empty; the screen that shows it says why (cardNumberStatus).
    clear_ = store_ ? store_->openCardNumber(s_.text(cardField_), key()).value_or(std::string()) : s_.text(cardField_);
    return clear_;
}

Result<std::string> Store::openCardNumber(const std::string& stored, std::int64_t creditId) const {
    if (stored.empty() || !isSealed(stored)) return stored;  // clear only before the one-time sealing
    if (!cardKey_) return cardProblem_;
    // The credit id takes part in the opening, so a sealed text copied to another credit fails
    // even with the right key.
    std::optional<std::string> number = cardKey_->open(stored, creditId);
    if (!number)
        return Status::failure(Code::Internal, "credit " + std::to_string(creditId) +
                                                   ": the card number fails its check (changed outside Velloran, or "
                                                   "taken from another credit), so it is shown empty; type it again or "
                                                   "restore the database from a backup");
    return std::move(*number);
}

std::vector<std::string> Store::startMessages() const {
    std::vector<std::string> out;
    if (readOnly()) out.push_back(path_ + " is read-only here: browsing works, nothing can be saved");
    out.insert(out.end(), notices_.begin(), notices_.end());
    // cardProblem_ is a Status and so is true while there is no problem; its message is added only
    // when there is one.
    if (!cardProblem_) out.push_back(cardProblem_.message);
    return out;
}

Status Store::cardNumberStatus(std::int64_t creditId) {
    Statement& s = cached("SELECT \"Number\" FROM credit WHERE \"ID\" = ?1");
    s.bind(1, creditId);
    const Step step = s.step();
    // A credit that does not exist, or has no number, counts as an empty number, and that opens
    // without a key.
    const std::string stored = step == Step::Row ? s.text(0) : std::string();
    s.reset();
    if (step == Step::Failed) return s.failure();
    const Result<std::string> number = openCardNumber(stored, creditId);
    return number ? Status::success() : number.status();
}

Result<std::string> Store::sealCardNumber(const std::string& number, std::int64_t creditId) {
    // Empty numbers are stored unsealed. A number can therefore be cleared without a key, and the
    // sealing passes below can skip these rows by looking for Number <> ''.
    if (number.empty()) return number;
    if (!cardKey_) return cardProblem_.within("Number: ");
    return cardKey_->seal(number, creditId);
}

// Needs a transaction begun by the caller, since the numbers and the check must be committed
// together. The clear numbers are all read before the first update, so the table is not changed
// under an open read. Those already sealed are left alone.
Status Store::sealClearNumbers(const CardKey& key) {
    std::vector<std::pair<std::int64_t, std::string>> clear;
    {
        Statement& s = cached("SELECT \"ID\", \"Number\" FROM credit WHERE \"Number\" <> '' ORDER BY \"ID\"");
        Step step;
        while ((step = s.step()) == Step::Row)
            if (!isSealed(s.text(1))) clear.emplace_back(s.integer(0), s.text(1));
        s.reset();
        // Numbers not read would stay clear under a check that says all are sealed.
        if (step == Step::Failed) return s.failure();
    }
    Statement& u = cached("UPDATE credit SET \"Number\" = ?1 WHERE \"ID\" = ?2");
    for (auto& [id, number] : clear) {
        u.bind(1, key.seal(number, id)).bind(2, id);
        // An ordinary memset on memory that is not read again may be left out when compiling;
        // sodium_memzero is not.
        sodium_memzero(number.data(), number.size());
        if (!u.run()) return u.failure();
    }
    // Written even when there was nothing to seal, so a new database is bound to its key from the
    // start and later openings skip the search.
    Status s = setSetting(kKeyCheckSetting, FieldValue(key.check()));
    if (s && !clear.empty())
        notices_.push_back(std::to_string(clear.size()) + " card numbers are now encrypted at rest with the key " +
                           keyFile_ + " (keep it apart from the database, and back it up: without it they are lost)");
    return s;
}

// Ends in one of three ways. cardKey_ is set and numbers work; or cardProblem_ says why they do
// not, and the store still opens for everything else; or a failure stops the opening, when the
// check cannot be read, a new key cannot be saved or the sealing fails. Whether the stored check
// is there decides between finding the key that fits it and setting up a key for the first time.
Status Store::setUpCardKey() {
    keyFile_ = options_.keyFile.empty() ? keyFileFor(path_) : options_.keyFile;
    const Result<std::string> stored = setting(kKeyCheckSetting);
    if (!stored && stored.code() != Code::NotFound) return stored.status().within("the card key's check cannot be read: ");
    const std::optional<std::string> check = stored ? std::optional<std::string>(*stored) : std::nullopt;
    // False also when there is no check yet, so a key can only fit a database that has been
    // sealed.
    const auto fits = [&](const CardKey& k) { return check && !check->empty() && k.check() == *check; };
    const Status noKeyNamed = Status::failure(
        Code::NotFound, "no card key file is named for this database (give --key FILE or VELLORAN_KEY_FILE)");
    std::optional<CardKey> key;
    if (keyFile_.empty()) {
        // A private database in memory keeps a key of its own; a PostgreSQL
        // target without a named key file reads no numbers.
        if (path_ == ":memory:") key = CardKey::generate();
    } else if (::access(keyFile_.c_str(), F_OK) == 0) {
        // A file that is there but cannot be loaded becomes cardProblem_. That also keeps the code
        // further down from making a new key in its place.
        Result<CardKey> loaded = CardKey::load(keyFile_);
        if (loaded) key = loaded.take();
        else cardProblem_ = loaded.status();
    }
    // A key change that committed but did not get its new key into place finishes here.
    const std::string pending = keyFile_ + ".new";
    // rekey() commits first and renames the key file after. If it was stopped between the two, the
    // stored check belongs to the key in ".new". That file is taken only when it fits the check;
    // one left from a change that did not commit stays where it is.
    if (!keyFile_.empty() && check && (!key || !fits(*key)) && ::access(pending.c_str(), F_OK) == 0) {
        Result<CardKey> fresh = CardKey::load(pending);
        if (fresh && fits(*fresh) && ::rename(pending.c_str(), keyFile_.c_str()) == 0) {
            key = fresh.take();
            cardProblem_ = Status::success();
            notices_.push_back("the key change was finished: " + keyFile_ + " holds the new key");
        }
    }
    if (check && !check->empty()) {
        sealed_ = true;
        if (key && fits(*key)) {
            cardKey_ = key;
        } else if (cardProblem_) {
            // Only reached while no load has failed, so a message saying why the file could not be
            // loaded is kept and not written over by these more general ones.
            cardProblem_ = keyFile_.empty() ? noKeyNamed
                           : key ? Status::failure(Code::Invalid, "the card key " + keyFile_ + " is not this database's key")
                                 : Status::failure(Code::NotFound, "the card key " + keyFile_ + " is missing");
        }
        // Where no key file is named, the first half already says how to name one.
        if (!cardKey_)
            cardProblem_.message += keyFile_.empty() ? ": card numbers are shown empty and cannot be saved"
                                                     : ": card numbers are shown empty and cannot be saved; put the "
                                                       "database's key file there, or name it with --key FILE";
        // The check is written with the sealing, so its numbers are sealed
        // already: no scan of the credits at every start.
        return Status::success();
    } else {
        // A new database, or one written before numbers were sealed: it gets its key now.
        if (readOnly()) {
            // Numbers still clear can be read in this state, because openCardNumber returns an
            // unsealed text without asking for a key.
            cardProblem_ = Status::failure(Code::Invalid, "the database is read-only here, so its card numbers cannot be sealed yet");
            return Status::success();
        }
        // A key is made only when the named file is not there; with a load problem the file exists
        // and must stay. It is saved before any number is sealed, so no number depends on a key
        // that exists in memory alone.
        if (!key && !keyFile_.empty() && cardProblem_) {
            key = CardKey::generate();
            if (Status s = key->save(keyFile_); !s) return s.within("the card key cannot be made: ");
        }
        if (!key) {
            if (cardProblem_) cardProblem_ = noKeyNamed;
            cardProblem_.message += ": card numbers are shown empty and cannot be saved";
            return Status::success();
        }
        cardKey_ = key;
    }
    // Clear numbers (an earlier version, or another program) are sealed once, in one transaction.
    auto tx = begin();
    if (!tx) return tx.status().within("card numbers not encrypted: ");
    Status s = sealClearNumbers(*cardKey_);
    // If either step failed, tx is rolled back as it goes out of scope: the numbers stay clear, no
    // check is stored, and the next opening tries again.
    if (s) s = tx->commit();
    sealed_ = s.ok();
    return s ? s : s.within("card numbers not encrypted: ");
}

// Seals every card number again under a new key. The order is what protects the numbers: save the
// new key as ".new", change the numbers and the check in one transaction, commit, and only then
// swap the key files. Stopped before the commit, the database still fits the old key file; stopped
// after it, setUpCardKey finishes the swap at the next opening.
Status Store::rekey() {
    if (!cardKey_) return cardProblem_ ? Status::failure(Code::NotFound, "there is no card key") : cardProblem_;
    if (keyFile_.empty()) return Status::failure(Code::NotFound, "no card key file is named for this database");
    const CardKey fresh = CardKey::generate();
    const std::string pending = keyFile_ + ".new";
    // Left by an earlier try that did not get through. setUpCardKey has already taken it into use
    // if it was the one that fits.
    std::remove(pending.c_str());
    // The new key is on disk before the database depends on it.
    if (Status s = fresh.save(pending); !s) return s;
    auto tx = begin();
    if (!tx) {
        std::remove(pending.c_str());
        return tx.status();
    }
    std::vector<std::pair<std::int64_t, std::string>> sealed;
    {
        // Read within the write transaction, so no number can be saved under the old key by
        // another store between this list and the commit.
        Statement& s = cached("SELECT \"ID\", \"Number\" FROM credit WHERE \"Number\" <> '' ORDER BY \"ID\"");
        Step step;
        while ((step = s.step()) == Step::Row) sealed.emplace_back(s.integer(0), s.text(1));
        s.reset();
        // Numbers not read would stay under the old key, which the check no longer names.
        if (step == Step::Failed) {
            std::remove(pending.c_str());
            return s.failure().within("nothing changed: ");
        }
    }
    Status s = Status::success();
    Statement& u = cached("UPDATE credit SET \"Number\" = ?1 WHERE \"ID\" = ?2");
    for (const auto& [id, value] : sealed) {
        // A number that another program stored clear is sealed along with the rest. One that does
        // not open stops the whole change, since under the new key it would be lost for good.
        std::optional<std::string> number = isSealed(value) ? cardKey_->open(value, id) : value;
        if (!number) {
            s = Status::failure(Code::Internal, "credit " + std::to_string(id) + ": the card number fails its check; nothing changed");
            break;
        }
        u.bind(1, fresh.seal(*number, id)).bind(2, id);
        sodium_memzero(number->data(), number->size());
        if (!u.run()) {
            s = u.failure();
            break;
        }
    }
    if (s) s = setSetting(kKeyCheckSetting, FieldValue(fresh.check()));
    if (s) s = tx->commit();
    // Every failure since the reading meets here: the new key's file goes, and tx rolls back any
    // updates on return.
    if (!s) {
        std::remove(pending.c_str());
        return s;
    }
    // Committed: the old key is kept beside for older backups, the new one takes its place.
    const std::string old = keyFile_ + ".old";
    // The link needs a free name, so only the last key before this one is kept.
    std::remove(old.c_str());
    // A link and not a rename for the old key: keyFile_ exists the whole time, and the rename then
    // replaces it in one step with the new one.
    if (::link(keyFile_.c_str(), old.c_str()) != 0 || ::rename(pending.c_str(), keyFile_.c_str()) != 0)
        return Status::failure(Code::Internal, "the numbers are sealed with the new key in " + pending +
                               ", but it could not replace " + keyFile_ + "; move it there by hand");
    // Numbers opened or sealed through this store use the new key from here on.
    cardKey_ = fresh;
    return Status::success(std::to_string(sealed.size()) + " card numbers encrypted with a new key in " + keyFile_ +
                            " (the old key is kept in " + old + " for older backups)");
}

}  // namespace bbs::store

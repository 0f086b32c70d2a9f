/*
 * Holds the SQL text that builds the BBS database and brings an older one up to date, as a pair of
 * scripts for each version, one an engine. Nothing is run here: migrations() lists the pairs by
 * number for its caller. The scripts lean on each other and must run in ascending order: 2 adds a
 * row to the settings table of 1, 3 and 4 add columns to the journal of 2, and PostgreSQL's 5
 * replaces triggers that 1 and 2 made. The value tags in PostgreSQL's settings rows must match
 * what postgres.cpp writes and reads.
 */
#include "bbs/store/migrations.h"

namespace bbs::store {

// Empty numbers, money and dates hold the lowest 16- or 32-bit value.
static const char* const kSchema1Sqlite = R"SQL(
CREATE TABLE "user" (
    id              INTEGER PRIMARY KEY,
    first           TEXT NOT NULL DEFAULT '',
    middle          TEXT NOT NULL DEFAULT '',
    last            TEXT NOT NULL DEFAULT '',
    handle          TEXT NOT NULL DEFAULT '',
    PasswordHash    TEXT,
    BytesUploaded   INTEGER NOT NULL DEFAULT 0,
    FilesUploaded   INTEGER NOT NULL DEFAULT 0,
    BytesDownloaded INTEGER NOT NULL DEFAULT 0,
    FilesDownloaded INTEGER NOT NULL DEFAULT 0,
    Balance         INTEGER NOT NULL DEFAULT -2147483648,
    TotalRevenue    INTEGER NOT NULL DEFAULT 0,
    LastCall        INTEGER NOT NULL DEFAULT -2147483648,
    TotalCalls      INTEGER NOT NULL DEFAULT 0,
    DayByteLeft     INTEGER NOT NULL DEFAULT -2147483648,
    WeekByteLeft    INTEGER NOT NULL DEFAULT -2147483648,
    MonthByteLeft   INTEGER NOT NULL DEFAULT -2147483648,
    PermByte        INTEGER NOT NULL DEFAULT -2147483648,
    DayTimeLeft     INTEGER NOT NULL DEFAULT -32768,
    WeekTimeLeft    INTEGER NOT NULL DEFAULT -32768,
    MonthTimeLeft   INTEGER NOT NULL DEFAULT -32768,
    PermTime        INTEGER NOT NULL DEFAULT -2147483648,
    FirstCall       INTEGER NOT NULL DEFAULT -2147483648,
    expiration      INTEGER NOT NULL DEFAULT -2147483648,
    CallByte        INTEGER NOT NULL DEFAULT -2147483648,
    DayByte         INTEGER NOT NULL DEFAULT -2147483648,
    WeekByte        INTEGER NOT NULL DEFAULT -2147483648,
    MonthByte       INTEGER NOT NULL DEFAULT -2147483648,
    CallTime        INTEGER NOT NULL DEFAULT -32768,
    DayTime         INTEGER NOT NULL DEFAULT -32768,
    WeekTime        INTEGER NOT NULL DEFAULT -32768,
    MonthTime       INTEGER NOT NULL DEFAULT -32768,
    birth           INTEGER NOT NULL DEFAULT -2147483648,
    OtherMail       INTEGER NOT NULL DEFAULT -2147483648,
    Title           TEXT NOT NULL DEFAULT '',
    Position        TEXT NOT NULL DEFAULT '',
    Company         TEXT NOT NULL DEFAULT '',
    Address1        TEXT NOT NULL DEFAULT '',
    Address2        TEXT NOT NULL DEFAULT '',
    City            TEXT NOT NULL DEFAULT '',
    State           TEXT NOT NULL DEFAULT '',
    Country         TEXT NOT NULL DEFAULT '',
    Postal          TEXT NOT NULL DEFAULT '',
    PhoneHome       TEXT NOT NULL DEFAULT '',
    PhoneWork       TEXT NOT NULL DEFAULT '',
    PhoneFax        TEXT NOT NULL DEFAULT '',
    PhoneBBS        TEXT NOT NULL DEFAULT '',
    FirstCallFrom   TEXT NOT NULL DEFAULT '',
    LastCallFrom    TEXT NOT NULL DEFAULT '',
    LocalNet        TEXT NOT NULL DEFAULT '',
    NetID           TEXT NOT NULL DEFAULT ''
);

CREATE TABLE userflag (
    seq    INTEGER PRIMARY KEY,
    userid INTEGER NOT NULL REFERENCES "user"(id) ON DELETE CASCADE,
    flag   TEXT NOT NULL,
    UNIQUE (userid, flag)
);

CREATE TABLE credit (
    ID        INTEGER PRIMARY KEY,
    UserID    INTEGER NOT NULL REFERENCES "user"(id) ON DELETE CASCADE,
    Amount    INTEGER NOT NULL DEFAULT -2147483648,
    Date      INTEGER NOT NULL DEFAULT -2147483648,
    Processed INTEGER NOT NULL DEFAULT -2147483648,
    Expire    INTEGER NOT NULL DEFAULT -2147483648,
    Card      TEXT NOT NULL DEFAULT '',
    Number    TEXT NOT NULL DEFAULT '',
    Approval  TEXT NOT NULL DEFAULT '',
    Item      TEXT NOT NULL DEFAULT '',
    Holder    TEXT NOT NULL DEFAULT '',
    Address   TEXT NOT NULL DEFAULT ''
);
CREATE INDEX credit_by_user ON credit(UserID);

CREATE TABLE log (
    ID     INTEGER PRIMARY KEY,
    UserID INTEGER NOT NULL REFERENCES "user"(id) ON DELETE CASCADE,
    Date   INTEGER NOT NULL DEFAULT -2147483648,
    Second INTEGER NOT NULL DEFAULT 0,
    Code   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX log_by_user ON log(UserID);

CREATE TABLE mail (
    ID       INTEGER PRIMARY KEY,
    userid   INTEGER NOT NULL REFERENCES "user"(id) ON DELETE CASCADE,
    fromid   INTEGER NOT NULL DEFAULT 0,
    sent     INTEGER NOT NULL DEFAULT -2147483648,
    received INTEGER NOT NULL DEFAULT -2147483648,
    attach   TEXT NOT NULL DEFAULT '',
    subject  TEXT NOT NULL DEFAULT '',
    body     TEXT NOT NULL DEFAULT ''
);
CREATE INDEX mail_by_user ON mail(userid);

CREATE TABLE settings (
    name  TEXT PRIMARY KEY,
    value
) WITHOUT ROWID;

INSERT INTO settings(name, value) VALUES
    ('SystemName', 'Velloran BBS'),
    ('CreditCards', 'VISA,MasterCard,Discover'),
    ('SysopMailTopic', 'Sysop'),
    ('ScreenDirectory', 'screens'),
    ('UserDirectory', 'users'),
    ('PreviewCharge', 10),
    ('AdultAge', 18),
    ('MinimumTime', 5),
    ('ChargePartial', 0),
    ('StopClockUpload', 1),
    ('CreditUploadsNow', 0),
    ('NoAttachments', 0),
    ('AllowHandles', 1);
)SQL";

// The change journal (journal.h). Values keep their type: integers or texts.
static const char* const kSchema2Sqlite = R"SQL(
CREATE TABLE journal (
    id           INTEGER PRIMARY KEY,
    at_time      INTEGER NOT NULL,
    instance     INTEGER NOT NULL DEFAULT 0,
    os_user      TEXT NOT NULL DEFAULT '',
    action       TEXT NOT NULL,
    tbl          TEXT NOT NULL,
    record       INTEGER NOT NULL DEFAULT 0,
    owner        INTEGER NOT NULL DEFAULT 0,
    field        TEXT NOT NULL DEFAULT '',
    before_value,
    after_value,
    secret       INTEGER NOT NULL DEFAULT 0,
    undoes       INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX journal_by_time ON journal(at_time);
CREATE INDEX journal_by_record ON journal(tbl, record);
CREATE INDEX journal_by_owner ON journal(owner);

-- A deleted record, column by column, kept with the entry of its delete.
CREATE TABLE journal_kept (
    entry INTEGER NOT NULL REFERENCES journal(id) ON DELETE CASCADE,
    seq   INTEGER NOT NULL,
    name  TEXT NOT NULL,
    value,
    PRIMARY KEY (entry, seq)
) WITHOUT ROWID;

INSERT INTO settings(name, value) VALUES ('HistoryDays', 365);
)SQL";


// PostgreSQL: the same tables, columns and defaults. Integers are bigint as
// SQLite's are 64-bit; names of mixed case are quoted so they keep their
// case. A row inserted without its id gets the highest id plus one, as an
// SQLite rowid does, so both engines number records alike (writers take the
// store's write lock, so two never pick the same). Columns without a type in
// SQLite (a setting's value, a journal value) hold text here that starts
// with the value's kind: 'i' and the digits of an integer, or 't' and a text.
static const char* const kSchema1Postgres = R"SQL(
CREATE FUNCTION next_row_id() RETURNS trigger LANGUAGE plpgsql AS $f$
DECLARE
    n bigint;
BEGIN
    IF (to_jsonb(NEW) ->> TG_ARGV[0]) IS NULL THEN
        EXECUTE format('SELECT coalesce(max(%I), 0) + 1 FROM %I.%I', TG_ARGV[0], TG_TABLE_SCHEMA, TG_TABLE_NAME) INTO n;
        NEW := jsonb_populate_record(NEW, jsonb_build_object(TG_ARGV[0], n));
    END IF;
    RETURN NEW;
END
$f$;

CREATE TABLE "user" (
    id                BIGINT PRIMARY KEY,
    first             TEXT NOT NULL DEFAULT '',
    middle            TEXT NOT NULL DEFAULT '',
    last              TEXT NOT NULL DEFAULT '',
    handle            TEXT NOT NULL DEFAULT '',
    "PasswordHash"    TEXT,
    "BytesUploaded"   BIGINT NOT NULL DEFAULT 0,
    "FilesUploaded"   BIGINT NOT NULL DEFAULT 0,
    "BytesDownloaded" BIGINT NOT NULL DEFAULT 0,
    "FilesDownloaded" BIGINT NOT NULL DEFAULT 0,
    "Balance"         BIGINT NOT NULL DEFAULT -2147483648,
    "TotalRevenue"    BIGINT NOT NULL DEFAULT 0,
    "LastCall"        BIGINT NOT NULL DEFAULT -2147483648,
    "TotalCalls"      BIGINT NOT NULL DEFAULT 0,
    "DayByteLeft"     BIGINT NOT NULL DEFAULT -2147483648,
    "WeekByteLeft"    BIGINT NOT NULL DEFAULT -2147483648,
    "MonthByteLeft"   BIGINT NOT NULL DEFAULT -2147483648,
    "PermByte"        BIGINT NOT NULL DEFAULT -2147483648,
    "DayTimeLeft"     BIGINT NOT NULL DEFAULT -32768,
    "WeekTimeLeft"    BIGINT NOT NULL DEFAULT -32768,
    "MonthTimeLeft"   BIGINT NOT NULL DEFAULT -32768,
    "PermTime"        BIGINT NOT NULL DEFAULT -2147483648,
    "FirstCall"       BIGINT NOT NULL DEFAULT -2147483648,
    expiration        BIGINT NOT NULL DEFAULT -2147483648,
    "CallByte"        BIGINT NOT NULL DEFAULT -2147483648,
    "DayByte"         BIGINT NOT NULL DEFAULT -2147483648,
    "WeekByte"        BIGINT NOT NULL DEFAULT -2147483648,
    "MonthByte"       BIGINT NOT NULL DEFAULT -2147483648,
    "CallTime"        BIGINT NOT NULL DEFAULT -32768,
    "DayTime"         BIGINT NOT NULL DEFAULT -32768,
    "WeekTime"        BIGINT NOT NULL DEFAULT -32768,
    "MonthTime"       BIGINT NOT NULL DEFAULT -32768,
    birth             BIGINT NOT NULL DEFAULT -2147483648,
    "OtherMail"       BIGINT NOT NULL DEFAULT -2147483648,
    "Title"           TEXT NOT NULL DEFAULT '',
    "Position"        TEXT NOT NULL DEFAULT '',
    "Company"         TEXT NOT NULL DEFAULT '',
    "Address1"        TEXT NOT NULL DEFAULT '',
    "Address2"        TEXT NOT NULL DEFAULT '',
    "City"            TEXT NOT NULL DEFAULT '',
    "State"           TEXT NOT NULL DEFAULT '',
    "Country"         TEXT NOT NULL DEFAULT '',
    "Postal"          TEXT NOT NULL DEFAULT '',
    "PhoneHome"       TEXT NOT NULL DEFAULT '',
    "PhoneWork"       TEXT NOT NULL DEFAULT '',
    "PhoneFax"        TEXT NOT NULL DEFAULT '',
    "PhoneBBS"        TEXT NOT NULL DEFAULT '',
    "FirstCallFrom"   TEXT NOT NULL DEFAULT '',
    "LastCallFrom"    TEXT NOT NULL DEFAULT '',
    "LocalNet"        TEXT NOT NULL DEFAULT '',
    "NetID"           TEXT NOT NULL DEFAULT ''
);
CREATE TRIGGER user_next_id BEFORE INSERT ON "user" FOR EACH ROW EXECUTE FUNCTION next_row_id('id');

CREATE TABLE userflag (
    seq    BIGINT PRIMARY KEY,
    userid BIGINT NOT NULL REFERENCES "user"(id) ON DELETE CASCADE,
    flag   TEXT NOT NULL,
    UNIQUE (userid, flag)
);
CREATE TRIGGER userflag_next_id BEFORE INSERT ON userflag FOR EACH ROW EXECUTE FUNCTION next_row_id('seq');

CREATE TABLE credit (
    "ID"        BIGINT PRIMARY KEY,
    "UserID"    BIGINT NOT NULL REFERENCES "user"(id) ON DELETE CASCADE,
    "Amount"    BIGINT NOT NULL DEFAULT -2147483648,
    "Date"      BIGINT NOT NULL DEFAULT -2147483648,
    "Processed" BIGINT NOT NULL DEFAULT -2147483648,
    "Expire"    BIGINT NOT NULL DEFAULT -2147483648,
    "Card"      TEXT NOT NULL DEFAULT '',
    "Number"    TEXT NOT NULL DEFAULT '',
    "Approval"  TEXT NOT NULL DEFAULT '',
    "Item"      TEXT NOT NULL DEFAULT '',
    "Holder"    TEXT NOT NULL DEFAULT '',
    "Address"   TEXT NOT NULL DEFAULT ''
);
CREATE INDEX credit_by_user ON credit("UserID");
CREATE TRIGGER credit_next_id BEFORE INSERT ON credit FOR EACH ROW EXECUTE FUNCTION next_row_id('ID');

CREATE TABLE log (
    "ID"     BIGINT PRIMARY KEY,
    "UserID" BIGINT NOT NULL REFERENCES "user"(id) ON DELETE CASCADE,
    "Date"   BIGINT NOT NULL DEFAULT -2147483648,
    "Second" BIGINT NOT NULL DEFAULT 0,
    "Code"   BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX log_by_user ON log("UserID");
CREATE TRIGGER log_next_id BEFORE INSERT ON log FOR EACH ROW EXECUTE FUNCTION next_row_id('ID');

CREATE TABLE mail (
    "ID"     BIGINT PRIMARY KEY,
    userid   BIGINT NOT NULL REFERENCES "user"(id) ON DELETE CASCADE,
    fromid   BIGINT NOT NULL DEFAULT 0,
    sent     BIGINT NOT NULL DEFAULT -2147483648,
    received BIGINT NOT NULL DEFAULT -2147483648,
    attach   TEXT NOT NULL DEFAULT '',
    subject  TEXT NOT NULL DEFAULT '',
    body     TEXT NOT NULL DEFAULT ''
);
CREATE INDEX mail_by_user ON mail(userid);
CREATE TRIGGER mail_next_id BEFORE INSERT ON mail FOR EACH ROW EXECUTE FUNCTION next_row_id('ID');

CREATE TABLE settings (
    name  TEXT PRIMARY KEY,
    value TEXT
);

INSERT INTO settings(name, value) VALUES
    ('SystemName', 'tVelloran BBS'),
    ('CreditCards', 'tVISA,MasterCard,Discover'),
    ('SysopMailTopic', 'tSysop'),
    ('ScreenDirectory', 'tscreens'),
    ('UserDirectory', 'tusers'),
    ('PreviewCharge', 'i10'),
    ('AdultAge', 'i18'),
    ('MinimumTime', 'i5'),
    ('ChargePartial', 'i0'),
    ('StopClockUpload', 'i1'),
    ('CreditUploadsNow', 'i0'),
    ('NoAttachments', 'i0'),
    ('AllowHandles', 'i1');
)SQL";

// Needs version 1: the journal's trigger calls its next_row_id(), and the last statement adds to
// its settings. In an empty journal max(id) is null, so coalesce makes the first id 0 + 1 = 1;
// after 7 comes 8. journal_kept has no such trigger, so a writer must give both entry and seq. Its
// rows go when their journal entry goes, but tbl and record are plain values without a foreign
// key, so an entry outlives the record it names. PgStatement::variant() turns 'i365' into the
// integer 365; a bare '365' would come back as a text.
static const char* const kSchema2Postgres = R"SQL(
CREATE TABLE journal (
    id           BIGINT PRIMARY KEY,
    at_time      BIGINT NOT NULL,
    instance     BIGINT NOT NULL DEFAULT 0,
    os_user      TEXT NOT NULL DEFAULT '',
    action       TEXT NOT NULL,
    tbl          TEXT NOT NULL,
    record       BIGINT NOT NULL DEFAULT 0,
    owner        BIGINT NOT NULL DEFAULT 0,
    field        TEXT NOT NULL DEFAULT '',
    before_value TEXT,
    after_value  TEXT,
    secret       BIGINT NOT NULL DEFAULT 0,
    undoes       BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX journal_by_time ON journal(at_time);
CREATE INDEX journal_by_record ON journal(tbl, record);
CREATE INDEX journal_by_owner ON journal(owner);
CREATE TRIGGER journal_next_id BEFORE INSERT ON journal FOR EACH ROW EXECUTE FUNCTION next_row_id('id');

CREATE TABLE journal_kept (
    entry BIGINT NOT NULL REFERENCES journal(id) ON DELETE CASCADE,
    seq   BIGINT NOT NULL,
    name  TEXT NOT NULL,
    value TEXT,
    PRIMARY KEY (entry, seq)
);

INSERT INTO settings(name, value) VALUES ('HistoryDays', 'i365');
)SQL";

// Sysop accounts for the browser console (names compare without ASCII case),
// and the sysop behind each change.
static const char* const kSchema3Sqlite = R"SQL(
CREATE TABLE sysop (
    name     TEXT PRIMARY KEY,
    hash     TEXT NOT NULL,
    created  INTEGER NOT NULL
);
CREATE UNIQUE INDEX sysop_by_folded_name ON sysop(lower(name));
ALTER TABLE journal ADD COLUMN sysop TEXT NOT NULL DEFAULT '';
)SQL";

// The primary key alone would let "Ann" and "ANN" be two accounts; the unique index on lower(name)
// refuses the second, and Connection::classify() reports that as Code::Conflict. A lookup has to
// compare lower(name) to match in the same way and to use that index. hash and created have no
// default, so an insert must give both. The column added to journal does need its default:
// PostgreSQL refuses a new NOT NULL column without one when the table already has rows, and the
// entries written before get ''. It is no foreign key, so deleting an account leaves its entries
// as they are.
static const char* const kSchema3Postgres = R"SQL(
CREATE TABLE sysop (
    name     TEXT PRIMARY KEY,
    hash     TEXT NOT NULL,
    created  BIGINT NOT NULL
);
CREATE UNIQUE INDEX sysop_by_folded_name ON sysop(lower(name));
ALTER TABLE journal ADD COLUMN sysop TEXT NOT NULL DEFAULT '';
)SQL";

// The process behind each change, so two sysops under one operating-system
// user are told apart.
static const char* const kSchema4Sqlite = R"SQL(
ALTER TABLE journal ADD COLUMN pid INTEGER NOT NULL DEFAULT 0;
)SQL";
// Entries written before this version get pid 0, so 0 stands for a process that was not recorded.
// The default also lets an INSERT that does not name the column go on working. Both engines put an
// added column last, so pid follows sysop in each, and code that reads columns by position finds
// the same order. BIGINT matches the other whole numbers here, and PgStatement::kind() reports it
// as an integer. An operating system can give a process number out again later, so equal pids far
// apart in time need not be the same process.
static const char* const kSchema4Postgres = R"SQL(
ALTER TABLE journal ADD COLUMN pid BIGINT NOT NULL DEFAULT 0;
)SQL";

// The numbering trigger runs only for a row inserted without its id: the
// store gives the ids of the journal's entries (and COPY those of loaded
// rows), and the trigger's look at the row costs more than the insert.
static const char* const kSchema5Sqlite = "";
// Each trigger is dropped first because its name is still taken on that table. WHEN is tested
// before the function is called, so a row that brings its id skips the to_jsonb() of the whole
// row. With a highest ID of 41, a row without one gets 42; a row given 100 keeps it, and the next
// without gets 101. The column in WHEN and the function's argument must name the same key, and
// "ID" needs its quotes, as a bare ID folds to id. A null key gets this far because BEFORE
// triggers run ahead of the NOT NULL check.
static const char* const kSchema5Postgres = R"SQL(
DROP TRIGGER user_next_id ON "user";
CREATE TRIGGER user_next_id BEFORE INSERT ON "user" FOR EACH ROW WHEN (NEW.id IS NULL) EXECUTE FUNCTION next_row_id('id');
DROP TRIGGER userflag_next_id ON userflag;
CREATE TRIGGER userflag_next_id BEFORE INSERT ON userflag FOR EACH ROW WHEN (NEW.seq IS NULL) EXECUTE FUNCTION next_row_id('seq');
DROP TRIGGER credit_next_id ON credit;
CREATE TRIGGER credit_next_id BEFORE INSERT ON credit FOR EACH ROW WHEN (NEW."ID" IS NULL) EXECUTE FUNCTION next_row_id('ID');
DROP TRIGGER log_next_id ON log;
CREATE TRIGGER log_next_id BEFORE INSERT ON log FOR EACH ROW WHEN (NEW."ID" IS NULL) EXECUTE FUNCTION next_row_id('ID');
DROP TRIGGER mail_next_id ON mail;
CREATE TRIGGER mail_next_id BEFORE INSERT ON mail FOR EACH ROW WHEN (NEW."ID" IS NULL) EXECUTE FUNCTION next_row_id('ID');
DROP TRIGGER journal_next_id ON journal;
CREATE TRIGGER journal_next_id BEFORE INSERT ON journal FOR EACH ROW WHEN (NEW.id IS NULL) EXECUTE FUNCTION next_row_id('id');
)SQL";

// Gives the whole list whatever the state of the database; choosing what to run is up to the
// caller, who compares each version with the one the database holds. PgBackend::schemaVersion()
// returns 0 for a database without a schema_version table, so there all the entries apply, while
// one at version 3 needs just 4 and 5. A script creates its tables without IF NOT EXISTS, so
// running version 1, 2 or 3 a second time fails on the first table. The number therefore has to be
// stored in the same transaction as the script's changes, or a crash between the two would leave
// them at odds.
const std::vector<Migration>& migrations() {
    // Keep the versions rising by one from 1, so that the last entry is the newest schema and a
    // caller can walk the list from front to back. Within an entry the order is number, SQLite
    // text, PostgreSQL text. Both texts are const char*, so the compiler accepts them swapped, and
    // the mistake shows only when an engine is given the other's SQL: SQLite, for one, has no
    // CREATE FUNCTION. Version 5 changes triggers that only the PostgreSQL scripts create, yet it
    // is listed for both engines, so that a version number means the same schema on either.
    static const std::vector<Migration> list = {
        {1, kSchema1Sqlite, kSchema1Postgres},
        {2, kSchema2Sqlite, kSchema2Postgres},
        {3, kSchema3Sqlite, kSchema3Postgres},
        {4, kSchema4Sqlite, kSchema4Postgres},
        {5, kSchema5Sqlite, kSchema5Postgres},
    };
    // The list is built on the first call, which C++ makes safe between threads, and later calls
    // return the same object. A caller may keep the reference for as long as the program runs
    // normally, though not use it in destructors of statics that may run after the list's own.
    // Copying an entry copies two pointers, not the SQL; they point at string literals, which are
    // never freed.
    return list;
}

}  // namespace bbs::store

#include "bbs/store/migrations.h"

namespace bbs::store {

// Empty numbers, money and dates hold the lowest 16- or 32-bit value.
static const char* const kSchema1 = R"SQL(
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
static const char* const kSchema2 = R"SQL(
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

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> list = {
        {1, kSchema1},
        {2, kSchema2},
    };
    return list;
}

}  // namespace bbs::store

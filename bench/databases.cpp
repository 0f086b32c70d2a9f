/*
 * Makes the databases that benchmark runs read, and hands back ones already made under the same
 * name. A family and a size fix the row counts; the file database is filled with demo rows plus
 * one known user with credits and mail. The PostgreSQL copy is loaded from that file table by
 * table and then read back against it, so the file has to be made first. Both makers return where
 * the database is, or an empty string with error set.
 */
#include "bench/databases.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "bbs/demo/demo.h"
#include "bbs/store/postgres.h"
#include "bbs/store/store.h"
#include "bbs/store/tables.h"
#include "bbs/values/values.h"
#include "bench/libpq.h"

namespace bench {

// These words become part of cache file and PostgreSQL database names, so changing one makes
// databases already built go unfound.
const char* familyName(Family f) {
    switch (f) {
    case Family::Users: return "users";
    case Family::Credits: return "credits";
    case Family::Log: return "log";
    }
    return "?";
}

DbSizes sizesFor(Family family, std::int64_t size) {
    // The other tables: their usual rows, or as many as the scaled one when it is smaller (a smoke run).
    const std::int64_t most = std::min<std::int64_t>(size, 2000);
    // With size 100000 the first count is capped at 10000 and the others at 2000; with size 500
    // all four are 500. The switch then lifts the family's own count to the full size.
    DbSizes s{family, size, std::min<std::int64_t>(size, 10000), most, most, most};
    switch (family) {
    case Family::Users:
        s.users = size;
        // Integer division: 100000 gives 10000 mails, in place of the cap of 2000, and a size
        // under 10 gives none.
        s.mail = size / 10;  // mail grows with the user base
        break;
    case Family::Credits: s.credits = size; break;
    case Family::Log: s.log = size; break;
    }
    return s;
}

// A fixed moment instead of the clock, so the dates in the rows do not depend on the day a
// database is built.
HostDate benchToday() { return *bbs::values::makeDate({2025, 6, 15, 12, 0}); }

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// About n bytes of mail text: words, CR LF line ends, the odd tab and long run.
std::string bigBody(std::size_t n) {
    static const char* const kWords[] = {"the", "board", "files", "upload", "modem", "download", "ratio",
                                         "sysop", "door", "game", "message", "echo", "tonight", "baud"};
    std::string s;
    s.reserve(n + 128);
    // The fixed seed makes the text repeatable: the same n gives the same bytes.
    std::uint32_t x = 12345;
    std::size_t line = 0;
    while (s.size() < n) {
        // Unsigned arithmetic wraps at 32 bits, which this generator relies on. Its low bits
        // repeat after few steps, so the picks below shift them away first.
        x = x * 1103515245u + 12345u;
        const char* w = kWords[(x >> 16) % (sizeof kWords / sizeof *kWords)];
        if (line) s += ' ';
        s += w;
        line += std::char_traits<char>::length(w) + 1;
        // The limit is drawn anew after each word, from 60 to 99, so line lengths vary. The count
        // includes one for the space after each word.
        if (line > 60 + (x >> 8) % 40) {
            s += (x >> 4) % 7 == 0 ? "\r\n\t" : "\r\n";
            line = 0;
        }
    }
    // The last word or line end may overshoot n; the cut makes the length exact and can fall
    // inside a word or between CR and LF.
    s.resize(n);
    return s;
}

// Adds the benchmark's own user with credits and mail in one transaction. A failed insert returns
// before the commit, with a prefix that tells which kind of row failed.
bbs::Status addBenchRecords(bbs::store::Store& store) {
    using bbs::Status;
    const HostDate today = benchToday();
    auto tx = store.begin();
    if (!tx) return tx.status();

    bbs::store::UserRow u;
    u.first = "Mabel";
    u.last = kBenchLast;
    u.handle = "MabelZ";
    auto& f = u.fields;
    f["CallTime"] = std::int64_t{45};
    f["DayTime"] = std::int64_t{90};
    f["WeekTime"] = std::int64_t{400};
    f["MonthTime"] = std::int64_t{1500};
    f["PermTime"] = std::int64_t{9000};
    f["DayTimeLeft"] = std::int64_t{60};
    f["CallByte"] = std::int64_t{2000000};
    f["DayByte"] = std::int64_t{8000000};
    f["WeekByte"] = std::int64_t{40000000};
    f["MonthByte"] = std::int64_t{150000000};
    f["Balance"] = std::int64_t{12550};
    f["OtherMail"] = std::int64_t{3};
    f["expiration"] = std::int64_t{*bbs::values::makeDate({2026, 3, 31})};
    f["LocalNet"] = std::string("mabel");
    f["NetID"] = std::string("mabel@fido.example.net");
    const bbs::Result<std::int64_t> user = store.insertUser(u);
    if (!user) return user.status().within("bench user: ");
    // The credits and mails below carry this id, so the user has to be inserted first.
    const std::int64_t id = *user;

    for (int i = 0; i < 100; ++i) {
        bbs::store::CreditRow c;
        c.userId = id;
        c.amount = 500 + 25 * i;
        // i = 0 gives today - 30 and i = 59 gives today - 84990; from i = 60 the dates start over,
        // so some are shared by two rows.
        c.date = today - 1440 * (i % 60) - 30;
        // Only odd rows are processed. The latest of these, i = 1, is dated today - 1470 and
        // processed at today - 30, so no processed date lies after today.
        c.processed = i % 2 ? c.date + 1440 : kEmpty32;
        c.card = "VISA";
        c.number = "4111111111111111";
        c.approval = "A" + std::to_string(1000 + i);
        c.item = i % 3 ? "1 Month Membership" : "Donation";
        c.holder = "Mabel Zzbench";
        c.address = "9 Elm Road";
        if (const auto r = store.insertCredit(c); !r) return r.status().within("bench credit: ");
    }
    for (int i = 0; i < kBenchMails; ++i) {
        bbs::store::MailRow m;
        m.userId = id;
        m.fromId = 1 + i % 50;
        // Multiplied before dividing, so mails are 144 apart: the first is the oldest and the last
        // is sent at today - 144. Adding 90 for the received date therefore still stays before
        // today.
        m.sent = today - 1440 * (kBenchMails - i) / 10;
        m.received = i % 4 ? m.sent + 90 : kEmpty32;
        m.subject = i == 0 ? "The whole archive" : "Letter " + std::to_string(i);
        // Only the first mail gets the big body; the others stay tiny, so one row holds nearly all
        // of this user's mail text.
        m.body = i == 0 ? bigBody(kBigBody) : "Short body " + std::to_string(i) + "\r\nBye.";
        if (const auto r = store.insertMail(m); !r) return r.status().within("bench mail: ");
    }
    return tx->commit();
}

}  // namespace

// Users with size 100000 gives users-100000.db in dir. Only family and size are in the name, so
// after a change to the generated rows an old file is still returned until it is deleted.
std::string ensureDatabase(const std::string& dir, const DbSizes& sizes, std::string& error) {
    // Fails harmlessly when the directory is already there, the normal case on later runs. It
    // makes only the last part of the path, so the parents must exist.
    mkdir(dir.c_str(), 0700);
    const std::string path = dir + "/" + familyName(sizes.family) + "-" + std::to_string(sizes.size) + ".db";
    if (exists(path)) return path;
    std::fprintf(stderr, "making %s: %lld users, %lld credits, %lld call-log entries, %lld mails ...\n",
                 path.c_str(), static_cast<long long>(sizes.users), static_cast<long long>(sizes.credits),
                 static_cast<long long>(sizes.log), static_cast<long long>(sizes.mail));
    const auto start = std::chrono::steady_clock::now();
    // Built beside its name and renamed when whole, with its card key: only a complete database gets the cache name.
    const bbs::Status made = bbs::store::buildDatabase(path, {}, [&](bbs::store::Store& store) {
        bbs::demo::DemoOptions o;
        o.users = sizes.users;
        o.credits = sizes.credits;
        o.log = sizes.log;
        o.mail = sizes.mail;
        o.today = benchToday();
        bbs::Status s = bbs::demo::fillDemo(store, o);
        // The benchmark's records go in after the demo rows, and only if those succeeded;
        // otherwise the demo's failure is what the build reports.
        return s ? addBenchRecords(store) : s;
    });
    if (!made) {
        error = made.message;
        return "";
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "  made in %.1f s\n", s);
    return path;
}

// ---------------------------------------------------------------- PostgreSQL

namespace {

// Runs sql with its values bound; empty, or why it failed.
std::string command(PGconn* c, const char* sql, const std::vector<std::string>& values = {}) {
    std::vector<const char*> params;
    // The pointers borrow from values, which must stay unchanged until the call returns. They are
    // passed as text ending at the first zero byte.
    for (const std::string& v : values) params.push_back(v.c_str());
    // PQexecParams takes a single SQL statement per call, so several must not be joined with
    // semicolons.
    PgResult r(PQexecParams(c, sql, static_cast<int>(params.size()), nullptr, params.data(), nullptr, nullptr, 0));
    const ExecStatusType st = PQresultStatus(r.get());
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK ? "" : oneLine(PQresultErrorMessage(r.get()));
}

// The columns of no fixed type hold on PostgreSQL a text that starts with
// the value's kind ('i' and the digits, or 't' and the text), as the store
// writes them; the checksums read through the store after the load check it.
bool isVariant(const char* table, const std::string& column) {
    static const std::pair<const char*, const char*> kVariant[] = {
        {"settings", "value"}, {"journal", "before_value"}, {"journal", "after_value"}, {"journal_kept", "value"}};
    // Table and column must both match, since a column called value in another table is sent
    // plain. A new column of no fixed type needs its pair in this list.
    for (const auto& [t, c] : kVariant)
        if (std::strcmp(table, t) == 0 && column == c) return true;
    return false;
}

// One value in COPY's text format.
void appendCopyValue(std::string& out, const std::optional<bbs::store::FieldValue>& v, bool variant) {
    // COPY's mark for NULL, written without a kind letter even in a variant column.
    if (!v) {
        out += "\\N";
        return;
    }
    // The number 42 goes out as i42 in a variant column and as 42 elsewhere; the text 42 becomes
    // t42, which keeps the two apart.
    if (const auto* n = std::get_if<std::int64_t>(&*v)) {
        if (variant) out += 'i';
        out += std::to_string(*n);
        return;
    }
    if (variant) out += 't';
    bbs::store::appendCopyText(out, std::get<std::string>(*v));
}

// Copies every table of source into the new database on c, in one
// transaction. The ids come with the rows, so the triggers that number new
// rows (and the reference checks, the file's rows being whole) are left out.
std::string copyTables(bbs::store::Store& source, PGconn* c) {
    // Holds for the whole session on c, not just the transaction, and needs a role allowed to set
    // it. From here on the first failure fills why, which skips the later steps and is returned.
    std::string why = command(c, "SET session_replication_role = replica");
    if (why.empty()) why = command(c, "BEGIN");
    // The settings a new database starts with give way to the file's.
    if (why.empty()) why = command(c, "DELETE FROM settings");
    for (const bbs::store::SqlTable& t : bbs::store::bbsTables()) {
        if (!why.empty()) break;
        const auto listed = bbs::store::tableColumns(source, t);
        if (!listed) {
            why = listed.message();
            break;
        }
        const std::vector<std::string>& columns = *listed;
        std::string sql = std::string("COPY \"") + t.name + "\" (";
        std::vector<bool> variant;
        // Naming the columns in the source's order makes the load independent of their order in
        // the new table. The variant flags run parallel to them and are looked up once, not for
        // each row.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            sql += (i ? ", \"" : "\"") + columns[i] + "\"";
            variant.push_back(isVariant(t.name, columns[i]));
        }
        sql += ") FROM STDIN";
        PgResult started(PQexec(c, sql.c_str()));
        if (PQresultStatus(started.get()) != PGRES_COPY_IN) {
            why = oneLine(PQresultErrorMessage(started.get()));
            break;
        }
        std::string chunk;
        bool sent = true;
        auto flush = [&] {
            // After a failed send, later chunks are dropped while the read runs on; sent stays
            // false and the COPY is ended as failed below.
            if (sent && !chunk.empty()) sent = PQputCopyData(c, chunk.data(), static_cast<int>(chunk.size())) == 1;
            chunk.clear();
        };
        const bbs::Status read = bbs::store::readTable(source, t, columns, [&](const bbs::store::TableRow& row) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (i) chunk += '\t';
                appendCopyValue(chunk, row[i], variant[i]);
            }
            chunk += '\n';
            // Sends about 1 MiB at a time, always whole rows, so memory stays bounded by that plus
            // one row.
            if (chunk.size() >= 1 << 20) flush();
        });
        // The rows left since the last full chunk; without this the end of each table would be
        // lost.
        flush();
        // A message in place of null makes the server reject the COPY, so a table read only in
        // part is not taken as complete.
        PQputCopyEnd(c, read && sent ? nullptr : "the source could not be read");
        PgResult ended(PQgetResult(c));
        // The read failure comes first, because the server's error would then only echo the
        // message sent above.
        if (!read) why = read.message;
        else if (PQresultStatus(ended.get()) != PGRES_COMMAND_OK) why = oneLine(PQresultErrorMessage(ended.get()));
        // libpq needs the results drained until null before the connection accepts another
        // command.
        while (PgResult rest{PQgetResult(c)}) {
        }
        if (!why.empty()) why = std::string(t.name) + ": " + why;
    }
    // On failure no COMMIT is sent, and the server rolls the rows back when the connection closes.
    // VACUUM cannot run inside a transaction block, so it has to follow this.
    if (why.empty()) why = command(c, "COMMIT");
    // A loaded database as a server keeps it: every row visible to all, and statistics for the planner.
    if (why.empty()) why = command(c, "VACUUM (ANALYZE)");
    return why;
}

// Every table of the two reads alike through the store: rows and checksum.
std::string compareTables(bbs::store::Store& a, bbs::store::Store& b) {
    for (const bbs::store::SqlTable& t : bbs::store::bbsTables()) {
        const auto listed = bbs::store::tableColumns(a, t);
        if (!listed) return listed.message();
        // The first store's column list is used for both reads, so the values reach both checksums
        // in the same order.
        const std::vector<std::string>& columns = *listed;
        bbs::store::TableChecksum sa, sb;
        const bbs::Status ra =
            bbs::store::readTable(a, t, columns, [&](const bbs::store::TableRow& r) { sa.add(r); });
        const bbs::Status rb =
            bbs::store::readTable(b, t, columns, [&](const bbs::store::TableRow& r) { sb.add(r); });
        if (!ra) return ra.message;
        if (!rb) return rb.message;
        // With equal counts the contents differ, and the message reads like "5 rows on PostgreSQL
        // of 5, or not the same rows". Its wording expects the PostgreSQL store as b.
        if (sa.rows() != sb.rows() || sa.hex() != sb.hex())
            return std::string(t.name) + ": " + std::to_string(sb.rows()) + " rows on PostgreSQL of " +
                   std::to_string(sa.rows()) + ", or not the same rows";
    }
    return "";
}

}  // namespace

// Log with size 100000 gives bench_log_100000. A database found under that name is returned as it
// is, neither loaded nor compared again.
std::string ensurePostgres(const std::string& server, const std::string& sqlitePath, const DbSizes& sizes,
                           std::string& error) {
    const std::string name = std::string("bench_") + familyName(sizes.family) + "_" + std::to_string(sizes.size);
    // Appending works only when server is in libpq's keyword=value form, not a URI.
    const std::string target = server + " dbname=" + name;
    PgConn admin(PQconnectdb(server.c_str()));
    if (PQstatus(admin.get()) != CONNECTION_OK) {
        error = bbs::store::describeTarget(server) + ": " + oneLine(PQerrorMessage(admin.get()));
        return "";
    }
    // The temporary vector lives until the end of the full expression, so its pointer is valid
    // throughout the call.
    PgResult there(PQexecParams(admin.get(), "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr,
                              std::vector<const char*>{name.c_str()}.data(), nullptr, nullptr, 0));
    if (PQresultStatus(there.get()) == PGRES_TUPLES_OK && PQntuples(there.get()) == 1) return target;

    std::fprintf(stderr, "loading %s into PostgreSQL database %s ...\n", sqlitePath.c_str(), name.c_str());
    const auto start = std::chrono::steady_clock::now();
    // As the README says a BBS's database is made. The name is the benchmark's own: letters, digits, '_'.
    error = command(admin.get(), ("CREATE DATABASE " + name +
                                  " ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0").c_str());
    // Returns ahead of the cleanup below, so a database this call did not create is not dropped.
    if (!error.empty()) return "";
    bbs::store::Store::Options options;
    // The same options, with the source file's key file, open the source, create the new database
    // and reopen it for the comparison.
    options.keyFile = bbs::store::keyFileFor(sqlitePath);
    auto source = bbs::store::Store::open(sqlitePath, options);
    if (!source) error = source.message();
    bool made = false;
    if (source) {
        // Made with the schema, then closed: the rows go in by COPY.
        auto created = bbs::store::Store::create(target, options);
        made = created.ok();
        if (!made) error = created.message();
    }
    if (made) {
        PgConn c(PQconnectdb(target.c_str()));
        // With SQL_ASCII on both sides the server passes the bytes through without converting
        // them.
        error = PQstatus(c.get()) != CONNECTION_OK ? oneLine(PQerrorMessage(c.get()))
                                                   : command(c.get(), "SET client_encoding = 'SQL_ASCII'");
        if (error.empty()) error = copyTables(**source, c.get());
    }
    // An empty error is the only gate here, so each failure above has to leave a message; source
    // is dereferenced on the strength of it.
    if (error.empty()) {
        auto copy = bbs::store::Store::open(target, options);
        error = copy ? compareTables(**source, **copy) : copy.message();
    }
    if (!error.empty()) {
        error = name + ": " + error;
        // Dropped so that the next call does not find a bad copy by name and return it. This goes
        // through admin because a session cannot drop the database it is connected to; FORCE ends
        // sessions still open on it.
        command(admin.get(), ("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)").c_str());
        return "";
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "  loaded and checked in %.1f s\n", s);
    return target;
}

}  // namespace bench

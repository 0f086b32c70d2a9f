#include "bench/databases.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "bbs/demo/demo.h"
#include "bbs/store/store.h"
#include "bbs/values/values.h"

namespace bench {

const char* familyName(Family f) {
    switch (f) {
    case Family::Users: return "users";
    case Family::Credits: return "credits";
    case Family::Log: return "log";
    }
    return "?";
}

DbSizes sizesFor(Family family, std::int64_t size) {
    DbSizes s{family, size, 10000, 2000, 2000, 2000};
    switch (family) {
    case Family::Users:
        s.users = size;
        s.mail = size / 10;  // mail grows with the user base
        break;
    case Family::Credits: s.credits = size; break;
    case Family::Log: s.log = size; break;
    }
    return s;
}

HostDate benchToday() { return *bbs::values::makeDate({2025, 6, 15, 12, 0}); }

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// About n bytes of mail text: words, CR LF line ends, the odd tab and long run.
std::string bigBody(std::size_t n) {
    static const char* const kWords[] = {"the", "board", "files", "upload", "modem", "download", "ratio",
                                         "sysop", "door", "game", "message", "echo", "tonight", "baud"};
    std::string s;
    s.reserve(n + 128);
    std::uint32_t x = 12345;
    std::size_t line = 0;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        const char* w = kWords[(x >> 16) % (sizeof kWords / sizeof *kWords)];
        if (line) s += ' ';
        s += w;
        line += std::char_traits<char>::length(w) + 1;
        if (line > 60 + (x >> 8) % 40) {
            s += (x >> 4) % 7 == 0 ? "\r\n\t" : "\r\n";
            line = 0;
        }
    }
    s.resize(n);
    return s;
}

bbs::store::Status addBenchRecords(bbs::store::Store& store) {
    using bbs::store::Status;
    const HostDate today = benchToday();
    std::string error;
    auto tx = store.begin(error);
    if (!tx) return Status::failure(error);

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
    const std::int64_t id = store.insertUser(u);
    if (!id) return Status::failure("bench user: " + store.lastError());

    for (int i = 0; i < 100; ++i) {
        bbs::store::CreditRow c;
        c.userId = id;
        c.amount = 500 + 25 * i;
        c.date = today - 1440 * (i % 60) - 30;
        c.processed = i % 2 ? c.date + 1440 : kEmpty32;
        c.card = "VISA";
        c.number = "4111111111111111";
        c.approval = "A" + std::to_string(1000 + i);
        c.item = i % 3 ? "1 Month Membership" : "Donation";
        c.holder = "Mabel Zzbench";
        c.address = "9 Elm Road";
        if (!store.insertCredit(c)) return Status::failure("bench credit: " + store.lastError());
    }
    for (int i = 0; i < kBenchMails; ++i) {
        bbs::store::MailRow m;
        m.userId = id;
        m.fromId = 1 + i % 50;
        m.sent = today - 1440 * (kBenchMails - i) / 10;
        m.received = i % 4 ? m.sent + 90 : kEmpty32;
        m.subject = i == 0 ? "The whole archive" : "Letter " + std::to_string(i);
        m.body = i == 0 ? bigBody(kBigBody) : "Short body " + std::to_string(i) + "\r\nBye.";
        if (!store.insertMail(m)) return Status::failure("bench mail: " + store.lastError());
    }
    return tx->commit();
}

}  // namespace

std::string ensureDatabase(const std::string& dir, const DbSizes& sizes, std::string& error) {
    mkdir(dir.c_str(), 0700);
    const std::string path = dir + "/" + familyName(sizes.family) + "-" + std::to_string(sizes.size) + ".db";
    if (exists(path)) return path;
    std::fprintf(stderr, "making %s: %lld users, %lld credits, %lld call-log entries, %lld mails ...\n",
                 path.c_str(), static_cast<long long>(sizes.users), static_cast<long long>(sizes.credits),
                 static_cast<long long>(sizes.log), static_cast<long long>(sizes.mail));
    const auto start = std::chrono::steady_clock::now();
    // Built beside its name and renamed when whole, with its card key: only a complete database gets the cache name.
    const bbs::store::Status made = bbs::store::buildDatabase(path, {}, [&](bbs::store::Store& store) {
        bbs::demo::DemoOptions o;
        o.users = sizes.users;
        o.credits = sizes.credits;
        o.log = sizes.log;
        o.mail = sizes.mail;
        o.today = benchToday();
        bbs::store::Status s = bbs::demo::fillDemo(store, o);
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

}  // namespace bench

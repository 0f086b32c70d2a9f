// A small database for the data-side fuzz targets: three users with flags,
// credits, call-log entries and mail, made afresh for each input so that one
// input's changes never steer the next. It lives in shared memory (/dev/shm) where there is one.
#pragma once
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <stdlib.h>
#include <memory>
#include <string>

#include <unistd.h>

#include "bbs/store/store.h"

namespace fuzz {

inline std::unique_ptr<bbs::store::Store> openStore(const std::string& path) {
    bbs::store::Store::Options options;
    options.passwordCost = bbs::store::PasswordCost::Minimum;
    auto s = ::access(path.c_str(), F_OK) == 0 ? bbs::store::Store::open(path, options)
                                                : bbs::store::Store::create(path, options);
    if (!s) {
        std::fprintf(stderr, "scratch database: %s\n", s.message().c_str());
        std::abort();
    }
    return s.take();
}

// The fill must be whole, or the inputs would meet another database than the seeds were made for.
inline void need(bool done, const char* what) {
    if (done) return;
    std::fprintf(stderr, "scratch database: %s could not be added\n", what);
    std::abort();
}

inline void fill(bbs::store::Store& store) {
    auto* s = &store;
    static const std::string hash = *bbs::store::hashPassword("secret", bbs::store::PasswordCost::Minimum);
    const char* names[][3] = {{"Ann", "B", "Adams"}, {"Bob", "", "Miller"}, {"Cy", "Q", "Zorn"}};
    for (int i = 0; i < 3; ++i) {
        bbs::store::UserRow u;
        u.first = names[i][0];
        u.middle = names[i][1];
        u.last = names[i][2];
        u.handle = std::string("h") + names[i][0];
        u.passwordHash = hash;
        const auto user = s->insertUser(u);
        need(user.ok(), "a user");
        const std::int64_t id = *user;
        need(s->addFlag(id, "modem").ok(), "a flag");
        bbs::store::CreditRow c;
        c.userId = id;
        c.amount = 1999 * (i + 1);
        c.item = "Hour";
        c.address = " 1 Main St ";
        need(s->insertCredit(c).ok(), "a credit entry");
        bbs::store::LogRow l;
        l.userId = id;
        l.date = 50000000 + i;
        l.code = i;
        need(s->insertLog(l).ok(), "a call-log entry");
        bbs::store::MailRow m;
        m.userId = id;
        m.fromId = 1 + (i + 1) % 3;
        m.subject = "Hello";
        m.body = "Line one\r\nLine two";
        need(s->insertMail(m).ok(), "a mail");
    }
}

// A fresh copy of the filled database for each input: copying a file is far
// quicker than making the schema and rows again.
inline std::unique_ptr<bbs::store::Store> scratchStore() {
    static const std::string dir = [] {
        const std::string base = std::filesystem::is_directory("/dev/shm")
                                     ? std::string("/dev/shm")
                                     : std::filesystem::temp_directory_path().string();
        std::string tmpl = base + "/velloran-fuzz-XXXXXX";
        const char* d = mkdtemp(tmpl.data());
        if (!d) std::abort();
        static std::string made;
        made = d;
        std::atexit([] { std::filesystem::remove_all(made); });
        {
            auto s = openStore(made + "/template.db");
            fill(*s);
        }
        return made;
    }();
    std::filesystem::copy_file(dir + "/template.db", dir + "/scratch.db",
                               std::filesystem::copy_options::overwrite_existing);
    // With its card key, so saves of card numbers are tried too.
    std::filesystem::copy_file(dir + "/template.db.key", dir + "/scratch.db.key",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(dir + "/scratch.db-wal");
    std::filesystem::remove(dir + "/scratch.db-shm");
    return openStore(dir + "/scratch.db");
}

}  // namespace fuzz

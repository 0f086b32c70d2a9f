/*
 * Keeps the sysop accounts in the table sysop, a row each with name, hash and creation time. A new
 * account passes the name and password checks before anything is written; a change of password
 * checks the password alone. Lookups, updates and deletions fold both sides with lower(), so Bob
 * and bob are one account. The statements come from the store's cache, so the methods that read
 * rows reset them when done.
 */
#include "bbs/store/sysops.h"

#include <ctime>

namespace bbs::store {

Status checkSysopName(const std::string& name) {
    if (name.empty() || name.size() > 32) return Status::failure(Code::Invalid, "a sysop name has 1 to 32 characters");
    for (char c : name) {
        // Plain ranges on the byte leave the locale no say, and the bytes of a multi-byte UTF-8
        // character fail: José is refused.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_';
        if (!ok) return Status::failure(Code::Invalid, "a sysop name has only letters, digits, '.', '-' and '_'");
    }
    return Status::success();
}

Status checkSysopPassword(const std::string& password) {
    if (password.size() < 8) return Status::failure(Code::Invalid, "a sysop password has at least 8 characters");
    if (password.size() > 1024) return Status::failure(Code::Invalid, "a sysop password has at most 1024 characters");
    return Status::success();
}

namespace {
// Both add and setPassword get their hash here, so the length rule holds for both; 7 bytes are
// turned away before the cost of hashing.
Result<std::string> hashed(const std::string& password, PasswordCost cost) {
    if (Status s = checkSysopPassword(password); !s) return s;
    std::optional<std::string> hash = hashPassword(password, cost);
    if (!hash) return Status::failure(Code::Internal, "the password could not be hashed (out of memory?)");
    return std::move(*hash);
}
// Expects the parameters bound already. An UPDATE or DELETE that matches nothing still succeeds in
// SQL, so the row count is what tells a missing account.
Status changedOne(Statement& s, const std::string& name) {
    if (Status r = s.run(); !r) return r.within("sysop " + name + ": ");
    if (s.changes() == 0) return Status::failure(Code::NotFound, "there is no sysop '" + name + "'; nothing changed");
    return Status::success();
}
}  // namespace

Status SysopAccounts::add(const std::string& name, const std::string& password) {
    if (Status s = checkSysopName(name); !s) return s;
    // Three outcomes: an account found is a Conflict, NotFound lets the insert go on, and another
    // code is a failed read, passed on as it is. With Bob stored, adding bob is a Conflict.
    if (const auto there = credentials(name); there || there.code() != Code::NotFound)
        return there ? Status::failure(Code::Conflict, "there is already a sysop '" + name + "'") : there.status();
    const Result<std::string> hash = hashed(password, store_.passwordCost());
    if (!hash) return hash.status();
    Statement& s = store_.cached("INSERT INTO sysop(name, hash, created) VALUES (?1, ?2, ?3)");
    s.bind(1, name).bind(2, *hash).bind(3, static_cast<std::int64_t>(std::time(nullptr)));
    return s.run().within("sysop " + name + ": ");
}

// One statement each, judged by the rows it changed: an account removed
// after a look for it is not reported as changed.
Status SysopAccounts::setPassword(const std::string& name, const std::string& password) {
    const Result<std::string> hash = hashed(password, store_.passwordCost());
    if (!hash) return hash.status();
    Statement& s = store_.cached("UPDATE sysop SET hash = ?2 WHERE lower(name) = lower(?1)");
    s.bind(1, name).bind(2, *hash);
    return changedOne(s, name);
}

Status SysopAccounts::remove(const std::string& name) {
    Statement& s = store_.cached("DELETE FROM sysop WHERE lower(name) = lower(?1)");
    s.bind(1, name);
    return changedOne(s, name);
}

Result<std::vector<SysopAccount>> SysopAccounts::list() {
    std::vector<SysopAccount> out;
    Statement& s = store_.cached("SELECT name, created, hash FROM sysop ORDER BY name");
    s.reset();
    Step step;
    while ((step = s.step()) == Step::Row) out.push_back({s.text(0), s.integer(1), s.text(2)});
    // Reset before the outcome is looked at, so no path leaves the shared statement open;
    // failure() below has to outlast the reset.
    s.reset();
    if (step == Step::Failed) return s.failure().within("sysop accounts: ");
    return out;
}

Result<std::pair<std::string, std::string>> SysopAccounts::credentials(const std::string& name) {
    Statement& s = store_.cached("SELECT name, hash FROM sysop WHERE lower(name) = lower(?1)");
    s.bind(1, name);
    const Step step = s.step();
    std::pair<std::string, std::string> found;
    // Taken while the row is current, since the reset below ends it.
    if (step == Step::Row) found = {s.text(0), s.text(1)};
    s.reset();
    if (step == Step::Failed) return s.failure().within("sysop accounts: ");
    if (step == Step::Done) return Status::failure(Code::NotFound, "there is no sysop '" + name + "'");
    return found;
}

}  // namespace bbs::store

#include "bbs/store/sysops.h"

#include <ctime>

namespace bbs::store {

std::optional<std::string> badSysopName(const std::string& name) {
    if (name.empty() || name.size() > 32) return "a sysop name has 1 to 32 characters";
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_';
        if (!ok) return "a sysop name has only letters, digits, '.', '-' and '_'";
    }
    return std::nullopt;
}

std::optional<std::string> badSysopPassword(const std::string& password) {
    if (password.size() < 8) return "a sysop password has at least 8 characters";
    if (password.size() > 1024) return "a sysop password has at most 1024 characters";
    return std::nullopt;
}

namespace {
Status hashed(const std::string& password, PasswordCost cost, std::string& hash) {
    if (auto why = badSysopPassword(password)) return Status::failure(Code::Invalid, *why);
    auto h = hashPassword(password, cost);
    if (!h) return Status::failure(Code::Internal, "the password could not be hashed (out of memory?)");
    hash = std::move(*h);
    return Status::success();
}
}  // namespace

Status SysopAccounts::add(const std::string& name, const std::string& password) {
    if (auto why = badSysopName(name)) return Status::failure(Code::Invalid, *why);
    if (const auto there = credentials(name); there || there.code() != Code::NotFound)
        return there ? Status::failure(Code::Conflict, "there is already a sysop '" + name + "'") : there.status();
    std::string hash;
    if (Status s = hashed(password, store_.passwordCost(), hash); !s) return s;
    Statement& s = store_.cached("INSERT INTO sysop(name, hash, created) VALUES (?1, ?2, ?3)");
    s.bind(1, name).bind(2, hash).bind(3, static_cast<std::int64_t>(std::time(nullptr)));
    return s.run().within("sysop " + name + ": ");
}

Status SysopAccounts::setPassword(const std::string& name, const std::string& password) {
    if (const auto there = credentials(name); !there) return there.status();
    std::string hash;
    if (Status s = hashed(password, store_.passwordCost(), hash); !s) return s;
    Statement& s = store_.cached("UPDATE sysop SET hash = ?2 WHERE lower(name) = lower(?1)");
    s.bind(1, name).bind(2, hash);
    return s.run().within("sysop " + name + ": ");
}

Status SysopAccounts::remove(const std::string& name) {
    if (const auto there = credentials(name); !there) return there.status();
    Statement& s = store_.cached("DELETE FROM sysop WHERE lower(name) = lower(?1)");
    s.bind(1, name);
    return s.run().within("sysop " + name + ": ");
}

Result<std::vector<SysopAccount>> SysopAccounts::list() {
    std::vector<SysopAccount> out;
    Statement& s = store_.cached("SELECT name, created FROM sysop ORDER BY name");
    s.reset();
    Step step;
    while ((step = s.step()) == Step::Row) out.push_back({s.text(0), s.integer(1)});
    s.reset();
    if (step == Step::Failed) return s.failure().within("sysop accounts: ");
    return out;
}

Result<std::pair<std::string, std::string>> SysopAccounts::credentials(const std::string& name) {
    Statement& s = store_.cached("SELECT name, hash FROM sysop WHERE lower(name) = lower(?1)");
    s.bind(1, name);
    const Step step = s.step();
    std::pair<std::string, std::string> found;
    if (step == Step::Row) found = {s.text(0), s.text(1)};
    s.reset();
    if (step == Step::Failed) return s.failure().within("sysop accounts: ");
    if (step == Step::Done) return Status::failure(Code::NotFound, "there is no sysop '" + name + "'");
    return found;
}

}  // namespace bbs::store

// Sysop accounts of the browser console: a name and an argon2id hash of the
// password (never the password). Names compare without ASCII letter case.
// There is no built-in account: a database has none until one is added.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bbs/store/store.h"

namespace bbs::store {

struct SysopAccount {
    std::string name;
    std::int64_t created = 0;  // seconds since 1970-01-01 UTC
    std::string hash;          // of the password; changes with it
};

// A name is 1 to 32 letters, digits, '.', '-' or '_'; otherwise Invalid, saying why.
Status checkSysopName(const std::string& name);
// A password is 8 to 1024 bytes; otherwise Invalid, saying why.
Status checkSysopPassword(const std::string& password);

class SysopAccounts {
public:
    explicit SysopAccounts(Store& store) : store_(store) {}

    Status add(const std::string& name, const std::string& password);
    // NotFound when the statement changed no account, as when there is none.
    Status setPassword(const std::string& name, const std::string& password);
    Status remove(const std::string& name);
    Result<std::vector<SysopAccount>> list();
    // The account's name as stored and its hash; NotFound when there is no
    // such account, another code when the accounts could not be read.
    Result<std::pair<std::string, std::string>> credentials(const std::string& name);

private:
    Store& store_;
};

}  // namespace bbs::store

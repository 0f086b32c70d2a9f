/*
 * Makes and checks password hashes with libsodium; both functions start the library themselves, so
 * callers need no set-up.
 */
#include "bbs/store/password.h"

#include <sodium.h>

namespace bbs::store {

std::optional<std::string> hashPassword(const std::string& password, PasswordCost cost) {
    // Returns 1 when libsodium is already started, so only a negative result is a failure.
    if (sodium_init() < 0) return std::nullopt;
    char out[crypto_pwhash_STRBYTES];
    const bool interactive = cost == PasswordCost::Interactive;
    const unsigned long long ops = interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
    const size_t mem = interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return std::string(out);
}

bool verifyPassword(const std::string& hash, const std::string& password) {
    if (sodium_init() < 0) return false;
    // The limits and salt come from the hash itself, so either PasswordCost verifies alike.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace bbs::store

// Passwords are kept as argon2id hashes (libsodium's crypto_pwhash_str),
// never as the password itself.
#pragma once
#include <optional>
#include <string>

namespace bbs::store {

enum class PasswordCost {
    Interactive,  // libsodium's interactive limits: for real passwords
    Minimum,      // the lowest limits: tests and demo data only
};

// The encoded hash (algorithm, limits and salt included); nullopt when
// libsodium cannot start or runs out of memory.
std::optional<std::string> hashPassword(const std::string& password, PasswordCost cost);
// True when password matches the encoded hash.
bool verifyPassword(const std::string& hash, const std::string& password);

}  // namespace bbs::store

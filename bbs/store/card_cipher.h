// Card numbers at rest: each is sealed with XChaCha20-Poly1305 (libsodium)
// under a key kept in a file of its own, never in the database. A sealed
// value is a text, the same on every engine, so a copy of a BBS from one
// database to another carries it as it is and needs no key.
//
// A sealed value: "v1:" and base64 of a random 24-byte nonce followed by the
// ciphertext and its 16-byte tag. The credit's id is bound in as additional
// data, so a value moved to another credit fails its check like a changed
// one. Empty numbers stay empty.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "bbs/store/backend.h"

namespace bbs::store {

class CardKey {
public:
    static constexpr std::size_t kSize = 32;

    // A new random key.
    static CardKey generate();
    // Reads a key file (one line of 64 hex digits), which ends owner-only.
    static Result<CardKey> load(const std::string& path);
    // Writes the key to a new file, owner-only from its first byte; refused
    // when the file exists.
    Status save(const std::string& path) const;

    // A value that tells whether a key is the database's without revealing
    // it (a keyed hash of a fixed text), kept in the database's settings.
    std::string check() const;

    // A non-empty number sealed for the credit with this id.
    std::string seal(const std::string& number, std::int64_t creditId) const;
    // The number of a sealed value; nullopt when it fails its check (changed,
    // or sealed under another key or for another credit).
    std::optional<std::string> open(const std::string& sealed, std::int64_t creditId) const;

    CardKey(const CardKey&) = default;
    CardKey& operator=(const CardKey&) = default;
    ~CardKey();

private:
    CardKey() = default;
    std::array<unsigned char, kSize> bytes_{};
};

// True for a value seal() made (whether or not it would pass its check).
bool isSealed(const std::string& value);

// Where the key of a database is: VELLORAN_KEY_FILE when set (bbshost --key
// sets it), else FILE.key beside an SQLite file; empty for a PostgreSQL
// target without either.
std::string keyFileFor(const std::string& target);

}  // namespace bbs::store

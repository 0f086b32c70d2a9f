/*
 * Seals and opens card numbers with an authenticated cipher, and makes, reads and writes the key
 * for it. A key comes from generate() or load(), and save() writes the form that load() reads.
 * seal() and open() share one layout and must be given the same credit id, since the id takes part
 * in the tag without being stored in the value.
 */
#include "bbs/store/card_cipher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bbs::store {
namespace {

constexpr const char* kPrefix = "v1:";
// Must stay the length of kPrefix: open() skips this many characters before decoding.
constexpr std::size_t kPrefixSize = 3;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

// sodium_init() gives 0 the first time and 1 when it was done before, so this can be called before
// every use.
bool ready() { return sodium_init() >= 0; }

// The credit id as the additional data every value is bound to.
std::array<unsigned char, 8> boundId(std::int64_t creditId) {
    std::array<unsigned char, 8> out{};
    const auto v = static_cast<std::uint64_t>(creditId);
    // Lowest byte first whatever the machine's own order, so a value opens on another machine too:
    // id 258 gives the bytes 2, 1 and six zeros.
    for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    return out;
}

}  // namespace

CardKey CardKey::generate() {
    CardKey k;
    if (ready()) crypto_aead_xchacha20poly1305_ietf_keygen(k.bytes_.data());
    return k;
}

// A plain memset on an object about to go could be dropped by the compiler; sodium_memzero is not.
// Copies of a key each wipe their own bytes.
CardKey::~CardKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

Result<CardKey> CardKey::load(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Status::failure(errno == ENOENT ? Code::NotFound : Code::Internal, path + ": " + std::strerror(errno));
    // A key file others may read ends owner-only, like the database.
    struct stat st {};
    // Keeps the owner's bits and drops the rest: 0644 becomes 0600.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
    char text[160];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    std::size_t used = 0;
    CardKey k;
    // The newline is skipped as an ignored character. Too many digits overflow the 32 bytes and
    // fail; too few, say 62, decode to 31 bytes and fail the test of used.
    const bool read = n > 0 && ready() &&
                      sodium_hex2bin(k.bytes_.data(), k.bytes_.size(), text, static_cast<std::size_t>(n), "\n", &used,
                                     nullptr) == 0 &&
                      used == kSize;
    // The buffer held the key as text, so it is wiped before either return.
    sodium_memzero(text, sizeof text);
    if (!read) return Status::failure(Code::Invalid, path + ": not a card key file (one line of 64 hex digits)");
    return k;
}

Status CardKey::save(const std::string& path) const {
    // O_EXCL keeps an existing key from being overwritten, which would leave the values sealed
    // under it impossible to open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Status::failure(errno == EEXIST ? Code::Conflict : Code::Internal, path + ": " + std::strerror(errno));
    ::fchmod(fd, 0600);
    char hex[kSize * 2 + 2];
    sodium_bin2hex(hex, sizeof hex, bytes_.data(), bytes_.size());
    // Replaces the terminating zero that sodium_bin2hex put after the 64 digits; 65 bytes are then
    // written.
    hex[kSize * 2] = '\n';
    const bool written = ::write(fd, hex, kSize * 2 + 1) == static_cast<ssize_t>(kSize * 2 + 1) && ::fsync(fd) == 0;
    sodium_memzero(hex, sizeof hex);
    ::close(fd);
    // A partial file is removed, or O_EXCL would refuse the next attempt.
    if (!written) {
        ::unlink(path.c_str());
        return Status::failure(Code::Internal, path + ": the key could not be written");
    }
    return Status::success();
}

std::string CardKey::check() const {
    // Part of the stored check value: with other words here, the right key would no longer match a
    // database that has one.
    static const char kText[] = "Velloran card key check";
    unsigned char out[16];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(kText), sizeof kText - 1,
                       bytes_.data(), bytes_.size());
    char hex[sizeof out * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return hex;
}

std::string CardKey::seal(const std::string& number, std::int64_t creditId) const {
    if (number.empty() || !ready()) return number;
    // A 16-digit number takes 24 + 16 + 16 = 56 bytes, which become 76 characters of base64 and 79
    // with the prefix.
    std::vector<unsigned char> box(kNonceSize + number.size() + kTagSize);
    // A fresh nonce each time makes two sealings of one number differ, so sealed texts cannot be
    // compared to find equal numbers.
    randombytes_buf(box.data(), kNonceSize);
    const auto ad = boundId(creditId);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(box.data() + kNonceSize, &written,
                                               reinterpret_cast<const unsigned char*>(number.data()), number.size(),
                                               ad.data(), ad.size(), nullptr, box.data(), bytes_.data());
    std::string out(sodium_base64_encoded_len(box.size(), kBase64), '\0');
    sodium_bin2base64(out.data(), out.size(), box.data(), box.size(), kBase64);
    // The encoded length counts a terminating zero, which is cut off here.
    out.resize(std::strlen(out.c_str()));
    return kPrefix + out;
}

std::optional<std::string> CardKey::open(const std::string& sealed, std::int64_t creditId) const {
    if (!isSealed(sealed) || !ready()) return std::nullopt;
    std::vector<unsigned char> box(sealed.size());
    std::size_t size = 0;
    // The size test must come before the subtraction below, which is unsigned and would wrap for a
    // short value.
    if (sodium_base642bin(box.data(), box.size(), sealed.c_str() + kPrefixSize, sealed.size() - kPrefixSize, nullptr,
                          &size, nullptr, kBase64) != 0 ||
        size < kNonceSize + kTagSize)
        return std::nullopt;
    std::string number(size - kNonceSize - kTagSize, '\0');
    unsigned long long got = 0;
    const auto ad = boundId(creditId);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(number.data()), &got, nullptr,
                                                   box.data() + kNonceSize, size - kNonceSize, ad.data(), ad.size(),
                                                   box.data(), bytes_.data()) != 0)
        return std::nullopt;
    number.resize(got);
    return number;
}

// Looks at the prefix alone; a value shorter than the prefix does not match.
bool isSealed(const std::string& value) { return value.compare(0, kPrefixSize, kPrefix) == 0; }

std::string keyFileFor(const std::string& target) {
    // A variable that is set but empty counts as not set.
    if (const char* given = std::getenv("VELLORAN_KEY_FILE"); given && *given) return given;
    if (target == ":memory:" || isPostgresTarget(target)) return std::string();
    return target + ".key";
}

}  // namespace bbs::store

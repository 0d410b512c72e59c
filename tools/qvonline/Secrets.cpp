/*
 * Wraps libsodium for everything the service must keep secret or draw at random. Initialise has to
 * succeed before the rest is used, and the pepper must be set before a pass code is hashed or a
 * session key sealed, because both take their HMAC key from m_pepper. A pepper that changes
 * therefore invalidates the stored pass code hashes and the sealed session keys together. SetCost
 * only affects hashes made afterwards.
 */
#include "tools/qvonline/Secrets.h"

#include <sodium.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace qvonline {

bool Secrets::Initialise()
{
    // sodium_init gives 0 the first time, 1 when it has already run and -1 on failure, so calling
    // this again is harmless.
    return sodium_init() >= 0;
}

Bytes Secrets::Random(std::size_t count)
{
    Bytes out(count);
    randombytes_buf(out.data(), out.size());
    return out;
}

std::uint64_t Secrets::RandomUserId()
{
    std::uint64_t id = 0;
    while (id == 0) {
        randombytes_buf(&id, sizeof id);
        // Clearing the top bit keeps the id positive when it is bound to the database as a signed
        // 64-bit integer. A draw that leaves zero is repeated.
        id &= 0x7fffffffffffffffull;
    }
    return id;
}

Bytes Secrets::Sha256(const Bytes& data)
{
    Bytes out(crypto_hash_sha256_BYTES);
    crypto_hash_sha256(out.data(), data.data(), data.size());
    return out;
}

std::string Secrets::Hex(const Bytes& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (std::uint8_t byte : data) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    }
    return out;
}

bool Secrets::FromHex(const std::string& text, std::size_t size, Bytes& out)
{
    if (text.size() != size * 2)
        return false;
    // A wrong length leaves out untouched, but from here on a bad digit returns false with out
    // partly filled.
    out.assign(size, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return false;
        // Each byte takes two passes: for "3f" the first leaves 0x03, the second shifts it to 0x30
        // and adds 0x0f, giving 0x3f.
        out[i / 2] = static_cast<std::uint8_t>(out[i / 2] << 4 | v);
    }
    return true;
}

bool Secrets::Same(const Bytes& a, const Bytes& b)
{
    // The sizes are compared first because sodium_memcmp reads the same length from both sides.
    // Only the contents are compared in constant time.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool Secrets::LoadPepper(const std::string& path, std::string& error)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "the pepper file " + path + " is not a readable regular file";
        return false;
    }
    // 077 covers every group and other permission bit: 0640 leaves 040 and is refused, while 0600
    // and 0400 pass.
    if ((info.st_mode & 077) != 0) {
        error = "the pepper file " + path + " may be read by others: make it mode 0600";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    Bytes pepper((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened reads as empty and ends here too. m_pepper is replaced only
    // after this check.
    if (pepper.size() < 32) {
        error = "the pepper file " + path + " holds fewer than 32 bytes";
        sodium_memzero(pepper.data(), pepper.size());
        return false;
    }
    m_pepper = std::move(pepper);
    return true;
}

bool Secrets::SetCost(const std::string& cost)
{
    if (cost == "min") {
        m_opsLimit = crypto_pwhash_OPSLIMIT_MIN;
        m_memLimit = crypto_pwhash_MEMLIMIT_MIN;
    } else if (cost == "interactive") {
        m_opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
        m_memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    } else if (cost == "moderate") {
        m_opsLimit = crypto_pwhash_OPSLIMIT_MODERATE;
        m_memLimit = crypto_pwhash_MEMLIMIT_MODERATE;
    } else if (cost == "default") {
        // The same values as the members' initial ones: 16u << 20 is 16777216 bytes. An unknown
        // word leaves both limits as they were.
        m_opsLimit = 2;
        m_memLimit = 16u << 20;
    } else {
        return false;
    }
    return true;
}

// Builds a 12-byte message, the user id in bytes 0 to 7 (lowest first) and the presses in 8 to 11,
// and keys its MAC with the pepper. The id makes equal presses differ between accounts, and
// shifting it out byte by byte gives the same result on any host.
std::array<std::uint8_t, 32> Secrets::PeppedPassCode(std::uint64_t userId,
                                                     const std::array<std::uint8_t, 4>& presses) const
{
    std::uint8_t message[12];
    for (int i = 0; i < 8; ++i)
        message[i] = static_cast<std::uint8_t>(userId >> (8 * i));
    for (int i = 0; i < 4; ++i)
        message[8 + i] = presses[i];
    std::array<std::uint8_t, 32> mac {};
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, m_pepper.data(), m_pepper.size());
    crypto_auth_hmacsha256_update(&state, message, sizeof message);
    crypto_auth_hmacsha256_final(&state, mac.data());
    sodium_memzero(message, sizeof message);
    return mac;
}

bool Secrets::HashPassCode(std::uint64_t userId, const std::array<std::uint8_t, 4>& presses, std::string& out) const
{
    auto mac = PeppedPassCode(userId, presses);
    char stored[crypto_pwhash_STRBYTES];
    // The MAC is binary and goes in with its length, so a zero byte does not cut it short. On
    // failure, such as too little memory, out is not changed.
    const int rc = crypto_pwhash_str_alg(stored, reinterpret_cast<const char*>(mac.data()), mac.size(), m_opsLimit,
                                         m_memLimit, crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(mac.data(), mac.size());
    if (rc != 0)
        return false;
    out = stored;
    return true;
}

bool Secrets::VerifyPassCode(std::uint64_t userId, const std::array<std::uint8_t, 4>& presses,
                             const std::string& stored) const
{
    auto mac = PeppedPassCode(userId, presses);
    // Cost and salt are read from the stored string, so hashes made under an earlier SetCost still
    // verify. A malformed string gives false, just like wrong presses.
    const bool same =
        crypto_pwhash_str_verify(stored.c_str(), reinterpret_cast<const char*>(mac.data()), mac.size()) == 0;
    sodium_memzero(mac.data(), mac.size());
    return same;
}

std::array<std::uint8_t, 32> Secrets::SealingKey() const
{
    static const char label[] = "qvonline session keys";
    std::array<std::uint8_t, 32> key {};
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, m_pepper.data(), m_pepper.size());
    // The label is hashed without its terminator, 21 bytes against the 12 of a pass code message,
    // so the two uses of the pepper never share an input. Changing it would make existing sealed
    // keys impossible to open.
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const std::uint8_t*>(label), sizeof label - 1);
    crypto_auth_hmacsha256_final(&state, key.data());
    return key;
}

Bytes Secrets::Seal(const Bytes& plain) const
{
    auto key = SealingKey();
    // Layout: 24 bytes of nonce, 16 of tag, then the ciphertext, so a 16-byte key seals to 56
    // bytes. The nonce is drawn anew each time, so sealing the same key twice gives different
    // bytes.
    Bytes sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES, plain.data(), plain.size(), sealed.data(),
                          key.data());
    sodium_memzero(key.data(), key.size());
    return sealed;
}

bool Secrets::Open(const Bytes& sealed, Bytes& plain) const
{
    // Without this check the unsigned subtraction below would wrap round. Exactly 40 bytes is
    // valid and opens to an empty plain.
    if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return false;
    auto key = SealingKey();
    // plain is overwritten before the tag is checked, so its contents mean something only when the
    // answer is true.
    plain.assign(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, 0);
    const bool ok = crypto_secretbox_open_easy(plain.data(), sealed.data() + crypto_secretbox_NONCEBYTES,
                                               sealed.size() - crypto_secretbox_NONCEBYTES, sealed.data(),
                                               key.data()) == 0;
    sodium_memzero(key.data(), key.size());
    return ok;
}

} // namespace qvonline

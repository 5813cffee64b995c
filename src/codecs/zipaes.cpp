/*
 * Derives AES and HMAC-SHA1 keys from a password and salt, then runs member data through AES in
 * counter mode while a MAC accumulates over the encrypted bytes. For reading, ZipAesOpenMember
 * starts the cipher, ZipAesSource decrypts the payload and its finish() checks the stored MAC. For
 * writing, ZipAesMakeHeader starts the cipher and ZipAesSink encrypts, leaving the MAC to be
 * fetched with mac(). Source and sink refer to a cipher whose counter and MAC carry over between
 * calls, so data must pass once and in order.
 */
#include "codecs/zipaes.h"

#include <nettle/aes.h>
#include <nettle/hmac.h>
#include <nettle/pbkdf2.h>

#include <algorithm>
#include <cstring>

#include "codecs/zipcrypto.h"   // RandomBytes, Wipe

namespace orvane::codecs {

namespace {

constexpr unsigned kRounds = 1000;
constexpr std::size_t kBlock = 16;

}  // namespace

std::size_t ZipAesKeySize(int strength) {
    switch (strength) {
    case 1: return 16;
    case 2: return 24;
    case 3: return 32;
    default: return 0;
    }
}

std::size_t ZipAesSaltSize(int strength) { return ZipAesKeySize(strength) / 2; }

// Strength 3 gives 16 + 2 + 10 = 28. The zero test keeps an unknown strength from reporting 12.
std::size_t ZipAesOverhead(int strength) {
    const std::size_t salt = ZipAesSaltSize(strength);
    return salt ? salt + kZipAesVerifierSize + kZipAesMacSize : 0;
}

struct ZipAesCipher::State {
    int strength = 0;
    // start() fills one of these key schedules, and crypt() must use the same one, which it picks
    // by `strength`.
    union {
        aes128_ctx k128;
        aes192_ctx k192;
        aes256_ctx k256;
    } aes;
    hmac_sha1_ctx hmac;
    std::uint8_t counter[kBlock] = {};
    std::uint8_t stream[kBlock] = {};
    std::size_t used = kBlock;   // bytes of `stream` already spent
};

ZipAesCipher::ZipAesCipher() : s_(std::make_unique<State>()) {}

// The body runs before s_ frees the state, so the keys are overwritten while the memory is still
// owned.
ZipAesCipher::~ZipAesCipher() { Wipe(s_.get(), sizeof(State)); }

bool ZipAesCipher::start(std::string_view password, int strength, std::span<const std::uint8_t> salt,
                         std::array<std::uint8_t, kZipAesVerifierSize>& verifier) {
    const std::size_t keySize = ZipAesKeySize(strength);
    if (keySize == 0 || salt.size() != ZipAesSaltSize(strength)) return false;
    // Sized for strength 3: 32 + 32 + 2 = 66 bytes. Strength 1 uses 34: bytes 0 to 15 for AES, 16
    // to 31 for the HMAC, 32 and 33 for the verifier.
    std::uint8_t derived[2 * 32 + kZipAesVerifierSize];
    const std::size_t length = 2 * keySize + kZipAesVerifierSize;
    pbkdf2_hmac_sha1(password.size(), reinterpret_cast<const std::uint8_t*>(password.data()), kRounds,
                     salt.size(), salt.data(), length, derived);
    State& s = *s_;
    s.strength = strength;
    switch (strength) {
    case 1: aes128_set_encrypt_key(&s.aes.k128, derived); break;
    case 2: aes192_set_encrypt_key(&s.aes.k192, derived); break;
    default: aes256_set_encrypt_key(&s.aes.k256, derived); break;
    }
    hmac_sha1_set_key(&s.hmac, keySize, derived + keySize);
    std::copy_n(derived + 2 * keySize, kZipAesVerifierSize, verifier.begin());
    Wipe(derived, sizeof derived);
    std::memset(s.counter, 0, sizeof s.counter);
    // Marks the keystream block as spent, so the first byte steps the counter from 0 to 1 and
    // makes a fresh block.
    s.used = kBlock;
    return true;
}

// XOR with the keystream both encrypts and decrypts. A partly used block carries over between
// calls: after 10 bytes, a call for 10 more takes the last 6 of the first block and 4 of the next.
void ZipAesCipher::crypt(std::uint8_t* data, std::size_t n) {
    State& s = *s_;
    for (std::size_t i = 0; i < n; ++i) {
        if (s.used == kBlock) {
            // The counter counts from 1, its lowest byte first.
            for (std::uint8_t& b : s.counter)
                if (++b != 0) break;
            // Decryption needs the encrypt direction too, because counter mode encrypts the
            // counter and not the data.
            switch (s.strength) {
            case 1: aes128_encrypt(&s.aes.k128, kBlock, s.stream, s.counter); break;
            case 2: aes192_encrypt(&s.aes.k192, kBlock, s.stream, s.counter); break;
            default: aes256_encrypt(&s.aes.k256, kBlock, s.stream, s.counter); break;
            }
            s.used = 0;
        }
        data[i] = static_cast<std::uint8_t>(data[i] ^ s.stream[s.used++]);
    }
}

void ZipAesCipher::decrypt(std::uint8_t* data, std::size_t n) {
    // Must come before crypt(), which overwrites the encrypted bytes the MAC needs; encrypt() has
    // the opposite order for the same reason.
    hmac_sha1_update(&s_->hmac, n, data);
    crypt(data, n);
}

void ZipAesCipher::encrypt(std::uint8_t* data, std::size_t n) {
    crypt(data, n);
    hmac_sha1_update(&s_->hmac, n, data);
}

// The keystream does not advance here, so bytes decrypted afterwards would come out wrong.
void ZipAesCipher::authenticateOnly(const std::uint8_t* data, std::size_t n) { hmac_sha1_update(&s_->hmac, n, data); }

std::array<std::uint8_t, kZipAesMacSize> ZipAesCipher::mac() {
    std::array<std::uint8_t, kZipAesMacSize> out{};
    // Nettle writes the first 10 of the digest's 20 bytes and resets the context for a new
    // message, so a second call would not return the same MAC.
    hmac_sha1_digest(&s_->hmac, out.size(), out.data());
    return out;
}

namespace {

bool ReadFull(ByteSource& in, std::uint8_t* buf, std::size_t n) {
    while (n) {
        // A read may give fewer bytes than asked for; only 0 counts as the end.
        const std::size_t k = in.read(buf, n);
        if (k == 0) return false;
        buf += k;
        n -= k;
    }
    return true;
}

}  // namespace

ZipAesOpen ZipAesOpenMember(ZipAesCipher& cipher, ByteSource& in, std::uint64_t packedSize, int strength,
                            std::string_view password, std::uint64_t& payload) {
    const std::size_t saltSize = ZipAesSaltSize(strength);
    if (saltSize == 0) return ZipAesOpen::BadStrength;
    const std::size_t overhead = ZipAesOverhead(strength);
    // Also keeps the subtraction below from wrapping: at strength 1, a size of 20 leaves an empty
    // payload and 19 is refused.
    if (packedSize < overhead) return ZipAesOpen::Truncated;
    std::uint8_t head[16 + kZipAesVerifierSize];
    if (!ReadFull(in, head, saltSize + kZipAesVerifierSize)) return ZipAesOpen::Truncated;
    std::array<std::uint8_t, kZipAesVerifierSize> expected{};
    if (!cipher.start(password, strength, {head, saltSize}, expected)) return ZipAesOpen::BadStrength;
    if (!std::equal(expected.begin(), expected.end(), head + saltSize)) return ZipAesOpen::WrongPassword;
    payload = packedSize - overhead;
    return ZipAesOpen::Ok;
}

std::size_t ZipAesSource::read(std::uint8_t* buf, std::size_t n) {
    if (left_ == 0 || n == 0) return 0;
    if (n > left_) n = static_cast<std::size_t>(left_);
    const std::size_t got = in_.read(buf, n);
    // The input ended inside the payload. The flag makes finish() fail, and clearing left_ makes
    // later reads return 0.
    if (got == 0) {
        truncated_ = true;
        left_ = 0;
        return 0;
    }
    left_ -= got;
    cipher_.decrypt(buf, got);
    return got;
}

bool ZipAesSource::finish() {
    std::uint8_t buf[4096];
    // The MAC covers the whole payload and is stored right after it, so what the decoder left must
    // be consumed first.
    while (left_ && !truncated_) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, sizeof buf));
        const std::size_t got = in_.read(buf, want);
        if (got == 0) {
            truncated_ = true;
            break;
        }
        cipher_.authenticateOnly(buf, got);
        left_ -= got;
    }
    if (truncated_) return false;
    std::uint8_t stored[kZipAesMacSize];
    if (!ReadFull(in_, stored, sizeof stored)) return false;
    const std::array<std::uint8_t, kZipAesMacSize> computed = cipher_.mac();
    // Every byte is compared, whatever the first difference.
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < kZipAesMacSize; ++i) diff = static_cast<std::uint8_t>(diff | (stored[i] ^ computed[i]));
    return diff == 0;
}

bool ZipAesSink::write(const std::uint8_t* data, std::size_t n) {
    std::uint8_t block[4096];
    while (n) {
        const std::size_t k = std::min(n, sizeof block);
        std::memcpy(block, data, k);
        // The keystream and MAC move on before the write, so a block whose write failed cannot be
        // sent again through this cipher.
        cipher_.encrypt(block, k);
        if (!out_.write(block, k)) return false;
        data += k;
        n -= k;
    }
    return true;
}

std::vector<std::uint8_t> ZipAesMakeHeader(ZipAesCipher& cipher, std::string_view password, int strength) {
    const std::size_t saltSize = ZipAesSaltSize(strength);
    // An unknown strength also gives an empty header.
    if (saltSize == 0) return {};
    std::vector<std::uint8_t> head(saltSize + kZipAesVerifierSize);
    if (!RandomBytes({head.data(), saltSize})) return {};
    std::array<std::uint8_t, kZipAesVerifierSize> verifier{};
    if (!cipher.start(password, strength, {head.data(), saltSize}, verifier)) return {};
    std::copy(verifier.begin(), verifier.end(), head.begin() + static_cast<std::ptrdiff_t>(saltSize));
    return head;
}

}  // namespace orvane::codecs

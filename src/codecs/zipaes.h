// AES encryption of ZIP members as the 0x9901 extra field describes it
// (AE-1 and AE-2, keys of 128, 192 or 256 bits).
//
// A member's data is: a random salt (8, 12 or 16 bytes by key size), a
// 2-byte password verifier, the encrypted data, and the first 10 bytes of
// an HMAC-SHA1 over the encrypted data. PBKDF2-HMAC-SHA1 with 1000 rounds
// makes from the password and the salt the AES key, the HMAC key and the
// verifier, in that order. The data is AES in counter mode with a counter
// that starts at 1 and counts in little-endian order.
//
// The verifier tells a wrong password (with a 1 in 65,536 chance of a false
// pass, which the HMAC catches) before a byte is decoded; the HMAC proves
// the whole member, so AE-2 members may leave their CRC-32 at 0.
//
// Built on Nettle: a small library of plain functions over fixed-size
// contexts (no global state, no configuration files), which suits an engine
// library that must stand alone and lets every key be wiped in place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "codecs/codecs.h"

namespace orvane::codecs {

inline constexpr std::size_t kZipAesVerifierSize = 2;
inline constexpr std::size_t kZipAesMacSize = 10;

// Strength 1, 2, 3: keys of 16, 24, 32 bytes, salts of 8, 12, 16; 0 for
// any other strength.
std::size_t ZipAesKeySize(int strength);
std::size_t ZipAesSaltSize(int strength);
// Salt, verifier and MAC: the bytes a member's data takes beyond its
// compressed data (0 for an unknown strength).
std::size_t ZipAesOverhead(int strength);

class ZipAesCipher {
public:
    ZipAesCipher();
    ~ZipAesCipher();
    ZipAesCipher(const ZipAesCipher&) = delete;
    ZipAesCipher& operator=(const ZipAesCipher&) = delete;

    // Derives the keys; `verifier` receives the two verifier bytes the
    // password gives with this salt. False for an unknown strength or a
    // salt of the wrong size.
    bool start(std::string_view password, int strength, std::span<const std::uint8_t> salt,
               std::array<std::uint8_t, kZipAesVerifierSize>& verifier);
    // In place: the MAC takes the encrypted bytes.
    void decrypt(std::uint8_t* data, std::size_t n);
    void encrypt(std::uint8_t* data, std::size_t n);
    // Feeds encrypted bytes to the MAC without decrypting them (the rest of
    // a member the decoder did not need).
    void authenticateOnly(const std::uint8_t* data, std::size_t n);
    std::array<std::uint8_t, kZipAesMacSize> mac();

    struct State;

private:
    void crypt(std::uint8_t* data, std::size_t n);
    std::unique_ptr<State> s_;
};

enum class ZipAesOpen { Ok, WrongPassword, Truncated, BadStrength };

// Reads a member's salt and verifier from `in`, starts `cipher` and checks
// the verifier. `packedSize` is the member's whole stored size: one too
// small to hold salt, verifier and MAC is Truncated. On Ok, `payload` is
// the length of the encrypted data between verifier and MAC.
ZipAesOpen ZipAesOpenMember(ZipAesCipher& cipher, ByteSource& in, std::uint64_t packedSize, int strength,
                            std::string_view password, std::uint64_t& payload);

// The encrypted data of an opened member, decrypted on the way through; it
// never reads into the MAC. finish() takes what the decoder left, reads the
// stored MAC and compares.
class ZipAesSource final : public ByteSource {
public:
    ZipAesSource(ByteSource& in, ZipAesCipher& cipher, std::uint64_t payload)
        : in_(in), cipher_(cipher), left_(payload) {}
    std::size_t read(std::uint8_t* buf, std::size_t n) override;
    // True when the whole payload was read and its MAC is the stored one.
    bool finish();

private:
    ByteSource& in_;
    ZipAesCipher& cipher_;
    std::uint64_t left_;
    bool truncated_ = false;
};

// Encrypts what passes through to `out`.
class ZipAesSink final : public ByteSink {
public:
    ZipAesSink(ByteSink& out, ZipAesCipher& cipher) : out_(out), cipher_(cipher) {}
    bool write(const std::uint8_t* data, std::size_t n) override;

private:
    ByteSink& out_;
    ZipAesCipher& cipher_;
};

// A new member's salt (random, from getrandom) and verifier, with `cipher`
// started for them. Empty when no random bytes could be had.
std::vector<std::uint8_t> ZipAesMakeHeader(ZipAesCipher& cipher, std::string_view password, int strength);

}  // namespace orvane::codecs

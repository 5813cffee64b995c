// The traditional PKWARE encryption of ZIP members (method-independent, flag
// bit 0 without a strong-encryption record).
//
// Three 32-bit keys start from fixed values and are stirred by every byte of
// the password, then by every plain byte of the member. Each member's data
// begins with 12 encrypted bytes of which the last equals a check byte: the
// high byte of the member's CRC-32, or, when flag bit 3 says the CRC comes
// after the data, the high byte of the DOS time. A wrong password is told
// from that byte alone (with a 1 in 256 chance of a false pass, which the
// CRC then catches) before a byte of output is written.
//
// The method is weak by today's measure; it stays because other tools still
// write and read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "codecs/codecs.h"

namespace orvane::codecs {

inline constexpr std::size_t kZipCryptoHeaderSize = 12;

class ZipCryptoKeys {
public:
    explicit ZipCryptoKeys(std::string_view password);
    ~ZipCryptoKeys();
    ZipCryptoKeys(const ZipCryptoKeys&) = delete;
    ZipCryptoKeys& operator=(const ZipCryptoKeys&) = delete;

    void decrypt(std::uint8_t* data, std::size_t n);
    void encrypt(std::uint8_t* data, std::size_t n);

private:
    std::uint8_t stream() const;
    void stir(std::uint8_t plain);
    std::uint32_t k0_, k1_, k2_;
};

// The check byte a member's header must end with.
std::uint8_t ZipCryptoCheckByte(std::uint16_t flags, std::uint32_t crc, std::uint32_t dosDateTime);

// Decrypts the 12 header bytes in place with `keys` (which then go on with
// the member's data) and says whether the last one is the check byte.
bool ZipCryptoOpenHeader(ZipCryptoKeys& keys, std::span<std::uint8_t, kZipCryptoHeaderSize> header,
                         std::uint8_t check);

// A member's bytes decrypted on the way through. The 12-byte header must
// have been opened with the same keys first.
class ZipCryptoSource final : public ByteSource {
public:
    ZipCryptoSource(ByteSource& in, ZipCryptoKeys& keys) : in_(in), keys_(keys) {}
    std::size_t read(std::uint8_t* buf, std::size_t n) override;

private:
    ByteSource& in_;
    ZipCryptoKeys& keys_;
};

// Encrypts what passes through to `out`; the caller writes the header first
// (ZipCryptoMakeHeader).
class ZipCryptoSink final : public ByteSink {
public:
    ZipCryptoSink(ByteSink& out, ZipCryptoKeys& keys) : out_(out), keys_(keys) {}
    bool write(const std::uint8_t* data, std::size_t n) override;

private:
    ByteSink& out_;
    ZipCryptoKeys& keys_;
};

// The encrypted 12-byte header: 11 random bytes and the check byte. False
// when no random bytes could be had.
bool ZipCryptoMakeHeader(ZipCryptoKeys& keys, std::uint8_t check, std::span<std::uint8_t, kZipCryptoHeaderSize> out);

// Fills `out` from the kernel's random source (getrandom); false when it
// cannot.
bool RandomBytes(std::span<std::uint8_t> out);

// Overwrites memory that held a secret in a way the compiler keeps.
void Wipe(void* data, std::size_t n);

}  // namespace orvane::codecs

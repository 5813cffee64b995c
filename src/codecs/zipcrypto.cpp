/*
 * Implements a stream cipher whose three keys are stirred by each plain byte, and wraps it as a
 * byte source and sink. The 12 header bytes must pass through freshly made keys first, by
 * ZipCryptoOpenHeader or ZipCryptoMakeHeader, since they move the keys to the state the member's
 * data starts from. Source and sink use those keys by reference, so data must pass once and in
 * order.
 */
#include "codecs/zipcrypto.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace orvane::codecs {

namespace {

// The CRC-32 table step the key schedule uses (one byte, no pre- or
// post-inversion).
constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        // The bit shifted out decides the XOR with the reflected polynomial: 128 reaches 1 after
        // seven shifts, and the eighth makes t[128] 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

constexpr std::uint32_t CrcStep(std::uint32_t crc, std::uint8_t b) { return kTable[(crc ^ b) & 0xFF] ^ (crc >> 8); }

}  // namespace

void Wipe(void* data, std::size_t n) {
    if (!data || n == 0) return;
    ::explicit_bzero(data, n);
}

bool RandomBytes(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t k = ::getrandom(out.data() + done, out.size() - done, 0);
        // A signal may interrupt the call before it gives any bytes; that is retried, and a
        // partial fill continues at `done`.
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        done += static_cast<std::size_t>(k);
    }
    return true;
}

ZipCryptoKeys::ZipCryptoKeys(std::string_view password) : k0_(0x12345678u), k1_(0x23456789u), k2_(0x34567890u) {
    for (char c : password) stir(static_cast<std::uint8_t>(c));
}

ZipCryptoKeys::~ZipCryptoKeys() {
    // The keys are as good as the password for this archive.
    Wipe(&k0_, sizeof k0_);
    Wipe(&k1_, sizeof k1_);
    Wipe(&k2_, sizeof k2_);
}

std::uint8_t ZipCryptoKeys::stream() const {
    // Sixteen bits keep the product within 32. If k2_ is 0x34567890, t is 0x7892, and 0x7892 *
    // 0x7893 gives the byte 0xAB.
    const std::uint32_t t = (k2_ | 2u) & 0xFFFFu;
    return static_cast<std::uint8_t>((t * (t ^ 1u)) >> 8);
}

// The order matters: k1_ takes the low byte of the new k0_, and k2_ the top byte of the new k1_.
// The arithmetic wraps modulo 2^32.
void ZipCryptoKeys::stir(std::uint8_t plain) {
    k0_ = CrcStep(k0_, plain);
    k1_ = (k1_ + (k0_ & 0xFFu)) * 134775813u + 1u;
    k2_ = CrcStep(k2_, static_cast<std::uint8_t>(k1_ >> 24));
}

void ZipCryptoKeys::decrypt(std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        data[i] = static_cast<std::uint8_t>(data[i] ^ stream());
        stir(data[i]);
    }
}

void ZipCryptoKeys::encrypt(std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        // The keystream byte is taken before stir() changes the keys, and stir() needs the plain
        // byte before it is overwritten.
        const std::uint8_t k = stream();
        stir(data[i]);
        data[i] = static_cast<std::uint8_t>(data[i] ^ k);
    }
}

std::uint8_t ZipCryptoCheckByte(std::uint16_t flags, std::uint32_t crc, std::uint32_t dosDateTime) {
    // With a data descriptor the CRC was not known when the header was
    // written: writers use the high byte of the time instead.
    if (flags & 0x0008) return static_cast<std::uint8_t>((dosDateTime >> 8) & 0xFF);
    return static_cast<std::uint8_t>(crc >> 24);
}

bool ZipCryptoOpenHeader(ZipCryptoKeys& keys, std::span<std::uint8_t, kZipCryptoHeaderSize> header,
                         std::uint8_t check) {
    // All 12 bytes are decrypted, though one is compared, because each moves the keys.
    keys.decrypt(header.data(), header.size());
    return header[kZipCryptoHeaderSize - 1] == check;
}

std::size_t ZipCryptoSource::read(std::uint8_t* buf, std::size_t n) {
    const std::size_t got = in_.read(buf, n);
    // Only the bytes received are decrypted, so a short read keeps the keys in step.
    keys_.decrypt(buf, got);
    return got;
}

bool ZipCryptoSink::write(const std::uint8_t* data, std::size_t n) {
    // Encrypted in a block of our own: the caller's bytes stay as they are.
    std::array<std::uint8_t, 4096> block;
    while (n) {
        const std::size_t k = std::min(n, block.size());
        std::memcpy(block.data(), data, k);
        keys_.encrypt(block.data(), k);
        if (!out_.write(block.data(), k)) return false;
        data += k;
        n -= k;
    }
    return true;
}

bool ZipCryptoMakeHeader(ZipCryptoKeys& keys, std::uint8_t check, std::span<std::uint8_t, kZipCryptoHeaderSize> out) {
    // Failing here leaves `keys` unmoved, as encryption comes last.
    if (!RandomBytes(out.first(kZipCryptoHeaderSize - 1))) return false;
    out[kZipCryptoHeaderSize - 1] = check;
    keys.encrypt(out.data(), out.size());
    return true;
}

}  // namespace orvane::codecs

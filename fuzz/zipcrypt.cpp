// Fuzz target: the framing of ZIP's two encryptions. The first byte picks
// the scheme (0 traditional, 1 to 3 AES of that strength), the second is
// the traditional header's check byte, the third the password's length;
// the password and then a member's stored data follow.
//
// What must hold: nothing is read past the member; an AES member's
// verifier, data and MAC are taken where the sizes put them; and what was
// decrypted encrypts back to the very bytes stored (AES with the same salt,
// the traditional method from the decrypted header on).
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "codecs/memio.h"
#include "codecs/zipaes.h"
#include "codecs/zipcrypto.h"

namespace {

using namespace orvane::codecs;

std::vector<std::uint8_t> Drain(ByteSource& in) {
    std::vector<std::uint8_t> out;
    std::uint8_t buf[700];
    while (std::size_t n = in.read(buf, sizeof buf)) out.insert(out.end(), buf, buf + n);
    return out;
}

void Traditional(std::string_view password, std::uint8_t check, std::span<const std::uint8_t> member) {
    if (member.size() < kZipCryptoHeaderSize) return;
    ZipCryptoKeys keys(password);
    std::array<std::uint8_t, kZipCryptoHeaderSize> header;
    std::memcpy(header.data(), member.data(), header.size());
    const bool right = ZipCryptoOpenHeader(keys, header, check);
    if (right != (header.back() == check)) std::abort();
    SpanSource in(member.subspan(kZipCryptoHeaderSize));
    ZipCryptoSource src(in, keys);
    std::vector<std::uint8_t> plain = Drain(src);
    if (plain.size() != member.size() - kZipCryptoHeaderSize) std::abort();
    // Encrypting the decrypted bytes with fresh keys gives the stored ones.
    ZipCryptoKeys again(password);
    again.encrypt(header.data(), header.size());
    again.encrypt(plain.data(), plain.size());
    if (std::memcmp(header.data(), member.data(), header.size()) != 0) std::abort();
    if (!plain.empty() && std::memcmp(plain.data(), member.data() + kZipCryptoHeaderSize, plain.size()) != 0)
        std::abort();
}

void Aes(std::string_view password, int strength, std::span<const std::uint8_t> member) {
    ZipAesCipher cipher;
    SpanSource in(member);
    std::uint64_t payload = 0;
    const ZipAesOpen open = ZipAesOpenMember(cipher, in, member.size(), strength, password, payload);
    const std::size_t saltSize = ZipAesSaltSize(strength);
    if (open == ZipAesOpen::Truncated) {
        if (member.size() >= ZipAesOverhead(strength)) std::abort();
        return;
    }
    if (open != ZipAesOpen::Ok) return;
    if (payload + ZipAesOverhead(strength) != member.size()) std::abort();
    if (in.position() != saltSize + kZipAesVerifierSize) std::abort();
    ZipAesSource src(in, cipher, payload);
    std::vector<std::uint8_t> plain = Drain(src);
    if (plain.size() != payload) std::abort();
    const bool authentic = src.finish();
    if (in.position() != member.size()) std::abort();

    ZipAesCipher again;
    std::array<std::uint8_t, kZipAesVerifierSize> verifier{};
    if (!again.start(password, strength, member.first(saltSize), verifier)) std::abort();
    if (std::memcmp(verifier.data(), member.data() + saltSize, verifier.size()) != 0) std::abort();
    again.encrypt(plain.data(), plain.size());
    const std::uint8_t* stored = member.data() + saltSize + kZipAesVerifierSize;
    if (!plain.empty() && std::memcmp(plain.data(), stored, plain.size()) != 0) std::abort();
    const auto mac = again.mac();
    const bool same = std::memcmp(mac.data(), member.data() + member.size() - kZipAesMacSize, mac.size()) == 0;
    if (same != authentic) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int scheme = data[0] & 3;
    const std::uint8_t check = data[1];
    const std::size_t passwordLength = data[2] & 0x3F;
    if (size < 3 + passwordLength) return 0;
    const std::string_view password(reinterpret_cast<const char*>(data + 3), passwordLength);
    const std::span<const std::uint8_t> member(data + 3 + passwordLength, size - 3 - passwordLength);
    if (scheme == 0) Traditional(password, check, member);
    else Aes(password, scheme, member);
    return 0;
}

#include "engine/unzip/zip_unlock.h"

#include <string.h>

#include <algorithm>
#include <array>

#include "codecs/memio.h"
#include "formats/textformat.h"
#include "formats/zip.h"

namespace orvane::engine {

namespace {

// Flag bit 6: PKWARE's strong encryption, whose records are not read here.
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;

}  // namespace

ZipUnlock::ZipUnlock(const std::optional<std::string>& given) {
    if (given) {
        password_ = *given;
        have_ = true;
    }
}

ZipUnlock::~ZipUnlock() { ::explicit_bzero(password_.data(), password_.capacity()); }

bool ZipUnlock::password(UnzipSession& run, const std::string& name) {
    if (have_) return true;
    if (asked_) return false;
    asked_ = true;
    std::optional<std::string> answer = run.host().askPassword(name);
    if (!answer) return false;
    // Copied, not moved: a short text stays in the moved-from string's own buffer.
    password_ = *answer;
    ::explicit_bzero(answer->data(), answer->capacity());
    have_ = true;
    return true;
}

ZipUnlock::Outcome ZipUnlock::open(UnzipSession& run, const ZipDirectory& dir, const ZipMember& m,
                                   const std::string& name, std::uint64_t dataOffset, MemberLock& lock, int& code) {
    const std::span<const std::uint8_t> extra(dir.block.data() + m.extraOffset, m.extraLength);
    std::optional<formats::ZipAesInfo> aes;
    if (m.method == formats::kZipMethodAes) aes = formats::ParseZipAesExtra(extra);
    if ((m.flags & kFlagStrongEncryption) || (m.method == formats::kZipMethodAes && !aes)) {
        run.refuse(FormatText("Skipped %s: its encryption is not supported", {MessageName(name)}));
        return Outcome::Skip;
    }
    if (!password(run, name)) {
        run.refuse(FormatText("Skipped %s: the member is encrypted and no password was given", {MessageName(name)}));
        return Outcome::Skip;
    }

    const std::size_t headerSize =
        aes ? codecs::ZipAesSaltSize(aes->strength) + codecs::kZipAesVerifierSize : codecs::kZipCryptoHeaderSize;
    const std::uint64_t least = aes ? codecs::ZipAesOverhead(aes->strength) : codecs::kZipCryptoHeaderSize;
    if (m.packedSize < least) {
        run.damaged(FormatText("ZIP damaged: file %s: too short for its encryption header", {MessageName(name)}));
        return Outcome::Skip;
    }
    bool failed = false;
    const std::span<const std::uint8_t> view = run.view(dataOffset, headerSize, failed);
    if (failed || view.size() < headerSize) {
        code = run.readFailure();
        return Outcome::Skip;
    }
    std::array<std::uint8_t, 18> header{};
    std::copy_n(view.begin(), headerSize, header.begin());

    bool right;
    if (aes) {
        lock.aes = std::make_unique<codecs::ZipAesCipher>();
        codecs::SpanSource in({header.data(), headerSize});
        std::uint64_t payload = 0;
        right = codecs::ZipAesOpenMember(*lock.aes, in, m.packedSize, aes->strength, password_, payload) ==
                codecs::ZipAesOpen::Ok;
        lock.payload = payload;
        lock.method = aes->method;
        lock.crcStored = aes->version == 1;
    } else {
        lock.traditional = std::make_unique<codecs::ZipCryptoKeys>(password_);
        std::span<std::uint8_t, codecs::kZipCryptoHeaderSize> h(header.data(), codecs::kZipCryptoHeaderSize);
        right = codecs::ZipCryptoOpenHeader(*lock.traditional, h, codecs::ZipCryptoCheckByte(m.flags, m.crc,
                                                                                              m.dosDateTime));
        lock.payload = m.packedSize - codecs::kZipCryptoHeaderSize;
        lock.method = m.method;
    }
    ::explicit_bzero(header.data(), header.size());
    lock.headerSize = headerSize;
    if (!right) {
        lock = MemberLock{};
        run.damaged(FormatText("incorrect password for %s", {MessageName(name)}));
        return Outcome::Skip;
    }
    return Outcome::Open;
}

}  // namespace orvane::engine

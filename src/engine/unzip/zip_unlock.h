// The password step of the ZIP walk: an encrypted member is opened, and a
// wrong password found, from the first bytes of its data (the traditional
// method's 12-byte header, AES's salt and verifier) before anything is
// decided about its output file, so that a wrong password writes nothing
// and an existing file of that name stays as it was.
//
// The password comes with the request or, the first time an encrypted
// member is met without one, from the host (MSG_ENGINE_PASSWORD); the
// answer holds for the rest of the run, and a refusal skips every
// encrypted member.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "codecs/zipaes.h"
#include "codecs/zipcrypto.h"
#include "engine/unzip/unzip_run.h"
#include "engine/unzip/zip_records.h"

namespace orvane::engine {

// What an opened member's data needs on its way to the decoder.
struct MemberLock {
    std::unique_ptr<codecs::ZipCryptoKeys> traditional;
    std::unique_ptr<codecs::ZipAesCipher> aes;
    std::uint64_t headerSize = 0;   // bytes before the encrypted data
    std::uint64_t payload = 0;      // the encrypted data (the MAC not included)
    std::uint16_t method = 0;       // the method that decodes the decrypted data
    bool crcStored = true;          // AE-2 leaves the CRC-32 at 0
};

class ZipUnlock {
public:
    explicit ZipUnlock(const std::optional<std::string>& given);
    ~ZipUnlock();
    ZipUnlock(const ZipUnlock&) = delete;
    ZipUnlock& operator=(const ZipUnlock&) = delete;

    enum class Outcome { Open, Skip };
    // Opens an encrypted member: Open with `lock` ready, or Skip when it
    // was refused (no password, a wrong one, an unknown kind of encryption
    // or a damaged header; the message has been sent and the run will end
    // failed). `code` is set when the run must stop (a read failure).
    Outcome open(UnzipSession& run, const ZipDirectory& dir, const ZipMember& m, const std::string& name,
                 std::uint64_t dataOffset, MemberLock& lock, int& code);

private:
    bool password(UnzipSession& run, const std::string& name);
    std::string password_;
    bool have_ = false;
    bool asked_ = false;
};

}  // namespace orvane::engine

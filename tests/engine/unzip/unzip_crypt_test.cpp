// Encrypted ZIP members: archives written by 7-Zip (traditional and AES of
// all three strengths) and Info-ZIP extract byte for byte with the right
// password; a wrong one writes nothing, keeps an existing file of that name
// and ends the run with result 2; without a password the engine asks its
// host once and a refusal skips the encrypted members.
#include <gtest/gtest.h>

#include "codecs/zipaes.h"
#include "codecs/zipcrypto.h"
#include "formats/zip.h"
#include "support/testdata.h"
#include "support/zip_builder.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

// Reads the unencrypted originals and keys them by member name, so the result can be compared
// directly with a FilesUnder listing.
std::map<std::string, std::string> Sources(std::initializer_list<const char*> names) {
    std::map<std::string, std::string> out;
    for (const char* n : names) out[n] = ReadFile(DataPath(std::string("made/crypt-src/") + n));
    return out;
}

struct CryptCase {
    const char* archive;
    // An initializer_list does not own its elements. The lists in kCases are part of the
    // initialiser of a static array and live as long as it does; a CryptCase filled by later
    // assignment from a braced list would be left pointing at dead elements.
    std::initializer_list<const char*> members;
};

const CryptCase kCases[] = {
    {"made/crypt-aes256.zip", {"notes.txt", "data.bin", "empty.txt"}},
    {"made/crypt-aes128.zip", {"notes.txt", "data.bin"}},
    {"made/crypt-aes192-stored.zip", {"notes.txt"}},
    {"made/crypt-7z-zipcrypto-small.zip", {"notes.txt", "data.bin"}},
    {"made/crypt-infozip-e.zip", {"notes.txt", "data.bin", "empty.txt"}},
    {"made/crypt-infozip-stored.zip", {"notes.txt"}},
};

TEST(UnzipCrypt, RightPasswordExtractsByteForByte) {
    for (const CryptCase& c : kCases) {
        SCOPED_TRACE(c.archive);
        TempDir dir;
        TestUnzipHost host;
        engine::UnzipJob job = ExtractJob(DataPath(c.archive), dir / "out");
        job.password = "secret";
        ASSERT_EQ(RunJob(job, host), 0) << host.transcript();
        EXPECT_EQ(FilesUnder(dir / "out"), Sources(c.members));
        // A password in the job is used as it stands, so the host must not be asked at all.
        EXPECT_TRUE(host.passwordQuestions.empty());
    }
}

TEST(UnzipCrypt, TestModeChecksEveryEncryptedMember) {
    for (const CryptCase& c : kCases) {
        SCOPED_TRACE(c.archive);
        TestUnzipHost host;
        engine::UnzipJob job = TestJob(DataPath(c.archive));
        job.password = "secret";
        EXPECT_EQ(RunJob(job, host), 0) << host.transcript();
    }
}

TEST(UnzipCrypt, WrongPasswordWritesNothingAndKeepsTheOldFile) {
    for (const CryptCase& c : kCases) {
        SCOPED_TRACE(c.archive);
        TempDir dir;
        // Every archive in the table has a notes.txt, so this file is in the way of a member in
        // each round.
        WriteFile(dir / "out" / "notes.txt", "the old notes");
        TestUnzipHost host;
        // The answer would allow replacing the file, so only the password check stands between the
        // old notes and the new data.
        host.defaultAnswer = ENGINE_OVERWRITE_YES_TO_ALL;
        engine::UnzipJob job = ExtractJob(DataPath(c.archive), dir / "out", true, true);
        // Differs from the right password only in the case of one letter. Traditional encryption
        // checks a single byte, which a wrong password can match by chance about once in 256
        // tries; with fixed archives and a fixed password the outcome does not vary.
        job.password = "Secret";
        EXPECT_EQ(RunJob(job, host), 2) << host.transcript();
        // Only the old file is there: nothing was written for any member,
        // not even a temporary file.
        EXPECT_EQ(EntriesUnder(dir / "out"), std::vector<std::string>{"notes.txt"});
        EXPECT_EQ(ReadFile(dir / "out" / "notes.txt"), "the old notes");
        const std::vector<std::string> errors = host.texts(Kind::Error);
        // front() on an empty vector is undefined, so the test has to stop here if there was no
        // error.
        ASSERT_FALSE(errors.empty()) << host.transcript();
        EXPECT_NE(errors.front().find("incorrect password for"), std::string::npos) << errors.front();
        // The password is in no message.
        EXPECT_EQ(host.transcript().find("Secret"), std::string::npos);
        // The password is found wrong before the engine gets as far as asking about the existing
        // file.
        EXPECT_EQ(host.count(Kind::Overwrite), 0u);
    }
}

TEST(UnzipCrypt, WithoutPasswordTheHostIsAskedOnce) {
    TempDir dir;
    TestUnzipHost host;
    host.passwordAnswers.push_back("secret");
    ASSERT_EQ(RunJob(ExtractJob(DataPath("made/crypt-aes256.zip"), dir / "out"), host), 0) << host.transcript();
    // The archive has three encrypted members, so the one answer has to be kept and used again for
    // the others.
    ASSERT_EQ(host.passwordQuestions.size(), 1u);
    EXPECT_EQ(FilesUnder(dir / "out"), Sources({"notes.txt", "data.bin", "empty.txt"}));
}

TEST(UnzipCrypt, CancelAtThePasswordSkipsEncryptedMembers) {
    TempDir dir;
    TestUnzipHost host;
    // An empty optional is the host's way of refusing, which differs from giving a wrong password:
    // the members end in warnings, not errors.
    host.passwordAnswers.push_back(std::nullopt);
    EXPECT_EQ(RunJob(ExtractJob(DataPath("made/crypt-infozip-e.zip"), dir / "out"), host), 2);
    EXPECT_EQ(host.passwordQuestions.size(), 1u) << "asked once for the run";
    // One warning for each of the three members, the empty one included.
    EXPECT_EQ(host.count(Kind::Warning), 3u) << host.transcript();
    EXPECT_TRUE(EntriesUnder(dir / "out").empty());
}

TEST(UnzipCrypt, AnsweredWrongPasswordHoldsForTheRun) {
    TempDir dir;
    TestUnzipHost host;
    host.passwordAnswers.push_back("nope");
    host.passwordAnswers.push_back("secret");   // never asked for
    EXPECT_EQ(RunJob(ExtractJob(DataPath("made/crypt-aes128.zip"), dir / "out"), host), 2);
    // The wrong answer is not followed by a new question, so the right one stays unused in the
    // queue and nothing is extracted.
    EXPECT_EQ(host.passwordQuestions.size(), 1u);
    EXPECT_TRUE(EntriesUnder(dir / "out").empty());
}

// Damage to an AES member's data or MAC is found (AE-2 has no CRC to help).
TEST(UnzipCrypt, AlteredAesDataFailsAuthentication) {
    const std::string bytes = ReadFile(DataPath("made/crypt-aes192-stored.zip"));
    // notes.txt is stored: its encrypted data starts after the local
    // header, the name, the extra field, the 12-byte salt and the verifier.
    const std::size_t nameLength = static_cast<unsigned char>(bytes[26]);
    const std::size_t extraLength = static_cast<unsigned char>(bytes[28]);
    const std::size_t data = 30 + nameLength + extraLength + 12 + 2;
    // The first encrypted byte, one further inside the data, and the fourth byte of the MAC, which
    // follows the 3430 bytes of data. Salt and verifier are left alone, because damage there would
    // show up as a wrong password instead.
    for (std::size_t at : {data, data + 1000, data + 3430 + 3}) {
        SCOPED_TRACE(at);
        TempDir dir;
        std::string bad = bytes;
        // Flipping one bit always changes the byte, whatever value the fixture has there.
        bad[at] = static_cast<char>(bad[at] ^ 0x10);
        WriteFile(dir / "bad.zip", bad);
        TestUnzipHost host;
        engine::UnzipJob job = ExtractJob(dir / "bad.zip", dir / "out");
        job.password = "secret";
        EXPECT_EQ(RunJob(job, host), 2) << host.transcript();
        EXPECT_TRUE(EntriesUnder(dir / "out").empty());
        EXPECT_NE(host.transcript().find("fails its authentication check"), std::string::npos) << host.transcript();
    }
}

TEST(UnzipCrypt, SharedFixturesWithTheirPassword) {
    for (const char* archive : {"zip/7z-zipcrypto.zip", "zip/encrypted-zipcrypto.zip"}) {
        SCOPED_TRACE(archive);
        TempDir dir;
        TestUnzipHost host;
        engine::UnzipJob job = ExtractJob(DataPath(archive), dir / "out");
        job.password = "secret";
        ASSERT_EQ(RunJob(job, host), 0) << host.transcript();
        for (const auto& [path, data] : FilesUnder(dir / "out")) {
            bool listed = false;
            for (const ManifestLine& m : Manifest())
                if (m.archive == archive && m.member == path) {
                    listed = true;
                    EXPECT_EQ(data.size(), m.size) << path;
                    // Eight hex digits and the terminating NUL. The manifest keeps the CRC as
                    // upper-case text, so the strings are compared and leading zeros matter.
                    char crc[9];
                    std::snprintf(crc, sizeof crc, "%08X", CrcOf(data));
                    EXPECT_EQ(crc, m.crc) << path;
                }
            EXPECT_TRUE(listed) << path;
        }
    }
}


// Members made here for the cases no peer writes: AE-1 (which keeps the
// CRC), kinds of encryption this engine does not know, headers cut short.
std::string AesData(const std::string& password, int strength, const std::string& plain) {
    // One cipher object serves the whole member, and the order is fixed: making the header sets up
    // the keys, encrypting feeds the MAC, and the MAC is read last. The result is laid out as salt
    // and verifier, encrypted bytes, MAC.
    codecs::ZipAesCipher cipher;
    std::vector<std::uint8_t> head = codecs::ZipAesMakeHeader(cipher, password, strength);
    std::string out(head.begin(), head.end());
    std::string body = plain;
    // Encrypts in place, so it works on the copy and leaves `plain` as it was.
    cipher.encrypt(reinterpret_cast<std::uint8_t*>(body.data()), body.size());
    out += body;
    const auto mac = cipher.mac();
    out.append(mac.begin(), mac.end());
    return out;
}

// `method` is the real compression method, 0 for stored, since the member's own method field holds
// 99 for AES.
std::string AesExtra(std::uint16_t version, std::uint8_t strength, std::uint16_t method) {
    const std::vector<std::uint8_t> b = formats::ZipAesExtraBlock({version, strength, method});
    return std::string(b.begin(), b.end());
}

std::string TraditionalData(const std::string& password, std::uint8_t check, const std::string& plain) {
    codecs::ZipCryptoKeys keys(password);
    std::array<std::uint8_t, codecs::kZipCryptoHeaderSize> head{};
    // The header is encrypted with the same key stream as the data and moves it forward, so it has
    // to be made before the body is encrypted. `check` is the byte a reader compares to tell
    // whether the password is right.
    EXPECT_TRUE(codecs::ZipCryptoMakeHeader(keys, check, head));
    std::string body = plain;
    keys.encrypt(reinterpret_cast<std::uint8_t*>(body.data()), body.size());
    return std::string(head.begin(), head.end()) + body;
}

TEST(UnzipCrypt, MembersNoPeerWrites) {
    const std::string plain = "the plain text of a small member\n";
    const std::uint32_t crc = CrcOf(plain);
    // `packed` in the member is what goes into the archive as its data, while `data` stays the
    // plain text it stands for.
    struct Case {
        const char* what;
        BuildMember member;
        int result;
        const char* message;   // in the transcript; null: extracted
    };
    // AE-1 keeps the CRC, so it must match even when the MAC is right; AE-2 leaves it at 0 and it
    // is not compared. Strengths run from 1 to 3, which makes 4 unknown. Strength 3 needs 16 bytes
    // of salt, 2 of verifier and 10 of MAC, 28 in all, so 20 bytes are too few, as are 11 for the
    // 12-byte traditional header. Flags 0x41 set bit 0, encrypted, together with bit 6. The
    // traditional check byte is the CRC's highest byte, hence the shift by 24.
    const Case cases[] = {
        {"AE-1 with its CRC",
         {.name = "a.txt", .data = plain, .method = 99, .packed = AesData("pw", 1, plain), .crc = crc,
          .flags = 1, .extra = AesExtra(1, 1, 0)},
         0, nullptr},
        {"AE-1 whose CRC lies (the MAC is right)",
         {.name = "a.txt", .data = plain, .method = 99, .packed = AesData("pw", 2, plain), .crc = crc ^ 1,
          .flags = 1, .extra = AesExtra(1, 2, 0)},
         2, "Bad CRC"},
        {"AE-2 with the CRC left at 0",
         {.name = "a.txt", .data = plain, .method = 99, .packed = AesData("pw", 3, plain), .crc = 0u,
          .flags = 1, .extra = AesExtra(2, 3, 0)},
         0, nullptr},
        {"method 99 without its extra field",
         {.name = "a.txt", .data = plain, .method = 99, .packed = AesData("pw", 3, plain), .crc = 0u, .flags = 1},
         2, "its encryption is not supported"},
        {"an unknown AES strength",
         {.name = "a.txt", .data = plain, .method = 99, .packed = AesData("pw", 3, plain), .crc = 0u,
          .flags = 1, .extra = AesExtra(2, 4, 0)},
         2, "its encryption is not supported"},
        {"strong encryption (flag bit 6)",
         {.name = "a.txt", .data = plain, .packed = TraditionalData("pw", crc >> 24, plain), .flags = 0x41},
         2, "its encryption is not supported"},
        {"AES data shorter than salt, verifier and MAC",
         {.name = "a.txt", .data = plain, .method = 99, .packed = std::string(20, 'x'), .crc = 0u, .flags = 1,
          .extra = AesExtra(2, 3, 0)},
         2, "too short for its encryption header"},
        {"traditional data shorter than its header",
         {.name = "a.txt", .data = plain, .packed = std::string(11, 'x'), .flags = 1},
         2, "too short for its encryption header"},
        {"traditional, stored, the check byte from the CRC",
         {.name = "a.txt", .data = plain, .packed = TraditionalData("pw", crc >> 24, plain), .flags = 1},
         0, nullptr},
        {"traditional whose check byte is the time's while the flag says CRC",
         {.name = "a.txt", .data = plain, .packed = TraditionalData("pw", 0x7A, plain), .flags = 1},
         2, "incorrect password for a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir / "t.zip", BuildZip({c.member}));
        TestUnzipHost host;
        engine::UnzipJob job = ExtractJob(dir / "t.zip", dir / "out");
        job.password = "pw";
        EXPECT_EQ(RunJob(job, host), c.result) << host.transcript();
        // A case with a message must also leave the target empty, so data that fails its CRC only
        // after decryption is removed again.
        if (c.message) {
            EXPECT_NE(host.transcript().find(c.message), std::string::npos) << host.transcript();
            EXPECT_TRUE(EntriesUnder(dir / "out").empty());
        } else {
            EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"a.txt", plain}}));
        }
    }
}

}  // namespace
}  // namespace orvane::testing

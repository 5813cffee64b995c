// Members the zip engine encrypts with a password: AES-256 (AE-2) by
// default, the traditional method when asked. The peers read them back
// byte for byte with the password (7zz, bsdtar, and unzip for the
// traditional method, which is all it knows) and refuse a wrong one.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/littleendian.h"
#include "support/testdata.h"
#include "zipsupport.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::testing;

namespace {

// One Files object serves a whole test: MakeFiles writes its strings out, and ExpectSame compares
// what a peer extracted with the same strings. The third file, empty.txt, has no field because it
// holds nothing.
struct Files {
    std::string text = TextOfSize(40000, 11);
    std::string binary = RandomBytes(9000, 12);
};

void MakeFiles(const fs::path& root, const Files& f) {
    WriteFile(root / "docs/notes.txt", f.text);
    WriteFile(root / "data.bin", f.binary);
    WriteFile(root / "empty.txt", "");
}

void ExpectSame(const fs::path& out, const Files& f) {
    EXPECT_EQ(ReadFile(out / "docs/notes.txt"), f.text);
    EXPECT_EQ(ReadFile(out / "data.bin"), f.binary);
    EXPECT_TRUE(fs::exists(out / "empty.txt"));
    EXPECT_EQ(fs::file_size(out / "empty.txt"), 0u);
}

struct Made {
    fs::path archive;
    int result;
    std::string transcript;
};

Made MakeArchive(const TempDir& tmp, const Files& f, int encryption, const char* password = "s3cret pass") {
    MakeFiles(tmp / "src", f);
    ChangeDir cd(tmp / "src");
    zip::ZipJob job = Job(tmp / "enc.zip", ZIP_ACTION_ADD, {"docs", "data.bin", "empty.txt"});
    // The job names the directory docs, not the file in it: recurse is what reaches notes.txt, and
    // storePaths keeps the docs/ prefix that ExpectSame and the member lookups rely on.
    job.recurse = true;
    job.storePaths = true;
    job.encrypt = true;
    job.password.text = password;
    job.encryption = encryption;
    ZipOutcome o = RunZip(job);
    return {tmp / "enc.zip", o.result, o.host.transcript()};
}

// The parameter is the ZIP_ENCRYPT_ value handed to MakeArchive, so each TEST_P body runs once per
// method and branches on GetParam() where the records differ.
class ZipCrypt : public ::testing::TestWithParam<int> {};

TEST_P(ZipCrypt, RecordsSayHowTheMembersAreEncrypted) {
    TempDir tmp;
    Files f;
    Made m = MakeArchive(tmp, f, GetParam());
    ASSERT_EQ(m.result, 0) << m.transcript;
    RawZip z = ReadRawZip(m.archive);
    ASSERT_TRUE(z.ok) << z.error;
    int files = 0;
    for (const RawMember& r : z.members) {
        SCOPED_TRACE(r.name);
        // Directory entries end in a slash and skip the count below, which must reach 3 for the
        // files MakeFiles wrote; without that total, an archive with members absent could pass.
        if (r.name.back() == '/') {
            EXPECT_EQ(r.flags & 1, 0) << "directories hold nothing to encrypt";
            continue;
        }
        ++files;
        EXPECT_EQ(r.flags & 1, 1);
        if (GetParam() == ZIP_ENCRYPT_AES256) {
            // Method 99 only marks the member as AES encrypted; the real compression method sits
            // in the extra field. The 51 checked below stands for version 5.1, which AES needs.
            EXPECT_EQ(r.method, 99);
            EXPECT_EQ(r.crc, 0u) << "AE-2 leaves the CRC out";
            EXPECT_EQ(r.needed, 51);
            // The block starts with its id 0x9901 and size 7, both little-endian. The length 4 is
            // spelled out because the literal contains a zero byte.
            const std::size_t at = r.centralExtra.find("\x01\x99\x07\x00", 0, 4);
            ASSERT_NE(at, std::string::npos);
            // Skipping the 4 bytes of id and size leaves version 2 (AE-2), the letters AE and
            // strength 3 (AES-256). The literal is in two pieces because A and E are hex digits
            // and would otherwise join the \x00 escape.
            EXPECT_EQ(r.centralExtra.substr(at + 4, 5), std::string("\x02\x00" "AE\x03", 5));
            // Salt 16, verifier 2, MAC 10 around the compressed data.
            if (r.usize == 0) {
                // 16 + 2 + 10 = 28 leaves no byte for data, so an empty file must be stored: even
                // an empty deflate stream takes 2 bytes.
                EXPECT_EQ(r.csize, 28u);
            }
        } else {
            EXPECT_NE(r.method, 99);
            // Flag bit 3 puts the CRC and sizes in a descriptor after the data, so the 12-byte
            // encryption header written before the data cannot be checked against the CRC.
            EXPECT_EQ(r.flags & 8, 8) << "the check byte comes from the time";
            if (r.usize == 0) {
                EXPECT_EQ(r.csize, 12u);
            }
        }
    }
    EXPECT_EQ(files, 3);
    // Two runs never share a salt or a header: the bytes differ.
    TempDir tmp2;
    Made again = MakeArchive(tmp2, f, GetParam());
    ASSERT_EQ(again.result, 0);
    EXPECT_NE(ReadFile(m.archive), ReadFile(again.archive));
}

TEST_P(ZipCrypt, SevenZipExtractsWithThePasswordAndRefusesAnother) {
    TempDir tmp;
    Files f;
    Made m = MakeArchive(tmp, f, GetParam());
    ASSERT_EQ(m.result, 0) << m.transcript;
    ToolResult t = RunTool({"7zz", "t", "-ps3cret pass", m.archive.string()});
    EXPECT_EQ(t.status, 0) << t.output;
    ToolResult x = RunTool({"7zz", "x", "-y", "-ps3cret pass", "-o" + (tmp / "out7").string(), m.archive.string()});
    ASSERT_EQ(x.status, 0) << x.output;
    ExpectSame(tmp / "out7", f);
    ToolResult w = RunTool({"7zz", "t", "-pS3cret pass", m.archive.string()});
    EXPECT_NE(w.status, 0) << w.output;
}

TEST_P(ZipCrypt, BsdtarExtractsWithThePassword) {
    TempDir tmp;
    Files f;
    Made m = MakeArchive(tmp, f, GetParam());
    ASSERT_EQ(m.result, 0) << m.transcript;
    // bsdtar is given no output directory among its arguments, unlike 7zz and unzip, so the
    // directory handed to RunTool has to exist first.
    fs::create_directories(tmp / "outb");
    ToolResult x = RunTool({"bsdtar", "--passphrase", "s3cret pass", "-xf", m.archive.string()}, tmp / "outb");
    ASSERT_EQ(x.status, 0) << x.output;
    ExpectSame(tmp / "outb", f);
}

TEST(ZipCryptTraditional, InfoZipUnzipExtractsAndRefusesAWrongPassword) {
    TempDir tmp;
    Files f;
    Made m = MakeArchive(tmp, f, ZIP_ENCRYPT_TRADITIONAL);
    ASSERT_EQ(m.result, 0) << m.transcript;
    ToolResult t = RunTool({"unzip", "-t", "-P", "s3cret pass", m.archive.string()});
    EXPECT_EQ(t.status, 0) << t.output;
    ToolResult x = RunTool({"unzip", "-q", "-P", "s3cret pass", m.archive.string(), "-d", (tmp / "outu").string()});
    ASSERT_EQ(x.status, 0) << x.output;
    ExpectSame(tmp / "outu", f);
    ToolResult w = RunTool({"unzip", "-t", "-P", "wrong", m.archive.string()});
    EXPECT_NE(w.status, 0) << w.output;
}

// A second run over an encrypted archive: the member replaced is encrypted
// anew, the others are copied byte for byte (with the traditional method's
// data descriptors), and every peer still reads the whole archive.
TEST_P(ZipCrypt, ReplacedMemberIsEncryptedAndOthersAreCopiedAsTheyWere) {
    TempDir tmp;
    Files f;
    Made m = MakeArchive(tmp, f, GetParam());
    ASSERT_EQ(m.result, 0) << m.transcript;
    const RawZip before = ReadRawZip(m.archive);
    WriteFile(tmp / "src/data.bin", "new content\n");
    WriteFile(tmp / "src/added.txt", "added later\n");
    {
        ChangeDir cd(tmp / "src");
        zip::ZipJob job = Job(m.archive, ZIP_ACTION_ADD, {"data.bin", "added.txt"});
        job.encrypt = true;
        job.password.text = "s3cret pass";
        job.encryption = GetParam();
        ZipOutcome o = RunZip(job);
        ASSERT_EQ(o.result, 0) << o.host.transcript();
    }
    const RawZip after = ReadRawZip(m.archive);
    ASSERT_TRUE(after.ok);
    const RawMember* notes = after.find("docs/notes.txt");
    ASSERT_NE(notes, nullptr);
    // Encrypting the same text again would give a new salt or header and so other bytes. Equal
    // local bytes therefore show that the member was copied, not encrypted a second time.
    EXPECT_EQ(notes->localBytes, before.find("docs/notes.txt")->localBytes);
    const RawMember* data = after.find("data.bin");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->flags & 1, 1);
    EXPECT_EQ(data->method == 99, GetParam() == ZIP_ENCRYPT_AES256);
    // One AES block at most, never the old one beside a new one.
    EXPECT_EQ(data->centralExtra.find("\x01\x99", 0, 2), data->centralExtra.rfind("\x01\x99", std::string::npos, 2));
    ToolResult x = RunTool({"7zz", "x", "-y", "-ps3cret pass", "-o" + (tmp / "out").string(), m.archive.string()});
    ASSERT_EQ(x.status, 0) << x.output;
    EXPECT_EQ(ReadFile(tmp / "out/data.bin"), "new content\n");
    EXPECT_EQ(ReadFile(tmp / "out/added.txt"), "added later\n");
    EXPECT_EQ(ReadFile(tmp / "out/docs/notes.txt"), f.text);
    ToolResult b = RunTool({"bsdtar", "--passphrase", "s3cret pass", "-tf", m.archive.string()});
    EXPECT_EQ(b.status, 0) << b.output;
}

// The lambda names the test instances, and gtest needs those names to be unique. A third method
// added to Values would also come out as "Traditional", so the lambda has to grow with the list.
INSTANTIATE_TEST_SUITE_P(Methods, ZipCrypt, ::testing::Values(ZIP_ENCRYPT_AES256, ZIP_ENCRYPT_TRADITIONAL),
                         [](const auto& p) { return p.param == ZIP_ENCRYPT_AES256 ? "Aes256" : "Traditional"; });


}  // namespace

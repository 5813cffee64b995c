// The gzip/compress header reader and the member names made from a file's
// own name.
#include <zlib.h>

#include <gtest/gtest.h>

#include "catalogue/listgz.h"
#include "readers_support.h"

namespace orvane::testing {
namespace {

// Builds gzip files in memory and checks what ReadGzipHeader reports for them: the stored name,
// the time, the offset where the data begins and the reason for a refusal. Gzip() assembles a
// member from flags and optional fields, and Read() puts the bytes in a file under the test's own
// directory and parses it. A few tests open stored fixtures instead, among them a compress (.Z)
// file that passes through the same reader. Malformed headers are written as raw bytes or cut from
// a good member.
class GzipTest : public ::testing::Test {
protected:
    TempDir dir;
    GzipHeaderResult Read(const std::string& bytes, GzipHeader& h) {
        File f = OpenBytes(dir, bytes);
        return ReadGzipHeader(f, h);
    }
};

// A gzip member of `data` with the given flags and optional fields.
std::string Gzip(const std::string& data, std::uint8_t flags, const std::string& extra = "",
                 const std::string& name = "", const std::string& comment = "", std::uint32_t mtime = 1600000000) {
    // The flag bits below decide which optional fields follow the ten fixed bytes, and the fields
    // must be appended in the order the format lays down: extra, name, comment, header CRC.
    std::string out("\x1f\x8b\x08", 3);
    out.push_back(static_cast<char>(flags));
    std::string t(4, '\0');
    PutLe32(t, 0, mtime);
    // The explicit length of 2 keeps the leading zero byte, which would otherwise end the literal
    // at once.
    out += t + std::string("\x00\x03", 2);
    if (flags & 0x04) {
        std::string len(2, '\0');
        PutLe16(len, 0, static_cast<std::uint32_t>(extra.size()));
        out += len + extra;
    }
    if (flags & 0x08) out += name + '\0';
    if (flags & 0x10) out += comment + '\0';
    // This field is the low half of the CRC-32 of every header byte before it, so it has to be
    // added last.
    if (flags & 0x02) {
        auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(out.data()), out.size()));
        std::string c(2, '\0');
        PutLe16(c, 0, crc & 0xFFFF);
        out += c;
    }
    z_stream zs{};
    // Negative window bits ask zlib for raw deflate data, because the gzip header and trailer are
    // made by hand here.
    deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The spare 64 bytes are needed as very short input grows when packed: "x" takes 3 bytes.
    std::string packed(data.size() + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(packed.data());
    zs.avail_out = static_cast<uInt>(packed.size());
    deflate(&zs, Z_FINISH);
    packed.resize(zs.total_out);
    deflateEnd(&zs);
    // The trailer describes the unpacked data: its CRC-32, then its length, both little-endian.
    std::string trailer(8, '\0');
    PutLe32(trailer, 0, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size())));
    PutLe32(trailer, 4, static_cast<std::uint32_t>(data.size()));
    return out + packed + trailer;
}

TEST_F(GzipTest, FixturesGiveTheirStoredNamesAndTimes) {
    UseTimeZone("UTC");
    struct Case {
        const char* file;
        ContainerKind kind;
        bool hasName;
        const char* name;
        // Null means that the header must hold a time of 0. The times given all have even seconds,
        // since DOS times count in steps of two.
        const char* time;
    } cases[] = {
        {"gz/readme.txt.gz", ContainerKind::Gzip, true, "readme.txt", "2021-03-14 15:09:26"},
        {"gz/corpus.txt.gz", ContainerKind::Gzip, true, "corpus.txt", "2023-08-09 10:11:12"},
        {"gz/two-members.gz", ContainerKind::Gzip, true, "todo.txt", "2019-12-31 23:59:58"},
        {"gz/docs.tgz", ContainerKind::Gzip, false, "", nullptr},
        {"gz/manual-noname.gz", ContainerKind::Gzip, false, "", nullptr},
        {"Z/corpus.txt.Z", ContainerKind::Compress, false, "", nullptr},
    };
    for (const Case& c : cases) {
        GzipHeader h;
        File f = File::Open(DataPath(c.file).string());
        ASSERT_EQ(ReadGzipHeader(f, h), GzipHeaderResult::Ok) << c.file;
        EXPECT_EQ(h.kind, c.kind) << c.file;
        EXPECT_EQ(h.hasName, c.hasName) << c.file;
        EXPECT_EQ(h.name, c.name) << c.file;
        if (c.time) { EXPECT_EQ(DosText(UnixToDosTime(h.mtime)), c.time) << c.file; }
        else { EXPECT_EQ(h.mtime, 0) << c.file; }
    }
    // The data starts right after the stored name.
    GzipHeader h;
    File f = File::Open(DataPath("gz/readme.txt.gz").string());
    ASSERT_EQ(ReadGzipHeader(f, h), GzipHeaderResult::Ok);
    // Ten fixed bytes, then the ten characters of "readme.txt" and their closing zero: 21.
    EXPECT_EQ(h.dataOffset, 10u + 11u);
}

TEST_F(GzipTest, OptionalFieldsAreSteppedOver) {
    std::string g = Gzip("hello", 0x02 | 0x04 | 0x08 | 0x10, "EXTRA", "name.txt", "a comment");
    GzipHeader h;
    ASSERT_EQ(Read(g, h), GzipHeaderResult::Ok);
    EXPECT_EQ(h.name, "name.txt");
    // Fixed part, extra length, "EXTRA", name and comment each with a closing zero, header CRC: 38
    // in all.
    EXPECT_EQ(h.dataOffset, 10u + 2 + 5 + 9 + 10 + 2);
}

// The order of the checks matters too: 0xA0 sets both 0x20 and 0x80 and must be reported as
// encrypted. An endless name of 5000 bytes must hit the size limit before the end of the file,
// while a short unterminated one is a read failure.
TEST_F(GzipTest, RefusedHeadersGiveTheirMessages) {
    struct Case {
        const char* what;
        std::string bytes;
        GzipHeaderResult want;
    } cases[] = {
        {"method 7", [] { std::string g = Gzip("x", 0); g[2] = 7; return g; }(), GzipHeaderResult::UnknownMethod},
        {"encrypted", Gzip("x", 0x20), GzipHeaderResult::Encrypted},
        {"reserved 0x40", Gzip("x", 0x40), GzipHeaderResult::Reserved},
        {"reserved 0x80", Gzip("x", 0x80), GzipHeaderResult::Reserved},
        {"encrypted before reserved", Gzip("x", 0xA0), GzipHeaderResult::Encrypted},
        {"name without its end", std::string("\x1f\x8b\x08\x08", 4) + std::string(6, '\0') + "abc",
         GzipHeaderResult::ReadFailed},
        {"name too large", std::string("\x1f\x8b\x08\x08", 4) + std::string(6, '\0') + std::string(300, 'n') + '\0',
         GzipHeaderResult::NameTooLarge},
        {"name that never ends", std::string("\x1f\x8b\x08\x08", 4) + std::string(6, '\0') + std::string(5000, 'n'),
         GzipHeaderResult::NameTooLarge},
        {"extra field beyond the end", std::string("\x1f\x8b\x08\x04", 4) + std::string(6, '\0') + "\xff\x00",
         GzipHeaderResult::ReadFailed},
        {"cut in the fixed part", std::string("\x1f\x8b\x08\x00\x00", 5), GzipHeaderResult::ReadFailed},
        {"one byte", std::string("\x1f", 1), GzipHeaderResult::ReadFailed},
    };
    for (const Case& c : cases) {
        GzipHeader h;
        EXPECT_EQ(Read(c.bytes, h), c.want) << c.what;
    }
}

// Both slash and backslash count as separators, so neither a parent path nor a drive prefix gets
// into the member name.
TEST_F(GzipTest, StoredNamesKeepOnlyTheirFilePart) {
    GzipHeader h;
    ASSERT_EQ(Read(Gzip("x", 0x08, "", "../../etc/passwd"), h), GzipHeaderResult::Ok);
    EXPECT_EQ(h.name, "passwd");
    ASSERT_EQ(Read(Gzip("x", 0x08, "", "C:\\dos\\name.txt"), h), GzipHeaderResult::Ok);
    EXPECT_EQ(h.name, "name.txt");
}

TEST_F(GzipTest, NamesAreUtf8OrLatin1) {
    GzipHeader h;
    ASSERT_EQ(Read(Gzip("x", 0x08, "", "caf\xc3\xa9.txt"), h), GzipHeaderResult::Ok);
    EXPECT_EQ(h.name, "caf\xc3\xa9.txt");
    // A lone 0xE9 followed by a dot is not valid UTF-8, so it is taken as Latin-1 and comes out as
    // the two bytes C3 A9.
    ASSERT_EQ(Read(Gzip("x", 0x08, "", "caf\xe9.txt"), h), GzipHeaderResult::Ok);
    EXPECT_EQ(h.name, "caf\xc3\xa9.txt");
}

TEST_F(GzipTest, EveryPrefixOfAHeaderIsAReadFailure) {
    std::string g = Gzip("hello", 0x02 | 0x04 | 0x08 | 0x10, "EXTRA", "name.txt", "a comment");
    std::size_t headerEnd = 10 + 2 + 5 + 9 + 10 + 2;
    // Stops at 37 bytes, one short of the whole header, so each cut falls inside a fixed or
    // optional field.
    for (std::size_t n = 2; n < headerEnd; ++n) {
        GzipHeader h;
        EXPECT_EQ(Read(g.substr(0, n), h), GzipHeaderResult::ReadFailed) << n;
    }
}

}  // namespace
}  // namespace orvane::testing

// The TAR header and its walk: the number fields in every form writers use,
// both checksum sums, the extension records, GNU sparse maps, and where an
// archive may end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "formats/tar.h"
#include "support/testdata.h"

namespace orvane::testing {
namespace {

// Archives are assembled in strings from 512-byte blocks and walked in memory. Header makes a
// sealed block, File adds data and padding, Pax makes one extension record and End the closing
// zeros. Walk collects the members WalkTarArchive reports and fails the test when a read goes
// outside the archive. A test that changes a finished header must call Seal again, unless the
// stale checksum is what it wants to test. The spans made here only view their string, which must
// outlive them.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Fills in the checksum of the header at `at` (unsigned sum).
void Seal(std::string& a, std::size_t at = 0) {
    // The sum counts the checksum field as eight spaces, so the old digits have to go before
    // adding up.
    std::memset(&a[at + 148], ' ', 8);
    unsigned sum = 0;
    for (std::size_t i = 0; i < 512; ++i) sum += static_cast<std::uint8_t>(a[at + i]);
    char field[8];
    // The largest possible sum, 512 * 255 = 130560, is 377000 in octal, so six digits suffice.
    // Seven bytes are copied with the zero, and the eighth stays a space.
    std::snprintf(field, sizeof field, "%06o", sum);
    std::memcpy(&a[at + 148], field, 7);
}

// A ustar header; `size` is the 12 bytes of the size field as written.
std::string Header(const std::string& name, char type, const std::string& size,
                   const char* magic = "ustar\0" "00") {
    std::string h(512, '\0');
    // A name of 100 characters fills the field and leaves no zero after it; anything longer is
    // cut.
    std::memcpy(&h[0], name.data(), std::min<std::size_t>(name.size(), 100));
    std::memcpy(&h[100], "0000644", 7);
    // The size is copied raw so that tests can write blanks, base 256 or malformed fields. Bytes
    // beyond a shorter string stay zero.
    std::memcpy(&h[124], size.data(), std::min<std::size_t>(size.size(), 12));
    std::memcpy(&h[136], "14023423446", 11);   // 2021-03-14 15:09:26 UTC
    h[156] = type;
    // Eight bytes cover the magic and the version, so a magic passed in must have that many. The
    // default is split after its zero because the digits "00" would otherwise join the octal
    // escape.
    std::memcpy(&h[257], magic, 8);
    Seal(h);
    return h;
}

std::string Octal(std::uint64_t v) {
    char field[16];
    // Eleven octal digits reach 8589934591. A larger value would print more digits and lose its
    // lowest ones in the cut below.
    std::snprintf(field, sizeof field, "%011llo", static_cast<unsigned long long>(v));
    return std::string(field, 11) + '\0';
}

std::string File(const std::string& name, const std::string& data, char type = '0') {
    // The outer remainder turns a padding of 512 into none: 3 bytes of data get 509 zeros, while 0
    // or 512 bytes get no padding.
    return Header(name, type, Octal(data.size())) + data + std::string((512 - data.size() % 512) % 512, '\0');
}

// Two zero blocks, the usual end mark, though the walk must accept a single one as well.
std::string End() { return std::string(1024, '\0'); }

std::string Pax(const std::string& key, const std::string& value) {
    std::string body = " " + key + "=" + value + "\n";
    // The length at the front counts its own digits, so it is searched upwards. For " path=x\n", 8
    // characters, 9 fits at once; for " path=xy\n", 9 characters, 10 has two digits and needs 11,
    // which then fits.
    std::size_t n = body.size() + 1;
    while (std::to_string(n).size() + body.size() != n) ++n;
    return std::to_string(n) + body;
}

// The members are those reported before the walk ended, so the list can hold entries even when the
// result is a failure.
struct Walked {
    TarWalkResult result;
    std::vector<TarMember> members;
};

Walked Walk(const std::string& archive) {
    Walked w;
    auto read = [&](std::uint64_t offset, std::span<std::uint8_t> out) {
        // The offset is compared first so that the subtraction cannot wrap. The failure recorded
        // here does not end the test; the walk goes on with a failed read.
        if (offset > archive.size() || out.size() > archive.size() - offset) {
            ADD_FAILURE() << "read outside the archive at " << offset;
            return false;
        }
        std::memcpy(out.data(), archive.data() + offset, out.size());
        return true;
    };
    w.result = WalkTarArchive(archive.size(), read, [&](const TarMember& m) {
        w.members.push_back(m);
        // Returning true keeps the walk going; false would stop it with the result Stopped.
        return true;
    });
    return w;
}

std::string Fixture(const std::string& name) {
    // Binary mode keeps the bytes unchanged on platforms that translate line ends. A fixture that
    // cannot be opened gives an empty string, which the walk reports as Invalid.
    std::ifstream in(DataPath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TarNumber, EveryFormWritersUse) {
    // Fields with zeros inside are given their length, as the literal would end at the first one.
    // A blank field must give 0 and a malformed one no value, so the two cannot be confused.
    struct Case {
        std::string field;
        std::optional<std::int64_t> value;
    } cases[] = {
        // octal as POSIX writes it, and as older writers did
        {std::string("00000001750\0", 12), 1000},
        {"   1750     ", 1000},
        {std::string("   1750 \0\0\0\0", 12), 1000},
        {std::string("1750\0\0\0\0\0\0\0\0", 12), 1000},
        {"000000001750", 1000},   // all twelve digits, no terminator
        {std::string("77777777777\0", 12), 8589934591LL},
        {"777777777777", 68719476735LL},
        {std::string("\t1750\n\0\0\0\0\0\0", 12), 1000},
        // empty fields: old writers left them so
        {std::string(12, '\0'), 0},
        {std::string(12, ' '), 0},
        {std::string("      \0\0\0\0\0\0", 12), 0},
        // base 256, positive and negative
        {std::string("\x80\0\0\0\0\0\0\x01\x2a\x05\xf2\x02", 12), 5000000002LL},
        {std::string("\x80\0\0\0\0\0\0\0\0\0\0\x03", 12), 3},
        {std::string("\x80\0\0\0\x7f\xff\xff\xff\xff\xff\xff\xff", 12), INT64_MAX},
        {std::string(12, '\xff'), -1},
        // 1965-06-01 12:00 UTC, as GNU tar writes it
        {std::string("\xff\xff\xff\xff\xff\xff\xff\xff\xf7\x60\x68\x40", 12), -144676800LL},
        {std::string("\xff\xff\xff\xff\x80\0\0\0\0\0\0\0", 12), INT64_MIN},
        // not numbers
        {std::string("0000001750x\0", 12), std::nullopt},
        {std::string("00000001758\0", 12), std::nullopt},
        {std::string("-0000001750\0", 12), std::nullopt},
        {std::string("x\0\0\0\0\0\0\0\0\0\0\0", 12), std::nullopt},
        {std::string("\x80\0\0\x01\0\0\0\0\0\0\0\0", 12), std::nullopt},   // beyond 64 bits
        {std::string("\xff\xff\xff\xfe\0\0\0\0\0\0\0\0", 12), std::nullopt},
        {std::string("\xc0\0\0\0\0\0\0\0\0\0\0\0", 12), std::nullopt},   // -2^94
    };
    for (const Case& c : cases) {
        // Printing the field this way escapes its control bytes and keeps the zeros visible in a
        // failure message.
        SCOPED_TRACE(::testing::PrintToString(c.field));
        EXPECT_EQ(ParseTarNumber(Bytes(c.field)), c.value);
    }
    // Width is the field's: an 8-byte mode field of digits only.
    EXPECT_EQ(ParseTarNumber(Bytes("00000644")), 0644);
    // A field of no width has no value, unlike a field of blanks, which is 0.
    EXPECT_EQ(ParseTarNumber({}), std::nullopt);
}

TEST(TarHeader, ChecksumsSignedAndUnsigned) {
    // Three bytes above 0x7F make the two sums differ: each counts 256 less when signed, 768 in
    // all. With a pure ASCII name both sums would be equal and the test would show nothing.
    std::string h = Header("caf\xe9\xe9\xe9.txt", '0', Octal(0));
    std::array<std::uint8_t, 512> b;
    std::memcpy(b.data(), h.data(), 512);
    EXPECT_TRUE(TarChecksumMatches(b));
    // The same header summed with signed bytes, as some old writers did.
    std::memset(&b[148], ' ', 8);
    int sum = 0;
    for (std::uint8_t c : b) sum += static_cast<std::int8_t>(c);
    char field[8];
    std::snprintf(field, sizeof field, "%06o", sum);
    std::memcpy(&b[148], field, 7);
    EXPECT_TRUE(TarChecksumMatches(b));
    // One flipped bit turns 'c' into 'b' and lowers both sums by 1, so neither matches the stored
    // one.
    b[0] ^= 1;
    EXPECT_FALSE(TarChecksumMatches(b));
    std::array<std::uint8_t, 512> zeros{};
    // With its checksum field counted as spaces, a zero block sums to 8 * 32 = 256, which its
    // empty field does not say.
    EXPECT_FALSE(TarChecksumMatches(zeros));
}

TEST(TarHeader, ContentTest) {
    EXPECT_TRUE(LooksLikeTarHeader(Bytes(Header("a", '0', Octal(0)))));
    // Pre-POSIX headers have no magic: the checksum alone decides.
    EXPECT_TRUE(LooksLikeTarHeader(Bytes(Header("a", '0', Octal(0), "\0\0\0\0\0\0\0\0"))));
    std::string damaged = Header("a", '0', Octal(0), "\0\0\0\0\0\0\0\0");
    // Changed after sealing and not sealed again. Without a magic there is nothing but the stale
    // checksum to refuse it by.
    damaged[5] = 'x';
    EXPECT_FALSE(LooksLikeTarHeader(Bytes(damaged)));
    std::string text(512, 'a');
    EXPECT_FALSE(LooksLikeTarHeader(Bytes(text)));
    EXPECT_FALSE(LooksLikeTarHeader(Bytes(std::string(512, '\0'))));
    EXPECT_FALSE(LooksLikeTarHeader(Bytes(Header("a", '0', Octal(0)).substr(0, 300))));
}

TEST(TarRecords, PaxAndDecimalLists) {
    std::vector<TarPaxRecord> got;
    // The key ends at the first '=', and the length, not a line end, closes the record; so a value
    // may contain both characters.
    ASSERT_TRUE(ParseTarPaxRecords(Pax("path", "a=b\nc") + Pax("mtime", "1.5"), got));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].key, "path");
    EXPECT_EQ(got[0].value, "a=b\nc");
    EXPECT_EQ(got[1].value, "1.5");
    // In order: a length beyond the text, a length one short of the line end, no line end, no '=',
    // a length that is no number, and an empty key.
    for (const char* bad : {"99 path=x\n", "8 path=x\n", "10 path=xy", "8 pathx\n", "x path=y\n", "6 =ab\n"}) {
        std::vector<TarPaxRecord> r;
        EXPECT_FALSE(ParseTarPaxRecords(bad, r)) << bad;
    }
    std::vector<std::uint64_t> n;
    ASSERT_TRUE(ParseTarDecimalList("0,4096,8192,10", ',', n));
    EXPECT_EQ(n, (std::vector<std::uint64_t>{0, 4096, 8192, 10}));
    // A separator at the end adds no further number. The same vector is used again and must come
    // back with just the 3, so earlier contents are replaced.
    ASSERT_TRUE(ParseTarDecimalList("3\n", '\n', n));
    EXPECT_EQ(n, std::vector<std::uint64_t>{3});
    EXPECT_FALSE(ParseTarDecimalList("1,,2", ',', n));
    EXPECT_FALSE(ParseTarDecimalList("1,-2", ',', n));
    // Twenty nines exceed the largest 64-bit value, 18446744073709551615, and must be refused
    // rather than wrapped.
    EXPECT_FALSE(ParseTarDecimalList("99999999999999999999", ',', n));
}

TEST(TarWalk, SizeAndTimeFieldsInEveryForm) {
    std::string nulSize = Header("nul-size", '0', std::string(12, '\0'));
    std::string blankSize = Header("blank-size", '0', std::string(12, ' '));
    std::string b256Size = Header("b256-size", '0', std::string("\x80\0\0\0\0\0\0\0\0\0\0\x03", 12)) +
                           "abc" + std::string(509, '\0');
    std::string old = Header("old", '0', Octal(0));
    // The time is overwritten in a finished header, so it needs a new checksum.
    std::memcpy(&old[136], "\xff\xff\xff\xff\xff\xff\xff\xff\xf7\x60\x68\x40", 12);
    Seal(old);
    Walked w = Walk(nulSize + blankSize + b256Size + old + File("last", "x") + End());
    ASSERT_EQ(w.result, TarWalkResult::Ok);
    ASSERT_EQ(w.members.size(), 5u);
    EXPECT_EQ(w.members[0].size, 0u);
    EXPECT_EQ(w.members[1].size, 0u);
    EXPECT_EQ(w.members[2].size, 3u);
    // Two members without data take one block each, and the third one's own header is block 2, so
    // its data starts at 3 * 512 = 1536.
    EXPECT_EQ(w.members[2].dataOffset, 3u * 512);
    EXPECT_EQ(w.members[3].mtime, -144676800);
    EXPECT_EQ(w.members[4].name, "last");
    EXPECT_EQ(w.members[4].mtime, 1615734566);
    // A negative size is no size.
    std::string negative = Header("neg", '0', std::string(12, '\xff'));
    EXPECT_EQ(Walk(negative + End()).result, TarWalkResult::Invalid);
}

TEST(TarWalk, TheArchiveMustReachItsEnd) {
    // One header block and one data block, 1024 bytes. The cuts fall at 514, after 2 of the 3 data
    // bytes, and at 700, in the padding.
    const std::string one = File("a.txt", "abc");
    // A single zero block is enough to end an archive, but reaching the end of the file without
    // one is not. An extension with no member after it and headers after a zero block are refused
    // as well.
    struct Case {
        const char* what;
        std::string archive;
        TarWalkResult result;
    } cases[] = {
        {"whole", one + End(), TarWalkResult::Ok},
        {"one end block", one + std::string(512, '\0'), TarWalkResult::Ok},
        {"no end blocks", one, TarWalkResult::Invalid},
        {"cut inside the next header", one + std::string(100, '\0'), TarWalkResult::Invalid},
        {"cut inside the data", one.substr(0, 514), TarWalkResult::Invalid},
        {"cut inside the data's padding", one.substr(0, 700), TarWalkResult::Invalid},
        {"a long name for nobody", one + File("././@LongLink", "name", 'L') + End(), TarWalkResult::Invalid},
        {"pax records for nobody", one + File("p", Pax("path", "x"), 'x') + End(), TarWalkResult::Invalid},
        {"empty file", "", TarWalkResult::Invalid},
        {"only zero blocks", std::string(10240, '\0'), TarWalkResult::Ok},
        {"zero block, then headers", std::string(512, '\0') + one + End(), TarWalkResult::Invalid},
    };
    for (const Case& c : cases) EXPECT_EQ(Walk(c.archive).result, c.result) << c.what;
}

TEST(TarWalk, NamesFromEveryExtension) {
    // 154 characters do not fit the 100-byte name field, so the name has to come from the 'L'
    // record.
    std::string longName = std::string(150, 'n') + ".txt";
    std::string prefixed = Header("file.txt", '0', Octal(0));
    // The ustar prefix field at 345 is joined to the name with a slash.
    std::memcpy(&prefixed[345], "some/prefix", 11);
    Seal(prefixed);
    std::string gnuPrefix = Header("gnu.txt", '0', Octal(0), "ustar  \0");
    std::memcpy(&gnuPrefix[345], "not-a-prefix", 12);   // GNU keeps times there
    Seal(gnuPrefix);
    // The 'L' and 'K' records both apply to the next real member and are not reported themselves,
    // which is why nine entries give five members.
    std::string a = prefixed + gnuPrefix + File("././@LongLink", longName + '\0', 'L') +
                    File("././@LongLink", "target-" + longName + '\0', 'K') +
                    File(longName.substr(0, 100), "", '2') + File("g", Pax("mtime", "-86400.5"), 'g') +
                    File("x", Pax("path", "pax/name") + Pax("size", "2") + Pax("mtime", "1600000000.25"),
                         'x') +
                    File("short", "hi") + File("after-global", "") + End();
    Walked w = Walk(a);
    ASSERT_EQ(w.result, TarWalkResult::Ok);
    ASSERT_EQ(w.members.size(), 5u);
    EXPECT_EQ(w.members[0].name, "some/prefix/file.txt");
    EXPECT_EQ(w.members[1].name, "gnu.txt");
    EXPECT_EQ(w.members[2].name, longName);
    EXPECT_EQ(w.members[2].linkName, "target-" + longName);
    EXPECT_EQ(w.members[2].kind, TarEntryKind::Link);
    EXPECT_EQ(w.members[3].name, "pax/name");
    // The size from the 'x' record matches the two bytes of "hi"; a different value would move the
    // place where the next header is looked for.
    EXPECT_EQ(w.members[3].size, 2u);
    // The member's own record wins over the global time, and the fraction is dropped.
    EXPECT_EQ(w.members[3].mtime, 1600000000);
    // Global records stay for every later member.
    EXPECT_EQ(w.members[4].mtime, -86400);
}

TEST(TarWalk, KindsOfEntries) {
    std::string a;
    // The zero type and '7' count as plain files. The types classed as Other must still be
    // reported, not skipped.
    for (char t : {'0', '\0', '7', '5', 'D', '1', '2', '3', '4', '6', 'V'})
        a += File(std::string("e") + t, "", t);
    Walked w = Walk(a + End());
    ASSERT_EQ(w.result, TarWalkResult::Ok);
    std::vector<TarEntryKind> kinds;
    for (const TarMember& m : w.members) kinds.push_back(m.kind);
    using K = TarEntryKind;
    EXPECT_EQ(kinds, (std::vector<K>{K::File, K::File, K::File, K::Directory, K::Directory, K::Link, K::Link,
                                     K::Other, K::Other, K::Other, K::Other}));
}

// An old GNU sparse member with `runs` runs of 1 byte each at 1000 * i:
// four in the header, the rest in extension blocks of 21.
std::string OldGnuSparse(const std::string& name, std::size_t runs, std::uint64_t realSize) {
    // The size field holds the stored bytes, one for each run; the file's real size goes to offset
    // 483.
    std::string h = Header(name, 'S', Octal(runs), "ustar  \0");
    auto put = [](std::string& block, std::size_t at, std::uint64_t v) {
        std::string f = Octal(v);
        std::memcpy(&block[at], f.data(), 12);
    };
    put(h, 483, realSize);
    std::vector<std::string> ext;
    for (std::size_t i = 0; i < runs; ++i) {
        std::string* block = &h;
        // An entry is a 12-byte offset and a 12-byte length. Four of them end at 386 + 96 = 482,
        // where the flag for a following extension block lies.
        std::size_t at = 386 + 24 * i;
        if (i >= 4) {
            // Entry 4 opens the first extension block and entry 25 the second. Entries come in
            // order, so at most one block is added at a time.
            std::size_t e = (i - 4) / 21;
            if (e == ext.size()) ext.emplace_back(512, '\0');
            // The pointer is taken anew for each entry, after the vector may have grown and moved
            // its blocks.
            block = &ext[e];
            at = 24 * ((i - 4) % 21);
        }
        put(*block, at, 1000 * i);
        put(*block, at + 12, 1);
    }
    if (!ext.empty()) h[482] = 1;
    // The flag behind 21 entries, at 21 * 24 = 504, is set in each extension block but the last.
    for (std::size_t e = 0; e + 1 < ext.size(); ++e) ext[e][504] = 1;
    // Only the header carries a checksum, and it is made once sizes, entries and flag are in
    // place.
    Seal(h);
    std::string out = h;
    for (const std::string& e : ext) out += e;
    std::string data;
    for (std::size_t i = 0; i < runs; ++i) data += static_cast<char>('A' + i % 26);
    return out + data + std::string((512 - data.size() % 512) % 512, '\0');
}

TEST(TarWalk, OldGnuSparseMembersAndTheirExtensionBlocks) {
    // The counts lie around the block limits: 4 fills the header, 5 needs the first extension
    // block, 25 fills it, 26 needs a second, and 60 needs three.
    for (std::size_t runs : {std::size_t(3), std::size_t(4), std::size_t(5), std::size_t(25), std::size_t(26),
                             std::size_t(60)}) {
        SCOPED_TRACE(runs);
        Walked w = Walk(OldGnuSparse("holes.bin", runs, 1000 * runs) + File("after.txt", "after") + End());
        ASSERT_EQ(w.result, TarWalkResult::Ok);
        ASSERT_EQ(w.members.size(), 2u);
        const TarMember& s = w.members[0];
        EXPECT_TRUE(s.sparse);
        EXPECT_EQ(s.kind, TarEntryKind::File);
        EXPECT_EQ(s.size, 1000 * runs);
        EXPECT_EQ(s.storedSize, runs);
        ASSERT_EQ(s.runs.size(), runs);
        EXPECT_EQ(s.runs.back().offset, 1000 * (runs - 1));
        // Adding 20 rounds the division up: 25 runs give 41 / 21 = 1 block, 26 give 42 / 21 = 2.
        std::size_t extension = runs > 4 ? (runs - 4 + 20) / 21 : 0;
        EXPECT_EQ(s.dataOffset, 512 * (1 + extension));
        EXPECT_EQ(w.members[1].name, "after.txt");
    }
    // Runs outside the file, or not adding up to the stored bytes, would
    // put the data in the wrong places.
    EXPECT_EQ(Walk(OldGnuSparse("short.bin", 5, 4000) + End()).result, TarWalkResult::Invalid);
    std::string sizeWrong = OldGnuSparse("sum.bin", 5, 5000);
    // The five runs still add up to 5 bytes while the field now says 4. Sealing again makes that
    // sum, not the checksum, the reason for the refusal.
    std::memcpy(&sizeWrong[124], Octal(4).data(), 12);
    Seal(sizeWrong);
    EXPECT_EQ(Walk(sizeWrong + End()).result, TarWalkResult::Invalid);
    // An extension block promised but cut off.
    std::string cut = OldGnuSparse("cut.bin", 30, 30000);
    // Thirty runs need two extension blocks. The first 1024 bytes hold the header and the first
    // block, whose flag announces the second.
    EXPECT_EQ(Walk(cut.substr(0, 1024)).result, TarWalkResult::Invalid);
}

TEST(TarWalk, SparseFilesOfGnuTar) {
    // GNU tar 1.34 wrote these from a file with holes, then "after.txt".
    struct Case {
        const char* file;
        const char* name;
        std::uint64_t size;
        // Each expected list ends with an empty run at the file's size, such as 20000 with length
        // 0, and the reader must keep it.
        std::vector<TarSparseRun> runs;
    } cases[] = {
        {"made/sparse-gnu.tar", "many.bin", 45056,
         {{0, 4096}, {8192, 4096}, {16384, 4096}, {24576, 4096}, {32768, 4096}, {40960, 4096}, {45056, 0}}},
        {"made/sparse-pax00.tar", "sparse.bin", 20000, {{0, 4096}, {8192, 4096}, {16384, 3616}, {20000, 0}}},
        {"made/sparse-pax01.tar", "sparse.bin", 20000, {{0, 4096}, {8192, 4096}, {16384, 3616}, {20000, 0}}},
        {"made/sparse-pax10.tar", "sparse.bin", 20000, {{0, 4096}, {8192, 4096}, {16384, 3616}, {20000, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Walked w = Walk(Fixture(c.file));
        ASSERT_EQ(w.result, TarWalkResult::Ok);
        ASSERT_EQ(w.members.size(), 2u);
        const TarMember& s = w.members[0];
        EXPECT_EQ(s.name, c.name);
        EXPECT_TRUE(s.sparse);
        EXPECT_EQ(s.size, c.size);
        // A fatal check, because the loop below indexes both lists.
        ASSERT_EQ(s.runs.size(), c.runs.size());
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(s.runs[i].offset, c.runs[i].offset) << i;
            EXPECT_EQ(s.runs[i].length, c.runs[i].length) << i;
        }
        EXPECT_EQ(w.members[1].name, "after.txt");
        EXPECT_EQ(w.members[1].size, 24u);
        EXPECT_EQ(w.members[1].mtime, 1615734566);
    }
}

TEST(TarWalk, DamagedSparseHeadersNeverLeadOutsideTheArchive) {
    // Every read stays inside the archive (Walk fails the test otherwise),
    // every member's data lies inside it, and sparse runs fit their file.
    std::uint64_t state = 7;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift drops the low bits, which vary least in this kind of generator, and leaves 31
        // bits.
        return static_cast<std::size_t>(state >> 33);
    };
    for (const char* file : {"made/sparse-gnu.tar", "made/sparse-pax00.tar", "made/sparse-pax01.tar",
                             "made/sparse-pax10.tar"}) {
        SCOPED_TRACE(file);
        const std::string good = Fixture(file);
        for (int round = 0; round < 400; ++round) {
            std::string a = good;
            // Damage lands in the first blocks, where the headers and maps are.
            std::size_t at = next() % 2048;
            // The value is between 1 and 255, never 0, so the byte really changes. The position
            // needs fixtures of at least 2048 bytes.
            a[at] = static_cast<char>(a[at] ^ (1 + next() % 255));
            if (round % 2) {
                Seal(a, 0);   // past the checksum, into the fields themselves
                // Type 'x' means the archive starts with a pax header and its records, so the
                // member's own header is taken to be at 1024, and the damage may have hit that
                // one.
                if (a[156] == 'x') Seal(a, 1024);
            }
            Walked w = Walk(a);
            // The result is not checked, since some damage leaves a valid archive. What counts is
            // that each member reported is sound, even if the walk failed later.
            for (const TarMember& m : w.members) {
                ASSERT_LE(m.dataOffset, a.size());
                ASSERT_LE(m.storedSize, a.size() - m.dataOffset);
                std::uint64_t end = 0, total = 0;
                for (const TarSparseRun& r : m.runs) {
                    // Runs must be in order and must not overlap.
                    ASSERT_GE(r.offset, end);
                    ASSERT_LE(r.length, m.size - r.offset);
                    end = r.offset + r.length;
                    total += r.length;
                }
                // The stored bytes are the runs' data one after another, so their lengths have to
                // add up to exactly that.
                if (m.sparse) { ASSERT_EQ(total, m.storedSize); }
            }
        }
    }
}

TEST(TarWalk, ReadFailuresAndStops) {
    std::string a = File("a", "1") + File("b", "2") + End();
    // The first header reads, the second does not.
    auto failing = [&](std::uint64_t offset, std::span<std::uint8_t> out) {
        std::memcpy(out.data(), a.data() + offset, out.size());
        // Just the read at offset 0 succeeds. The refusal of a later one must show as ReadFailed,
        // not as Invalid, which would blame the archive.
        return offset == 0;
    };
    EXPECT_EQ(WalkTarArchive(a.size(), failing, [](const TarMember&) { return true; }),
              TarWalkResult::ReadFailed);
    auto read = [&](std::uint64_t offset, std::span<std::uint8_t> out) {
        std::memcpy(out.data(), a.data() + offset, out.size());
        return true;
    };
    int seen = 0;
    // The first call raises the count to 1, and 1 < 1 is false, so the walk stops at "a" and never
    // reports "b".
    EXPECT_EQ(WalkTarArchive(a.size(), read, [&](const TarMember&) { return ++seen < 1; }),
              TarWalkResult::Stopped);
    EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace orvane::testing

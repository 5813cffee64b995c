// The program-file header read over small crafted files, and the questions
// the operations ask of real files on disk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/littleendian.h"
#include "formats/program_header.h"

namespace orvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An MZ file of `size` bytes whose new-header offset is `offset`, with
// `signature` (two or four bytes) there when it fits.
Bytes Program(std::size_t size, std::uint32_t offset, std::string_view signature, std::uint8_t target = 0,
              std::uint16_t version = 0) {
    // Bytes not set below stay zero, so a target or version left out reads as 0.
    Bytes b(size, 0);
    if (size >= 2) b[0] = 'M', b[1] = 'Z';
    // The offset field takes bytes 60 to 63, so a shorter file has none.
    if (size >= 64) StoreLe32(b.data() + 60, offset);
    // The sum is made in 64 bits: in 32 bits, 0xFFFFFFF0 + 64 would wrap to 48 and seem to fit a
    // file of 256 bytes, and the copy would then write far outside the buffer.
    if (std::uint64_t{offset} + 64 <= size) {
        std::memcpy(b.data() + offset, signature.data(), signature.size());
        b[offset + 54] = target;
        // The version fills bytes 62 and 63 of the new header, the last of the 64 that the
        // condition above asks for.
        StoreLe16(b.data() + offset + 62, version);
    }
    return b;
}

// A literal passed here ends at its first zero byte, so the texts must not contain one.
Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

ProgramHeader Read(const Bytes& b) {
    return ReadProgramHeader(b.size(), [&b](std::uint64_t offset, std::span<std::uint8_t> out) {
        // The offset is compared first so that the subtraction cannot wrap. A request that does
        // not fit is refused whole; there are no partial reads.
        if (offset > b.size() || out.size() > b.size() - offset) return false;
        std::memcpy(out.data(), b.data() + offset, out.size());
        return true;
    });
}

// The result and the format are judged apart: a file can be refused for having no usable new
// header and still be recognised as a DOS program, a script or an ELF file.
struct HeaderCase {
    const char* what;
    Bytes file;
    ProgramHeaderResult result;
    ProgramFormat format;
    bool windows3;   // a 16-bit program for Windows 3.0 or later
    bool native;
};

TEST(ProgramHeader, KindsAndResultCodes) {
    using R = ProgramHeaderResult;
    using F = ProgramFormat;
    // The length keeps the two zeros, which are part of the signature: "PEXX" must not pass for
    // it.
    const std::string pe("PE\0\0", 4);
    // The offsets test both edges in a file of 256 bytes: 64 is the lowest accepted, and 192 the
    // highest, since 192 + 64 = 256 while 193 + 64 is one byte too many.
    const HeaderCase cases[] = {
        {"Windows 3.0 program", Program(256, 128, "NE", 2, 0x300), R::Ok, F::Ne, true, false},
        {"Windows 3.1 program", Program(256, 128, "NE", 2, 0x30A), R::Ok, F::Ne, true, false},
        {"Windows 2 program", Program(256, 128, "NE", 2, 0x200), R::Ok, F::Ne, false, false},
        {"OS/2 program", Program(256, 128, "NE", 1, 0x300), R::Ok, F::Ne, false, false},
        {"32-bit program", Program(256, 128, pe), R::Ok, F::Pe, false, true},
        {"the letters PE without their zeros", Program(256, 128, "PEXX"), R::NoSignature, F::Dos, false, false},
        {"LE header (a VxD)", Program(256, 128, "LE"), R::NoSignature, F::Dos, false, false},
        {"offset 40 points into the DOS header", Program(256, 40, "NE", 2, 0x300), R::BadNewHeaderOffset, F::Dos,
         false, false},
        {"offset 63", Program(256, 63, "NE"), R::BadNewHeaderOffset, F::Dos, false, false},
        {"offset 64, the first allowed", Program(256, 64, "NE", 2, 0x300), R::Ok, F::Ne, true, false},
        {"new header exactly at the end", Program(256, 192, "NE", 2, 0x300), R::Ok, F::Ne, true, false},
        {"new header within the last 64 bytes", Program(256, 193, "NE"), R::BadNewHeaderOffset, F::Dos, false,
         false},
        {"offset past the end", Program(256, 0xFFFFFFF0u, "NE"), R::BadNewHeaderOffset, F::Dos, false, false},
        {"DOS program shorter than its header", Program(40, 0, ""), R::ReadFailed, F::Dos, false, false},
        {"DOS program of exactly 64 bytes", Program(64, 0, ""), R::BadNewHeaderOffset, F::Dos, false, false},
        {"ZM is not a signature", [] { Bytes b = Program(256, 128, "NE", 2, 0x300); b[0] = 'Z', b[1] = 'M'; return b; }(),
         R::NoSignature, F::Other, false, false},
        {"ELF program", Text("\x7f" "ELF\x02\x01\x01"), R::NoSignature, F::Elf, false, true},
        {"shell script", Text("#!/bin/sh\necho hi\n"), R::NoSignature, F::Script, false, true},
        {"text file", Text("hello"), R::NoSignature, F::Other, false, false},
        {"one byte M", Text("M"), R::NoSignature, F::Other, false, false},
        {"empty file", Bytes{}, R::NoSignature, F::Other, false, false},
    };
    for (const HeaderCase& c : cases) {
        const ProgramHeader h = Read(c.file);
        EXPECT_EQ(h.result, c.result) << c.what;
        EXPECT_EQ(h.format, c.format) << c.what;
        // This needs an NE header, target 2 and a version of at least 0x300. The rows with version
        // 0x200 and with target 1 each miss one of these.
        EXPECT_EQ(h.isWindows3Program(), c.windows3) << c.what;
        // Expected true for PE, ELF and script files, and false for NE programs even when their
        // header is read without error. For scripts and ELF files it holds although the result is
        // NoSignature.
        EXPECT_EQ(h.isNative(), c.native) << c.what;
    }
}

TEST(ProgramHeader, FieldsOfTheNewHeader) {
    // The offset 300 is 0x12C, so two bytes of the offset field matter; a reader taking just the
    // low one would look at 44.
    const ProgramHeader h = Read(Program(512, 300, "NE", 2, 0x30A));
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(h.newHeaderOffset, 300u);
    EXPECT_EQ(h.neTargetSystem, 2);
    EXPECT_EQ(h.neWindowsVersion, 0x30A);
    // The new header's bytes are counted from its own start, not from the start of the file, whose
    // first bytes are in `head`.
    EXPECT_EQ(h.newHeader[0], 'N');
    EXPECT_EQ(h.head[0], 'M');
}

// A read that fails where the size says bytes are (a file that shrank, an
// I/O error) is 259, never a success.
TEST(ProgramHeader, FailedReadsAreReadFailures) {
    const Bytes b = Program(256, 128, "NE", 2, 0x300);
    int calls = 0;
    const ProgramHeader second = ReadProgramHeader(b.size(), [&](std::uint64_t offset, std::span<std::uint8_t> out) {
        // The first read is served and the second refused, so the failure comes after one success.
        // The file itself is a valid Windows 3.0 program, which leaves the refused read as the
        // sole reason for the result.
        if (++calls == 2) return false;
        std::memcpy(out.data(), b.data() + offset, out.size());
        return true;
    });
    EXPECT_EQ(second.result, ProgramHeaderResult::ReadFailed);
    const ProgramHeader first =
        ReadProgramHeader(b.size(), [](std::uint64_t, std::span<std::uint8_t>) { return false; });
    EXPECT_EQ(first.result, ProgramHeaderResult::ReadFailed);
}

// No read ever reaches past the size it was given.
TEST(ProgramHeader, ReadsStayInsideTheFile) {
    for (std::size_t size = 0; size <= 200; ++size) {
        for (std::uint32_t offset : {0u, 63u, 64u, 100u, 136u, 137u, 199u, 0x7FFFFFFFu}) {
            const Bytes b = Program(size, offset, "NE", 2, 0x300);
            bool outside = false;
            ReadProgramHeader(b.size(), [&](std::uint64_t at, std::span<std::uint8_t> out) {
                if (at > b.size() || out.size() > b.size() - at) outside = true;
                return !outside;
            });
            EXPECT_FALSE(outside) << size << " " << offset;
        }
    }
}

}  // namespace
}  // namespace orvane

// The program-kind questions over real files: located by name on PATH or
// by path, and files that cannot be read.
#include "platform/progkind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "formats/littleendian.h"
#include "platform/misc.h"
#include "support/testdata.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteTextFile;

std::string Program(std::string_view signature, std::uint8_t target = 0, std::uint16_t version = 0) {
    std::string b(256, '\0');
    b[0] = 'M', b[1] = 'Z';
    auto* p = reinterpret_cast<std::uint8_t*>(b.data());
    StoreLe32(p + 60, 128);
    std::memcpy(p + 128, signature.data(), signature.size());
    p[128 + 54] = target;
    StoreLe16(p + 128 + 62, version);
    return b;
}

struct KindCase {
    const char* name;
    std::string bytes;
    bool windows;      // IsWindowsProgram
    bool win32;        // IsWin32Program
    bool newHeader;    // HasNewHeader
    bool dosTreatment;
};

TEST(ProgramKind, FilesOnDisk) {
    TempDir tmp;
    testing::ScopedEnv path("PATH", tmp.path().c_str());
    const KindCase cases[] = {
        {"win30.exe", Program("NE", 2, 0x300), true, false, true, true},
        {"os2.exe", Program("NE", 1, 0x300), false, false, true, true},
        {"win2.exe", Program("NE", 2, 0x201), false, false, true, true},
        {"nt.exe", Program(std::string_view("PE\0\0", 4)), false, true, true, false},
        {"dos.exe", std::string("MZ") + std::string(100, '\0'), false, false, false, true},
        {"tool", "\x7f" "ELF\x02\x01\x01" + std::string(60, '\0'), false, true, false, false},
        {"script", "#!/bin/sh\nexit 0\n", false, true, false, false},
        {"notes.txt", "just text", false, false, false, false},
    };
    for (const KindCase& c : cases) {
        const fs::path p = tmp / c.name;
        WriteTextFile(p, c.bytes);
        fs::permissions(p, fs::perms::owner_all);
        EXPECT_EQ(IsWindowsProgram(c.name), c.windows) << c.name << " located on PATH";
        EXPECT_EQ(IsWindowsProgram(p.string()), c.windows) << c.name << " by path";
        EXPECT_EQ(IsWin32Program(p.string()), c.win32) << c.name;
        EXPECT_EQ(HasNewHeader(p.string()), c.newHeader) << c.name;
        EXPECT_EQ(WantsDosTreatment(p.string()), c.dosTreatment) << c.name;
    }
}

TEST(ProgramKind, UnreadableFilesAreNoPrograms) {
    TempDir tmp;
    fs::create_directories(tmp / "dir");
    EXPECT_EQ(ReadProgramHeaderOf((tmp / "missing").string()).result, ProgramHeaderResult::CannotOpen);
    EXPECT_EQ(ReadProgramHeaderOf((tmp / "dir").string()).result, ProgramHeaderResult::CannotOpen);
    EXPECT_FALSE(IsWindowsProgram(""));
    EXPECT_FALSE(IsWindowsProgram("no-such-program-here"));
    EXPECT_FALSE(HasNewHeader((tmp / "dir").string()));
}

TEST(ProgramKind, AnEmptyLocationIsNotFoundWithoutAText) {
    const Located empty = LocateProgram("");
    EXPECT_FALSE(empty.ok());
    EXPECT_TRUE(empty.error.empty());
}

}  // namespace
}  // namespace orvane

// The shared library as its callers see it: exactly UNZIP and ZIP exported,
// the busy rule across both entry points, and no request ever answered with
// a pretended success.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/orvane_engine.h"
#include "support/recording_host.h"
#include "support/testdata.h"

namespace orvane {
namespace {

using orvane::testing::RecordingHost;

// The symbols an ELF file defines in one symbol table (SHT_DYNSYM: what it
// exports; SHT_SYMTAB: everything, when not stripped).
std::set<std::string> DefinedSymbols(const std::string& path, std::uint32_t tableType, bool* found) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    *found = false;
    if (file.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr eh;
    std::memcpy(&eh, file.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
    auto section = [&](std::size_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, file.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
        return sh;
    };
    for (std::size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sh = section(i);
        if (sh.sh_type != tableType) continue;
        *found = true;
        const Elf64_Shdr strings = section(sh.sh_link);
        for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, file.data() + sh.sh_offset + off, sizeof sym);
            const int bind = ELF64_ST_BIND(sym.st_info);
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
            if (tableType == SHT_DYNSYM && ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) continue;
            names.insert(file.data() + strings.sh_offset + sym.st_name);
        }
    }
    return names;
}

TEST(EngineLibrary, ExportsOnlyTheTwoEntryPoints) {
    void* lib = ::dlopen(ORVANE_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    EXPECT_NE(::dlsym(lib, "UNZIP"), nullptr);
    EXPECT_NE(::dlsym(lib, "ZIP"), nullptr);
    // orvane::engine::EngineBusy() and RunEngine are inside, but hidden.
    EXPECT_EQ(::dlsym(lib, "_ZN6orvane6engine10EngineBusyEv"), nullptr);

    bool haveDynamic = false;
    const auto exported = DefinedSymbols(ORVANE_ENGINE_LIBRARY, SHT_DYNSYM, &haveDynamic);
    ASSERT_TRUE(haveDynamic);
    EXPECT_EQ(exported, (std::set<std::string>{"UNZIP", "ZIP"}));

    bool haveAll = false;
    const auto all = DefinedSymbols(ORVANE_ENGINE_LIBRARY, SHT_SYMTAB, &haveAll);
    if (haveAll) {
        // The internal symbol is really there, so its absence above means hidden.
        EXPECT_EQ(all.count("_ZN6orvane6engine10EngineBusyEv"), 0u) << "hidden symbols are local, not global";
    }
    ::dlclose(lib);
}

TEST(EngineLibrary, TheInternalSymbolExistsLocally) {
    // `nm` of the library lists the frame's functions as local symbols.
    std::ifstream in(ORVANE_ENGINE_LIBRARY, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.find(".symtab") == std::string::npos) GTEST_SKIP() << "stripped library";
    EXPECT_NE(file.find("_ZN6orvane6engine10EngineBusyEv"), std::string::npos);
}

TEST(EngineEntry, AnImpossibleRequestNeverReportsSuccess) {
    testing::TempDir dir;
    const std::string missing = (dir / "missing.zip").string();
    {
        RecordingHost host;
        UnzipRequest r{};
        r.kind = UNZIP_KIND_ZIP;
        r.archive = missing.c_str();
        r.target = dir.path().c_str();
        host.attach(r);
        r.result = 0;
        EXPECT_EQ(UNZIP(&r), ENGINE_RAN);
        EXPECT_NE(r.result, UNZIP_OK);
        EXPECT_GE(host.count(MSG_ENGINE_ERROR), 1u) << "a failure is reported: " << host.transcript();
    }
    {
        RecordingHost host;
        const std::string spec = (dir / "no-such-file.txt").string();
        NameList* names = nullptr;
        ASSERT_EQ(NameListAdd(&names, spec.c_str()), 1);
        ZipRequest r{};
        const std::string archive = (dir / "no-such-dir" / "new.zip").string();
        r.archive = archive.c_str();
        r.names = names;
        r.action = ZIP_ACTION_ADD;
        r.method = ZIP_METHOD_DEFLATE;
        r.level = 5;
        host.attach(r);
        EXPECT_EQ(ZIP(&r), ENGINE_RAN);
        EXPECT_NE(r.result, ZIP_OK);
        NameListFree(names);
    }
}

// A password through the exported records both ways: ZIP encrypts with
// the request's password, UNZIP asks its host for it with
// MSG_ENGINE_PASSWORD, and a wrong password in the request writes nothing.
TEST(EngineEntry, PasswordsThroughBothEntryPoints) {
    testing::TempDir dir;
    const std::string content(5000, 'q');
    testing::WriteTextFile(dir / "plain.txt", content);
    const std::string archive = (dir / "enc.zip").string();
    const std::string file = (dir / "plain.txt").string();
    for (int encryption : {ZIP_ENCRYPT_AES256, ZIP_ENCRYPT_TRADITIONAL}) {
        SCOPED_TRACE(encryption);
        std::filesystem::remove(archive);
        {
            RecordingHost host;
            NameList* names = nullptr;
            ASSERT_EQ(NameListAdd(&names, file.c_str()), 1);
            ZipRequest r{};
            r.archive = archive.c_str();
            r.names = names;
            r.action = ZIP_ACTION_ADD;
            r.method = ZIP_METHOD_DEFLATE;
            r.level = 5;
            r.password = "entry pw";
            r.encryption = encryption;
            host.attach(r);
            EXPECT_EQ(ZIP(&r), ENGINE_RAN);
            EXPECT_EQ(r.result, ZIP_OK) << host.transcript();
            NameListFree(names);
        }
        {
            RecordingHost host;
            host.answerPassword(std::string("entry pw"));
            UnzipRequest r{};
            r.kind = UNZIP_KIND_ZIP;
            r.archive = archive.c_str();
            const std::string out = (dir / ("out" + std::to_string(encryption))).string();
            r.target = out.c_str();
            host.attach(r);
            EXPECT_EQ(UNZIP(&r), ENGINE_RAN);
            EXPECT_EQ(r.result, UNZIP_OK) << host.transcript();
            EXPECT_EQ(host.count(MSG_ENGINE_PASSWORD), 1u);
            EXPECT_EQ(testing::ReadTextFile(out + "/plain.txt"), content);
        }
        {
            RecordingHost host;
            UnzipRequest r{};
            r.kind = UNZIP_KIND_ZIP;
            r.archive = archive.c_str();
            const std::string out = (dir / ("wrong" + std::to_string(encryption))).string();
            r.target = out.c_str();
            r.password = "entry PW";
            host.attach(r);
            EXPECT_EQ(UNZIP(&r), ENGINE_RAN);
            EXPECT_EQ(r.result, UNZIP_FAILED);
            EXPECT_EQ(host.count(MSG_ENGINE_PASSWORD), 0u);
            EXPECT_FALSE(std::filesystem::exists(out + "/plain.txt"));
            EXPECT_EQ(host.transcript().find("entry PW"), std::string::npos);
        }
    }
}

TEST(EngineEntry, ZipWhileUnzipRunsIsRefusedAndLeavesItsRequestAlone) {
    testing::TempDir dir;
    const std::string missing = (dir / "missing.zip").string();
    RecordingHost outer;
    RecordingHost inner;
    ZipRequest second{};
    second.archive = missing.c_str();
    second.result = 4711;
    inner.attach(second);
    int secondRan = -1;
    outer.onMessage([&](const testing::HostEvent&) {
        if (secondRan == -1) secondRan = ZIP(&second);
    });
    UnzipRequest first{};
    first.archive = missing.c_str();
    first.target = dir.path().c_str();
    outer.attach(first);
    EXPECT_EQ(UNZIP(&first), ENGINE_RAN);
    EXPECT_EQ(secondRan, ENGINE_BUSY);
    EXPECT_EQ(second.result, 4711);
    EXPECT_TRUE(inner.events().empty());
    // Once the first run is over, the second request runs.
    EXPECT_EQ(ZIP(&second), ENGINE_RAN);
    EXPECT_NE(second.result, 4711);
}

TEST(EngineEntry, ANullRequestIsNotRun) {
    EXPECT_EQ(UNZIP(nullptr), ENGINE_BUSY);
    EXPECT_EQ(ZIP(nullptr), ENGINE_BUSY);
}

}  // namespace
}  // namespace orvane

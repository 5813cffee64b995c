#include "catalogue/kinds.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "catalogue/fixture.h"
#include "catalogue/zipbuilder.h"
#include "platform/ascii.h"
#include "settings/settings.h"

namespace orvane {
namespace {

using testing::BuildZip;
using testing::CatalogueTest;

constexpr ArchiveKind kEveryKind[] = {KIND_ZIP, KIND_LZH,  KIND_ARJ,       KIND_ARC,
                                      KIND_TAR, KIND_GZIP, KIND_MSCOMPRESS};

TEST(KindsTable, EveryKindHasItsOwnRowInKindOrder) {
    ASSERT_EQ(AllKinds().size(), std::size(kEveryKind));
    for (std::size_t i = 0; i < std::size(kEveryKind); ++i) {
        EXPECT_EQ(AllKinds()[i].kind, kEveryKind[i]);
        EXPECT_EQ(DescriptorOf(kEveryKind[i]).kind, kEveryKind[i]);
        EXPECT_EQ(&TraitsOf(kEveryKind[i]), &DescriptorOf(kEveryKind[i]).traits);
        EXPECT_NE(DescriptorOf(kEveryKind[i]).read_directory, nullptr)
            << "every kind is listed by its reader";
        EXPECT_FALSE(DescriptorOf(kEveryKind[i]).display_name.empty());
    }
    EXPECT_EQ(DescriptorOf(KIND_NONE).kind, KIND_NONE);
    EXPECT_STREQ(TraitsOf(KIND_NONE).name, "");
    EXPECT_EQ(DescriptorOf(KIND_NONE).read_directory, nullptr);
}

// What each kind is, row by row: the facts the program used to spell out
// wherever it needed one of them.
TEST(KindsTable, RowsSayWhatEachKindIs) {
    struct Row {
        ArchiveKind kind;
        const char* display;
        const char* extension;  // claimed extension, or null
        bool creatable, singleMember;
        ProgramRole role;
        const char* readKey;
        const char* writeKey;
        bool gated;
        bool extract, test, write;
        bool contentTest;
    };
    const Row rows[] = {
        {KIND_ZIP, "ZIP", "zip", true, false, ProgramRole::Zip, "pkunzip", "pkzip", false, true, true, true,
         true},
        {KIND_LZH, "LZH", "lzh", true, false, ProgramRole::Lha, "lha", "lha", true, true, true, false,
         true},
        {KIND_ARJ, "ARJ", "arj", true, false, ProgramRole::Arj, "arj", "arj", true, true, true, false,
         true},
        {KIND_ARC, "ARC", "arc", false, false, ProgramRole::Arc, "arc", "", true, true, true, false, false},
        {KIND_TAR, "TAR", "tar", false, false, ProgramRole::None, "", "", false, true, true, false, true},
        {KIND_GZIP, "gzip", nullptr, false, true, ProgramRole::None, "", "", false, true, true, false, true},
        {KIND_MSCOMPRESS, "Compress", nullptr, false, true, ProgramRole::None, "", "", false, true, true,
         false, true},
    };
    ASSERT_EQ(std::size(rows), AllKinds().size());
    for (const Row& r : rows) {
        const KindDescriptor& d = DescriptorOf(r.kind);
        SCOPED_TRACE(r.display);
        EXPECT_EQ(d.display_name, r.display);
        if (r.extension) {
            ASSERT_EQ(d.extensions.size(), 1u);
            EXPECT_EQ(d.extensions.front(), r.extension);
        } else {
            EXPECT_TRUE(d.extensions.empty()) << "recognised by content only";
        }
        EXPECT_EQ(d.creatable, r.creatable);
        EXPECT_EQ(d.single_member, r.singleMember);
        EXPECT_EQ(d.programs.role, r.role);
        EXPECT_EQ(d.programs.read_key, r.readKey);
        EXPECT_EQ(d.programs.write_key, r.writeKey);
        EXPECT_EQ(d.programs.gated, r.gated);
        EXPECT_EQ(d.built_in.extract, r.extract);
        EXPECT_EQ(d.built_in.test, r.test);
        EXPECT_EQ(d.built_in.write, r.write);
        EXPECT_EQ(d.content_test != nullptr, r.contentTest);
    }
}

// Rules that tie the fields together; a new row that breaks one would
// mislead the code that reads it.
TEST(KindsTable, RowsAgreeWithTheirTraits) {
    for (const KindDescriptor& d : AllKinds()) {
        SCOPED_TRACE(d.display_name);
        // The built-in trait is what BuiltInHandlesArchive reads (the
        // engines do everything the kind allows): the engines must then be
        // able to read it. The gated kinds are read by our decoders but
        // changed only by their programs, so the trait stays off for them.
        EXPECT_TRUE(!d.traits.built_in || d.built_in.extract);
        EXPECT_TRUE(!d.programs.gated || !d.traits.built_in);
        // A kind that can be updated is updated by an engine or a program.
        EXPECT_TRUE(!d.traits.can_update || d.built_in.write || !d.programs.write_key.empty());
        // A kind nobody can write cannot be made.
        EXPECT_TRUE(!d.creatable || d.traits.can_update);
        // Without a program the engines are the only way to read it.
        if (d.programs.role == ProgramRole::None) {
            EXPECT_TRUE(d.built_in.extract);
            EXPECT_TRUE(d.programs.read_key.empty());
            EXPECT_FALSE(d.programs.gated);
        } else {
            EXPECT_FALSE(d.programs.read_key.empty());
        }
        // The program gate names the program in its message.
        EXPECT_TRUE(!d.programs.gated || !d.programs.label.empty() || d.programs.label_text != 0);
        EXPECT_TRUE(!d.content_test || d.content_rank > 0);
    }
}

TEST(KindsTable, ProgramKeysAreThoseOfTheSettings) {
    ResetSettings();
    ProgramLocations& p = CurrentSettings().programs;
    p.pkzip = "/opt/pkzip";
    p.pkunzip = "/opt/pkunzip";
    p.lha = "/opt/lha";
    p.arj = "/opt/arj";
    p.arc = "/opt/arc";
    const std::map<std::string, std::string> stored = {
        {"pkzip", p.pkzip}, {"pkunzip", p.pkunzip}, {"lha", p.lha}, {"arj", p.arj}, {"arc", p.arc}};
    for (const KindDescriptor& d : AllKinds()) {
        for (std::string_view key : {d.programs.read_key, d.programs.write_key}) {
            if (key.empty()) continue;
            ASSERT_TRUE(stored.count(std::string(key))) << key;
            EXPECT_EQ(ProgramLocation(key), stored.at(std::string(key))) << key;
        }
    }
    EXPECT_EQ(ProgramLocation("nosuchprogram"), "");
    ResetSettings();
}

TEST(KindsTable, NoTwoKindsClaimOneExtension) {
    std::set<std::string> seen;
    for (const KindDescriptor& d : AllKinds())
        for (std::string_view e : d.extensions) {
            EXPECT_EQ(e, LowerAscii(e)) << "extensions are written in lower case";
            EXPECT_TRUE(seen.insert(LowerAscii(e)).second) << e << " is claimed twice";
        }
}

TEST(KindsTable, ExtensionsMapToTheirKindInAnyCase) {
    for (const KindDescriptor& d : AllKinds())
        for (std::string_view e : d.extensions) {
            EXPECT_EQ(KindOfExtension(e), d.kind) << e;
            EXPECT_EQ(KindOfExtension(UpperAscii(e)), d.kind) << e;
        }
    for (const char* other : {"", "gz", "z", "exe", "zi", "zipx", "tar.gz"})
        EXPECT_EQ(KindOfExtension(other), KIND_NONE) << other;
}

TEST(KindsTable, CreatableKindsAreTheDefaultTypeSetting) {
    // The setting stores 0 none, 1 ZIP, 2 LZH, 3 ARJ; anything else is none.
    const std::map<int, ArchiveKind> expected = {{1, KIND_ZIP}, {2, KIND_LZH}, {3, KIND_ARJ}};
    for (int value = -1; value <= 9; ++value) {
        const auto it = expected.find(value);
        EXPECT_EQ(CreatableKind(value), it == expected.end() ? KIND_NONE : it->second) << value;
    }
    EXPECT_EQ(NewArchiveExtension(KIND_ZIP), "zip");
    EXPECT_EQ(NewArchiveExtension(KIND_LZH), "lzh");
    EXPECT_EQ(NewArchiveExtension(KIND_ARJ), "arj");
    for (ArchiveKind k : {KIND_NONE, KIND_ARC, KIND_TAR, KIND_GZIP, KIND_MSCOMPRESS})
        EXPECT_EQ(NewArchiveExtension(k), "") << k;
}

TEST(KindsTable, ContentRanksAreDistinct) {
    std::set<int> ranks;
    for (const KindDescriptor& d : AllKinds())
        if (d.content_test) {
            EXPECT_TRUE(ranks.insert(d.content_rank).second) << d.display_name;
        }
}

// Files that pass two content tests: the rank decides, the ZIP end record
// first (a self-extractor or a ZIP with another signature in front).
class KindsContent : public CatalogueTest {
protected:
    ArchiveKind kindOf(const std::string& name, const std::string& bytes) {
        File file = File::Open(write(name, bytes));
        if (!file) return KIND_NONE;
        return KindOfContent(file, file.size());
    }
};

TEST_F(KindsContent, TheFirstTestInRankOrderDecides) {
    const std::string zip = BuildZip({{.name = "a.txt", .data = "hello"}});
    const std::string szdd("SZDD\x88\xf0\x27\x33\x41t\x10\0\0\0rest", 18);
    struct Case {
        const char* name;
        std::string bytes;
        ArchiveKind kind;
    };
    const Case cases[] = {
        {"gz-then-zip", "\x1f\x8b\x08\x00" + zip, KIND_ZIP},      {"szdd-then-zip", szdd + zip, KIND_ZIP},
        {"gz-magic", "\x1f\x8b\x08\x00" + szdd, KIND_GZIP},       {"szdd", szdd, KIND_MSCOMPRESS},
        {"text", "plain text, no signature anywhere", KIND_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(kindOf(c.name, c.bytes), c.kind) << c.name;
}

}  // namespace
}  // namespace orvane

// The member name a compressed file without a stored name implies.
#include <gtest/gtest.h>

#include "formats/member_name.h"

namespace orvane {
namespace {

struct NameCase {
    const char* file;
    CompressedKind kind;
    std::uint8_t last;
    const char* name;
    bool guess;
};

TEST(MemberName, FromTheCompressedFilesName) {
    constexpr auto G = CompressedKind::Gzip;
    constexpr auto S = CompressedKind::Szdd;
    const NameCase cases[] = {
        // gzip's suffixes, any case; the type of the member is known only
        // when the rest still has an extension.
        {"report.txt.gz", G, 0, "report.txt", false},
        {"notes.gz", G, 0, "notes", true},
        {"NOTES.GZ", G, 0, "NOTES", true},
        {"a.tar.Z", G, 0, "a.tar", false},
        {"a.tar.z", G, 0, "a.tar", false},
        {"manual-noname.gz", G, 0, "manual-noname", true},
        {"a.tar-gz", G, 0, "a.tar", false},
        {"notes-gz", G, 0, "notes", true},
        {"notes-z", G, 0, "notes", true},
        {"notes_z", G, 0, "notes", true},
        {"a.tar_Z", G, 0, "a.tar", false},
        {"docs.tgz", G, 0, "docs.tar", false},
        {"docs.TGZ", G, 0, "docs.tar", false},
        {"docs.taz", G, 0, "docs.tar", false},
        {"x.TAZ", G, 0, "x.tar", false},
        // Extensions shortened for DOS.
        {"data.xgz", G, 0, "data.x", true},
        {"data.txz", G, 0, "data.tx", true},
        {"data.txtgz", G, 0, "data.txt", true},
        {"data.tz", G, 0, "data.t", true},
        // Nothing to drop: the name is the member's.
        {"plain", G, 0, "plain", false},
        {"image.bin", G, 0, "image.bin", false},
        {".gz", G, 0, ".gz", false},
        {".profile", G, 0, ".profile", false},
        {"x.tgz", G, 't', "x.tar", false},   // the SZDD byte means nothing to gzip
        // SZDD: the header's last character replaces the "_".
        {"readme.tx_", S, 't', "readme.txt", false},
        {"DEFAULT.PA_", S, 'l', "DEFAULT.PAl", false},
        {"MENU.EX_", S, 'E', "MENU.EXE", false},
        {"caf\xc3\xa9.tx_", S, 0x82, "caf\xc3\xa9.tx\xc3\xa9", false},   // code page 437
        {"renamed.txt", S, 't', "renamed.txt", false},
        // ... or, when it was not recorded, the name without it is a guess.
        {"zeros.bin_", S, 0, "zeros.bin", true},
        {"file.tx_", S, 0, "file.tx", true},
        {"renamed", S, 0, "renamed", true},
        {"_", S, 0, "_", true},
    };
    for (const NameCase& c : cases) {
        const MemberNameGuess got = MemberNameFromFileName(c.file, c.kind, c.last);
        EXPECT_EQ(got.name, c.name) << c.file;
        EXPECT_EQ(got.guess, c.guess) << c.file;
    }
}

}  // namespace
}  // namespace orvane

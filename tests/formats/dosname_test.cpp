// The 8.3 form: one component, and a path component by component.
#include "formats/dosname.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(DosName83, Components) {
    const std::pair<const char*, const char*> cases[] = {
        {"readme.txt", "README.TXT"},
        {"verylongname.html", "VERYLONG.HTM"},
        {"Long Name.text", "LONGNAME.TEX"},
        {"my file.t x t", "MYFILE.TXT"},
        {"a.b.c.d", "ABC.D"},
        {"x.tar.gz", "XTAR.GZ"},
        {"abcdefghij.klmno", "ABCDEFGH.KLM"},
        {"plus+comma,semi;.[x]", "PLUS_COM._X_"},
        {"semi;colon[1].a b c", "SEMI_COL.ABC"},
        {"a=b,c|d<e>f].txt", "A_B_C_D_.TXT"},
        {"lt<eq=gt>|", "LT_EQ_GT"},
        {"noext", "NOEXT"},
        {"name.", "NAME"},              // an empty extension leaves no "."
        {"name. ", "NAME"},
        {".profile", ".PRO"},
        {"müller.txt", "MüLLER.TXT"},   // bytes above 0x7F are kept
        {"résumé.txt", "RéSUMé.TXT"},   // characters, not bytes, are counted
        {"日本語日本語日本語.テキスト", "日本語日本語日本.テキス"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(DosName83(in), out) << in;
}

TEST(DosName83, PathsKeepTheirStructure) {
    const std::pair<const char*, const char*> cases[] = {
        {"docs/readme.txt", "DOCS/README.TXT"},
        {"very long directory/file", "VERYLONG/FILE"},
        {"dir/sub dir/", "DIR/SUBDIR/"},   // a trailing "/" stays
        {"./a/../b", "./A/../B"},          // "." and ".." are the caller's to judge
        {"a//b", "A//B"},
        {"", ""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(DosPath83(in), out) << in;
}

}  // namespace
}  // namespace orvane

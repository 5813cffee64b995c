// Associations in temporary XDG folders, judged by xdg-mime (what a desktop
// asks) and desktop-file-validate: associating makes the program the
// default, removing gives back exactly what the user had.
#include "platform/associations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/profile.h"

namespace orvane {
namespace {
namespace fs = std::filesystem;

// Reads in binary mode so that comparisons are exact to the byte. A file that cannot be opened
// gives an empty string and no error.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shell looks the name up in PATH, and its exit status 0 means found. The name goes into the
// command unquoted, so pass plain tool names only.
bool HaveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// Moves the home folder and the XDG folders into a temporary tree, so that associating never
// touches the real user's files, and puts the environment back afterwards.
class AssociationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/orvane-assoc-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // The old values are saved before they are overwritten. An unset variable is kept as
        // nullopt, because restoring it as an empty string would not be the same.
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
            saved_.emplace_back(v, std::getenv(v) ? std::optional<std::string>(std::getenv(v)) : std::nullopt);
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "home/.local/share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "home/.config").c_str(), 1);
        // No system folders: only what the test writes decides.
        ::setenv("XDG_DATA_DIRS", (root_ / "nodata").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root_ / "noconfig").c_str(), 1);
        fs::create_directories(root_ / "home/.local/share/applications");
        fs::create_directories(root_ / "home/.config");
        std::ofstream(root_ / "home/.config/user-dirs.dirs") << "# user dirs\nXDG_TEMPLATES_DIR=\"$HOME/Templates\"\n";
        fs::create_directories(root_ / "home/Templates");
        // A rival program for zip files, so there is an earlier default to displace and later to
        // give back.
        std::ofstream(root_ / "home/.local/share/applications/other.desktop")
            << "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=application/zip;\n";
        // The cache must be dropped after the variables change and before the paths are asked for,
        // or they could still name the folders of an earlier test.
        ForgetProfileCache();
        paths_ = UserAssociationPaths();
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        // Dropped again once the variables are back, so nothing remembers the tree that is about
        // to be removed.
        ForgetProfileCache();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // What a desktop without its own settings tool answers.
    static std::string QueryDefault(const std::string& type) {
        // Without the variables that name a desktop, xdg-mime reads the mimeapps.list files itself
        // and does not ask a desktop's own tool.
        const std::string cmd = "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID "
                                "xdg-mime query default " + type + " 2>/dev/null";
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            std::array<char, 256> buf{};
            while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
            ::pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }

    // Replaces the whole file, so a test that wants to keep parts of it has to read it first.
    void writeMimeapps(const std::string& text) { std::ofstream(paths_.mimeapps, std::ios::binary) << text; }

    fs::path root_;
    AssociationPaths paths_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The comment, the blank lines and the zip entry in two sections are there to be preserved:
// removal has to give back this text byte for byte.
const std::string kUserMimeapps =
    "# the user's own choices\n"
    "[Added Associations]\n"
    "application/zip=other.desktop;\n"
    "\n"
    "[Default Applications]\n"
    "text/plain=editor.desktop;\n"
    "application/zip=other.desktop;\n"
    "\n"
    "[Removed Associations]\n"
    "application/gzip=bad.desktop;\n";

TEST_F(AssociationsTest, AssociatingMakesTheProgramTheDefaultAndRemovingRestoresTheUsersFiles) {
    if (!HaveTool("xdg-mime") || !HaveTool("desktop-file-validate")) GTEST_SKIP() << "xdg-utils or desktop-file-utils missing";
    writeMimeapps(kUserMimeapps);
    EXPECT_EQ(paths_.templates, root_ / "home/Templates");
    ASSERT_EQ(QueryDefault("application/zip"), "other.desktop");

    // The blank in the path makes quoting necessary in each Exec line, and the searches below look
    // for those quotes.
    ASSERT_TRUE(SetAssociations(true, "/opt/my programs/orvanent"));
    const fs::path entry = paths_.applications / "orvane.desktop";
    ASSERT_TRUE(fs::exists(entry));
    EXPECT_EQ(std::system(("desktop-file-validate '" + entry.string() + "'").c_str()), 0);
    const std::string text = Slurp(entry);
    EXPECT_NE(text.find("Exec=\"/opt/my programs/orvanent\" %f\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Name=Extract To\u2026\nExec=\"/opt/my programs/orvanent\" /extract %f"), std::string::npos);
    EXPECT_NE(text.find("Name=Add to Archive\u2026"), std::string::npos);
    for (const std::string_view type : AssociatedMimeTypes())
        EXPECT_NE(text.find(std::string(type) + ";"), std::string::npos) << type;

    EXPECT_EQ(QueryDefault("application/zip"), "orvane.desktop");
    EXPECT_EQ(QueryDefault("application/gzip"), "orvane.desktop");
    EXPECT_EQ(DefaultApplicationInList(paths_.mimeapps, "text/plain"), "editor.desktop");   // not ours: untouched
    EXPECT_EQ(DefaultApplicationInList(paths_.mimeapps, "application/x-arj"), "orvane.desktop");
    const std::string mimeapps = Slurp(paths_.mimeapps);
    // The new default goes in front and the user's earlier one stays behind it, still there as a
    // fallback and for the removal.
    EXPECT_NE(mimeapps.find("application/zip=orvane.desktop;other.desktop;\n"), std::string::npos) << mimeapps;
    EXPECT_NE(mimeapps.find("# the user's own choices\n[Added Associations]\napplication/zip=other.desktop;\n"),
              std::string::npos);

    const fs::path zip = paths_.templates / kZipTemplateName;
    ASSERT_TRUE(fs::exists(zip));
    // An empty ZIP is just its end record: the 4 signature bytes and 18 zero bytes, 22 in all.
    EXPECT_EQ(Slurp(zip), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    if (HaveTool("bsdtar")) {
        EXPECT_EQ(std::system(("bsdtar -tf '" + zip.string() + "' >/dev/null 2>&1").c_str()), 0);
    }

    // A second association changes nothing that removal could not undo.
    ASSERT_TRUE(SetAssociations(true, "/opt/my programs/orvanent"));
    // Dropping the cache makes the removal work from what was written to disk, as a later run of
    // the program would.
    ForgetProfileCache();
    ASSERT_TRUE(SetAssociations(false, "/opt/my programs/orvanent"));
    EXPECT_EQ(QueryDefault("application/zip"), "other.desktop");
    EXPECT_EQ(Slurp(paths_.mimeapps), kUserMimeapps);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(zip));
}

TEST_F(AssociationsTest, RemovalKeepsWhatTheUserChangedMeanwhileAndTheUsersOwnFiles) {
    // No mimeapps.list at first; a user copy of orvane.desktop and a
    // template of the same name that are not ours.
    const fs::path entry = paths_.applications / "orvane.desktop";
    // The `--mine` option makes this entry differ from the one the program writes, so the restored
    // text can be told apart.
    const std::string userEntry = "[Desktop Entry]\nType=Application\nName=My Orvane\nExec=orvanent --mine %f\n";
    std::ofstream(entry) << userEntry;
    const fs::path zip = paths_.templates / kZipTemplateName;
    std::ofstream(zip) << "the user's own file";

    ASSERT_TRUE(SetAssociations(true, "/usr/bin/orvanent"));
    EXPECT_NE(Slurp(entry), userEntry);
    EXPECT_EQ(Slurp(zip), "the user's own file");
    // The user picks another program for gzip files afterwards.
    std::string text = Slurp(paths_.mimeapps);
    const auto at = text.find("application/gzip=orvane.desktop;");
    ASSERT_NE(at, std::string::npos) << text;
    // The searched text is 32 characters long: 16 for the type, 1 for the equals sign, 14 for
    // `orvane.desktop` and 1 for the semicolon. Change both together.
    text.replace(at, 32, "application/gzip=gzipper.desktop;");
    writeMimeapps(text);

    ASSERT_TRUE(SetAssociations(false, "/usr/bin/orvanent"));
    EXPECT_EQ(Slurp(entry), userEntry);                 // their copy is back
    EXPECT_EQ(Slurp(zip), "the user's own file");       // never ours to remove
    EXPECT_EQ(DefaultApplicationInList(paths_.mimeapps, "application/gzip"), "gzipper.desktop");
    // Zip had no default before, so taking ours out leaves none.
    EXPECT_EQ(DefaultApplicationInList(paths_.mimeapps, "application/zip"), "");
    // Removing again finds nothing of ours and changes nothing.
    const std::string after = Slurp(paths_.mimeapps);
    ASSERT_TRUE(SetAssociations(false, "/usr/bin/orvanent"));
    EXPECT_EQ(Slurp(paths_.mimeapps), after);
    EXPECT_EQ(Slurp(entry), userEntry);
}

TEST_F(AssociationsTest, AFileWeCreatedGoesAsItCameAndNoTemplatesFolderMeansNoTemplate) {
    std::ofstream(root_ / "home/.config/user-dirs.dirs") << "XDG_TEMPLATES_DIR=\"$HOME/\"\n";
    // Asked for again because SetUp took the paths while the folder setting was still the old one.
    paths_ = UserAssociationPaths();
    EXPECT_TRUE(paths_.templates.empty());   // the home folder itself is no templates folder
    ASSERT_FALSE(fs::exists(paths_.mimeapps));
    ASSERT_TRUE(SetAssociations(true, "/usr/bin/orvanent"));
    EXPECT_TRUE(fs::exists(paths_.mimeapps));
    EXPECT_FALSE(fs::exists(root_ / "home" / kZipTemplateName));
    ASSERT_TRUE(SetAssociations(false, "/usr/bin/orvanent"));
    // The association created this file, so removal deletes it and does not leave an empty one
    // behind.
    EXPECT_FALSE(fs::exists(paths_.mimeapps));
    EXPECT_FALSE(fs::exists(paths_.applications / "orvane.desktop"));
}

}  // namespace
}  // namespace orvane

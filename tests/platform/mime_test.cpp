#include "platform/mime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/profile.h"
#include "support/testdata.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteTextFile;

// A desktop of our own: one viewer application for plain text (the user's
// default) and PNG images (listed in the index that update-desktop-database
// writes, which is where GIO looks for what an application supports), and the
// system's MIME database but none of the system's applications.
//
// GIO reads the system data and configuration directories once per process
// and keeps what it found, so the desktop is laid out as the *system's*
// directories before the first test and stays for the whole run. Each test's
// own TempDir then moves only the (empty) user directories, which GIO may
// re-read at will; the binary passes whether ctest runs each test in a
// process of its own or the whole binary runs as one.
class DesktopEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/orvane-mime-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        const fs::path system = root_ / "system";
        fs::create_directories(system / "applications");
        fs::create_directory_symlink("/usr/share/mime", system / "mime");
        WriteTextFile(system / "applications" / "orvtest-viewer.desktop",
                      "[Desktop Entry]\nType=Application\nName=Orvane Test Viewer\nExec=true %f\n"
                      "MimeType=text/plain;image/png;\n");
        WriteTextFile(system / "applications" / "mimeinfo.cache",
                      "[MIME Cache]\ntext/plain=orvtest-viewer.desktop;\nimage/png=orvtest-viewer.desktop;\n");
        WriteTextFile(root_ / "config" / "mimeapps.list",
                      "[Default Applications]\ntext/plain=orvtest-viewer.desktop\n");
        setenv("XDG_DATA_DIRS", system.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root_ / "config").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }

private:
    fs::path root_;
};

const ::testing::Environment* const kDesktop = ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

class Mime : public ::testing::Test {
protected:
    void SetUp() override { ForgetFileClasses(); }
    TempDir tmp;
};

TEST_F(Mime, TypesComeFromTheNameAlone) {
    struct Case { const char* name; const char* type; };
    const Case cases[] = {
        {"a.zip", "application/zip"}, {"A.ZIP", "application/zip"}, {"notes.txt", "text/plain"},
        {"setup.exe", "application/x-ms-dos-executable"}, {"install.sh", "application/x-shellscript"},
        {"no-extension-at-all", "application/octet-stream"},
    };
    for (const Case& c : cases) EXPECT_EQ(MimeTypeOfName(c.name), c.type) << c.name;
}

TEST_F(Mime, DefaultApplicationFromMimeappsList) {
    auto app = DefaultApplicationFor("text/plain");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->id, "orvtest-viewer.desktop");
    EXPECT_EQ(app->name, "Orvane Test Viewer");
    EXPECT_EQ(app->commandLine, "true %f");
    EXPECT_EQ(DefaultApplicationFor("application/zip"), std::nullopt);
}

TEST_F(Mime, ExecutableTypes) {
    for (const char* t : {"application/x-executable", "application/x-shellscript", "application/x-desktop",
                          "application/x-ms-dos-executable", "application/x-java-archive", "text/x-python3",
                          "application/vnd.appimage"})
        EXPECT_TRUE(IsExecutableType(t)) << t;
    for (const char* t : {"text/plain", "application/zip", "image/png", "application/octet-stream", ""})
        EXPECT_FALSE(IsExecutableType(t)) << t;
}

TEST_F(Mime, FileClassesByExtension) {
    struct Case { const char* ext; int cls; };
    const Case cases[] = {
        {"exe", FILE_CLASS_PROGRAM}, {"COM", FILE_CLASS_PROGRAM}, {"pif", FILE_CLASS_PROGRAM},
        {"Bat", FILE_CLASS_PROGRAM}, {"sh", FILE_CLASS_PROGRAM}, {"desktop", FILE_CLASS_PROGRAM},
        {"jar", FILE_CLASS_PROGRAM}, {"AppImage", FILE_CLASS_PROGRAM}, {"py", FILE_CLASS_PROGRAM},
        {"txt", FILE_CLASS_DOCUMENT}, {"TXT", FILE_CLASS_DOCUMENT},
        {"png", FILE_CLASS_DOCUMENT},   // an application lists the type, none is the default
        {"zip", FILE_CLASS_OTHER}, {"qqqqzzz", FILE_CLASS_OTHER}, {"", FILE_CLASS_OTHER},
    };
    for (const Case& c : cases) EXPECT_EQ(FileClassOfExtension(c.ext), c.cls) << c.ext;
}

TEST_F(Mime, WinIniExtensionsCountAsAssociated) {
    EXPECT_EQ(FileClassOfExtension("zip"), FILE_CLASS_OTHER);
    ASSERT_TRUE(WriteProfileString("win.ini", "Extensions", "zip", "orvanent ^.zip"));
    ASSERT_TRUE(WriteProfileString("win.ini", "Extensions", "exe", "wine ^.exe"));
    EXPECT_EQ(FileClassOfExtension("zip"), FILE_CLASS_OTHER) << "classes are cached";
    ForgetFileClasses();
    EXPECT_EQ(FileClassOfExtension("zip"), FILE_CLASS_DOCUMENT);
    EXPECT_EQ(FileClassOfExtension("exe"), FILE_CLASS_PROGRAM) << "a program stays a program";
}

}  // namespace
}  // namespace orvane

// Program groups as menu folders: the command language, the queries, the
// written desktop entries (checked by desktop-file-validate and read back
// through GLib as a desktop would read them) and the archive-program rule.
#include "platform/menus.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace orvane {
namespace {
namespace fs = std::filesystem;

// Gives each test a temporary tree with one program, one document and the paths of the three menu
// folders, and reads written entries back through GLib, independently of the code that wrote them.
class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so it needs a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/orvane-menus-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // These paths are only named here, not created. The code under test has to make them, and
        // the test of malformed commands relies on their absence at the start.
        folders_ = {root_ / "data/applications/orvane", root_ / "data/desktop-directories",
                    root_ / "config/menus/applications-merged"};
        program_ = root_ / "bin/tool";
        fs::create_directories(program_.parent_path());
        std::ofstream(program_) << "#!/bin/sh\n";
        fs::permissions(program_, fs::perms::owner_all);
        // The blank in the name makes the tests go through quoting, both in the command and in the
        // Exec line.
        document_ = root_ / "doc/read me.txt";
        fs::create_directories(document_.parent_path());
        std::ofstream(document_) << "hello\n";
        // The policy is shared by the whole process. It is reset here and again in TearDown, so
        // roots or a confirming prefix set by one test do not reach the next.
        TheMenuPolicy() = {};
    }
    void TearDown() override {
        TheMenuPolicy() = {};
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    std::vector<fs::path> entriesOf(const std::string& group) const {
        std::vector<fs::path> out;
        std::error_code ec;
        // With the error code a missing folder gives an empty range instead of an exception, so a
        // group without a folder simply has no entries.
        for (const auto& e : fs::directory_iterator(folders_.applications / MenuSlug(group), ec)) out.push_back(e.path());
        // Directory order is unspecified. The file names carry zero-padded numbers, as in
        // item0002.desktop, so sorting puts the entries in the order they were added and the tests
        // can use an index.
        std::sort(out.begin(), out.end());
        return out;
    }

    // The argument vector a desktop reads from an entry's Exec key: the
    // string escapes, then the quoting rule, then "%%".
    static std::vector<std::string> ExecArgvOf(const fs::path& entry) {
        GKeyFile* kf = g_key_file_new();
        std::vector<std::string> argv;
        if (g_key_file_load_from_file(kf, entry.c_str(), G_KEY_FILE_NONE, nullptr)) {
            // This call undoes the string escapes of the key file; the shell parsing after it
            // undoes the quotes. The order mirrors the writing side, where escaping is the outer
            // layer.
            gchar* exec = g_key_file_get_string(kf, "Desktop Entry", "Exec", nullptr);
            gchar** parsed = nullptr;
            if (exec && g_shell_parse_argv(exec, nullptr, &parsed, nullptr)) {
                for (gchar** p = parsed; *p; ++p) {
                    std::string a = *p, unpercent;
                    for (std::size_t i = 0; i < a.size(); ++i) {
                        unpercent += a[i];
                        // Keeps the first percent sign and skips its twin: "50%%" becomes "50%". A
                        // lone sign stays as it is, so an unescaped %f and a written %%f both read
                        // as "%f" here.
                        if (a[i] == '%' && i + 1 < a.size() && a[i + 1] == '%') ++i;
                    }
                    argv.push_back(unpercent);
                }
                g_strfreev(parsed);
            }
            g_free(exec);
        }
        g_key_file_free(kf);
        // A file that cannot be loaded or an Exec line that cannot be parsed gives an empty
        // vector, which fails the caller's comparison.
        return argv;
    }

    static bool Validates(const fs::path& file) {
        // The path goes between single quotes for the shell, so blanks are fine but it must not
        // contain a single quote itself.
        const std::string cmd = "desktop-file-validate '" + file.string() + "' >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }

    fs::path root_;
    MenuFolders folders_;
    fs::path program_;
    fs::path document_;
};

TEST_F(MenusTest, TheProgramsOwnGroupIsAFolderWithValidEntriesAndAnswersTheQueries) {
    // Without the tool each validation would return false and look like a bad entry, so the test
    // is skipped instead.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) GTEST_SKIP() << "no desktop-file-validate";
    MenuConversation c(folders_);
    EXPECT_FALSE(c.execute("[DeleteGroup(Orvane)]"));   // nothing to delete yet
    const std::string p = program_.string();
    // Creating a group also makes it the current one, and the AddItem commands below put their
    // items there.
    EXPECT_TRUE(c.execute("[CreateGroup(Orvane)]"));
    EXPECT_TRUE(c.execute("[ShowGroup(Orvane, 1)]"));
    EXPECT_TRUE(c.execute("[AddItem(" + p + ", Orvane 1.0)]"));
    EXPECT_TRUE(c.execute("[AddItem(" + p + " /uninstall,Uninstall Orvane," + p + ",7)]"));
    EXPECT_TRUE(c.execute("[AddItem(\"" + document_.string() + "\", README)]"));

    const auto entries = entriesOf("Orvane");
    ASSERT_EQ(entries.size(), 3u);
    // One entry for each AddItem, whether it names a program alone, a program with an argument or
    // a document.
    for (const fs::path& e : entries) EXPECT_TRUE(Validates(e)) << e;
    const fs::path directory = folders_.directories / "orvane-orvane.directory";
    EXPECT_TRUE(Validates(directory));
    EXPECT_TRUE(fs::exists(folders_.merged / "orvane-orvane.menu"));

    EXPECT_EQ(ExecArgvOf(entries[0]), std::vector<std::string>({p}));
    EXPECT_EQ(ExecArgvOf(entries[1]), std::vector<std::string>({p, "/uninstall"}));
    // A document opens with its application.
    EXPECT_EQ(ExecArgvOf(entries[2]), std::vector<std::string>({"xdg-open", document_.string()}));

    // The menu fragment names every icon by its desktop-file ID.
    std::ifstream menu(folders_.merged / "orvane-orvane.menu");
    const std::string text((std::istreambuf_iterator<char>(menu)), {});
    // A desktop-file ID is the path below the applications directory with each slash turned into a
    // dash. The file orvane/orvane/item0002.desktop therefore has to be named
    // orvane-orvane-item0002.desktop, or the menu would not find it.
    EXPECT_NE(text.find("<Filename>orvane-orvane-item0002.desktop</Filename>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Directory>orvane-orvane.directory</Directory>"), std::string::npos);

    EXPECT_EQ(c.request("GROUPS"), "Orvane\r\n");
    // The query finds the group without regard to case, but the answer gives the name as it was
    // created.
    const std::string group = c.request("orvane");
    // Nine characters are the quoted name, eight with its quotes, and the comma after it.
    EXPECT_EQ(group.substr(0, 9), "\"Orvane\",");
    // The row holds the title, the command line, an empty field and the icon file. The icon index
    // 7 from AddItem comes back as the third of the five numbers.
    EXPECT_NE(group.find("\r\n\"Uninstall Orvane\",\"" + p + " /uninstall\",," + p + ",0,0,7,0,0\r\n"), std::string::npos)
        << group;
    EXPECT_TRUE(MenuGroupExists("ORVANE", folders_));
    // The whole name must match; a mere beginning of it is not the group.
    EXPECT_FALSE(MenuGroupExists("Orvan", folders_));
    EXPECT_TRUE(MenuPathInUse(program_.parent_path().string(), folders_));
    // The document's folder counts as in use although the entry runs xdg-open, so the arguments
    // are looked at as well as the program.
    EXPECT_TRUE(MenuPathInUse(document_.parent_path().string(), folders_));
    EXPECT_FALSE(MenuPathInUse((root_ / "elsewhere").string(), folders_));

    // Deleting takes the folder, its name and its fragment, and nothing else.
    std::ofstream(folders_.directories / "someone-else.directory") << "[Desktop Entry]\nType=Directory\nName=X\n";
    EXPECT_TRUE(c.execute("[DeleteGroup(ORVANE)]"));
    EXPECT_FALSE(fs::exists(folders_.applications / "orvane"));
    EXPECT_FALSE(fs::exists(directory));
    EXPECT_FALSE(fs::exists(folders_.merged / "orvane-orvane.menu"));
    EXPECT_TRUE(fs::exists(folders_.directories / "someone-else.directory"));
    EXPECT_FALSE(MenuGroupExists("Orvane", folders_));
    // With no groups the answer is empty, not a blank line.
    EXPECT_EQ(c.request("GROUPS"), "");
}

TEST_F(MenusTest, ExecArgumentsSurviveQuotingAndStringEscapes) {
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) GTEST_SKIP() << "no desktop-file-validate";
    // Each row is a complete argument vector that must come back unchanged after writing and
    // reading. "%f" is literal text here and has to be written with a doubled sign, otherwise a
    // desktop would put a file name in its place. The empty argument must be quoted or it would
    // vanish.
    const std::vector<std::vector<std::string>> cases = {
        {"/bin/tool", "plain"},
        {"/bin/tool", "with blank", "semi;colon"},
        {"/bin/tool", "quote\"inside", "back\\slash", "dollar$HOME", "`tick`"},
        {"/bin/tool", "100%", "%f", "a&b|c>d<e"},
        {"/bin/tool", "", "'single'", "*?#~()"},
    };
    fs::create_directories(root_ / "exec");
    int n = 0;
    for (const auto& argv : cases) {
        const fs::path file = root_ / "exec" / ("case" + std::to_string(n++) + ".desktop");
        std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=x\nExec=" << ExecValue(argv) << "\n";
        EXPECT_TRUE(Validates(file)) << ExecValue(argv);
        // A backslash shows why both layers matter: quoting doubles it and the string escapes
        // double it again, so one in the argument stands as four in the file.
        EXPECT_EQ(ExecArgvOf(file), argv) << ExecValue(argv);
    }
    // An argument without special characters stays bare. The percent sign is doubled without any
    // quotes being added, because it is a rule of the Exec key and not of quoting.
    EXPECT_EQ(QuoteExecArgument("plain"), "plain");
    EXPECT_EQ(QuoteExecArgument("a b"), "\"a b\"");
    EXPECT_EQ(QuoteExecArgument("50%"), "50%%");
    EXPECT_EQ(EscapeDesktopString("a\\b\nc"), "a\\\\b\\nc");
}

TEST_F(MenusTest, GroupNamesMakeOneFolderEachAndNeverLeaveTheMenuFolders) {
    EXPECT_EQ(MenuSlug("Tools"), MenuSlug("TOOLS"));    // one group without case
    EXPECT_NE(MenuSlug("a b"), MenuSlug("a_b"));
    // The slug writes some characters as an underscore and a code, so a literal underscore needs
    // an escape too. Otherwise the name "a/b" and the name "a_2Fb" could end in one folder.
    EXPECT_NE(MenuSlug("a/b"), MenuSlug("a_2Fb"));
    for (const std::string name : {"../../etc", "a/b", "..", ".", "", "x\ny"}) {
        const std::string slug = MenuSlug(name);
        EXPECT_EQ(slug.find('/'), std::string::npos) << name;
        EXPECT_NE(slug, "..");
        EXPECT_NE(slug, ".");
        EXPECT_FALSE(slug.empty());
    }
    MenuConversation c(folders_);
    // One string may hold several commands, run from left to right; the item goes into the group
    // that the first command has just made.
    EXPECT_TRUE(c.execute("[CreateGroup(../../evil)][AddItem(" + program_.string() + ", x)]"));
    // Joined unescaped to data/applications/orvane, the name would climb two levels and land
    // exactly here.
    EXPECT_FALSE(fs::exists(root_ / "data/evil"));
    EXPECT_TRUE(MenuGroupExists("../../evil", folders_));
    // The name is kept apart from the slug, so the query still gives it as it was typed.
    EXPECT_EQ(c.request("GROUPS"), "../../evil\r\n");
}

TEST_F(MenusTest, ProgramsFromAnArchiveRunOnlyThroughTheConfirmation) {
    const fs::path checkout = root_ / "checkout";
    fs::create_directories(checkout);
    const fs::path tool = checkout / "setup.sh";
    std::ofstream(tool) << "#!/bin/sh\necho hi\n";   // no execute bit: the "#!" makes it a program
    const fs::path notes = checkout / "notes.txt";
    std::ofstream(notes) << "notes\n";
    // From here on whatever lies below the checkout counts as coming from an archive; program_ and
    // the programs on PATH do not.
    TheMenuPolicy().untrustedRoots = {checkout};

    MenuConversation c(folders_);
    ASSERT_TRUE(c.execute("[CreateGroup(Pack)]"));
    // Without a confirming program the item is refused, never written bare.
    EXPECT_FALSE(c.execute("[AddItem(" + tool.string() + ", setup)]"));
    EXPECT_TRUE(entriesOf("Pack").empty());
    // A document from the archive opens with its application.
    EXPECT_TRUE(c.execute("[AddItem(" + notes.string() + ", notes)]"));

    TheMenuPolicy().confirmPrefix = {"/usr/bin/orvanent", "/confirm"};
    EXPECT_TRUE(c.execute("[AddItem(" + tool.string() + ", setup)]"));
    const auto entries = entriesOf("Pack");
    // The refused attempt left no entry, so the notes are first and the setup program second.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(ExecArgvOf(entries[0]), std::vector<std::string>({"xdg-open", notes.string()}));
    EXPECT_EQ(ExecArgvOf(entries[1]), std::vector<std::string>({"/usr/bin/orvanent", "/confirm", tool.string()}));
    // A program on PATH given with a document from the archive: the program is the user's own.
    EXPECT_TRUE(c.execute("[AddItem(sh " + notes.string() + ", shell)]"));
    // The archive's file is a plain document here, so no confirmation is put in front although its
    // path lies below an untrusted root.
    EXPECT_EQ(ExecArgvOf(entriesOf("Pack")[2]), std::vector<std::string>({"sh", notes.string()}));
    // The user's own interpreter handed a script from the archive is the archive's code running.
    EXPECT_TRUE(c.execute("[AddItem(sh " + tool.string() + ", run)]"));
    // The prefix goes before the complete command and changes none of its words, so the confirming
    // program gets the interpreter and the script.
    EXPECT_EQ(ExecArgvOf(entriesOf("Pack")[3]),
              std::vector<std::string>({"/usr/bin/orvanent", "/confirm", "sh", tool.string()}));
}

TEST_F(MenusTest, MalformedOrImpossibleCommandsFailAndLeaveNothingBehind) {
    MenuConversation c(folders_);
    const std::vector<std::string> bad = {
        "CreateGroup(x)",            // no brackets
        "[CreateGroup(x]",           // unclosed
        "[(x)]",                     // no name
        "[FormatDisk(c)]",           // not a command
        "[AddItem(" + program_.string() + ")]",   // no current group
    };
    for (const std::string& b : bad) EXPECT_FALSE(c.execute(b)) << b;
    // A failed command must not even create the folder, which SetUp left missing.
    EXPECT_FALSE(fs::exists(folders_.applications));
    // Now there is a current group, so the AddItem commands below can fail only because of the
    // program they name.
    ASSERT_TRUE(c.execute("[CreateGroup(G)]"));
    EXPECT_FALSE(c.execute("[AddItem(no-such-program-here, x)]"));
    EXPECT_FALSE(c.execute("[AddItem(" + (root_ / "missing").string() + ", x)]"));
    EXPECT_FALSE(c.execute("[ShowGroup(Other, 1)]"));
    EXPECT_TRUE(entriesOf("G").empty());
    // A quoted argument may hold commas; the quotes of a command line stay its own.
    EXPECT_TRUE(c.execute("[AddItem(\"" + program_.string() + " a,b\", \"Title, with comma\")]"));
    // Here the quotes are inside the argument. They keep the comma from ending it and remain in
    // the command line, where they make "x, y" one word. In the command above they enclose the
    // whole argument, so its blank still separates two words.
    EXPECT_TRUE(c.execute("[AddItem(" + program_.string() + " \"x, y\", T2)]"));
    const auto entries = entriesOf("G");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(ExecArgvOf(entries[0]), std::vector<std::string>({program_.string(), "a,b"}));
    EXPECT_EQ(ExecArgvOf(entries[1]), std::vector<std::string>({program_.string(), "x, y"}));
    EXPECT_NE(c.request("G").find("\"Title, with comma\""), std::string::npos);
    // Titles are compared without case, and the comma inside the quotes belongs to the title.
    EXPECT_TRUE(c.execute("[DeleteItem(\"title, WITH comma\")]"));
    EXPECT_EQ(entriesOf("G").size(), 1u);
}

TEST(MenuFoldersTest, FollowTheXdgDirectories) {
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // The values are copied before the first setenv, since that may invalidate what getenv
    // returned. Afterwards the two pointers only tell whether the variable was set.
    const std::string keepData = oldData ? oldData : "", keepConfig = oldConfig ? oldConfig : "";
    ::setenv("XDG_DATA_HOME", "/tmp/d", 1);
    ::setenv("XDG_CONFIG_HOME", "/tmp/c", 1);
    const MenuFolders f = UserMenuFolders();
    EXPECT_EQ(f.applications, fs::path("/tmp/d/applications/orvane"));
    EXPECT_EQ(f.directories, fs::path("/tmp/d/desktop-directories"));
    EXPECT_EQ(f.merged, fs::path("/tmp/c/menus/applications-merged"));
    ::setenv("XDG_DATA_HOME", "relative", 1);   // a relative base directory is ignored
    EXPECT_NE(UserMenuFolders().applications.string().substr(0, 8), "relative");
    // A variable that was not set is removed again, because an empty value is not the same as
    // none.
    if (oldData) ::setenv("XDG_DATA_HOME", keepData.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
    if (oldConfig) ::setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace orvane

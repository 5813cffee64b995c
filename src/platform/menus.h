// Program groups on a freedesktop desktop. Callers speak the group command
// language of the classic program shells ("[CreateGroup(Tools)]",
// "[AddItem(cmd, Title)]", "[ShowGroup(Tools, 1)]", "[DeleteGroup(Tools)]",
// ...) and ask the GROUPS and group queries; here each group is a menu
// folder:
//
//   $XDG_DATA_HOME/applications/orvane/<slug>/itemNN.desktop   one per icon
//   $XDG_DATA_HOME/desktop-directories/orvane-<slug>.directory  its name
//   $XDG_CONFIG_HOME/menus/applications-merged/orvane-<slug>.menu  the folder
//
// The slug is the group name lower-cased (group names compare without case)
// with every byte outside [a-z0-9.] written as "_XX", so that two names never
// share a folder and no name can leave it. No Qt.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct MenuFolders {
    std::filesystem::path applications;   // .../applications/orvane
    std::filesystem::path directories;    // .../desktop-directories
    std::filesystem::path merged;         // .../menus/applications-merged
};
// From XDG_DATA_HOME and XDG_CONFIG_HOME (their defaults under $HOME).
MenuFolders UserMenuFolders();

// How items are written. A program that lies under one of `untrustedRoots`
// (a folder extracted from an archive) is never started straight from the
// menu: its entry runs `confirmPrefix` followed by the command, a program
// that asks the user first. Without a prefix such an item is refused.
struct MenuPolicy {
    std::vector<std::filesystem::path> untrustedRoots;
    std::vector<std::string> confirmPrefix;
};
MenuPolicy& TheMenuPolicy();

// One conversation: the group later AddItem commands go to is the one last
// created or shown in it.
class MenuConversation {
public:
    explicit MenuConversation(MenuFolders folders = UserMenuFolders());

    // Carries out every "[Command(args)]" of the text in turn; false when
    // the text does not parse or any command failed (the rest still run).
    bool execute(std::string_view commands);

    // "GROUPS": the group names, each line ending in CR LF. A group name:
    // its description line, then one line per icon:
    //   "title","command",directory,icon file,x,y,icon index,hot key,minimised
    // Empty when there is no such group.
    std::string request(std::string_view item) const;

    const MenuFolders& folders() const { return folders_; }

private:
    bool run(std::string_view name, const std::vector<std::string>& args);
    bool createGroup(const std::string& name);
    bool deleteGroup(const std::string& name);
    bool showGroup(const std::string& name);
    bool addItem(const std::vector<std::string>& args);
    bool deleteItem(const std::string& title);
    bool writeMergeFile(const std::string& name) const;

    MenuFolders folders_;
    std::string current_;   // the current group's name as stored
};

// The two queries of CheckOut, each from the folders as they are now.
bool MenuGroupExists(std::string_view name, const MenuFolders& folders = UserMenuFolders());
// True when `path` is a prefix (with case: it names files) of any icon's program, working
// directory or icon file.
bool MenuPathInUse(std::string_view path, const MenuFolders& folders = UserMenuFolders());

// The pieces, for the tests and other writers of desktop entries.
std::string MenuSlug(std::string_view groupName);
// Splits a command text at blanks, double quotes grouping (the quotes go).
std::vector<std::string> SplitCommandText(std::string_view text);
// One argument quoted as the Exec key wants it (before the string escapes).
std::string QuoteExecArgument(std::string_view arg);
// A whole Exec value from an argument vector, string escapes applied.
std::string ExecValue(const std::vector<std::string>& argv);
// A desktop entry string value: "\\", "\n", "\t", "\r" escaped.
std::string EscapeDesktopString(std::string_view value);

}  // namespace orvane

// Program groups as freedesktop menu folders (see menus.h). The command
// texts come from callers that build them with the classic format strings,
// so the parser takes their loose form: blanks around arguments, quotes that
// group an argument holding commas, and quotes inside a command line that
// belong to the command itself.
#include "platform/menus.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/ascii.h"
#include "platform/mime.h"
#include "platform/misc.h"

namespace orvane {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kItemKeyCommand = "X-Orvane-Command";
constexpr std::string_view kItemKeyDirectory = "X-Orvane-Directory";
constexpr std::string_view kItemKeyIconFile = "X-Orvane-IconFile";
constexpr std::string_view kItemKeyIconIndex = "X-Orvane-IconIndex";

fs::path BaseDirectory(const char* variable, const char* fallbackUnderHome) {
    if (const char* v = std::getenv(variable); v && *v == '/') return v;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / fallbackUnderHome;
}

std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

// An argument other than the command line loses one pair of quotes around it.
std::string Unquoted(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

struct Command {
    std::string name;
    std::vector<std::string> args;
};

// "[Name(a, b)][Other]" into commands; nullopt when the text is malformed.
std::optional<std::vector<Command>> ParseCommands(std::string_view text) {
    std::vector<Command> out;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    };
    for (skipBlanks(); i < text.size(); skipBlanks()) {
        if (text[i] != '[') return std::nullopt;
        ++i;
        Command c;
        while (i < text.size() && text[i] != '(' && text[i] != ']') c.name += text[i++];
        c.name = Trim(c.name);
        if (i < text.size() && text[i] == '(') {
            ++i;
            std::string arg;
            bool quoted = false;
            bool closed = false;
            for (; i < text.size(); ++i) {
                const char ch = text[i];
                if (ch == '"') quoted = !quoted;
                if (!quoted && (ch == ',' || ch == ')')) {
                    c.args.push_back(Trim(arg));
                    arg.clear();
                    if (ch == ')') {
                        closed = true;
                        ++i;
                        break;
                    }
                    continue;
                }
                arg += ch;
            }
            if (!closed) return std::nullopt;
            skipBlanks();
        }
        if (i >= text.size() || text[i] != ']' || c.name.empty()) return std::nullopt;
        ++i;
        out.push_back(std::move(c));
    }
    return out;
}

// A small reader of the keys this module writes (one group, "Desktop Entry").
std::map<std::string, std::string> ReadEntry(const fs::path& file) {
    std::map<std::string, std::string> keys;
    std::ifstream in(file);
    std::string line;
    bool inMain = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value;
        const std::string raw = line.substr(eq + 1);
        for (std::size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] == '\\' && k + 1 < raw.size()) {
                const char e = raw[++k];
                value += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 's' ? ' ' : e;
            } else {
                value += raw[k];
            }
        }
        keys[Trim(line.substr(0, eq))] = value;
    }
    return keys;
}

bool WriteFileAtomically(const fs::path& file, const std::string& text) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const fs::path temp = file.parent_path() / ("." + file.filename().string() + ".new");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        if (!out.flush()) return false;
    }
    fs::rename(temp, file, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

fs::path GroupFolder(const MenuFolders& f, std::string_view name) { return f.applications / MenuSlug(name); }
fs::path DirectoryFile(const MenuFolders& f, std::string_view name) {
    return f.directories / ("orvane-" + MenuSlug(name) + ".directory");
}
fs::path MergeFile(const MenuFolders& f, std::string_view name) {
    return f.merged / ("orvane-" + MenuSlug(name) + ".menu");
}

// The icons of a group in the order they were added.
std::vector<fs::path> ItemFiles(const fs::path& folder) {
    std::vector<fs::path> items;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".desktop" && e.path().filename().string().starts_with("item"))
            items.push_back(e.path());
    auto number = [](const fs::path& p) { return std::atoi(p.stem().string().substr(4).c_str()); };
    std::sort(items.begin(), items.end(), [&](const fs::path& a, const fs::path& b) { return number(a) < number(b); });
    return items;
}

// The stored name of a group, found without case; nullopt when none.
std::optional<std::string> StoredGroupName(const MenuFolders& f, std::string_view name) {
    std::error_code ec;
    if (!fs::is_directory(GroupFolder(f, name), ec)) return std::nullopt;
    const auto keys = ReadEntry(DirectoryFile(f, name));
    const auto it = keys.find("Name");
    return it == keys.end() ? std::string(name) : it->second;
}

bool IsProgramFile(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if ((st.st_mode & 0111) != 0) return true;
    if (IsExecutableType(MimeTypeOfName(p.filename().string()))) return true;
    std::ifstream in(p, std::ios::binary);
    char magic[2] = {};
    in.read(magic, 2);
    return in.gcount() == 2 && magic[0] == '#' && magic[1] == '!';
}

bool IsUnder(const fs::path& p, const fs::path& root) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(p, ec);
    const fs::path b = fs::weakly_canonical(root, ec);
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;   // the trailing "/" of a root
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

std::string Lower(std::string_view s) { return LowerAscii(s); }

}  // namespace

MenuFolders UserMenuFolders() {
    const fs::path data = BaseDirectory("XDG_DATA_HOME", ".local/share");
    const fs::path config = BaseDirectory("XDG_CONFIG_HOME", ".config");
    return {data / "applications" / "orvane", data / "desktop-directories", config / "menus" / "applications-merged"};
}

MenuPolicy& TheMenuPolicy() {
    static MenuPolicy policy;
    return policy;
}

std::string MenuSlug(std::string_view groupName) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string slug;
    for (const char raw : LowerAscii(groupName)) {
        const auto c = static_cast<unsigned char>(raw);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c == '.' && !slug.empty())) {
            slug += static_cast<char>(c);
        } else {
            slug += '_';
            slug += kHex[c >> 4];
            slug += kHex[c & 15];
        }
    }
    return slug.empty() ? std::string("_") : slug;
}

std::vector<std::string> SplitCommandText(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool any = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

std::string QuoteExecArgument(std::string_view arg) {
    // The reserved characters of the Exec key; an argument holding one of
    // them is quoted, and inside quotes four characters take a backslash.
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    const bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string_view::npos;
    if (quote) out += '"';
    for (const char c : arg) {
        if (c == '%') {
            out += "%%";   // never a field code
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
    }
    if (quote) out += '"';
    return out;
}

std::string EscapeDesktopString(std::string_view value) {
    std::string out;
    for (const char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string ExecValue(const std::vector<std::string>& argv) {
    std::string exec;
    for (const std::string& a : argv) {
        if (!exec.empty()) exec += ' ';
        exec += QuoteExecArgument(a);
    }
    return EscapeDesktopString(exec);
}

MenuConversation::MenuConversation(MenuFolders folders) : folders_(std::move(folders)) {}

bool MenuConversation::execute(std::string_view commands) {
    const auto parsed = ParseCommands(commands);
    if (!parsed) return false;
    bool all = true;
    for (const Command& c : *parsed) all = run(c.name, c.args) && all;
    return all;
}

bool MenuConversation::run(std::string_view name, const std::vector<std::string>& args) {
    auto arg = [&](std::size_t i) { return i < args.size() ? Unquoted(args[i]) : std::string(); };
    if (EqualsNoCase(name, "CreateGroup")) return !args.empty() && createGroup(arg(0));
    if (EqualsNoCase(name, "DeleteGroup")) return !args.empty() && deleteGroup(arg(0));
    if (EqualsNoCase(name, "ShowGroup")) return !args.empty() && showGroup(arg(0));
    if (EqualsNoCase(name, "AddItem")) return !args.empty() && addItem(args);
    if (EqualsNoCase(name, "DeleteItem")) return !args.empty() && deleteItem(arg(0));
    // The shell's own housekeeping has nothing to do here.
    if (EqualsNoCase(name, "Reload") || EqualsNoCase(name, "ExitProgman")) return true;
    return false;
}

bool MenuConversation::createGroup(const std::string& name) {
    if (name.empty()) return false;
    // An existing group becomes the current one, as the shells did it.
    if (auto stored = StoredGroupName(folders_, name)) {
        current_ = *stored;
        return true;
    }
    std::error_code ec;
    fs::create_directories(GroupFolder(folders_, name), ec);
    if (ec) return false;
    const std::string directory = "[Desktop Entry]\nType=Directory\nName=" + EscapeDesktopString(name) +
                                  "\nIcon=folder\n";
    if (!WriteFileAtomically(DirectoryFile(folders_, name), directory)) return false;
    current_ = name;
    return writeMergeFile(name);
}

bool MenuConversation::deleteGroup(const std::string& name) {
    if (!StoredGroupName(folders_, name)) return false;
    std::error_code ec;
    for (const fs::path& item : ItemFiles(GroupFolder(folders_, name))) fs::remove(item, ec);
    fs::remove(GroupFolder(folders_, name), ec);   // only when nothing else is in it
    fs::remove(DirectoryFile(folders_, name), ec);
    fs::remove(MergeFile(folders_, name), ec);
    if (EqualsNoCase(current_, name)) current_.clear();
    return true;
}

bool MenuConversation::showGroup(const std::string& name) {
    const auto stored = StoredGroupName(folders_, name);
    if (!stored) return false;
    current_ = *stored;
    return true;
}

bool MenuConversation::addItem(const std::vector<std::string>& args) {
    if (current_.empty()) return false;
    // A command quoted whole (to hold a comma) loses those quotes, unless
    // they are the command's own quotes around one path with blanks.
    std::string command = args[0];
    if (const std::string inner = Unquoted(command); inner.size() + 2 == command.size() &&
                                                      inner.find('"') == std::string::npos) {
        std::error_code ec;
        if (!fs::exists(inner, ec)) command = inner;
    }
    std::vector<std::string> argv = SplitCommandText(command);
    if (argv.empty()) return false;
    auto arg = [&](std::size_t i) { return i < args.size() ? Unquoted(args[i]) : std::string(); };
    std::string title = arg(1);
    const std::string iconFile = arg(2);
    const std::string iconIndex = arg(3);
    const std::string directory = arg(6);

    fs::path program = argv.front();
    if (argv.front().find('/') == std::string::npos) {
        // A bare name is a program on PATH; one that is not there cannot start.
        if (!FindOnPath(argv.front())) return false;
    } else {
        std::error_code ec;
        if (!fs::exists(program, ec)) return false;
        program = fs::absolute(program, ec);
        argv.front() = program.string();
    }
    if (title.empty()) title = fs::path(argv.front()).stem().string();

    const bool isProgram = argv.front().find('/') == std::string::npos || IsProgramFile(program);
    // Anything runnable that came out of an archive, whether it is the
    // program or what a program is handed, is the archive's code running.
    bool fromArchive = false;
    for (const std::string& a : argv)
        for (const fs::path& root : TheMenuPolicy().untrustedRoots)
            if (a.find('/') != std::string::npos && IsUnder(a, root) && IsProgramFile(a)) fromArchive = true;
    if (!isProgram) argv.insert(argv.begin(), "xdg-open");   // a document opens with its application
    if (fromArchive) {
        // A program that came out of an archive runs only after the user agreed.
        if (TheMenuPolicy().confirmPrefix.empty()) return false;
        argv.insert(argv.begin(), TheMenuPolicy().confirmPrefix.begin(), TheMenuPolicy().confirmPrefix.end());
    }

    std::ostringstream entry;
    entry << "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" << EscapeDesktopString(title)
          << "\nExec=" << ExecValue(argv) << "\n";
    if (!directory.empty() && directory.front() == '/') entry << "Path=" << EscapeDesktopString(directory) << "\n";
    entry << "Terminal=false\nCategories=X-Orvane;\n";
    entry << kItemKeyCommand << "=" << EscapeDesktopString(command) << "\n";
    if (!directory.empty()) entry << kItemKeyDirectory << "=" << EscapeDesktopString(directory) << "\n";
    if (!iconFile.empty()) entry << kItemKeyIconFile << "=" << EscapeDesktopString(iconFile) << "\n";
    if (!iconIndex.empty()) entry << kItemKeyIconIndex << "=" << EscapeDesktopString(iconIndex) << "\n";

    const fs::path folder = GroupFolder(folders_, current_);
    // Numbered after the highest number in use, so an icon deleted from the
    // middle never lends its number to a later one.
    int next = 1;
    for (const fs::path& item : ItemFiles(folder))
        next = std::max(next, std::atoi(item.stem().string().substr(4).c_str()) + 1);
    char file[32];
    std::snprintf(file, sizeof file, "item%04d.desktop", next);
    if (!WriteFileAtomically(folder / file, entry.str())) return false;
    return writeMergeFile(current_);
}

bool MenuConversation::deleteItem(const std::string& title) {
    if (current_.empty()) return false;
    for (const fs::path& item : ItemFiles(GroupFolder(folders_, current_))) {
        const auto keys = ReadEntry(item);
        if (const auto it = keys.find("Name"); it != keys.end() && EqualsNoCase(it->second, title)) {
            std::error_code ec;
            fs::remove(item, ec);
            return writeMergeFile(current_);
        }
    }
    return false;
}

// The menu fragment names each icon by its desktop-file ID (the path under
// "applications" with "/" turned into "-"), so that the folder shows exactly
// the group's icons and nothing of it leaks into other menus.
bool MenuConversation::writeMergeFile(const std::string& name) const {
    auto xml = [](std::string_view s) {
        std::string out;
        for (const char c : s) {
            if (c == '&') out += "&amp;";
            else if (c == '<') out += "&lt;";
            else if (c == '>') out += "&gt;";
            else out += c;
        }
        return out;
    };
    const std::string slug = MenuSlug(name);
    std::ostringstream m;
    m << "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
         "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>orvane-" << slug << "</Name>\n"
      << "    <Directory>orvane-" << slug << ".directory</Directory>\n    <Include>\n";
    for (const fs::path& item : ItemFiles(GroupFolder(folders_, name)))
        m << "      <Filename>orvane-" << xml(slug) << "-" << xml(item.filename().string()) << "</Filename>\n";
    m << "    </Include>\n  </Menu>\n</Menu>\n";
    return WriteFileAtomically(MergeFile(folders_, name), m.str());
}

std::string MenuConversation::request(std::string_view item) const {
    std::string reply;
    if (EqualsNoCase(item, "GROUPS")) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folders_.directories, ec)) {
            const std::string file = e.path().filename().string();
            if (!file.starts_with("orvane-") || e.path().extension() != ".directory") continue;
            const auto keys = ReadEntry(e.path());
            const auto it = keys.find("Name");
            if (it != keys.end() && StoredGroupName(folders_, it->second)) names.push_back(it->second);
        }
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
        for (const std::string& n : names) reply += n + "\r\n";
        return reply;
    }
    const auto stored = StoredGroupName(folders_, item);
    if (!stored) return reply;
    const auto items = ItemFiles(GroupFolder(folders_, item));
    reply += "\"" + *stored + "\"," + GroupFolder(folders_, item).string() + "," + std::to_string(items.size()) + "\r\n";
    for (const fs::path& file : items) {
        auto keys = ReadEntry(file);
        std::string index = keys[std::string(kItemKeyIconIndex)];
        if (index.empty()) index = "0";
        reply += "\"" + keys["Name"] + "\",\"" + keys[std::string(kItemKeyCommand)] + "\"," +
                 keys[std::string(kItemKeyDirectory)] + "," + keys[std::string(kItemKeyIconFile)] + ",0,0," + index +
                 ",0,0\r\n";
    }
    return reply;
}

namespace {

std::vector<std::string> ReplyLines(const std::string& reply) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : reply) {
        if (c == '\r' || c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Paths on disk compare with case.
bool PathPrefix(std::string_view path, std::string_view text) { return !path.empty() && text.starts_with(path); }

}  // namespace

bool MenuGroupExists(std::string_view name, const MenuFolders& folders) {
    const MenuConversation c(folders);
    for (const std::string& line : ReplyLines(c.request("GROUPS")))
        if (EqualsNoCase(line, name)) return true;
    return false;
}

bool MenuPathInUse(std::string_view path, const MenuFolders& folders) {
    const MenuConversation c(folders);
    for (const std::string& group : ReplyLines(c.request("GROUPS"))) {
        const auto lines = ReplyLines(c.request(group));
        if (lines.empty()) return true;   // a group that cannot be read may hold the path
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            // "title","command",directory,icon file,...
            const auto open = line.find("\",\"");
            if (open == std::string::npos) continue;
            const auto close = line.find("\",", open + 3);
            if (close == std::string::npos) continue;
            const std::string command = line.substr(open + 3, close - open - 3);
            const auto words = SplitCommandText(command);
            if (!words.empty() && PathPrefix(path, words.front())) return true;
            std::vector<std::string> fields;
            std::string rest = line.substr(close + 1);
            std::stringstream ss(rest);
            std::string field;
            while (std::getline(ss, field, ',')) fields.push_back(field);
            // fields[0] is empty (the comma after the command).
            if (fields.size() > 1 && PathPrefix(path, fields[1])) return true;
            if (fields.size() > 2 && PathPrefix(path, fields[2])) return true;
        }
    }
    return false;
}

}  // namespace orvane

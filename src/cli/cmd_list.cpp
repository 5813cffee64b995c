// orvane-cli list: the entry list as the program shows it, one member a line.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/list.h"
#include "cli/cliui.h"
#include "cli/commands.h"
#include "formats/dostime.h"
#include "settings/settings.h"
#include "platform/ui.h"

namespace orvane::cli {
namespace {

struct SortName {
    std::string_view name;
    int command;
};
constexpr SortName kSortNames[] = {
    {"name", SORT_NAME}, {"path", SORT_PATH},     {"type", SORT_TYPE}, {"size", SORT_SIZE},
    {"packed", SORT_PACKED}, {"ratio", SORT_RATIO}, {"date", SORT_DATE}, {"original", SORT_ORIGINAL},
};

// Output is gathered in one buffer and written in large pieces.
class Output {
public:
    Output() { buf_.reserve(kChunk + 4096); }
    ~Output() { flush(); }
    std::string& text() { return buf_; }
    void endLine() {
        buf_ += '\n';
        if (buf_.size() >= kChunk) flush();
    }
    void flush() {
        if (!buf_.empty()) std::fwrite(buf_.data(), 1, buf_.size(), stdout);
        buf_.clear();
    }

private:
    static constexpr std::size_t kChunk = 1 << 16;
    std::string buf_;
};

void AppendNumber(std::string& out, std::uint64_t value) {
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
}

void PrintEntries() {
    Output out;
    const EntryList& list = Open().list;
    for (const ArchiveEntry* e : list.display) {
        std::string& line = out.text();
        AppendEscapedControls(line, e->path);
        line += '\t';
        if (e->size == kUnknownSize) line += '?';
        else AppendNumber(line, e->size);
        line += '\t';
        AppendNumber(line, e->packed_size);
        line += '\t';
        if (e->size == kUnknownSize) {
            line += '?';
        } else {
            AppendNumber(line, static_cast<std::uint64_t>(e->ratio));
            line += '%';
        }
        line += '\t';
        AppendDosDateTimeText(line, e->date_time);
        line += '\t';
        line += e->encrypted ? '+' : '-';
        line += '\t';
        if (e->method.empty()) line += '-';
        else line += e->method;
        out.endLine();
    }
}

int NoSuchFile(std::string_view name) {
    std::fprintf(stderr, "orvane: %.*s: no such file\n", static_cast<int>(name.size()), name.data());
    return 1;
}

}  // namespace

int RunList(Args args) {
    std::string_view archive;
    int sort = SORT_ORIGINAL;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (a == "--sort" || a.starts_with("--sort=")) {
            std::string_view value;
            if (a == "--sort") {
                if (i + 1 >= args.size()) return UsageError("--sort needs an order");
                value = args[++i];
            } else {
                value = a.substr(7);
            }
            bool known = false;
            for (const SortName& s : kSortNames) {
                if (s.name == value) {
                    sort = s.command;
                    known = true;
                }
            }
            if (!known) return UsageError("unknown sort order '" + std::string(value) + "'");
        } else if (a == "--") {
            if (i + 1 < args.size() && archive.empty()) archive = args[++i];
        } else if (a.starts_with("--")) {
            return UsageError("unknown option '" + std::string(a) + "'");
        } else if (archive.empty()) {
            archive = a;
        } else {
            return UsageError("list takes one archive");
        }
    }
    if (archive.empty()) return UsageError("list needs an archive");

    auto& ui = static_cast<CliUi&>(orvane::ui());
    Options().sortCommand = static_cast<std::int16_t>(sort);
    Open().candidate = std::string(archive);
    const int shownBefore = ui.shown();
    const bool checked = CloseAndCheck(nullptr);
    // A new name, or one whose archive type would have to be asked for (the
    // question is cancelled here): there is nothing to list.
    if (!checked && ui.shown() == shownBefore) return NoSuchFile(archive);
    if (!checked) return 1;
    if (Open().existence == CHECK_NEW) {
        const std::string completed = Open().candidate;
        CloseArchive();
        return NoSuchFile(completed);
    }
    const int before = ui.reported();
    const std::string completed = Open().candidate;
    if (!OpenArchiveFile(false) || Open().path.empty())
        return Failure(before, completed + ": the archive could not be read");
    PrintEntries();
    std::fflush(stdout);
    const bool failed = ui.failed();
    CloseArchive();
    return failed ? 1 : 0;
}

}  // namespace orvane::cli

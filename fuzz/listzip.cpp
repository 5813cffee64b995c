// Fuzzes the ZIP directory reader through the whole open path: the input is
// written to a file named *.zip and opened as the Open command would.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/list.h"
#include "settings/settings.h"
#include "platform/ui.h"

namespace {

class QuietUi final : public orvane::Ui {
public:
    orvane::MsgResult message(const orvane::MessageBox&) override { return orvane::MsgResult::Ok; }
    int dialog(int, orvane::DialogState&, orvane::Owner) override { return 2; }
    void beep(orvane::BeepKind) override {}
    [[noreturn]] void stop(int) override { std::abort(); }   // an internal error is a finding
};

// The input's file, in a private directory that goes when the process ends.
std::string g_scratchDir;

void RemoveScratch() {
    std::error_code ec;
    std::filesystem::remove_all(g_scratchDir, ec);
}

std::string ScratchFile() {
    g_scratchDir = (std::filesystem::temp_directory_path() / "orvane-fuzz-XXXXXX").string();
    if (!::mkdtemp(g_scratchDir.data())) std::abort();
    std::atexit(RemoveScratch);
    return g_scratchDir + "/input.zip";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QuietUi ui;
    static const std::string path = ScratchFile();
    // Opening changes into the archive's directory; the fuzzer's own paths
    // may be relative.
    static const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    orvane::SetUi(&ui);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    orvane::Options() = orvane::DefaultOptions();
    orvane::Options().sortCommand = static_cast<std::int16_t>(size % 2 ? orvane::SORT_NAME : orvane::SORT_ORIGINAL);
    orvane::Open().candidate = path;
    if (orvane::CloseAndCheck(nullptr) && orvane::OpenArchiveFile(false)) {
        for (std::size_t i = 0; i < orvane::Open().list.display.size(); ++i) (void)orvane::EntryName(i, true);
    }
    orvane::CloseArchive();
    if (home >= 0 && ::fchdir(home) != 0) std::abort();
    return 0;
}

// What the reader fuzz targets share: a Ui that answers every question
// (Yes, OK with the proposed name) and records nothing, and a scratch file
// for the input under a name of the caller's choice.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/list.h"
#include "settings/settings.h"
#include "platform/misc.h"
#include "platform/ui.h"

namespace orvane::fuzzing {

class AgreeingUi final : public Ui {
public:
    MsgResult message(const MessageBox& box) override {
        return box.buttons == MsgButtons::YesNo || box.buttons == MsgButtons::YesNoCancel ? MsgResult::Yes
                                                                                           : MsgResult::Ok;
    }
    int dialog(int, DialogState&, Owner) override { return 1; }
    void beep(BeepKind) override {}
    [[noreturn]] void stop(int) override { std::abort(); }   // an internal error is a finding
};

// A private directory for one run, removed when the run ends.
inline std::string ScratchDirectory() {
    struct Scratch {
        std::string path;
        Scratch() {
            char dir[] = "/tmp/orvane-fuzz-XXXXXX";
            if (!::mkdtemp(dir)) std::abort();
            path = dir;
        }
        ~Scratch() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Scratch scratch;
    return scratch.path;
}

inline void WriteInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Opens the input as the Open command would, under `name`, lists it and
// closes it again.
inline void OpenAs(const char* name, const std::uint8_t* data, std::size_t size) {
    static AgreeingUi ui;
    static const std::string dir = ScratchDirectory();
    static const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    SetUi(&ui);
    const std::string path = dir + "/" + name;
    WriteInput(path, data, size);
    Options() = DefaultOptions();
    Open().candidate = path;
    if (CloseAndCheck(nullptr) && OpenArchiveFile(false)) {
        for (std::size_t i = 0; i < Open().list.display.size(); ++i) (void)EntryName(i, true);
    }
    CloseArchive();
    if (home >= 0 && ::fchdir(home) != 0) std::abort();
}

}  // namespace orvane::fuzzing

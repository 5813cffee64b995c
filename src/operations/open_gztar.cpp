#include "operations/open_gztar.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "catalogue/fileid.h"
#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "operations/adapters/adapters.h"
#include "platform/misc.h"
#include "platform/msgbox.h"

namespace orvane {
namespace {

constexpr int kHelpTopic = 173;
constexpr int kTextOffer = 615;
constexpr int kTextNotOpened = 617;

// The one regular file the engine wrote into `directory`. The engine picks
// the name (the member's file part, perhaps lower-cased or shortened as the
// settings ask), so it is looked for rather than predicted; anything else
// in the private directory means something went wrong.
std::optional<std::string> ExtractedFile(const std::string& directory) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), &::closedir);
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        if (found) return std::nullopt;
        const std::string path = AddBackslash(directory) + std::string(name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        found = path;
    }
    return found;
}

}  // namespace

bool OfferTarInsideGzip() {
    const std::optional<std::string> member = TarMemberToOffer();
    if (!member) return false;

    const std::string shown = EscapeControls(*member);
    if (ShowFormatted(kHelpTopic, nullptr, MsgIcon::Question, MsgButtons::YesNo, kTextOffer,
                      {std::string_view(shown)}) != MsgResult::Yes)
        return false;

    const std::optional<std::string> dir = MakeTempSubdirectory();
    if (!dir) return false;   // the reason has been shown

    int result = 0;
    const int used = RunUnzipEngine(nullptr, *member, *dir, false, false, result);
    const std::optional<std::string> tar = used && result == UNZIP_OK ? ExtractedFile(*dir) : std::nullopt;
    if (!tar) {
        DeleteTree(*dir);
        // The engine has shown why; an abort was the user's own choice.
        if (result != UNZIP_ABORTED) ShowError(kHelpTopic, nullptr, kTextNotOpened);
        return false;
    }
    return OpenTemporaryTar(*dir, *tar);
}

}  // namespace orvane

// A TAR file inside a gzip or compress file (x.tgz, x.tar.gz, x.tar.Z).
//
// When the single member of the open compressed file is a TAR file, the
// user may have it decompressed and open the TAR in its place. The TAR goes
// into a new private directory (mode 0700) under the member's file part
// only, created exclusively, and exactly that file is opened and later
// deleted (RemoveTemporaryTar, from CloseArchive); the compressed file
// itself is never touched.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "catalogue/fileid.h"
#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "catalogue/readutil.h"
#include "catalogue/unpack.h"
#include "platform/misc.h"
#include "platform/msgbox.h"

namespace orvane {

namespace {

constexpr int kHelpTopic = 173;

class FdSink final : public codecs::ByteSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    ~FdSink() override {
        if (fd_ >= 0) ::close(fd_);
    }
    FdSink(const FdSink&) = delete;
    FdSink& operator=(const FdSink&) = delete;

    bool write(const std::uint8_t* data, std::size_t n) override {
        while (n > 0) {
            ssize_t w = ::write(fd_, data, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            data += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return fd >= 0 && ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string DirectoryOf(std::string_view path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

bool HasTarExtension(std::string_view name) {
    std::size_t dot = name.find_last_of('.');
    return dot != std::string_view::npos && EqualsNoCase(name.substr(dot + 1), "tar");
}

// Decompresses `source` into a new file `target`; false on any failure,
// with nothing left behind.
bool Decompress(const std::string& source, const std::string& target) {
    File in = File::Open(source);
    if (!in) return false;
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    FdSink sink(fd);
    bool ok = UnpackContainer(in, sink, UINT64_MAX) == UnpackResult::Ok;
    ok = sink.close() && ok;
    if (!ok) ::unlink(target.c_str());
    return ok;
}

}  // namespace

bool OfferTarInsideGzip() {
    OpenArchive& a = Open();
    if (a.kind != KIND_GZIP || a.list.count() != 1) return false;
    const ArchiveEntry& entry = *a.list.entries.front();
    std::string member(entry.file_part());
    if (!HasTarExtension(member)) return false;

    std::string shown = EscapeControls(entry.path);
    if (ShowFormatted(kHelpTopic, nullptr, MsgIcon::Question, MsgButtons::YesNo, 615,
                      {std::string_view(shown)}) != MsgResult::Yes)
        return false;

    std::optional<std::string> dir = MakeTempSubdirectory();
    if (!dir) return false;   // the reason has been shown
    std::string tarPath = AddBackslash(*dir) + member;
    std::string original = a.path;
    if (member == "." || member == ".." || !Decompress(original, tarPath)) {
        ::rmdir(dir->c_str());
        ShowError(kHelpTopic, nullptr, 617);
        return false;
    }

    CloseArchive();
    a.candidate = tarPath;
    if (CheckArchiveName(false, nullptr) != CHECK_EXISTING || !OpenArchiveFile(false)) {
        // The TAR reader has said what is wrong with it.
        ::unlink(tarPath.c_str());
        ::rmdir(dir->c_str());
        return false;
    }
    a.temporary_tar = true;
    a.original_path = original;
    a.temporary_dir = *dir;
    return true;
}

void RemoveTemporaryTar() {
    OpenArchive& a = Open();
    if (!a.temporary_tar) return;
    // Only the file written into the private directory is removed.
    const std::string inside = AddBackslash(a.temporary_dir);
    if (!a.temporary_dir.empty() && a.path.size() > inside.size() && a.path.compare(0, inside.size(), inside) == 0 &&
        a.path.find('/', inside.size()) == std::string::npos)
        ::unlink(a.path.c_str());
    if (!a.temporary_dir.empty()) ::rmdir(a.temporary_dir.c_str());
    // Quietly: the compressed file's directory may be gone by now.
    if (!a.original_path.empty() && ::chdir(DirectoryOf(a.original_path).c_str()) != 0) {
    }
    a.temporary_tar = false;
    a.original_path.clear();
    a.temporary_dir.clear();
}

}  // namespace orvane

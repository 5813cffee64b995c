// Fuzzes the gzip/compress reader and the TAR kept inside such a file: the
// input is read as a gzip or compress file (whatever its first bytes), and
// when its member is a TAR the offer to open it is accepted, so the unzip
// engine decompresses and checks the gzip members and the TAR is read from
// the private copy.
#include "catalogue/fileid.h"
#include "catalogue/readers.h"
#include "operations/open_gztar.h"
#include "readers_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    static fuzzing::AgreeingUi ui;
    static const std::string dir = fuzzing::ScratchDirectory();
    static const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    static const bool tempChosen = [] {
        ChooseTempDirectory(dir);
        return true;
    }();
    (void)tempChosen;
    SetUi(&ui);
    // The name decides the member's name when none is stored: ".tgz" makes
    // it a TAR, so the decompression runs as often as the data allows.
    const std::string path = dir + (size % 2 ? "/input.tgz" : "/input.gz");
    fuzzing::WriteInput(path, data, size);
    Options() = DefaultOptions();
    CloseArchive();
    Open().path = path;
    Open().display_path = path;
    ParseFileId(path, Open().file_id);
    Open().kind = KIND_GZIP;
    Open().traits = &TraitsOf(KIND_GZIP);
    File file = File::Open(path);
    if (file && ReadGzipDirectory(file)) {
        file.close();
        (void)OfferTarInsideGzip();
    }
    CloseArchive();
    if (home >= 0 && ::fchdir(home) != 0) std::abort();
    return 0;
}

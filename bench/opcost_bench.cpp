// opcost_bench: the engines called straight through their C interface, with
// a host that answers every message at once and shows nothing. bench/zip_ops.sh
// times it beside orvane-cli, which goes through the Add and Extract
// operations, to show what the operations cost on top of the engines.
//   opcost_bench zip ARCHIVE LEVEL NAME...   (from the current directory, -r -p)
//   opcost_bench unzip ARCHIVE TARGET        (with paths, overwriting)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/orvane_engine.h"

namespace {

intptr_t Answer(void*, unsigned msg, uintptr_t, intptr_t lparam) {
    if (msg == MSG_ENGINE_ERROR) std::fprintf(stderr, "opcost_bench: %s\n", reinterpret_cast<const char*>(lparam));
    return msg == MSG_ENGINE_PUMP ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "zip") == 0) {
        NameList* names = nullptr;
        for (int i = 4; i < argc; ++i) NameListAdd(&names, argv[i]);
        ZipRequest request;
        std::memset(&request, 0, sizeof request);
        request.recurse = 1;
        request.storePaths = 1;
        request.method = ZIP_METHOD_DEFLATE;
        request.level = std::atoi(argv[3]);
        request.action = ZIP_ACTION_ADD;
        request.archive = argv[2];
        request.names = names;
        request.send = Answer;
        const int ran = ZIP(&request);
        NameListFree(names);
        return ran == ENGINE_RAN && request.result == ZIP_OK ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "unzip") == 0) {
        UnzipRequest request;
        std::memset(&request, 0, sizeof request);
        request.kind = UNZIP_KIND_ZIP;
        request.archive = argv[2];
        request.target = argv[3];
        request.usePaths = 1;
        request.overwrite = 1;
        request.send = Answer;
        const int ran = UNZIP(&request);
        return ran == ENGINE_RAN && request.result == UNZIP_OK ? 0 : 1;
    }
    std::fprintf(stderr, "usage: opcost_bench zip ARCHIVE LEVEL NAME... | unzip ARCHIVE TARGET\n");
    return 2;
}

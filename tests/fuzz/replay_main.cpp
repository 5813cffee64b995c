// Runs every file of a fuzz corpus through a fuzz target's entry point once,
// without libFuzzer: the saved inputs become an ordinary test. A finding
// stops the target itself (an abort, or a sanitizer report); an empty or
// missing corpus fails, so that a renamed directory is noticed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-DIRECTORY\n", argv[0]);
        return 2;
    }
    // The targets make their scratch files under TMPDIR: a private one here,
    // removed at the end.
    std::string scratch = (fs::temp_directory_path() / "orvane-replay-XXXXXX").string();
    if (!::mkdtemp(scratch.data())) return 2;
    ::setenv("TMPDIR", scratch.c_str(), 1);

    std::vector<fs::path> inputs;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(argv[1], ec))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::printf("%s (%zu bytes)\n", input.filename().c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    fs::remove_all(scratch, ec);
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs in %s\n", argv[1]);
        return 1;
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}

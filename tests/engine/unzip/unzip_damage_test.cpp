// Damaged copies of good archives: cut at many places and with bytes
// changed, every kind, tested and extracted. Each run must end with a
// result code and a message, never a crash or a hang (the sanitizer build
// runs the same), and nothing may appear outside the target.
#include <gtest/gtest.h>

#include "support/testdata.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

struct Source {
    const char* archive;
    int kind;
};

const Source kSources[] = {
    {"zip/deflate-fast.zip", engine::kKindZip},     {"zip/legacy-shrink.zip", engine::kKindZip},
    {"zip/legacy-reduce2.zip", engine::kKindZip},   {"zip/legacy-implode-f6.zip", engine::kKindZip},
    {"zip/stdin-descriptor.zip", engine::kKindZip}, {"zip/zip64-forced.zip", engine::kKindZip},
    {"tar/ustar-tree.tar", engine::kKindTar},       {"gz/two-members.gz", engine::kKindGzip},
    {"Z/manual-b12.txt.Z", engine::kKindGzip},      {"szdd/readme.tx_", engine::kKindMsCompress},
    {"kwaj/manual-lzh.kwj", engine::kKindMsCompress},
    // The methods other archivers write.
    {"zip/7z-deflate64-long.zip", engine::kKindZip}, {"zip/7z-bzip2.zip", engine::kKindZip},
    {"zip/7z-lzma.zip", engine::kKindZip},           {"zip/7z-lzma-noeos.zip", engine::kKindZip},
    {"zip/py-zstd.zip", engine::kKindZip},           {"zip/7z-xz.zip", engine::kKindZip},
};

// A small deterministic generator, so a failure can be repeated.
std::uint32_t Next(std::uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

void RunDamaged(const TempDir& dir, const std::string& bytes, int kind, bool extract) {
    fs::path archive = dir / "damaged.bin";
    WriteFile(archive, bytes);
    engine::UnzipJob job = extract ? ExtractJob(archive, dir / "out", true, true) : TestJob(archive);
    job.kind = kind;
    if (kind == engine::kKindGzip || kind == engine::kKindMsCompress) job.names = {"member.out"};
    TestUnzipHost host;
    int result = RunJob(job, host);
    EXPECT_TRUE(result == 0 || result == 1 || result == 2) << result << "\n" << host.transcript();
    if (result != 0) {
        EXPECT_GE(host.count(Kind::Error), 1u) << host.transcript();
    }
    // Only the archive, the target and the test's own folders are there.
    for (const auto& e : fs::directory_iterator(dir.path())) {
        std::string n = e.path().filename().string();
        EXPECT_TRUE(n == "damaged.bin" || n == "out" || n == "config" || n == "data") << n;
    }
    std::error_code ec;
    fs::remove_all(dir / "out", ec);
}

TEST(UnzipDamage, CutAnywhere) {
    for (const Source& s : kSources) {
        SCOPED_TRACE(s.archive);
        std::string good = ReadFile(DataPath(s.archive));
        TempDir dir;
        std::size_t step = good.size() / 37 + 1;
        for (std::size_t cut = 0; cut < good.size(); cut += step) {
            SCOPED_TRACE(cut);
            RunDamaged(dir, good.substr(0, cut), s.kind, cut % 2 == 0);
        }
    }
}

TEST(UnzipDamage, BytesChanged) {
    std::uint32_t seed = 0x2545F491u;
    for (const Source& s : kSources) {
        SCOPED_TRACE(s.archive);
        std::string good = ReadFile(DataPath(s.archive));
        TempDir dir;
        for (int round = 0; round < 40; ++round) {
            std::string bad = good;
            int changes = 1 + static_cast<int>(Next(seed) % 8);
            for (int c = 0; c < changes; ++c) {
                std::size_t at = Next(seed) % bad.size();
                // Headers sit at the ends of most archives: aim there half the time.
                if (c % 2 && bad.size() > 64) at = bad.size() - 1 - Next(seed) % 64;
                bad[at] = static_cast<char>(Next(seed));
            }
            SCOPED_TRACE(round);
            RunDamaged(dir, bad, s.kind, round % 2 == 0);
        }
    }
}

}  // namespace
}  // namespace orvane::testing

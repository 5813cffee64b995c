// Helpers for the method tests: members of the ZIP fixtures read straight
// from their headers, the fixture MANIFEST, zlib as the other side, and test
// inputs of the kinds that matter to a compressor.
#pragma once

#include "codecs/codecs.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvane::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFileBytes(const std::filesystem::path& path);

// One member of a ZIP archive: values of its central header (with ZIP64
// sizes resolved) and its compressed data, found through its local header.
struct ZipMember {
    std::string archive;   // relative to tests/data, e.g. "zip/deflate-max.zip"
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    Bytes data;
};

// Every member of every archive under tests/data/<dir> (sorted by path).
std::vector<ZipMember> FixtureMembers(const std::string& dir = "zip");
std::vector<ZipMember> ReadZipMembers(const std::string& relative);

// tests/data/MANIFEST.tsv: size and CRC of archive/member as recorded when
// the fixtures were made (the CRC from extracted data, checked by other tools).
struct ManifestEntry {
    std::uint64_t size = 0;
    std::optional<std::uint32_t> crc;
};
std::optional<ManifestEntry> ManifestLookup(const std::string& archive, const std::string& member);

// zlib on the other side.
Bytes ZlibDeflateRaw(std::span<const std::uint8_t> in, int level, int windowBits = 15, int memLevel = 8,
                     int strategy = 0);
// A raw stream cut into pieces with the given flush between them.
Bytes ZlibDeflateRawChunked(std::span<const std::uint8_t> in, int level, std::size_t chunk, int flush);
// nullopt when zlib rejects the stream.
std::optional<Bytes> ZlibInflateRaw(std::span<const std::uint8_t> in, std::size_t maxOut = 1u << 28);

// Test inputs.
Bytes TextInput(std::size_t n, std::uint32_t seed = 1);       // words and lines
Bytes RandomInput(std::size_t n, std::uint32_t seed = 1);
Bytes BinaryInput(std::size_t n, std::uint32_t seed = 1);     // structured records, small numbers
Bytes RepetitiveInput(std::size_t n, std::uint32_t seed = 1); // long runs and short periods
// The inputs above by name, for parameterised tests.
struct InputKind {
    const char* name;
    Bytes (*make)(std::size_t, std::uint32_t);
};
extern const InputKind kInputKinds[4];

// A source that hands out at most `step` bytes per read, to exercise every
// refill path of a decoder.
class TrickleSource final : public codecs::ByteSource {
public:
    TrickleSource(std::span<const std::uint8_t> data, std::size_t step) : data_(data), step_(step) {}
    std::size_t read(std::uint8_t* buf, std::size_t n) override;

private:
    std::span<const std::uint8_t> data_;
    std::size_t step_;
    std::size_t pos_ = 0;
};

// A sink that refuses after `accept` bytes.
class FailingSink final : public codecs::ByteSink {
public:
    explicit FailingSink(std::size_t accept) : left_(accept) {}
    bool write(const std::uint8_t*, std::size_t n) override;
    std::size_t taken = 0;

private:
    std::size_t left_;
};

}  // namespace orvane::testing

// Helpers shared by the directory readers of the non-ZIP formats: the
// little-endian field reads (platform/littleendian.h, which the ZIP reader
// and the kind detection get from here too), the conversion of Unix times to
// the DOS form the entry list keeps (formats/dostime.h), member-name decoding,
// and a byte source over an open file.
//
// Each format walker (listarj, listlzh, listarc, listtar) reports members
// through a MemberFn and returns a result; the Read*Directory functions put
// the walker inside the entry-list frame. Keeping the two apart lets tests and
// fuzz targets drive a walker without an open archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "codecs/codecs.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "formats/littleendian.h"
#include "formats/dostime.h"   // UnixToDosTime: the readers' member times

namespace orvane {

// One member as a walker found it, ready for AddEntry.
struct ListedMember {
    std::string path;            // UTF-8; "/" or "\" separate directories
    bool encrypted = false;
    std::uint32_t dosDateTime = 0;
    std::uint64_t size = 0;
    std::uint64_t packed = 0;
    std::string method;          // the compression method as the list shows it
};
using MemberFn = std::function<void(const ListedMember&)>;

// The file's size and modification time (seconds since 1970).
bool FileSizeAndTime(const File& file, std::uint64_t& size, std::int64_t& mtime);

// A 64-bit size as an entry holds it: every size but the largest value,
// which stands for the unknown size, and which no file reaches.
inline std::uint64_t EntrySize(std::uint64_t size) { return size; }

// How a format stores its member names.
enum class NameCoding {
    Cp437,          // DOS archives
    Utf8OrCp437,    // Unix hosts and TAR: UTF-8 when valid, else code page 437
    Utf8OrLatin1,   // gzip: UTF-8 when valid, else ISO 8859-1 (RFC 1952)
};
std::string DecodeName(std::string_view raw, NameCoding coding);
std::string Latin1ToUtf8(std::string_view bytes);

// EqualsNoCase (extensions, magic words) comes from platform/ascii.h.

// Reads an open file from its current position as a codecs::ByteSource.
class FileSource final : public codecs::ByteSource {
public:
    explicit FileSource(File& file) : file_(file) {}
    std::size_t read(std::uint8_t* buf, std::size_t n) override;
    bool failed() const { return failed_; }

private:
    File& file_;
    bool failed_ = false;
};

}  // namespace orvane

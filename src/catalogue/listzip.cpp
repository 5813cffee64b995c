// The ZIP directory reader: finds the end record, reads the whole central
// directory in one block and turns each central header into an entry.
// Local headers and member data are never read here.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "catalogue/list.h"
#include "catalogue/listzip.h"
#include "catalogue/readutil.h"
#include "platform/msgbox.h"

namespace orvane {
namespace {

constexpr std::uint32_t kSigEnd = 0x06054B50;
constexpr std::uint32_t kSigCentral = 0x02014B50;
constexpr std::uint32_t kSigLocal = 0x04034B50;
constexpr std::uint32_t kSigSpanMarker = 0x08074B50;
constexpr std::uint32_t kSigZip64Locator = 0x07064B50;

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kZip64LocatorSize = 20;
// The end record can be followed by a comment of up to 65,535 bytes.
constexpr std::size_t kTailSearch = 65535 + kEndRecordSize;

constexpr std::uint16_t kExtraUnicodePath = 0x7075;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint8_t kHostUnix = 3;
constexpr std::uint32_t kAttrDirectory = 0x10;

constexpr int kTextOutOfMemory = 334;
constexpr int kTextIoError = 362;
constexpr int kTextNotSelfExtracting = 363;
constexpr int kTextFirstDiskOfSet = 411;
constexpr int kTextNotAnArchive = 410;
constexpr int kTextSpansDisks = 413;
constexpr int kTextInvalidDirectoryFix = 416;
constexpr int kTextInvalidDirectory = 502;
constexpr int kTextNotMsCompress = 622;
constexpr int kTextZip64 = 650;

constexpr int kHelpGeneral = 1;
constexpr int kHelpOutOfMemory = 62;
constexpr int kHelpBackupSet = 93;
constexpr int kHelpSpansDisks = 95;
constexpr int kHelpNotMsCompress = 176;

bool Fail(int textNumber, int helpTopic = kHelpGeneral) {
    ShowError(helpTopic, nullptr, textNumber);
    CloseArchive();
    return false;
}

// A directory that does not add up: a self-extracting program that is not
// one gets its own text.
bool FailDirectory() { return Fail(Open().is_exe ? kTextNotSelfExtracting : kTextInvalidDirectoryFix); }

bool EndsWithUnderscore(std::string_view path) { return !path.empty() && path.back() == '_'; }

// No end record: say what the file most likely is.
bool DiagnoseNotZip(std::uint32_t firstSignature) {
    if (firstSignature == kSigSpanMarker) return Fail(kTextFirstDiskOfSet, kHelpBackupSet);
    if (EndsWithUnderscore(Open().path)) return Fail(kTextNotMsCompress, kHelpNotMsCompress);
    return Fail(kTextNotAnArchive, kHelpBackupSet);
}

// The member name in the internal form. Names are UTF-8 when the archive
// says so (flag bit 11, or a Unicode path field that still matches the
// stored name) or when a Unix host wrote them and they are valid UTF-8;
// anything else is code page 437, as DOS and Windows archivers wrote it.
std::string DecodeName(std::span<const std::uint8_t> raw, std::span<const std::uint8_t> extra,
                       std::uint16_t flags, std::uint8_t host) {
    const std::string_view name(reinterpret_cast<const char*>(raw.data()), raw.size());
    for (std::size_t p = 0; p + 4 <= extra.size();) {
        const std::uint16_t id = Le16(&extra[p]);
        const std::uint16_t size = Le16(&extra[p + 2]);
        if (p + 4 + size > extra.size()) break;
        // Version 1, the CRC-32 of the stored name, then the UTF-8 name.
        if (id == kExtraUnicodePath && size >= 5 && extra[p + 4] == 1) {
            const std::uint32_t crc = Le32(&extra[p + 5]);
            const auto computed = static_cast<std::uint32_t>(
                crc32(0, raw.data(), static_cast<uInt>(raw.size())));
            std::string_view utf8(reinterpret_cast<const char*>(&extra[p + 9]), size - 5u);
            if (crc == computed && IsValidUtf8(utf8)) return std::string(utf8);
        }
        p += 4u + size;
    }
    if (((flags & kFlagUtf8) || host == kHostUnix) && IsValidUtf8(name)) return std::string(name);
    return Cp437ToUtf8(name);
}

bool IsPlainAscii(std::span<const std::uint8_t> raw) {
    return std::all_of(raw.begin(), raw.end(), [](std::uint8_t c) { return c < 0x80; });
}

bool HasUnicodePathField(std::span<const std::uint8_t> extra) {
    for (std::size_t p = 0; p + 4 <= extra.size(); p += 4u + Le16(&extra[p + 2]))
        if (Le16(&extra[p]) == kExtraUnicodePath) return true;
    return false;
}

}  // namespace

bool ReadZipDirectory(File& file) {
    OpenArchive& archive = Open();
    archive.zip = ZipReaderFlags{};

    const std::int64_t length = file.size();
    if (length < 0) return Fail(kTextIoError);
    // An empty file is an empty archive: the first Add writes it.
    if (length == 0) return ReadMembers([] { return true; });

    std::uint8_t first[4] = {};
    if (!file.seek(0) || file.read(first) < 0) return Fail(kTextIoError);
    const std::uint32_t firstSignature = Le32(first);
    if (length < 18) return Fail(kTextInvalidDirectory);

    // The end record: searched backwards through the tail that can hold it.
    std::vector<std::uint8_t> tail;
    try {
        tail.resize(static_cast<std::size_t>(std::min<std::int64_t>(length, kTailSearch)));
    } catch (const std::bad_alloc&) {
        return Fail(kTextOutOfMemory, kHelpOutOfMemory);
    }
    const std::uint64_t tailOffset = static_cast<std::uint64_t>(length) - tail.size();
    if (!file.seek(tailOffset) || !file.readExact(tail)) return Fail(kTextIoError);

    std::size_t found = tail.size();
    if (tail.size() >= kEndRecordSize) {
        for (std::size_t i = tail.size() - kEndRecordSize + 1; i-- > 0;) {
            if (Le32(&tail[i]) == kSigEnd) {
                found = i;
                break;
            }
        }
    }
    if (found == tail.size()) return DiagnoseNotZip(firstSignature);

    const std::uint8_t* end = &tail[found];
    const std::uint16_t thisDisk = Le16(end + 4);
    const std::uint16_t startDisk = Le16(end + 6);
    const std::uint16_t entriesHere = Le16(end + 8);
    const std::uint16_t entriesTotal = Le16(end + 10);
    const std::uint32_t directorySize = Le32(end + 12);
    const std::uint32_t directoryOffset = Le32(end + 16);

    // ZIP64: the real values live in records this reader does not read, so
    // none of the 32-bit ones can be trusted.
    const bool zip64Locator = found >= kZip64LocatorSize && Le32(&tail[found - kZip64LocatorSize]) == kSigZip64Locator;
    if (zip64Locator || thisDisk == 0xFFFF || startDisk == 0xFFFF || entriesHere == 0xFFFF ||
        entriesTotal == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        return Fail(kTextZip64);

    const std::int64_t endPosition = static_cast<std::int64_t>(tailOffset + found);
    // Bytes in front of the archive: a self-extractor's stub, or prepended data.
    const std::int64_t prefix = endPosition - (static_cast<std::int64_t>(directorySize) + directoryOffset);
    if (prefix < 0) return FailDirectory();

    if (thisDisk != startDisk && !(thisDisk == 0 && startDisk == 1 && firstSignature == kSigLocal))
        return Fail(kTextSpansDisks, kHelpSpansDisks);

    const std::size_t count = entriesHere;
    const std::uint64_t directoryPosition = directoryOffset + static_cast<std::uint64_t>(prefix);
    const bool twoDiskComplete = thisDisk == 1 && startDisk == 1 && entriesHere == entriesTotal;
    tail = {};

    // The directory, the end record and the comment, in one block.
    std::vector<std::uint8_t> block;
    try {
        block.resize(static_cast<std::size_t>(static_cast<std::uint64_t>(length) - directoryPosition));
    } catch (const std::bad_alloc&) {
        return Fail(kTextOutOfMemory, kHelpOutOfMemory);
    }
    if (!file.seek(directoryPosition) || !file.readExact(block)) return Fail(kTextIoError);

    std::uint32_t lowestOffset = 0;
    std::uint16_t largestStartDisk = 0;
    bool allStartOnDisk1 = true;

    const bool ok = ReadMembers([&]() -> bool {
        std::size_t pos = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (block.size() - pos < kCentralHeaderSize || Le32(&block[pos]) != kSigCentral) return FailDirectory();
            const std::uint8_t* h = &block[pos];
            const std::uint8_t host = h[5];
            const std::uint16_t flags = Le16(h + 8);
            const std::uint16_t method = Le16(h + 10);
            const std::uint32_t dosDateTime = (static_cast<std::uint32_t>(Le16(h + 14)) << 16) | Le16(h + 12);
            const std::uint32_t packed = Le32(h + 20);
            const std::uint32_t size = Le32(h + 24);
            const std::size_t nameLength = Le16(h + 28);
            const std::size_t extraLength = Le16(h + 30);
            const std::size_t commentLength = Le16(h + 32);
            const std::uint16_t disk = Le16(h + 34);
            const std::uint32_t attributes = Le32(h + 38);
            const std::uint32_t localOffset = Le32(h + 42);
            const std::size_t headerLength = kCentralHeaderSize + nameLength + extraLength + commentLength;
            if (block.size() - pos < headerLength) return FailDirectory();
            if (packed == 0xFFFFFFFF || size == 0xFFFFFFFF || localOffset == 0xFFFFFFFF || disk == 0xFFFF)
                return Fail(kTextZip64);

            if (i == 0 || localOffset < lowestOffset) lowestOffset = localOffset;
            largestStartDisk = std::max(largestStartDisk, disk);
            if (disk != 1) allStartOnDisk1 = false;

            // A name ends at a NUL byte, as it did for the C programs that
            // wrote such names: what follows would be cut off anyway later.
            const std::uint8_t* nameStart = h + kCentralHeaderSize;
            const auto* nul = static_cast<const std::uint8_t*>(std::memchr(nameStart, 0, nameLength));
            const std::span<const std::uint8_t> raw(nameStart, nul ? static_cast<std::size_t>(nul - nameStart) : nameLength);
            const std::span<const std::uint8_t> extra(h + kCentralHeaderSize + nameLength, extraLength);
            const bool encrypted = (flags & kFlagEncrypted) != 0;
            if (encrypted) archive.list.any_encrypted = true;

            if (attributes & kAttrDirectory) {
                const char lastChar = raw.empty() ? '\0' : static_cast<char>(raw.back());
                if (lastChar != '/' && lastChar != '\\') archive.zip.dir_without_slash = true;
            } else if (IsPlainAscii(raw) && !HasUnicodePathField(extra)) {
                AddEntry(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()), encrypted,
                         dosDateTime, size, packed);
            } else {
                AddEntry(DecodeName(raw, extra, flags, host), encrypted, dosDateTime, size, packed);
            }
            if (method > 6) archive.zip.method_above_6 = true;
            if (method == 7 || method > 8) archive.zip.method_not_built_in = true;
            pos += headerLength;
        }
        return true;
    });
    if (!ok) return false;

    // A set spanning disks that this last disk does not hold entirely, or
    // whose first disk began with the spanning marker, needs the external
    // program: the built-in engines read one file only.
    if (thisDisk > 0 &&
        (!twoDiskComplete || (largestStartDisk != 0 && !allStartOnDisk1) || lowestOffset == 4))
        archive.zip.needs_external_unzip = true;
    archive.data_offset = static_cast<std::uint64_t>(lowestOffset) + static_cast<std::uint64_t>(prefix);
    return true;
}

}  // namespace orvane

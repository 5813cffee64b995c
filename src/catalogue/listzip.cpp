// The ZIP directory reader: finds the end record, reads the whole central
// directory in one block and turns each central header into an entry.
// Local headers and member data are never read here; what the directory
// says of where the members lie is enough to refuse members that overlap.
#include <algorithm>
#include <new>
#include <span>
#include <vector>

#include "catalogue/list.h"
#include "catalogue/listzip.h"
#include "catalogue/readutil.h"
#include "formats/zip.h"
#include "formats/zip_methods.h"
#include "platform/msgbox.h"

namespace orvane {
namespace {

using formats::kZipCentralSize;
using formats::kZipFlagEncrypted;
using formats::kZipLocalSig;
using formats::kZipDescriptorSig;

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
// "The archive %s is damaged: its members overlap one another or the
// central directory..."
constexpr int kTextOverlapping = 654;

constexpr int kHelpGeneral = 1;
constexpr int kHelpOutOfMemory = 62;
constexpr int kHelpBackupSet = 93;
constexpr int kHelpSpansDisks = 95;
constexpr int kHelpNotMsCompress = 176;
constexpr int kHelpOverlapping = 177;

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
    if (firstSignature == kZipDescriptorSig) return Fail(kTextFirstDiskOfSet, kHelpBackupSet);
    if (EndsWithUnderscore(Open().path)) return Fail(kTextNotMsCompress, kHelpNotMsCompress);
    return Fail(kTextNotAnArchive, kHelpBackupSet);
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
    const std::uint32_t firstSignature = formats::ZipSignature(first);
    if (length < 18) return Fail(kTextInvalidDirectory);

    // The end record: searched backwards through the tail that can hold it.
    std::vector<std::uint8_t> tail;
    try {
        tail.resize(static_cast<std::size_t>(std::min<std::int64_t>(length, formats::kZipTailRead)));
    } catch (const std::bad_alloc&) {
        return Fail(kTextOutOfMemory, kHelpOutOfMemory);
    }
    const std::uint64_t tailOffset = static_cast<std::uint64_t>(length) - tail.size();
    if (!file.seek(tailOffset) || !file.readExact(tail)) return Fail(kTextIoError);

    // The end record, and with a locator before it the ZIP64 end record,
    // which holds the counts, size and offset of a directory too large for
    // the 32-bit fields. It normally lies in the tail; one that does not is
    // read from the file.
    formats::ZipDirectoryPlace place;
    bool readFailed = false;
    const formats::ZipReadAt readAt = [&](std::uint64_t at, std::span<std::uint8_t> bytes) {
        if (at > static_cast<std::uint64_t>(length) || static_cast<std::uint64_t>(length) - at < bytes.size())
            return false;
        if (!file.seek(at) || !file.readExact(bytes)) {
            readFailed = true;
            return false;
        }
        return true;
    };
    switch (formats::LocateZipDirectory(tail, static_cast<std::uint64_t>(length), readAt, place)) {
    case formats::ZipLocateStatus::Found: break;
    case formats::ZipLocateStatus::NoEndRecord: return DiagnoseNotZip(firstSignature);
    case formats::ZipLocateStatus::ReadFailed: return readFailed ? Fail(kTextIoError) : FailDirectory();
    case formats::ZipLocateStatus::Damaged: return FailDirectory();
    }
    // Bytes in front of the archive: a self-extractor's stub, or prepended data.
    const std::uint64_t prefix = place.prefix;
    bool zip64 = place.zip64;

    if (place.thisDisk != place.centralDisk &&
        !(place.thisDisk == 0 && place.centralDisk == 1 && firstSignature == kZipLocalSig))
        return Fail(kTextSpansDisks, kHelpSpansDisks);

    const std::uint64_t count = place.entriesOnDisk;
    const std::uint64_t directoryPosition = place.centralOffset + prefix;
    const bool twoDiskComplete =
        place.thisDisk == 1 && place.centralDisk == 1 && place.entriesOnDisk == place.entriesTotal;
    const std::uint32_t thisDisk = place.thisDisk;
    tail = {};
    // Each header takes 46 bytes at least: a count the directory cannot hold
    // is damage, found before any memory is spent on it.
    if (directoryPosition > static_cast<std::uint64_t>(length) ||
        count > (static_cast<std::uint64_t>(length) - directoryPosition) / kZipCentralSize)
        return FailDirectory();

    // The directory, the end record and the comment, in one block.
    std::vector<std::uint8_t> block;
    try {
        block.resize(static_cast<std::size_t>(static_cast<std::uint64_t>(length) - directoryPosition));
    } catch (const std::bad_alloc&) {
        return Fail(kTextOutOfMemory, kHelpOutOfMemory);
    }
    if (!file.seek(directoryPosition) || !file.readExact(block)) return Fail(kTextIoError);

    std::uint64_t lowestOffset = 0;
    std::uint32_t largestStartDisk = 0;
    bool allStartOnDisk1 = true;
    // What the directory says each member takes at least. The members in
    // this file are all of them, unless it is the last disk of a set: then
    // those that start on this disk.
    std::vector<formats::ZipExtent> extents;

    const bool ok = ReadMembers([&]() -> bool {
        // Decoded names are made here; plain ones are passed as views of the block.
        std::string scratch;
        std::size_t pos = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::span<const std::uint8_t> rest = std::span(block).subspan(pos);
            const std::optional<formats::ZipCentralHeader> h = formats::ParseZipCentral(rest);
            if (!h) return FailDirectory();
            if (rest.size() < h->recordLength()) return FailDirectory();
            const std::string_view field(reinterpret_cast<const char*>(rest.data()) + kZipCentralSize,
                                         h->nameLength);
            const std::span<const std::uint8_t> extra = rest.subspan(kZipCentralSize + h->nameLength,
                                                                     h->extraLength);
            // Sizes, offset and disk as they really are: a marked field's
            // value is in the ZIP64 block, and one missing there is damage.
            const std::optional<formats::Zip64Values> v = formats::ZipCentralValues(*h, extra);
            if (!v) return FailDirectory();
            if (h->hasZip64Markers()) zip64 = true;
            if (v->localOffset > UINT64_MAX - prefix) return FailDirectory();

            if (i == 0 || v->localOffset < lowestOffset) lowestOffset = v->localOffset;
            largestStartDisk = std::max(largestStartDisk, v->diskStart);
            if (v->diskStart != 1) allStartOnDisk1 = false;
            if (thisDisk == 0 || v->diskStart == thisDisk)
                extents.push_back(formats::ZipLeastExtent(v->localOffset + prefix, h->nameLength,
                                                          v->compressedSize));

            const bool encrypted = (h->flags & kZipFlagEncrypted) != 0;
            if (encrypted) archive.list.any_encrypted = true;

            if (h->externalAttributes & kAttrDirectory) {
                const std::string_view stored = formats::ZipStoredName(field);
                const char lastChar = stored.empty() ? '\0' : stored.back();
                if (lastChar != '/' && lastChar != '\\') archive.zip.dir_without_slash = true;
            } else {
                AddEntry(formats::DecodeZipName(field, extra, h->flags, h->versionMadeBy, scratch), encrypted,
                         h->dosDateTime, v->size, v->compressedSize, formats::ZipMethodName(h->method));
            }
            // An AES member's data is compressed with the method its extra field names.
            const std::uint16_t method = formats::ZipDataMethod(h->method, extra);
            if (method > 6) archive.zip.method_above_6 = true;
            switch (formats::ZipMethodSupportOf(method)) {
            case formats::ZipMethodSupport::Classic: break;
            case formats::ZipMethodSupport::OtherArchivers: archive.zip.method_of_other_archivers = true; break;
            case formats::ZipMethodSupport::Unknown: archive.zip.method_not_built_in = true; break;
            }
            pos += h->recordLength();
        }
        // Members that share bytes unpack the same compressed data again
        // for each of them, which makes a few kilobytes into gigabytes: no
        // command could be carried out on them, so the archive is not opened.
        if (!formats::ZipExtentsApart(extents, prefix, directoryPosition,
                                      static_cast<std::uint64_t>(length))) {
            ShowFormatted(kHelpOverlapping, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextOverlapping,
                          {std::string_view(archive.display_path)});
            CloseArchive();
            return false;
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
    archive.data_offset = lowestOffset + prefix;
    archive.zip.zip64 = zip64;
    return true;
}

}  // namespace orvane

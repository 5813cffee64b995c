// The descriptor table. The kind values are stored (the default-type
// setting) and handed to the unzip engine, so the table is indexed by them
// and checked against them at compile time.
#include "catalogue/kinds.h"

#include <algorithm>
#include <array>

#include "catalogue/detect.h"
#include "catalogue/listzip.h"
#include "catalogue/readers.h"
#include "platform/ascii.h"
#include "platform/msgbox.h"
#include "platform/texts.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// The ARC programs are named by one text, "ARC (or compatible)".
constexpr int kTextArcProgram = 512;

constexpr std::string_view kZipExtensions[] = {"zip"};
constexpr std::string_view kLzhExtensions[] = {"lzh"};
constexpr std::string_view kArjExtensions[] = {"arj"};
constexpr std::string_view kArcExtensions[] = {"arc"};
constexpr std::string_view kTarExtensions[] = {"tar"};

// A TAR header is checked at a fixed place by its own checksum, so it is
// tried before the ZIP end-record search: a TAR whose last member is a ZIP
// file has an end record in its tail.
bool TarContent(File& file, std::int64_t) { return IsTarFile(file); }
bool ZipContent(File& file, std::int64_t length) { return HasZipEndRecord(file, length); }
bool GzipContent(File& file, std::int64_t) { return HasGzipSignature(file); }
bool MsCompressContent(File& file, std::int64_t) { return IsMsCompressFile(file); }
bool ArjContent(File& file, std::int64_t) { return file.seek(0) && FindArjHeader(file); }
bool LzhContent(File& file, std::int64_t) { return file.seek(0) && FindLzhHeader(file); }

//                               name   update offer  make   passwd built  test
constexpr KindTraits kNoTraits{"", false, false, false, false, false, false};
constexpr KindTraits kZipTraits{"zip", true, true, true, true, true, true};
constexpr KindTraits kLzhTraits{"lzh", true, true, true, false, false, true};
constexpr KindTraits kArjTraits{"arj", true, true, true, true, false, true};
constexpr KindTraits kArcTraits{"arc", false, false, false, false, false, false};
constexpr KindTraits kTarTraits{"tar", false, false, false, false, true, false};
constexpr KindTraits kGzipTraits{"gz", false, false, false, false, true, false};
constexpr KindTraits kMsCompressTraits{"_", false, false, false, false, true, false};

// Indexed by kind; slot 0 is KIND_NONE. Each row names only what differs
// from the defaults of KindDescriptor; GCC reports the fields left out of a
// designated initializer although every one has a default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const KindDescriptor kDescriptors[] = {
    {.kind = KIND_NONE, .traits = kNoTraits},
    {
        .kind = KIND_ZIP,
        .traits = kZipTraits,
        .display_name = "ZIP",
        .extensions = kZipExtensions,
        .creatable = true,
        .programs = {.role = ProgramRole::Zip, .read_key = "pkunzip", .write_key = "pkzip"},
        .built_in = {.extract = true, .test = true, .write = true},
        .read_directory = ReadZipDirectory,
        .content_test = ZipContent,
        .content_rank = 2,
    },
    {
        .kind = KIND_LZH,
        .traits = kLzhTraits,
        .display_name = "LZH",
        .extensions = kLzhExtensions,
        .creatable = true,
        .programs =
            {.role = ProgramRole::Lha, .read_key = "lha", .write_key = "lha", .label = "LHA", .gated = true},
        // Read by our own decoders unless the user configured a program.
        .built_in = {.extract = true, .test = true},
        .read_directory = ReadLzhDirectory,
        .content_test = LzhContent,
        .content_rank = 6,
    },
    {
        .kind = KIND_ARJ,
        .traits = kArjTraits,
        .display_name = "ARJ",
        .extensions = kArjExtensions,
        .creatable = true,
        .programs =
            {.role = ProgramRole::Arj, .read_key = "arj", .write_key = "arj", .label = "ARJ", .gated = true},
        // Read by our own decoders unless the user configured a program.
        .built_in = {.extract = true, .test = true},
        .read_directory = ReadArjDirectory,
        .content_test = ArjContent,
        .content_rank = 5,
    },
    {
        .kind = KIND_ARC,
        .traits = kArcTraits,
        .display_name = "ARC",
        .extensions = kArcExtensions,
        .programs =
            {.role = ProgramRole::Arc, .read_key = "arc", .label_text = kTextArcProgram, .gated = true},
        // Read by our own decoders unless the user configured a program.
        .built_in = {.extract = true, .test = true},
        .read_directory = ReadArcDirectory,
    },
    {
        .kind = KIND_TAR,
        .traits = kTarTraits,
        .display_name = "TAR",
        .extensions = kTarExtensions,
        .built_in = {.extract = true, .test = true},
        .read_directory = ReadTarDirectory,
        .content_test = TarContent,
        .content_rank = 1,
    },
    {
        .kind = KIND_GZIP,
        .traits = kGzipTraits,
        .display_name = "gzip",
        .single_member = true,
        .built_in = {.extract = true, .test = true},
        .read_directory = ReadGzipDirectory,
        .content_test = GzipContent,
        .content_rank = 3,
    },
    {
        .kind = KIND_MSCOMPRESS,
        .traits = kMsCompressTraits,
        .display_name = "Compress",
        .single_member = true,
        .built_in = {.extract = true, .test = true},
        .read_directory = ReadMsCompressDirectory,
        .content_test = MsCompressContent,
        .content_rank = 4,
    },
};
#pragma GCC diagnostic pop
constexpr std::size_t kKindCount = std::size(kDescriptors);
static_assert(kKindCount == KIND_MSCOMPRESS + 1, "one descriptor per kind, in kind order");

// The kinds with a content test, in the order the tests run.
struct ContentOrder {
    std::array<const KindDescriptor*, kKindCount> kinds{};
    std::size_t count = 0;
};

ContentOrder MakeContentOrder() {
    ContentOrder order;
    for (const KindDescriptor& d : AllKinds())
        if (d.content_test) order.kinds[order.count++] = &d;
    std::sort(order.kinds.begin(), order.kinds.begin() + static_cast<std::ptrdiff_t>(order.count),
              [](const KindDescriptor* a, const KindDescriptor* b) {
                  return a->content_rank < b->content_rank;
              });
    return order;
}

}  // namespace

const KindDescriptor& DescriptorOf(ArchiveKind kind) {
    const int k = static_cast<int>(kind);
    if (k < 0 || static_cast<std::size_t>(k) >= kKindCount) InternalError("kinds", __LINE__);
    return kDescriptors[k];
}

const KindTraits& TraitsOf(ArchiveKind kind) { return DescriptorOf(kind).traits; }

std::span<const KindDescriptor> AllKinds() {
    return std::span<const KindDescriptor>(kDescriptors).subspan(1);
}

ArchiveKind KindOfExtension(std::string_view extension) {
    if (extension.empty()) return KIND_NONE;
    for (const KindDescriptor& d : AllKinds())
        for (std::string_view e : d.extensions)
            if (EqualsNoCase(e, extension)) return d.kind;
    return KIND_NONE;
}

ArchiveKind KindOfContent(File& file, std::int64_t length) {
    static const ContentOrder order = MakeContentOrder();
    for (std::size_t i = 0; i < order.count; ++i)
        if (order.kinds[i]->content_test(file, length)) return order.kinds[i]->kind;
    return KIND_NONE;
}

ArchiveKind CreatableKind(int value) {
    if (value <= KIND_NONE || static_cast<std::size_t>(value) >= kKindCount) return KIND_NONE;
    const KindDescriptor& d = kDescriptors[value];
    return d.creatable ? d.kind : KIND_NONE;
}

bool OwnDecodersServe(const KindDescriptor& d) {
    return d.programs.gated && d.built_in.extract && ProgramLocation(d.programs.read_key).empty();
}

std::string ProgramLabel(const KindDescriptor& d) {
    return d.programs.label_text ? LoadText(d.programs.label_text) : std::string(d.programs.label);
}

std::string_view NewArchiveExtension(ArchiveKind kind) {
    const KindDescriptor& d = DescriptorOf(kind);
    return d.creatable && !d.extensions.empty() ? d.extensions.front() : std::string_view{};
}

}  // namespace orvane

// One descriptor per archive kind: everything the program knows about a
// kind in one row. The rest of the program asks the descriptor instead of
// switching on the kind, so a new kind is one new row (and its reader).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/list.h"
#include "platform/files.h"

namespace orvane {

// The family of external archiver a kind is handled by when the built-in
// engines cannot or may not do the job. The command builders and exit-code
// tables of a family are found by this role (operations/archivers).
enum class ProgramRole : int {
    None = 0,  // the built-in engines are the only way
    Zip,       // PKZIP and PKUNZIP
    Lha,
    Arj,
    // One of the ARC extraction programs. Last: tables are sized by it.
    Arc,
};

// The external programs of one kind. Keys are those of the [Programs]
// section of the settings (ProgramLocation in settings.h reads them).
struct ExternalPrograms {
    ProgramRole role = ProgramRole::None;
    std::string_view read_key;   // extracts, tests, views; empty: none
    std::string_view write_key;  // adds and deletes; empty: the kind is never written by a program
    // The name of the program in messages; when `label_text` is not 0 the
    // name comes from that text of the message table instead (ARC has
    // several programs, named by one text).
    std::string_view label;
    int label_text = 0;
    // The program is a precondition of the kind's operations: the main
    // window's program gate refuses them while it is not configured, apart
    // from those our own decoders do (see OwnDecodersServe).
    bool gated = false;
};

// Which operations the built-in code does for the kind. Listing always is
// (every kind has its own directory reader); the others are by the engines.
struct BuiltInOperations {
    bool extract = false;  // the unzip engine (extraction and the view)
    bool test = false;     // the unzip engine in test mode
    bool write = false;    // the zip engine (add, freshen, update, move, delete)
};

// The content test of a kind: whether the open file (of `length` bytes,
// more than 0) is of this kind. Each test positions the file itself.
using ContentTest = bool (*)(File& file, std::int64_t length);
using DirectoryReader = bool (*)(File& file);

struct KindDescriptor {
    ArchiveKind kind = KIND_NONE;
    KindTraits traits{};
    // Shown to the user: information caption, program gate.
    std::string_view display_name;
    // Extensions that decide the kind without a look at the content,
    // compared without case. The first is also the extension of a new
    // archive of the kind.
    std::span<const std::string_view> extensions;
    // A new archive of this kind can be made: offered as the default type
    // and by the archive-type question.
    bool creatable = false;
    // The archive holds exactly one member (gzip, compress, Microsoft compress).
    bool single_member = false;
    ExternalPrograms programs;
    BuiltInOperations built_in;
    DirectoryReader read_directory = nullptr;
    // Null: the kind is recognised by its extension only.
    ContentTest content_test = nullptr;
    // Content tests run in ascending rank (the first that succeeds decides);
    // the order matters because some formats can hold another's signature.
    int content_rank = 0;
};

// The descriptor of a kind; KIND_NONE has an empty one. A value outside
// the enumeration is an internal error.
const KindDescriptor& DescriptorOf(ArchiveKind kind);

// Every real kind (KIND_NONE excluded), in kind order.
std::span<const KindDescriptor> AllKinds();

// The kind that claims an extension (without the dot, any case), or
// KIND_NONE when none does.
ArchiveKind KindOfExtension(std::string_view extension);

// The kind decided by content: the content tests in rank order; KIND_NONE
// when none succeeds.
ArchiveKind KindOfContent(File& file, std::int64_t length);

// The kind a default-type setting names (0 none, 1 ZIP, 2 LZH, 3 ARJ: the
// setting stores the kind's value); KIND_NONE for anything not creatable.
ArchiveKind CreatableKind(int value);

// The name of a kind's external program in messages ("LHA", "ARJ", the
// ARC text); empty for a kind whose programs have no label (ZIP).
std::string ProgramLabel(const KindDescriptor& d);

// Whether our own decoders read a gated kind (LZH, ARJ, ARC) now: when the
// user configured no program for reading it. A configured program keeps
// its route, so what worked with it before goes on working the same way.
bool OwnDecodersServe(const KindDescriptor& d);

// The extension given to a new archive of a creatable kind, lower case
// ("zip"); empty for a kind that cannot be made.
std::string_view NewArchiveExtension(ArchiveKind kind);

}  // namespace orvane

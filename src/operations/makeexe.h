// Make .EXE File: the open ZIP, LZH or ARJ archive as a self-extracting
// program beside it. ZIP: the configured maker, or, when the configured
// "Make EXE" program is Info-ZIP's unzipsfx stub, the stub and the archive
// joined here with the offsets moved (engine/zip/zip_adjust); LZH: LHA's
// "s" command; ARJ: arj's self-extractor command on a copy of the archive
// (arj turns the archive it is given into the program). The archive itself
// is never changed.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui.h"

namespace orvane {

// The self-extractor's path: the archive's with its extension replaced by
// "exe" ("EXE" when the extension was written in capitals; appended when
// there was none).
std::string SelfExtractorName(std::string_view archivePath);

// A Make EXE location that names the unzipsfx stub (any directory, any
// extension): the program joins it to the archive itself.
bool IsSelfExtractorStub(std::string_view location);

// The command texts of the LHA and ARJ self-extractors. `archive` is put
// in as the program needs names; LHA gets "/x1 " when members lie in
// directories.
std::string LhaSelfExtractCommand(std::string_view lha, std::string_view archive, bool subdirectories);
std::string ArjSelfExtractCommand(std::string_view arj, std::string_view archiveCopy);

// The stub followed by the archive, written to `target` (a file beside it
// made exclusively and renamed into place; an existing target only when
// `replace`). The messages of a failure are shown; true on success.
bool WriteZipSelfExtractor(std::string_view stub, std::string_view archive, std::string_view target, bool replace,
                           Owner owner = nullptr);

// The command on the open archive.
void MakeExeCommand(Owner owner = nullptr);
void RegisterMakeExeOperation();

}  // namespace orvane

// The directory readers of the ARJ, LZH, ARC, TAR, gzip/compress and
// Microsoft-compress kinds. ReadDirectory calls the reader of the open
// archive's kind with the archive opened for reading. Each reader fills the
// entry list through ReadMembers (list.h: ClearEntries, AddEntry per
// member, FinishEntries) and returns true; on a damaged or unreadable
// archive it shows one message, closes the archive and returns false.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/namedlg.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace orvane {

// Help topic of the directory readers' messages.
constexpr int kReaderHelpTopic = 60;

bool ReadArjDirectory(File& file);
bool ReadLzhDirectory(File& file);
bool ReadArcDirectory(File& file);
bool ReadTarDirectory(File& file);
bool ReadGzipDirectory(File& file);
bool ReadMsCompressDirectory(File& file);

// The name and expanded size of a Microsoft-compress file. `archivePath`
// names the file (the SZDD name is made from it). With `size` null nothing
// is asked and nothing is shown; with `size` given, an SZDD file that does
// not record its last name character asks the name question, and a KWAJ
// header that cannot be read shows message 616. A size the header does not
// record comes back as 0xFFFFFFFF.
bool ReadMsCompressHeader(File& file, std::string_view archivePath, std::string& name,
                          std::uint64_t* size);

// A TAR inside a gzip or compress file (the offer is an operation,
// operations/open_gztar.h). TarMemberToOffer: the stored name of the open
// archive's member when the archive is a gzip or compress file whose one
// member is a TAR file. OpenTemporaryTar: opens the TAR decompressed to
// `tarPath` inside the private `directory` in place of the compressed file
// (not added to the recent list) and marks it temporary; on failure the
// reader's message has been shown and the file and directory are gone.
std::optional<std::string> TarMemberToOffer();
bool OpenTemporaryTar(const std::string& directory, const std::string& tarPath);

// Deletes the temporary TAR of the open archive, if there is one, with its
// private directory, and returns to the compressed file's directory.
// CloseArchive calls it before it forgets the path.
void RemoveTemporaryTar();

}  // namespace orvane

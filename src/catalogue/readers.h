// The directory readers, one per archive kind. Each reads the open archive
// file into the entry list through ReadMembers (catalogue/list.h); on false
// the message has been shown and the archive closed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/ui.h"

namespace orvane {

bool ReadZipDirectory(File& file);
bool ReadLzhDirectory(File& file);
bool ReadArjDirectory(File& file);
bool ReadArcDirectory(File& file);
bool ReadTarDirectory(File& file);
bool ReadGzipDirectory(File& file);
bool ReadMsCompressDirectory(File& file);

// Help topic of the messages of the ARJ, LZH, ARC, TAR, gzip and
// Microsoft-compress readers.
constexpr int kReaderHelpTopic = 60;

// The name and expanded size of a Microsoft-compress file. `archivePath`
// names the file (the SZDD name is made from it). With `size` null nothing
// is asked and nothing is shown; with `size` given, an SZDD file that does
// not record its last name character asks the name question, and a KWAJ
// header that cannot be read shows message 616. A size the header does not
// record comes back as 0xFFFFFFFF.
bool ReadMsCompressHeader(File& file, std::string_view archivePath, std::string& name,
                          std::uint32_t* size);

// The name question (dialog 1700): "Archive does not contain full
// &filename information.  Please modify filename if necessary:". The
// dialog shows `name` in its edit field (control 1702, at most 261
// characters) with the caret at the end, accepts OK only with a non-empty
// name and writes the name back. Result 1 is OK, 2 Cancel; help topic 172.
struct NameQuestionState : DialogState {
    static constexpr int kDialog = 1700;
    static constexpr int kEditControl = 1702;
    static constexpr int kHelpTopic = 172;
    std::string name;
};

// Asks the name question with `proposal`; the name given, or empty on Cancel.
std::string AskMemberName(std::string_view proposal, Owner owner);

// After an archive was opened: when it is a gzip or compress file whose one
// member is a TAR file, offers to decompress it into a private temporary
// directory and open it in its place. True when the TAR was opened; the
// TAR is deleted when the archive is closed (CloseArchive).
bool OfferTarInsideGzip();

}  // namespace orvane

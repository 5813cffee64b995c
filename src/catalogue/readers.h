// The directory readers of the ARJ, LZH, ARC, TAR, gzip/compress and
// Microsoft-compress kinds. ReadDirectory calls the reader of the open
// archive's kind with the archive opened for reading. Each reader fills the
// entry list through ReadMembers (list.h: ClearEntries, AddEntry per
// member, FinishEntries) and returns true; on a damaged or unreadable
// archive it shows one message, closes the archive and returns false.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
                          std::uint32_t* size);

// The name question (dialog 1700): "Archive does not contain full
// &filename information.  Please modify filename if necessary:". The
// dialog shows `name` in its edit field (control 1702, at most NAME_MAX
// bytes) with the caret at the end, accepts OK only with a non-empty name
// and writes the name back.
// Result 1 is OK, 2 Cancel; help topic 172.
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
// directory and open it in its place. True when the TAR was opened.
bool OfferTarInsideGzip();

// Deletes the temporary TAR of the open archive, if there is one, with its
// private directory, and returns to the compressed file's directory.
// CloseArchive calls it before it forgets the path.
void RemoveTemporaryTar();

}  // namespace orvane

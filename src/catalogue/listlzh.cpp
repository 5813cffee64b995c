// LZH (LHA) directory reader.
//
// Members follow each other, each a header and its data; there is no
// central directory and no end record beyond a zero byte (or an old 0x1A,
// or the end of the file). The headers of all four levels are read by
// formats/lzh_header; this file walks them through the open archive and
// fills the entry list. A walk that cannot go on to the archive's end (a
// damaged header, a file cut short) keeps the members read before it and
// says so: a list that silently stops after 12 of 29 members would look
// whole.
#include "catalogue/listlzh.h"

#include <algorithm>
#include <limits>

#include "catalogue/detect.h"
#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "formats/lzh_header.h"
#include "platform/msgbox.h"
#include "platform/texts.h"

namespace orvane {

namespace {

// "The archive %s is damaged: the member header at offset %s cannot be
// read..." and the two "cut short" forms.
constexpr int kTextDamagedHeader = 651;
constexpr int kTextEndsInMember = 652;
constexpr int kTextEndsInHeader = 653;

// The archive's bytes from the current position on, read to the full
// length asked unless the file ends.
std::size_t ReadOn(File& file, std::span<std::uint8_t> buf) {
    std::size_t done = 0;
    while (done < buf.size()) {
        std::ptrdiff_t got = file.read(buf.subspan(done));
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

LzhRead ReadLzhHeader(File& file, std::uint64_t offset, LzhHeader& h) {
    if (!file.seek(offset)) return LzhRead::End;
    LzhHeaderFields f;
    switch (ReadLzhHeaderFields([&file](std::span<std::uint8_t> buf) { return ReadOn(file, buf); }, f)) {
    case LzhHeaderRead::Member: break;
    case LzhHeaderRead::End: return LzhRead::End;
    case LzhHeaderRead::Truncated: return LzhRead::Truncated;
    case LzhHeaderRead::Damaged: return LzhRead::Damaged;
    }
    h = LzhHeader{};
    std::copy(std::begin(f.method), std::end(f.method), h.method);
    h.level = f.level;
    h.packed = f.packed;
    h.size = f.size;
    h.dosDateTime = f.unixTime ? UnixToDosTime(f.time) : f.time;
    // The header and the data: past the largest offset they say "beyond the
    // end of the file", whatever the file's size.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t afterHeader = offset + f.headerBytes;
    h.next = f.packed > limit - afterHeader ? limit : afterHeader + f.packed;
    h.path = LzhPathText(f);
    return LzhRead::Member;
}

LzhWalkResult WalkLzh(File& file, const MemberFn& onMember) {
    LzhWalkResult result;
    std::optional<std::uint64_t> start = LocateLzhHeader(file);
    if (!start) return result;
    const std::int64_t length = file.size();
    const std::uint64_t fileSize = length < 0 ? 0 : static_cast<std::uint64_t>(length);
    LzhHeader h;
    for (std::uint64_t at = *start;; at = h.next) {
        switch (ReadLzhHeader(file, at, h)) {
        case LzhRead::Member: break;
        case LzhRead::End: result.outcome = LzhWalk::Complete; return result;
        case LzhRead::Truncated:
            result.outcome = LzhWalk::CutShort;
            result.stopAt = at;
            return result;
        case LzhRead::Damaged:
            result.outcome = LzhWalk::DamagedHeader;
            result.stopAt = at;
            return result;
        }
        ListedMember m;
        m.path = h.path;
        m.dosDateTime = h.dosDateTime;
        m.size = EntrySize(h.size);
        m.packed = EntrySize(h.packed);
        m.method = h.method;   // the header's own id, "-lh5-"
        onMember(m);
        ++result.members;
        if (h.next > fileSize) {
            result.outcome = LzhWalk::CutShort;
            result.stopAt = at;
            result.inData = true;
            result.cutMember = std::move(h.path);
            return result;
        }
    }
}

bool ReadLzhDirectory(File& file) {
    return ReadMembers([&file] {
        LzhWalkResult walk = WalkLzh(file, [](const ListedMember& m) {
            AddEntry(m.path, false, m.dosDateTime, m.size, m.packed, m.method);
        });
        const std::string_view archive = Open().display_path;
        const std::string offset = std::to_string(walk.stopAt);
        const std::string count = std::to_string(walk.members);
        switch (walk.outcome) {
        case LzhWalk::Complete: return true;
        case LzhWalk::NotFound:
            // Not an LZH archive at all: say so rather than close without a word.
            ShowFormatted(kReaderHelpTopic, nullptr, MsgIcon::Error, MsgButtons::Ok, 307, {archive});
            CloseArchive();
            return false;
        // The members before the fault stay listed: they are what the
        // archive still holds, and the message says that the list is not whole.
        case LzhWalk::DamagedHeader:
            ShowFormatted(kReaderHelpTopic, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextDamagedHeader,
                          {archive, std::string_view(offset), std::string_view(count)});
            return true;
        case LzhWalk::CutShort:
            if (walk.inData)
                ShowFormatted(kReaderHelpTopic, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextEndsInMember,
                              {archive, std::string_view(walk.cutMember)});
            else
                ShowFormatted(kReaderHelpTopic, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextEndsInHeader,
                              {archive, std::string_view(offset), std::string_view(count)});
            return true;
        }
        return true;
    });
}

}  // namespace orvane

#include "platform/progkind.h"

#include "platform/files.h"
#include "platform/misc.h"

namespace orvane {

ProgramHeader ReadProgramHeaderOf(std::string_view path) {
    File f = File::Open(path);
    const std::int64_t size = f ? f.size() : -1;
    if (size < 0) return ProgramHeader{};   // CannotOpen
    return ReadProgramHeader(static_cast<std::uint64_t>(size),
                             [&f](std::uint64_t offset, std::span<std::uint8_t> out) {
                                 return f.seek(offset) && f.readExact(out);
                             });
}

bool IsWindowsProgram(std::string_view name) {
    const Located found = LocateProgram(name);
    return found.ok() && ReadProgramHeaderOf(found.path).isWindows3Program();
}

bool IsWin32Program(std::string_view path) { return ReadProgramHeaderOf(path).isNative(); }

bool HasNewHeader(std::string_view path) { return ReadProgramHeaderOf(path).ok(); }

bool WantsDosTreatment(std::string_view path) {
    const ProgramFormat f = ReadProgramHeaderOf(path).format;
    return f == ProgramFormat::Dos || f == ProgramFormat::Ne;
}

}  // namespace orvane

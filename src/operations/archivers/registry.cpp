// The archiver registry: one slot per program role.
#include <array>

#include "operations/archivers/archiver.h"
#include "operations/archivers/families.h"

namespace orvane {
namespace {

// The size follows from Arc having the highest role number: a role added after it would fail the
// range checks below until this line names the new last one.
constexpr std::size_t kRoles = static_cast<std::size_t>(ProgramRole::Arc) + 1;

std::array<std::unique_ptr<ArchiverBackend>, kRoles>& Slots() {
    static std::array<std::unique_ptr<ArchiverBackend>, kRoles> slots;
    return slots;
}

std::size_t SlotOf(ProgramRole role) { return static_cast<std::size_t>(role); }

}  // namespace

bool RegisterArchiver(std::unique_ptr<ArchiverBackend> backend) {
    if (!backend) return false;
    const ProgramRole role = backend->role();
    if (role == ProgramRole::None || SlotOf(role) >= kRoles) return false;
    // A second backend for the same role replaces the first and destroys it, so a pointer obtained
    // earlier from ArchiverForRole then dangles.
    Slots()[SlotOf(role)] = std::move(backend);
    return true;
}

const ArchiverBackend* ArchiverForRole(ProgramRole role) {
    if (role == ProgramRole::None || SlotOf(role) >= kRoles) return nullptr;
    // The slot keeps ownership; the result is null while nothing is registered for the role.
    return Slots()[SlotOf(role)].get();
}

const ArchiverBackend* ArchiverForKind(ArchiveKind kind) {
    return ArchiverForRole(DescriptorOf(kind).programs.role);
}

void ClearArchivers() {
    for (auto& slot : Slots()) slot.reset();
}

void RegisterStandardArchivers() {
    RegisterArchiver(MakePkzipArchiver());
    RegisterArchiver(MakeLhaArchiver());
    RegisterArchiver(MakeArjArchiver());
    RegisterArchiver(MakeArcArchiver());
}

}  // namespace orvane

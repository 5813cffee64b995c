// Volume information: what the program needs to know about the file system
// that holds a path. Paths need not exist: a path is judged by its nearest
// existing ancestor, resolved against the current directory and through
// symbolic links.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One mounted file system, from the kernel's mount table.
struct MountEntry {
    std::string mountPoint;
    std::string fsType;
    std::string source;      // device or pseudo source ("/dev/sdb1", "tmpfs")
    unsigned major = 0, minor = 0;
};

// Where the mount table and sysfs are read from. Tests point these at a
// made-up tree; the program keeps the defaults.
struct VolumeSources {
    std::string mountInfo = "/proc/self/mountinfo";
    std::string sysRoot = "/sys";
};
VolumeSources& Volumes();
void ResetVolumes();

// Every mount, in mount order (a later entry hides an earlier one at the
// same place).
std::vector<MountEntry> ReadMountTable();

// The absolute, link-free form of the path's nearest existing ancestor (the
// path itself when it exists); empty when not even "/" can be resolved.
std::string NearestExistingAncestor(std::string_view path);

// The mount that holds the path.
std::optional<MountEntry> MountOf(std::string_view path);
std::string MountPointOf(std::string_view path);     // "" when unknown
std::string FileSystemType(std::string_view path);   // "ext4", "vfat", ... ; "" when unknown

// The longest file name the volume takes (statvfs f_namemax); 255 when the
// volume does not say.
unsigned long MaxNameLength(std::string_view path);

// The path lies on removable or optical media: the block device behind its
// mount (or a device under it, for mapped or RAID devices) is removable,
// attached by USB, or a CD/DVD; or the file system is one of the optical ones.
bool IsOnRemovableMedia(std::string_view path);

}  // namespace orvane

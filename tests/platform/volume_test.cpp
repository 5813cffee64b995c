#include "platform/volume.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/misc.h"
#include "support/testdata.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteTextFile;

// A made-up machine: a mount table and the sysfs entries of its disks.
//   sda  internal SATA disk, /            (not removable)
//   sdb  card reader, removable           (mounted at media/card, vfat)
//   sdc  USB hard disk, removable flag 0  (mounted at media/usb disk, with a blank)
//   sr0  DVD drive                        (mounted at media/dvd, iso9660)
//   dm-0 encrypted volume on sdb2         (mounted at media/crypt)
//   tmpfs                                 (mounted at media/card/ram: a mount inside a mount)
class Volume : public ::testing::Test {
protected:
    void SetUp() override {
        ResetVolumes();
        base = fs::canonical(tmp.path());
        const fs::path sys = base / "sys";
        const fs::path pci = sys / "devices" / "pci0000:00";
        auto disk = [&](const fs::path& dir, const char* removable) { WriteTextFile(dir / "removable", removable); };
        auto part = [&](const fs::path& dir) { WriteTextFile(dir / "partition", "1"); };
        auto link = [&](const char* majmin, const fs::path& target) {
            fs::create_directories(sys / "dev" / "block");
            fs::create_directory_symlink(target, sys / "dev" / "block" / majmin);
        };
        const fs::path sda = pci / "ata1" / "host0" / "block" / "sda";
        disk(sda, "0");
        part(sda / "sda1");
        link("8:1", sda / "sda1");
        const fs::path sdb = pci / "mmc0" / "block" / "sdb";
        disk(sdb, "1");
        part(sdb / "sdb1");
        part(sdb / "sdb2");
        link("8:17", sdb / "sdb1");
        const fs::path sdc = pci / "usb2" / "2-1" / "host6" / "block" / "sdc";
        disk(sdc, "0");
        part(sdc / "sdc1");
        link("8:33", sdc / "sdc1");
        const fs::path sr0 = pci / "ata2" / "host1" / "block" / "sr0";
        disk(sr0, "1");
        link("11:0", sr0);
        const fs::path dm = sys / "devices" / "virtual" / "block" / "dm-0";
        disk(dm, "0");
        fs::create_directories(dm / "slaves");
        fs::create_directory_symlink(sdb / "sdb2", dm / "slaves" / "sdb2");
        link("254:0", dm);

        for (const char* d : {"media/card/ram", "media/usb disk", "media/dvd", "media/crypt", "media/cardigan"})
            fs::create_directories(base / d);
        const std::string m = (base / "media").string();
        WriteTextFile(base / "mountinfo",
                  "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                  "23 22 0:21 / /proc rw - proc proc rw\n"
                  "40 22 8:17 / " + m + "/card rw,nosuid shared:7 master:1 - vfat /dev/sdb1 rw\n"
                  "41 22 8:33 / " + m + "/usb\\040disk rw - ext4 /dev/sdc1 rw\n"
                  "42 22 11:0 / " + m + "/dvd ro - iso9660 /dev/sr0 ro\n"
                  "43 22 254:0 / " + m + "/crypt rw - ext4 /dev/mapper/luks-1 rw\n"
                  "44 40 0:45 / " + m + "/card/ram rw - tmpfs tmpfs rw\n"
                  "garbage line\n");
        Volumes().mountInfo = (base / "mountinfo").string();
        Volumes().sysRoot = sys.string();
    }
    void TearDown() override { ResetVolumes(); }

    TempDir tmp;
    fs::path base;
};

TEST_F(Volume, MountTableIsParsed) {
    auto table = ReadMountTable();
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table[2].mountPoint, (base / "media" / "card").string());
    EXPECT_EQ(table[2].fsType, "vfat");
    EXPECT_EQ(table[2].source, "/dev/sdb1");
    EXPECT_EQ(table[2].major, 8u);
    EXPECT_EQ(table[2].minor, 17u);
    EXPECT_EQ(table[3].mountPoint, (base / "media" / "usb disk").string()) << "octal escapes are undone";
}

TEST_F(Volume, EachPathBelongsToItsMount) {
    struct Case { const char* path; const char* mount; const char* type; bool removable; };
    const Case cases[] = {
        {"media/card/photo.zip", "media/card", "vfat", true},
        {"media/card/new/dir/not-yet.zip", "media/card", "vfat", true},   // judged by its existing ancestor
        {"media/card/ram/x", "media/card/ram", "tmpfs", false},           // the inner mount wins
        {"media/cardigan/x", "", "ext4", false},                          // a longer name is not inside
        {"media/usb disk/a.zip", "media/usb disk", "ext4", true},         // on the USB bus
        {"media/dvd/setup.zip", "media/dvd", "iso9660", true},
        {"media/crypt/a.zip", "media/crypt", "ext4", true},               // on a removable partition
        {"home.zip", "", "ext4", false},
    };
    for (const Case& c : cases) {
        const fs::path p = base / c.path;
        const std::string mount = *c.mount ? (base / c.mount).string() : std::string("/");
        EXPECT_EQ(MountPointOf(p.string()), mount) << c.path;
        EXPECT_EQ(FileSystemType(p.string()), c.type) << c.path;
        EXPECT_EQ(IsOnRemovableMedia(p.string()), c.removable) << c.path;
        EXPECT_EQ(IsRemovableDrive(p.string()), c.removable) << c.path;
    }
}

TEST_F(Volume, RelativePathsResolveAgainstTheCurrentDirectory) {
    const fs::path before = fs::current_path();
    fs::current_path(base / "media" / "card");
    const bool removable = IsOnRemovableMedia("archive.zip");
    const std::string mount = MountPointOf("sub/archive.zip");
    fs::current_path(before);
    EXPECT_TRUE(removable);
    EXPECT_EQ(mount, (base / "media" / "card").string());
}

TEST(VolumeOnThisMachine, TheRealMountTable) {
    ResetVolumes();
    EXPECT_EQ(MountPointOf("/proc/self/status"), "/proc");
    EXPECT_EQ(FileSystemType("/proc/self/status"), "proc");
    EXPECT_FALSE(IsOnRemovableMedia("/proc/self/status"));
    EXPECT_EQ(MountPointOf("/no/such/path/anywhere"), MountPointOf("/"));
}

TEST(VolumeOnThisMachine, NameLengthOfAMissingPathIsItsAncestors) {
    TempDir tmp;
    const unsigned long here = MaxNameLength(tmp.path().string());
    EXPECT_GE(here, 12u);
    EXPECT_EQ(MaxNameLength((tmp / "no" / "such" / "file.zip").string()), here);
    EXPECT_EQ(NearestExistingAncestor((tmp / "no" / "such").string()), fs::canonical(tmp.path()).string());
}

}  // namespace
}  // namespace orvane

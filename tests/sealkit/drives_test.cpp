/*
 * Tests the removable-drive listing. Each listing case builds a fake sysfs block tree and a
 * mountinfo file in a temporary folder, then compares what removableMounts returns. A table test
 * runs formatDriveList into a 76-byte area followed by guard bytes.
 */
#include "drives.h"
#include "tests/sealkit/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sealkit;

namespace {

class DrivesTest : public TempDirTest {
protected:
    // A block device under <dir>/block with the given removable flag and
    // partitions ("name=major:minor").
    void addDevice(const std::string &name, const std::string &removable, const std::string &dev,
                   const std::vector<std::pair<std::string, std::string>> &parts = {},
                   const std::string &scsiType = "")
    {
        // The layout follows sysfs: <dir>/block/<name> holds the removable and dev files, and
        // device/ always exists so an optional SCSI type file can be written there.
        const auto d = dir_ / "block" / name;
        std::filesystem::create_directories(d / "device");
        writeFile((d / "removable").string(), removable + "\n");
        writeFile((d / "dev").string(), dev + "\n");
        if (!scsiType.empty())
            writeFile((d / "device" / "type").string(), scsiType + "\n");
        for (const auto &p : parts) {
            std::filesystem::create_directories(d / p.first);
            // A partition is a subfolder marked by a partition file holding 1, with its own
            // major:minor in dev.
            writeFile((d / p.first / "partition").string(), "1\n");
            writeFile((d / p.first / "dev").string(), p.second + "\n");
        }
    }
};

} // namespace

TEST_F(DrivesTest, ListsMountsOfRemovableDevicesOnly)
{
    addDevice("sda", "0", "8:0", {{"sda1", "8:1"}});
    addDevice("sdb", "1", "8:16", {{"sdb1", "8:17"}, {"sdb2", "8:18"}});
    addDevice("sdc", "1", "8:32", {}, "5"); // optical
    addDevice("sr0", "1", "11:0");
    addDevice("fd0", "1", "2:0");
    addDevice("mmcblk0", "1", "179:0");
    // Expected outcome line by line: sda1 is not removable, so it is dropped. sdb1 is kept, and
    // sdb2 is kept with \040 decoded to a space. The /sub bind mount and the sr0, sdc and fd0
    // mounts are dropped. mmcblk0 stays. The repeated STICK mount appears once. The btrfs mount on
    // 0:45 is kept through its /dev/sdb1 source, but the nfs source server:/sdb1 is not. The
    // garbage line is skipped.
    writeFile(path("mountinfo"),
              "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
              "30 22 8:17 / /media/u/STICK rw,nosuid shared:5 - vfat /dev/sdb1 rw\n"
              "31 22 8:18 / /media/u/with\\040space rw - exfat /dev/sdb2 rw\n"
              "32 22 8:17 /sub /mnt/bind rw - vfat /dev/sdb1 rw\n"
              "33 22 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n"
              "34 22 8:32 / /mnt/optical ro - udf /dev/sdc ro\n"
              "35 22 2:0 / /mnt/floppy rw - vfat /dev/fd0 rw\n"
              "36 22 179:0 / /mnt/card rw - vfat /dev/mmcblk0 rw\n"
              "37 22 8:17 / /media/u/STICK rw - vfat /dev/sdb1 rw\n"
              "38 22 0:45 / /mnt/btr rw - btrfs /dev/sdb1 rw\n"
              "39 22 0:46 / /mnt/net rw - nfs server:/sdb1 rw\n"
              "garbage line\n");
    const std::vector<std::string> want = {"/media/u/STICK", "/media/u/with space", "/mnt/card",
                                           "/mnt/btr"};
    EXPECT_EQ(removableMounts(path("block"), path("mountinfo")), want);
}

TEST_F(DrivesTest, MissingSystemFilesGiveEmptyList)
{
    // A missing block folder or a missing mountinfo file gives an empty list, not an error.
    EXPECT_TRUE(removableMounts(path("none"), path("none")).empty());
    addDevice("sdb", "1", "8:16");
    EXPECT_TRUE(removableMounts(path("block"), path("none")).empty());
}

TEST(DriveList, KeepsWholeEntriesOnlyAndAlwaysTerminates)
{
    const std::string p74(73, 'x'); // 73 chars + '\n' + zero = 75
    const std::string p75 = "/" + std::string(73, 'y'); // 74 + '\n' + zero = 76: fits exactly
    const std::string p76 = "/" + std::string(74, 'z'); // one byte too long
    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i)
        many.push_back("/" + std::string(1, char('a' + i % 26)));
    // Entries that would not fit whole, empty ones and ones containing a newline are dropped,
    // while later entries that fit are kept. For example, after /first\n (7 bytes), p74 needs 74
    // more bytes plus the terminator, so 82 > 76; /last\n still fits. The 30-entry case stops
    // after kMaxDrives entries.
    const struct {
        std::vector<std::string> in;
        std::string out;
    } cases[] = {
        {{}, ""},
        {{"/media/a", "/media/b"}, "/media/a\n/media/b\n"},
        {{p75}, p75 + "\n"},
        {{p76, "/m"}, "/m\n"},
        {{"/first", p74, "/last"}, "/first\n/last\n"},
        {{"/a\nb", "", "/c"}, "/c\n"},
        {many, [&] {
             std::string s;
             for (std::size_t i = 0; i < kMaxDrives; ++i)
                 s += many[i] + "\n";
             return s;
         }()},
    };
    for (const auto &c : cases) {
        // The 8 bytes past the 76 handed over are filled with 0x7F and must stay untouched.
        char out[76 + 8];
        std::memset(out, 0x7F, sizeof out);
        formatDriveList(c.in, out, 76);
        EXPECT_EQ(std::string(out), c.out);
        for (std::size_t i = 76; i < sizeof out; ++i)
            ASSERT_EQ(out[i], 0x7F);
    }
}

/*
 * Checks the readers of the kernel's mount table and of fstab text, and the decision whether a
 * mount concerns a folder. The tables are passed in as text, so the machine's own mounts play no
 * part. A line that cannot be used is dropped, and the others still give their results in the
 * order of the text.
 */
#include "platform/MountTable.h"

#include <gtest/gtest.h>

using platform::MountPoints;

TEST(MountTable, ReadsMountPointsFromTheKernelsTable)
{
    // The kernel writes a space in a path as a backslash and 040, its octal code; the second
    // backslash belongs to the C++ literal.
    const char* text =
        "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
        "41 22 8:17 / /media/ann/My\\040Card rw,nosuid shared:30 - vfat /dev/sdb1 rw\n"
        "42 22 0:40 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "garbage\n"
        "\n";
    EXPECT_EQ(platform::parseMountInfo(text), (MountPoints{"/", "/media/ann/My Card", "/run/user/1000"}));
}

TEST(MountTable, ReadsConfiguredTargetsWithoutSwapOrComments)
{
    // The last line starts with blanks and parts its fields with tabs, which count as separators
    // too.
    const char* text =
        "# <file system> <mount point> <type>\n"
        "UUID=1234 / ext4 defaults 0 1\n"
        "UUID=5678 none swap sw 0 0\n"
        "/dev/sdb1 /mnt/card vfat noauto,user 0 0\n"
        "  LABEL=x\t/srv/photos\text4 defaults 0 2\n";
    EXPECT_EQ(platform::parseFstabTargets(text), (MountPoints{"/", "/mnt/card", "/srv/photos"}));
}

TEST(MountTable, AMountMattersToFoldersItHoldsOrThatHoldIt)
{
    EXPECT_TRUE(platform::mountTouches("/media/card", "/media/card/DCIM"));
    EXPECT_TRUE(platform::mountTouches("/media/card", "/media/card"));
    EXPECT_TRUE(platform::mountTouches("/media/card/", "/media/card/DCIM"));
    EXPECT_TRUE(platform::mountTouches("/home/ann/Photos/nas", "/home/ann/Photos"));
    // Names are compared whole: card2 begins with the letters of card but is a different folder.
    EXPECT_FALSE(platform::mountTouches("/media/card2", "/media/card/DCIM"));
    EXPECT_FALSE(platform::mountTouches("/media/other", "/media/card"));
}

TEST(MountTable, EntriesNameTheDeviceTypeAndSourceAfterTheOptionalFields)
{
    // The number of optional fields varies, two in the first line and none in the second, so the
    // type and source are found after the lone dash. The third line has no dash and gives no
    // entry.
    const auto entries = platform::parseMountEntries(
        "36 35 8:17 / /media/ann/EOS\\040DIGITAL rw,nosuid shared:1 master:2 - vfat /dev/sdb1 rw,uid=1000\n"
        "40 35 0:52 / /mnt/nas rw - nfs4 nas:/photos rw\n"
        "41 35 0:53 / /broken rw vfat\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].deviceMajor, 8u);
    EXPECT_EQ(entries[0].deviceMinor, 17u);
    EXPECT_EQ(entries[0].point, "/media/ann/EOS DIGITAL");
    EXPECT_EQ(entries[0].fileSystem, "vfat");
    EXPECT_EQ(entries[0].source, "/dev/sdb1");
    EXPECT_EQ(entries[1].fileSystem, "nfs4");
    EXPECT_EQ(entries[1].source, "nas:/photos");
}

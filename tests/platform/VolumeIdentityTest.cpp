/*
 * Stamps file-system signatures, serials and labels into zeroed buffers and checks the id and name
 * that identityFromSuperblock reads back. A table pairs each hand-built image with its expected
 * result, including images that must give no identity. A second test asks for the identity of a
 * path that does not exist.
 */
#include "platform/VolumeIdentity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Replaces as many bytes as it writes, so later offsets stay valid as long as the text ends inside
// the buffer.
void put(std::string& bytes, std::size_t offset, std::string_view text) { bytes.replace(offset, text.size(), text); }

// The lowest byte goes first: 0xAA55 at 510 stores 0x55 there and 0xAA at 511.
void putLittleEndian(std::string& bytes, std::size_t offset, std::uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string bootSector()
{
    std::string bytes(2048, '\0');
    putLittleEndian(bytes, 510, 0xAA55, 2);
    return bytes;
}

} // namespace

TEST(VolumeIdentity, ReadsTheSerialsAndLabelsOfCardAndDiskLayouts)
{
    std::string fat32 = bootSector();
    put(fat32, 0x52, "FAT32   ");
    fat32[0x42] = 0x29;
    putLittleEndian(fat32, 0x43, 0x6A1F33C0, 4);
    put(fat32, 0x47, "EOS_DIGITAL");

    std::string fat16 = bootSector();
    put(fat16, 0x36, "FAT16   ");
    fat16[0x26] = 0x29;
    putLittleEndian(fat16, 0x27, 0x0000ABCD, 4);
    put(fat16, 0x2B, "NO NAME    ");

    std::string exfat = bootSector();
    put(exfat, 3, "EXFAT   ");
    putLittleEndian(exfat, 100, 0x12345678, 4);

    // An ext superblock starts 1024 bytes into the volume, so the offsets here are added to 1024.
    std::string ext4(2048, '\0');
    putLittleEndian(ext4, 1024 + 0x38, 0xEF53, 2);
    // Sixteen different bytes, so a swapped byte or group would show in the expected id.
    for (int i = 0; i < 16; ++i)
        ext4[1024 + 0x68 + i] = static_cast<char>(0x10 + i);
    put(ext4, 1024 + 0x78, "Photos");

    std::string unknown = bootSector();
    put(unknown, 3, "MSDOS5.0");

    struct Case {
        const char* name;
        std::string bytes;
        std::optional<platform::VolumeIdentity> expected;
        std::string expectedName;
    };
    const Case cases[] = {
        {"FAT32 card", fat32, platform::VolumeIdentity{"uuid:6A1F-33C0", {}}, "EOS_DIGITAL"},
        {"FAT16 without a label", fat16, platform::VolumeIdentity{"uuid:0000-ABCD", {}}, ""},
        {"exFAT card", exfat, platform::VolumeIdentity{"uuid:1234-5678", {}}, ""},
        {"ext4 disk", ext4, platform::VolumeIdentity{"uuid:10111213-1415-1617-1819-1a1b1c1d1e1f", {}}, "Photos"},
        {"a boot sector of no known layout", unknown, std::nullopt, ""},
        {"too short", std::string(100, '\0'), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto identity = platform::identityFromSuperblock(c.bytes);
        // Stops the test on a mismatch, because the checks below dereference both optionals.
        ASSERT_EQ(identity.has_value(), c.expected.has_value());
        if (!identity)
            continue;
        EXPECT_EQ(identity->id, c.expected->id);
        // The name is compared with expectedName, since the identities in the table leave their
        // second member empty.
        EXPECT_EQ(identity->name, c.expectedName);
    }
}

TEST(VolumeIdentity, AMissingPathHasNone)
{
    EXPECT_FALSE(platform::volumeIdentityOf("/nonexistent/vellomarine/folder"));
}

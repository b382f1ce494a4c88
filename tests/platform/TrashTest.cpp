// Moving files into the freedesktop Trash: where a file goes, the record a file manager puts it
// back from, and the cause the user reads when it cannot go.
#include "platform/Trash.h"

#include "support/BindMount.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::BindMount;
using testing_support::readText;
using testing_support::TempFolder;
using testing_support::writeText;

TEST(Trash, AFileGoesToTheHomeTrashWithARecordAndATakenNameGetsANumber)
{
    TempFolder temp;
    // Neither folder of this path exists yet, so the move has to make them.
    const fs::path trash = temp / "data" / "Trash";
    const fs::path photo = temp / "photos" / "summer day.jpg";
    writeText(photo, "first");

    const auto moved = platform::moveToTrash(photo, trash);
    ASSERT_TRUE(moved.has_value()) << moved.error();
    EXPECT_EQ(*moved, trash / "files" / "summer day.jpg");
    EXPECT_FALSE(fs::exists(photo));
    EXPECT_EQ(readText(*moved), "first");
    // The record bears the name of the trashed file plus .trashinfo, and lies in info beside
    // files.
    const std::string record = readText(trash / "info" / "summer day.jpg.trashinfo");
    // The space is written as %20, and the folder is made canonical because the temporary path may
    // lead through a link. Only the start is compared, as the deletion date changes with each run.
    EXPECT_TRUE(record.starts_with("[Trash Info]\nPath=" + (fs::canonical(temp.path()) / "photos").native()
                                   + "/summer%20day.jpg\nDeletionDate="))
        << record;
    struct stat facts {};
    ASSERT_EQ(::stat(trash.c_str(), &facts), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: all for the owner,
    // none for others.
    EXPECT_EQ(facts.st_mode & 0777, 0700u) << "only its owner looks into a Trash";

    writeText(photo, "second");
    const auto again = platform::moveToTrash(photo, trash);
    ASSERT_TRUE(again.has_value()) << again.error();
    // The number goes before the extension, so the file keeps its type, and the record below takes
    // the new name as well.
    EXPECT_EQ(*again, trash / "files" / "summer day.2.jpg");
    EXPECT_EQ(readText(*again), "second");
    EXPECT_TRUE(fs::exists(trash / "info" / "summer day.2.jpg.trashinfo"));
    EXPECT_EQ(readText(trash / "files" / "summer day.jpg"), "first") << "nothing in the Trash is replaced";
}

TEST(Trash, EachRefusalNamesItsOwnCause)
{
    TempFolder temp;
    const fs::path photo = temp / "photos" / "a.jpg";

    // Gone before the move.
    EXPECT_EQ(platform::moveToTrash(photo, temp / "Trash").error(), "The file doesn't exist.");

    // A plain file takes the home Trash's place, on the photo's own file system.
    writeText(photo, "x");
    // With a plain file under that name, no folders can be made below it, and the system's reason
    // ends the message.
    writeText(temp / "Trash", "not a folder");
    EXPECT_EQ(platform::moveToTrash(photo, temp / "Trash").error(),
              "The Trash folder “" + (temp / "Trash").native() + "” can't be used: Not a directory.");
    EXPECT_TRUE(fs::exists(photo));
    EXPECT_FALSE(fs::exists(temp / "photos" / "files")) << "never filed away anywhere else";

    // A folder that refuses to let its files go.
    if (::geteuid() != 0) {
        // Taking a file out of a folder needs the right to write to that folder, which is missing
        // here. Root is not bound by these rights and would succeed, hence the condition above.
        fs::permissions(temp / "photos", fs::perms::owner_read | fs::perms::owner_exec);
        const auto refused = platform::moveToTrash(photo, temp / "data" / "Trash");
        // Given back at once, so that the temporary folder can be emptied at the end.
        fs::permissions(temp / "photos", fs::perms::owner_all);
        EXPECT_EQ(refused.error(), "Permission denied");
        EXPECT_TRUE(fs::exists(photo));
    }
}

TEST(Trash, AFileOnAReadOnlyDriveReportsTheDrivesRefusal)
{
    TempFolder temp;
    const fs::path drive = temp / "drive";
    const fs::path photo = drive / "DCIM" / "a.jpg";
    // Written before the mount below makes the folder read-only.
    writeText(photo, "x");
    // The mount turns the folder into a drive of its own, although its files stay on the same
    // disk. It is declared after the temporary folder and so is destroyed before it.
    BindMount mount(drive, BindMount::Access::readOnly);
    if (!mount.active())
        GTEST_SKIP() << mount.why();

    const auto moved = platform::moveToTrash(photo, temp / "data" / "Trash");
    ASSERT_FALSE(moved.has_value());
    EXPECT_EQ(moved.error(), "Read-only file system")
        << "the drive's own Trash cannot be made, not the home Trash on another device";
    EXPECT_TRUE(fs::exists(photo));
    EXPECT_FALSE(fs::exists(temp / "data" / "Trash" / "info" / "a.jpg.trashinfo")) << "no record left behind";
}

// Whether deleting can succeed is read from the rights of the file's folder and its mount, as
// the system will judge them, for whoever runs: root is refused only by a read-only mount.
TEST(Trash, DeletingAtOnceIsPossibleExactlyWhereTheFolderAllowsIt)
{
    TempFolder temp;
    writeText(temp / "open" / "a.jpg", "x");
    writeText(temp / "locked" / "a.jpg", "x");
    writeText(temp / "drive" / "a.jpg", "x");
    // The target is never created, so the link leads nowhere but is itself an entry that can be
    // deleted.
    fs::create_directory_symlink(temp / "gone", temp / "dangling");
    EXPECT_TRUE(platform::canRemoveAtOnce(temp / "open" / "a.jpg"));
    EXPECT_TRUE(platform::canRemoveAtOnce(temp / "dangling")) << "a link is removed, not what it names";
    EXPECT_FALSE(platform::canRemoveAtOnce(temp / "open" / "b.jpg")) << "nothing there to delete";
    EXPECT_FALSE(platform::canRemoveAtOnce(temp / "gone" / "a.jpg"));
    EXPECT_FALSE(platform::canRemoveAtOnce(""));

    // Without the right to write, the folder can be searched but its entries cannot be removed.
    fs::permissions(temp / "locked", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    const bool rootDeletesAnyway = ::geteuid() == 0;
    // The expected answer depends on who runs the test: false for an ordinary user, true for root,
    // whom folder rights do not stop.
    EXPECT_EQ(platform::canRemoveAtOnce(temp / "locked" / "a.jpg"), rootDeletesAnyway);
    // Must happen before the test ends or skips below, or an ordinary user could not empty this
    // folder.
    fs::permissions(temp / "locked", fs::perms::owner_all, fs::perm_options::replace);

    BindMount mount(temp / "drive", BindMount::Access::readOnly);
    if (!mount.active())
        GTEST_SKIP() << mount.why();
    // A read-only mount refuses root as well, so here the answer is the same for whoever runs the
    // test.
    EXPECT_FALSE(platform::canRemoveAtOnce(temp / "drive" / "a.jpg"));
    std::error_code error;
    // With an error code passed in, remove returns false on failure instead of throwing.
    EXPECT_FALSE(fs::remove(temp / "drive" / "a.jpg", error)) << "the answer matches what deleting does";
}

struct VolumeRow {
    const char* name;
    fs::perms sharedTrash; ///< the administrator's $topdir/.Trash, or none
    const char* expected;  ///< the user's Trash on the drive, relative to it
};

// GoogleTest finds this function through the namespace of VolumeRow, so it has to stay beside the
// type. It prints the row's name where the bytes of the struct would otherwise appear.
void PrintTo(const VolumeRow& row, std::ostream* out) { *out << row.name; }

class VolumeTrash : public ::testing::TestWithParam<VolumeRow> {};

TEST_P(VolumeTrash, AFileOfAnotherDriveGoesToThatDrivesTrash)
{
    TempFolder temp;
    const fs::path drive = temp / "drive";
    const fs::path photo = drive / "DCIM" / "a.jpg";
    writeText(photo, "x");
    const std::string uid = std::to_string(::getuid());
    // The value none means that the drive has no shared Trash, so the folder is made only for the
    // other rows.
    if (GetParam().sharedTrash != fs::perms::none) {
        fs::create_directory(drive / ".Trash");
        // Set in a second step because the process's umask may take rights away from a newly made
        // folder, but does not affect this call.
        fs::permissions(drive / ".Trash", GetParam().sharedTrash);
    }
    // Linux refuses to rename a file from one mount to another even on the same disk, so this
    // folder behaves like another drive towards the home Trash.
    BindMount mount(drive, BindMount::Access::readWrite);
    if (!mount.active())
        GTEST_SKIP() << mount.why();

    const auto moved = platform::moveToTrash(photo, temp / "data" / "Trash");
    ASSERT_TRUE(moved.has_value()) << moved.error();
    // The row gives only the start of the path. For user 1000, ".Trash-" becomes .Trash-1000 at
    // the top of the drive, and ".Trash/" becomes the folder 1000 inside the shared .Trash.
    const fs::path trash = drive / (std::string(GetParam().expected) + uid);
    EXPECT_EQ(*moved, trash / "files" / "a.jpg");
    EXPECT_FALSE(fs::exists(temp / "data" / "Trash" / "files" / "a.jpg"));
    EXPECT_TRUE(readText(trash / "info" / "a.jpg.trashinfo").starts_with("[Trash Info]\nPath=DCIM/a.jpg\n"))
        << "recorded relative to the drive, which may be mounted elsewhere next time";
}

// A shared Trash is used only with the sticky bit, which keeps users from removing each other's
// entries in a folder that all may write to. Without the bit the file goes to the user's own
// .Trash- folder, just as on a drive with no shared Trash. The row names become part of the test
// names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    SharedTrashes, VolumeTrash,
    ::testing::Values(VolumeRow{"NoSharedTrash", fs::perms::none, ".Trash-"},
                      VolumeRow{"StickySharedTrash", fs::perms::all | fs::perms::sticky_bit, ".Trash/"},
                      VolumeRow{"SharedTrashWithoutStickyBit", fs::perms::all, ".Trash-"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

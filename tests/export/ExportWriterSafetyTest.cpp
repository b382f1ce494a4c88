/*
 * Checks that writing an export never damages what is already on disk. Each test builds an
 * ExportJob for a fresh temporary folder, runs writeExport on a small gradient and then inspects
 * both the error and the folder, since a refused or cancelled write must leave existing entries
 * untouched and no temporary file behind. Covered are names already taken, replacing, links, the
 * source as output, cancellation and folders that cannot be written.
 */
#include "export/ExportWriter.h"

#include "ExportTestPixels.h"
#include "WrittenFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using exporting::ExportFormat;
using exporting::ExportJob;
using testing_support::TempFolder;

namespace {

// The path is relative, so the tests must run from a directory where it resolves.
const fs::path kSource = "../shared/testdata/jpeg/pentax_ist_d.jpg";

ExportJob guardedJobFor(const fs::path& output, bool replace = false)
{
    ExportJob job;
    job.source = kSource;
    job.output = output;
    job.format = ExportFormat::jpeg;
    job.replace = replace;
    return job;
}

// Returns nothing on success, so ASSERT_FALSE on the result means that the file was written.
std::optional<core::ExportError> writeError(const ExportJob& job)
{
    const auto result = exporting::writeExport(export_test::gradientPhoto(32, 32), job);
    if (result)
        return std::nullopt;
    return result.error().exportError();
}

} // namespace

TEST(ExportWriterSafety, AnExistingEntryIsNeverReplacedWithoutPermission)
{
    enum class Existing { file, link, danglingLink };
    for (const Existing existing : {Existing::file, Existing::link, Existing::danglingLink}) {
        SCOPED_TRACE(int(existing));
        TempFolder temp;
        testing_support::writeText(temp / "target.txt", "keep me");
        const fs::path output = temp / "photo.jpg";
        // The dangling link has no target, so a check that follows links would see its name as
        // free.
        if (existing == Existing::file)
            testing_support::writeText(output, "keep me");
        else
            fs::create_symlink(existing == Existing::link ? temp / "target.txt" : temp / "gone.txt", output);

        EXPECT_EQ(writeError(guardedJobFor(output)), core::ExportError::writeFailed);
        EXPECT_EQ(testing_support::readText(temp / "target.txt"), "keep me");
        // symlink_status looks at the entry itself. Following the link would hide that it had been
        // replaced by a regular file.
        if (existing == Existing::file)
            EXPECT_EQ(testing_support::readText(output), "keep me");
        else
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(output)));
        // The two entries are target.txt and photo.jpg. Writing through the dangling link would
        // create gone.txt as a third.
        EXPECT_EQ(export_test::folderEntries(temp.path()).size(), 2u); // no temporary file left
    }
}

TEST(ExportWriterSafety, AFileThatAppearsWhileWritingIsKept)
{
    TempFolder temp;
    ExportJob job = guardedJobFor(temp / "photo.jpg");
    // The last cancellation check comes after the pixels are finished and before the file is
    // encoded: another program takes the name right then.
    int checks = 0;
    job.isCancelled = [&] {
        // The callback answers false every time, so the write is not cancelled and must notice the
        // new file itself when it puts its result in place.
        if (++checks == 2)
            testing_support::writeText(job.output, "someone else's");
        return false;
    };
    EXPECT_EQ(writeError(job), core::ExportError::writeFailed);
    EXPECT_EQ(testing_support::readText(job.output), "someone else's");
    EXPECT_EQ(export_test::folderEntries(temp.path()), std::vector<std::string>{"photo.jpg"});
}

TEST(ExportWriterSafety, ReplacingSwapsInTheNewFileButNeverWritesThroughALink)
{
    TempFolder temp;
    const fs::path output = temp / "photo.jpg";
    testing_support::writeText(output, "old export");
    ASSERT_FALSE(writeError(guardedJobFor(output, true)));
    EXPECT_TRUE(export_test::readJpeg(output));
    EXPECT_EQ(export_test::folderEntries(temp.path()), std::vector<std::string>{"photo.jpg"});

    testing_support::writeText(temp / "target.jpg", "keep me");
    fs::create_symlink(temp / "target.jpg", temp / "link.jpg");
    // Permission to replace covers regular files only: the link is refused, and neither it nor its
    // target may change.
    EXPECT_EQ(writeError(guardedJobFor(temp / "link.jpg", true)), core::ExportError::writeFailed);
    EXPECT_EQ(testing_support::readText(temp / "target.jpg"), "keep me");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(temp / "link.jpg")));
}

TEST(ExportWriterSafety, AReplacedFileKeepsItsPermissions)
{
    // The three modes differ, so a new file with one fixed mode cannot pass all of them.
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0604)}) {
        SCOPED_TRACE(int(mode));
        TempFolder temp;
        const fs::path output = temp / "photo.jpg";
        testing_support::writeText(output, "old export");
        fs::permissions(output, mode);
        ASSERT_FALSE(writeError(guardedJobFor(output, true)));
        EXPECT_TRUE(export_test::readJpeg(output));
        EXPECT_EQ(fs::status(output).permissions(), mode);
    }
}

TEST(ExportWriterSafety, TheSourceIsNeverItsOwnOutput)
{
    TempFolder temp;
    fs::copy_file(kSource, temp / "IMG_1.jpg");
    fs::create_symlink(temp / "IMG_1.jpg", temp / "alias.jpg");
    const auto before = testing_support::readText(temp / "IMG_1.jpg");
    // The same file is named directly, through a link and with an extra "." in the path, so
    // comparing path text alone would miss it. Replacing is allowed, so that flag cannot be the
    // reason for the refusal.
    for (const fs::path& output : {temp / "IMG_1.jpg", temp / "alias.jpg", temp / "." / "IMG_1.jpg"}) {
        SCOPED_TRACE(output);
        ExportJob job = guardedJobFor(output, true);
        job.source = temp / "IMG_1.jpg";
        EXPECT_EQ(writeError(job), core::ExportError::writeFailed);
    }
    EXPECT_EQ(testing_support::readText(temp / "IMG_1.jpg"), before);
}

TEST(ExportWriterSafety, CancellationWritesNothing)
{
    for (const int cancelAtCheck : {1, 2}) {
        SCOPED_TRACE(cancelAtCheck);
        TempFolder temp;
        ExportJob job = guardedJobFor(temp / "photo.jpg");
        int checks = 0;
        // Once reached, the cancellation stays on for later checks. Stopping at check 1 and at
        // check 2 covers both points where the writer asks, the second after the pixels are
        // finished.
        job.isCancelled = [&] { return ++checks >= cancelAtCheck; };
        const auto result = exporting::writeExport(export_test::gradientPhoto(32, 32), job);
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().isCancelled());
        EXPECT_TRUE(export_test::folderEntries(temp.path()).empty());
    }
}

TEST(ExportWriterSafety, AnUnwritableFolderFailsCleanly)
{
    // Root ignores the permission bits set below, so the write would succeed and the test would
    // prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TempFolder temp;
    fs::create_directory(temp / "locked");
    // Read and execute still let the owner list and enter the folder, but not create a file in it.
    fs::permissions(temp / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(writeError(guardedJobFor(temp / "locked" / "photo.jpg")), core::ExportError::writeFailed);
    fs::permissions(temp / "locked", fs::perms::owner_all);
    EXPECT_TRUE(export_test::folderEntries(temp / "locked").empty());
}

TEST(ExportWriterSafety, AMissingFolderFailsAsAWriteFailure)
{
    TempFolder temp;
    // The writer is not expected to create the parent folder; it must report the same error as for
    // other failed writes, with a text fit for the user.
    const auto result = exporting::writeExport(export_test::gradientPhoto(32, 32), guardedJobFor(temp / "missing" / "photo.jpg"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().exportError(), core::ExportError::writeFailed);
    EXPECT_EQ(result.error().userText(), "The file couldn't be written.");
}

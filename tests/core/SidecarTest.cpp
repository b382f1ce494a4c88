/*
 * Runs Sidecar against real files in a temporary folder. A write first looks at the file already
 * there: an older version is copied to a backup, a damaged one is set aside, and a newer one makes
 * the write fail. Then the new recipe replaces the file, or the file is deleted when the recipe is
 * a default edit. The tests check both the returned result and what is left on disk, then read
 * edits back singly or by folder. Most use a store that keeps edits beside the photos; some use a
 * separate sandbox root.
 */
#include "core/Sidecar.h"

#include "core/settings/RunMode.h"
#include "support/FifoWatch.h"
#include "support/ListingFault.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using core::Adjustments;
using core::Date;
using core::Sidecar;
using testing_support::readText;
using testing_support::TempFolder;
using testing_support::writeText;
namespace fs = std::filesystem;

namespace {

Adjustments exposureEdit(double exposure)
{
    Adjustments recipe;
    recipe.exposure = exposure;
    return recipe;
}

// Members are initialised in the order they are declared, so m_temp must stay first: the paths
// below are built from it. The store has no sandbox root, which puts its files in the hidden
// folder beside the photos.
class SidecarFiles : public ::testing::Test {
protected:
    TempFolder m_temp;
    fs::path m_photos = m_temp / "Photos";
    fs::path m_photo = m_photos / "IMG_0042.CR3";
    fs::path m_file = m_photos / ".quorvane" / "IMG_0042.CR3.json";
    Sidecar m_sidecar{std::nullopt};

    // The hidden folder is left out on purpose, since some tests check whether a write creates it.
    void SetUp() override { fs::create_directories(m_photos); }
};

} // namespace

TEST_F(SidecarFiles, SavingAnEditCreatesTheHiddenFolderAndASortedFile)
{
    ASSERT_TRUE(m_sidecar.write(exposureEdit(1.5), m_photo, Date{86400}));
    ASSERT_TRUE(fs::exists(m_file));
    EXPECT_EQ(m_sidecar.fileFor(m_photo), m_file);

    // The key order is checked in the raw text because the parsed object sorts its own keys and
    // would hide an unsorted file. The closing quote in the search for "black" keeps it from
    // matching "blackAndWhite".
    const std::string text = readText(m_file);
    const auto object = nlohmann::json::parse(text);
    EXPECT_EQ(object["exposure"], 1.5);
    EXPECT_EQ(object["editedAt"], 86400.0);
    EXPECT_LT(text.find("\"black\""), text.find("\"blackAndWhite\""));
    EXPECT_LT(text.find("\"editedAt\""), text.find("\"exposure\""));
    EXPECT_NE(text.find('\n'), std::string::npos) << "pretty-printed";
    EXPECT_TRUE(fs::is_empty(m_photos / ".quorvane") == false);
}

// The top level being sorted does not prove that nested objects are, so this looks at keys found
// inside a mask.
TEST_F(SidecarFiles, MaskKeysAreSortedToo)
{
    Adjustments recipe;
    recipe.masks.push_back(core::LocalMask{});
    ASSERT_TRUE(m_sidecar.write(recipe, m_photo, Date{1}));
    const std::string text = readText(m_file);
    EXPECT_LT(text.find("\"amount\""), text.find("\"components\""));
}

// A default edit is stored as the absence of a file. With nothing on disk the write succeeds
// without making the folder; with an edit on disk it succeeds by removing it.
TEST_F(SidecarFiles, DefaultEditDeletesTheFileOrCreatesNothing)
{
    ASSERT_TRUE(m_sidecar.write(Adjustments{}, m_photo, Date{1}));
    EXPECT_FALSE(fs::exists(m_photos / ".quorvane")) << "no folder for a default edit";

    ASSERT_TRUE(m_sidecar.write(exposureEdit(1), m_photo, Date{1}));
    ASSERT_TRUE(m_sidecar.write(Adjustments{}, m_photo, Date{2}));
    EXPECT_FALSE(fs::exists(m_file));
}

// The backup name carries the version found in the old file, here 11, and its content is the old
// text byte for byte. The second write finds a current file, so the folder ends with two entries:
// the sidecar and one backup.
TEST_F(SidecarFiles, OlderVersionsAreBackedUpOnceBeforeBeingReplaced)
{
    const std::string v11 = R"({"processVersion": 11, "exposure": 0.5})";
    writeText(m_file, v11);

    ASSERT_TRUE(m_sidecar.write(exposureEdit(1), m_photo, Date{1}));
    const fs::path backup = m_photos / ".quorvane" / "IMG_0042.CR3.json.v11-backup";
    EXPECT_EQ(readText(backup), v11);

    ASSERT_TRUE(m_sidecar.write(exposureEdit(2), m_photo, Date{2}));
    EXPECT_EQ(readText(backup), v11) << "the file is now version 12: no second backup";
    EXPECT_EQ(std::distance(fs::directory_iterator(m_photos / ".quorvane"), fs::directory_iterator{}), 2);
}

// JSON keeps 12.0 as a floating-point number, so an integer-only check would not see a version
// there. 12.0 has to count as current and leave no backup, while 11.0 gives the suffix v11, not
// v11.0.
TEST_F(SidecarFiles, AWholeVersionWrittenAsAFloatCountsAsThatVersion)
{
    struct Case {
        const char* name;
        const char* version;
        std::optional<std::string> backup;
    };
    const Case cases[] = {
        {"the current version", "12.0", std::nullopt},
        {"an older one", "11.0", "IMG_0042.CR3.json.v11-backup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store, otherwise a backup from the case before would show
        // up in the listing.
        fs::remove_all(m_photos / ".quorvane");
        const std::string old = std::string(R"({"processVersion": )") + c.version + R"(, "exposure": 0.5})";
        writeText(m_file, old);
        ASSERT_TRUE(m_sidecar.write(exposureEdit(1), m_photo, Date{1}));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_photos / ".quorvane"))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order. After sorting, the sidecar comes first because
        // its name is a prefix of the backup's name.
        std::ranges::sort(names);
        std::vector<std::string> expected{"IMG_0042.CR3.json"};
        if (c.backup) {
            expected.push_back(*c.backup);
            EXPECT_EQ(readText(m_photos / ".quorvane" / *c.backup), old);
        }
        EXPECT_EQ(names, expected);
    }
}

// A missing processVersion is read as 1. The write here is a reset, which deletes the sidecar, so
// the backup must be made before the deletion or the old edit would be lost.
TEST_F(SidecarFiles, AFileWithoutVersionIsBackedUpAsVersionOneEvenWhenReset)
{
    const std::string old = R"({"exposure": 0.5})";
    writeText(m_file, old);
    ASSERT_TRUE(m_sidecar.write(Adjustments{}, m_photo, Date{1}));
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_EQ(readText(m_photos / ".quorvane" / "IMG_0042.CR3.json.v1-backup"), old);
}

TEST_F(SidecarFiles, AnEditFromANewerVersionIsNeverReplacedOrDeleted)
{
    const std::string newer = R"({"processVersion": 13, "exposure": 1})";
    writeText(m_file, newer);
    // One recipe would replace the file and the other would delete it; the version check has to
    // stop both before anything on disk changes.
    for (const Adjustments& recipe : {exposureEdit(2), Adjustments{}}) {
        const auto result = m_sidecar.write(recipe, m_photo, Date{1});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, core::SidecarError::Kind::newerVersion);
        EXPECT_EQ(result.error().message, "This edit needs a newer Vellomarine.");
        EXPECT_EQ(readText(m_file), newer);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(m_file.parent_path()), fs::directory_iterator()), 1)
        << "no backup: the file stays as it is";
}

// Covers four kinds of damage: broken syntax, a number too large for a double, a list where an
// object belongs, and a field of the wrong type. In each case the write succeeds and reports where
// the old bytes went.
TEST_F(SidecarFiles, ADamagedFileIsKeptUnderAFreeBackupNameAndTheNewEditSaved)
{
    struct Case {
        const char* name;
        const char* content;
        Adjustments recipe;
    };
    const Case cases[] = {
        {"cut short", R"({"exposure": )", exposureEdit(2)},
        {"not finite", R"({"exposure": 1e999})", exposureEdit(2)},
        {"not a recipe", R"(["a list"])", exposureEdit(2)},
        {"reset to the default", R"({"exposure": "bright"})", Adjustments{}},
    };
    const fs::path folder = m_file.parent_path();
    // Names taken by earlier damaged files, and one the user made: none is ever replaced.
    writeText(folder / "IMG_0042.CR3.json.damaged-backup", "first");
    writeText(folder / "IMG_0042.CR3.json.damaged-2-backup", "second");
    // The plain name and number 2 are taken, so the four cases use 3, 4, 5 and 6 in turn. The
    // counter runs on across cases because their backups stay in the folder.
    int next = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(m_file, c.content);
        const auto result = m_sidecar.write(c.recipe, m_photo, Date{1});
        ASSERT_TRUE(result.has_value()) << result.error().message;
        const fs::path backup = folder / ("IMG_0042.CR3.json.damaged-" + std::to_string(next++) + "-backup");
        EXPECT_EQ(result->damagedBackup, backup);
        EXPECT_EQ(readText(backup), c.content);
        // A reset still keeps the damaged bytes but leaves no sidecar behind.
        if (c.recipe.isDefaultEdit()) {
            EXPECT_FALSE(fs::exists(m_file));
        } else {
            const auto stored = m_sidecar.readEdit(m_photo);
            // Two checks are needed: the outer one says that reading worked, the inner one that an
            // edit was found.
            ASSERT_TRUE(stored && *stored);
            EXPECT_EQ((*stored)->recipe.exposure, 2);
        }
    }
    EXPECT_EQ(readText(folder / "IMG_0042.CR3.json.damaged-backup"), "first");
    EXPECT_EQ(readText(folder / "IMG_0042.CR3.json.damaged-2-backup"), "second");

    // A backup folder is not a sidecar: reading the folder finds the one edit and no errors.
    const auto read = m_sidecar.readFolder(m_photos);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->errors.empty());
}

/// A recipe as heavy as real ones get: brush masks of many long strokes.
Adjustments heavyBrushRecipe(int masks, int strokes, int points)
{
    // Points are stored flat, x then y, so 400 points make 800 numbers per stroke. The first
    // stroke of the first mask starts at 0.12346, 0.65432. The small offset per mask keeps the
    // masks from being identical. The result is sanitised because a write does the same, and the
    // caller compares the recipe with what it reads back.
    Adjustments recipe = exposureEdit(0.3);
    for (int m = 0; m < masks; ++m) {
        core::LocalMask mask;
        core::MaskComponent brush;
        for (int s = 0; s < strokes; ++s) {
            core::BrushStroke stroke;
            for (int p = 0; p < points; ++p) {
                // Five decimals, as the brush stores its points.
                stroke.points.push_back(std::round(100000 * (0.123457 + p * 0.0031)) / 100000);
                stroke.points.push_back(std::round(100000 * (0.654321 + s * 0.0173 + m * 0.00011)) / 100000);
            }
            brush.strokes.push_back(stroke);
        }
        mask.appendComponent(brush);
        recipe.masks.push_back(mask);
    }
    return recipe.sanitized();
}

TEST_F(SidecarFiles, AFileLargerThanAnyRecipeIsRefusedAsDamagedUnreadAndAHeavyRealOneIsNot)
{
    // A heavy brush session stays well within the bound, and reads back whole.
    const Adjustments heavy = heavyBrushRecipe(20, 30, 400);
    ASSERT_TRUE(m_sidecar.write(heavy, m_photo, Date{1}));
    const auto size = fs::file_size(m_file);
    std::printf("[ measure ] 20 brush masks x 30 strokes x 400 points: %ju bytes, %.1f bytes a point\n",
                static_cast<std::uintmax_t>(size), double(size) / (20 * 30 * 400));
    // Requires the heavy recipe to take less than half the limit, so that a still larger session
    // has room.
    EXPECT_LT(size * 2, Sidecar::kMaxEditFileBytes);
    const auto back = m_sidecar.readEdit(m_photo);
    ASSERT_TRUE(back && *back);
    EXPECT_EQ((*back)->recipe, heavy);

    // A recipe padded past the bound is damaged, unparsed, with the damaged files' own message,
    // whether read alone or with its folder.
    const std::string damaged = "The data couldn't be read because it isn't in the correct format.";
    // Spaces between JSON tokens are legal, so this text would parse as a valid recipe. Its size
    // alone makes it count as damaged.
    writeText(m_file, R"({"exposure": 1)" + std::string(Sidecar::kMaxEditFileBytes, ' ') + "}");
    const auto alone = m_sidecar.readEdit(m_photo);
    ASSERT_FALSE(alone.has_value());
    EXPECT_EQ(alone.error().kind, core::SidecarError::Kind::notARecipe);
    EXPECT_EQ(alone.error().message, damaged);
    // One bad file does not fail the folder read: the call succeeds and files the message under
    // the photo's path. Read alone, the same damage is the call's error.
    const auto folder = m_sidecar.readFolder(m_photos);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->errors.at(m_photo), damaged);
    EXPECT_FALSE(folder->edits.contains(m_photo));

    // A save keeps it aside as any damaged file, moved rather than copied, and writes the edit.
    const auto written = m_sidecar.write(exposureEdit(2), m_photo, Date{2});
    ASSERT_TRUE(written.has_value()) << written.error().message;
    const fs::path backup = m_file.string() + ".damaged-backup";
    EXPECT_EQ(written->damagedBackup, backup);
    // The text around the padding is 14 characters before it and the closing brace after it, hence
    // 15 bytes over the limit. An equal size shows the oversized file was kept whole.
    EXPECT_EQ(fs::file_size(backup), Sidecar::kMaxEditFileBytes + 15);
    EXPECT_EQ((*m_sidecar.readEdit(m_photo))->recipe.exposure, 2);
}

// The backup is made before the recipe is encoded, so a failed encoding leaves both the damaged
// file and its backup. Trying again must recognise the bytes already kept, or each failed attempt
// would add another numbered copy.
TEST_F(SidecarFiles, ASaveThatFailsAfterTheBackupKeepsTheDamagedBytesOnce)
{
    const std::string damaged = R"({"exposure": )";
    writeText(m_file, damaged);
    Adjustments unwritable = exposureEdit(2);
    unwritable.masks.push_back(core::LocalMask{});
    unwritable.masks[0].name = "Ciel \xe9t\xe9"; // not UTF-8: the encoder refuses it
    const fs::path backup = m_file.parent_path() / "IMG_0042.CR3.json.damaged-backup";
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_FALSE(m_sidecar.write(unwritable, m_photo, Date{1}));
        EXPECT_EQ(readText(m_file), damaged) << "the damaged file stays until the edit replaces it";
        EXPECT_EQ(readText(backup), damaged);
    }
    // This save succeeds and still reports the backup from the failed attempts, so the caller
    // learns where the damaged bytes are.
    const auto saved = m_sidecar.write(exposureEdit(2), m_photo, Date{1});
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->damagedBackup, backup) << "the bytes kept before are the backup";
    EXPECT_FALSE(fs::exists(m_file.parent_path() / "IMG_0042.CR3.json.damaged-2-backup"));
}

TEST_F(SidecarFiles, AMaskNameThatIsNotUtf8FailsTheSaveAndKeepsTheOldFile)
{
    ASSERT_TRUE(m_sidecar.write(exposureEdit(1), m_photo, Date{1}));
    const std::string before = readText(m_file);

    Adjustments recipe = exposureEdit(2);
    recipe.masks.push_back(core::LocalMask{});
    // A hex escape takes in every hex digit that follows. The letter t is not one, so the first
    // escape ends after e9; a following letter such as a or b would be swallowed.
    recipe.masks[0].name = "Ciel \xe9t\xe9";
    const auto result = m_sidecar.write(recipe, m_photo, Date{2});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, core::SidecarError::Kind::writeFailed);
    EXPECT_EQ(result.error().message, "The data couldn't be written because it isn't in the correct format.");
    // The message is general wording, while the detail names the field that could not be encoded,
    // down to the mask's index.
    EXPECT_NE(result.error().detail.find("masks[0].name"), std::string::npos) << result.error().detail;
    EXPECT_EQ(readText(m_file), before);
}

// The photo folder must exist before a write; the store does not create it. Otherwise a save to an
// unplugged drive would build Card/DCIM at the empty mount path and appear to work. The message
// names the last path component.
TEST_F(SidecarFiles, MissingPhotoFolderFailsWithTheDriveMessageAndWritesNothing)
{
    const fs::path gone = m_temp / "Card" / "DCIM";
    const auto result = m_sidecar.write(exposureEdit(1), gone / "a.jpg", Date{1});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "\u201CDCIM\u201D isn't available. Is its drive connected?");
    EXPECT_FALSE(fs::exists(m_temp / "Card"));

    writeText(m_temp / "plain", "x");
    EXPECT_FALSE(Sidecar::requireFolder(m_temp / "plain").has_value()) << "a plain file is not a folder";
    const auto read = m_sidecar.readFolder(gone);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, core::SidecarError::Kind::folderUnavailable);
}

// Ten entries give three edits and two errors. The edits are a, b and c. The errors are d, which
// is too new, and e, which does not parse. The other five are left out silently: the favorites
// list, the dot file, the notes file whose stem has no photo extension, the default edit and the
// backup.
TEST_F(SidecarFiles, ReadingAFolderCollectsEditsDatesAndErrors)
{
    const fs::path hidden = m_photos / ".quorvane";
    ASSERT_TRUE(m_sidecar.write(exposureEdit(1), m_photos / "a.jpg", Date{86400}));
    writeText(hidden / "b.jpg.json", R"({"contrast": 20})");                    // no editedAt
    writeText(hidden / "c.jpg.json", R"({"contrast": 20, "editedAt": "soon"})"); // not a number
    writeText(hidden / "d.jpg.json", R"({"processVersion": 13})");
    writeText(hidden / "e.jpg.json", "garbage");
    writeText(hidden / "favorites.json", R"(["a.jpg"])");
    writeText(hidden / ".hidden.jpg.json", R"({"contrast": 20})");
    writeText(hidden / "notes.json", R"({"contrast": 20})");
    writeText(hidden / "f.jpg.json", R"({"exposure": 0})"); // a default edit
    writeText(hidden / "g.jpg.json.v11-backup", R"({"contrast": 20})");

    const auto read = m_sidecar.readFolder(m_photos);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->edits.size(), 3u);
    EXPECT_EQ(read->edits.at(m_photos / "a.jpg").exposure, 1);
    EXPECT_EQ(read->edits.at(m_photos / "b.jpg").contrast, 20);
    EXPECT_EQ(read->editDates.at(m_photos / "a.jpg"), Date{86400});
    // Without editedAt the edit takes the file's modification time. The file clock may count from
    // another epoch, so it is converted to system time before being compared with seconds since
    // 1970. The tolerance allows for rounding in the double.
    const auto modified = fs::last_write_time(hidden / "b.jpg.json");
    const double seconds = std::chrono::duration<double>(
        std::chrono::file_clock::to_sys(modified).time_since_epoch()).count();
    EXPECT_NEAR(read->editDates.at(m_photos / "b.jpg").secondsSince1970, seconds, 1e-3);
    // A date that is not a number costs neither the edit nor its entry in the dates.
    EXPECT_TRUE(read->editDates.contains(m_photos / "c.jpg"));

    ASSERT_EQ(read->errors.size(), 2u);
    EXPECT_EQ(read->errors.at(m_photos / "d.jpg"), "This edit needs a newer Vellomarine.");
    EXPECT_TRUE(read->errors.contains(m_photos / "e.jpg"));
}

// A file that cannot be read says which one and why, in the system's words.
TEST_F(SidecarFiles, AnEditFileThatCannotBeReadIsNamedWithItsCause)
{
    const fs::path hidden = m_photos / ".quorvane";
    fs::create_directories(hidden);
    // The folder is created first because create_symlink does not make parent folders. The link
    // exists in the listing but resolving it fails, and that is reported as an error for the
    // photo, unlike a link whose target is missing.
    fs::create_symlink("b.jpg.json", hidden / "b.jpg.json"); // a link to itself: never opens
    const auto read = m_sidecar.readFolder(m_photos);
    ASSERT_TRUE(read.has_value());
    ASSERT_TRUE(read->errors.contains(m_photos / "b.jpg"));
    EXPECT_EQ(read->errors.at(m_photos / "b.jpg"),
              "The file \u201Cb.jpg.json\u201D couldn't be read: Too many levels of symbolic links.");
}

// Opening a FIFO for reading normally waits until a writer appears, which would hang the whole
// folder read. The FIFO, the directory and the dangling link all have sidecar names, yet they end
// up in neither edits nor errors.
TEST_F(SidecarFiles, EntriesThatAreNotRegularFilesAreSkippedWithoutBlocking)
{
    const fs::path hidden = m_photos / ".quorvane";
    ASSERT_TRUE(m_sidecar.write(exposureEdit(1), m_photos / "a.jpg", Date{1}));
    testing_support::makeFifo(hidden / "b.jpg.json");
    fs::create_directories(hidden / "c.jpg.json");
    fs::create_symlink(hidden / "gone.jpg.json", hidden / "d.jpg.json");

    // A default-constructed expected holds an empty value, so has_value alone would pass even
    // without the assignment in the callback. The count of one edit shows that the read took
    // place.
    std::expected<Sidecar::FolderEdits, core::SidecarError> read;
    EXPECT_FALSE(testing_support::watchFifo(hidden / "b.jpg.json", [&] { read = m_sidecar.readFolder(m_photos); }).blocked);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->edits.size(), 1u);
    EXPECT_TRUE(read->edits.contains(m_photos / "a.jpg"));
    EXPECT_TRUE(read->errors.empty());
}

// When saving, something that is not a regular file is an error, not damage: it is neither moved
// to a backup nor replaced. The kind is unreadable.
TEST_F(SidecarFiles, AFifoWhereTheSidecarShouldBeFailsTheSaveWithoutBlockingAndStays)
{
    testing_support::makeFifo(m_file);
    std::expected<core::SidecarWritten, core::SidecarError> result;
    EXPECT_FALSE(
        testing_support::watchFifo(m_file, [&] { result = m_sidecar.write(exposureEdit(1), m_photo, Date{1}); }).blocked);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, core::SidecarError::Kind::unreadable);
    // symlink_status looks at the entry itself and does not open it, so this check cannot block.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(m_file)));
}

TEST_F(SidecarFiles, AListingThatBreaksOffReportsTheFolderUnavailableInsteadOfThrowing)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
        ASSERT_TRUE(m_sidecar.write(exposureEdit(1), m_photos / name, Date{1}));

    // Three reads cover the two dot entries and at least one sidecar: the listing has begun.
    testing_support::ListingFault fault(m_photos / ".quorvane", 3);
    std::expected<Sidecar::FolderEdits, core::SidecarError> read;
    EXPECT_NO_THROW(read = m_sidecar.readFolder(m_photos));
    EXPECT_TRUE(fault.wasHit());
    // Edits found before the break are dropped and the whole read fails; a caller given a partial
    // map would take the remaining photos for unedited.
    ASSERT_FALSE(read.has_value()) << "part of a folder's edits is not the folder's edits";
    EXPECT_EQ(read.error().kind, core::SidecarError::Kind::folderUnavailable);
    // The message names the photo folder the user knows, although the listing that failed was of
    // the hidden folder. The system's own reason goes into the detail.
    EXPECT_EQ(read.error().message, "\u201CPhotos\u201D isn't available. Is its drive connected?");
    EXPECT_NE(read.error().detail.find("Input/output error"), std::string::npos) << read.error().detail;
}

// The byte e9 on its own is not valid UTF-8, yet file systems here accept it in names. Paths must
// therefore pass through the store without conversion, in both layouts: beside the photos and
// under a sandbox root.
TEST_F(SidecarFiles, NamesThatAreNotUtf8RoundTripByteForByte)
{
    const fs::path latin1Folder = m_temp / "Ferien \xe9t\xe9";
    const fs::path photo = latin1Folder / "caf\xe9.jpg";
    fs::create_directories(latin1Folder);
    for (const Sidecar& sidecar : {Sidecar{std::nullopt}, Sidecar{m_temp / "sandbox"}}) {
        SCOPED_TRACE(sidecar.directory(latin1Folder).string());
        ASSERT_TRUE(sidecar.write(exposureEdit(1.25), photo, Date{1}));
        EXPECT_TRUE(fs::exists(sidecar.directory(latin1Folder) / "caf\xe9.jpg.json"));
        const auto read = sidecar.readFolder(latin1Folder);
        ASSERT_TRUE(read.has_value());
        ASSERT_EQ(read->edits.size(), 1u);
        // Comparing the native strings checks the bytes themselves, so a replaced or re-encoded
        // character would be noticed.
        EXPECT_EQ(read->edits.begin()->first.native(), photo.native());
        EXPECT_EQ(read->edits.begin()->second.exposure, 1.25);
    }
}

// A photo folder with no hidden folder is the normal state before the first edit, so it reads as
// empty. A missing photo folder, by contrast, is an error.
TEST_F(SidecarFiles, AFolderWithoutSidecarsReadsEmpty)
{
    const auto read = m_sidecar.readFolder(m_photos);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->edits.empty());
    EXPECT_TRUE(read->errors.empty());
}

// The exposure of 9 is out of range and is clamped on the way to disk. The comparison is therefore
// with the sanitised recipe, and it covers the mask and its component as well.
TEST_F(SidecarFiles, RoundTripKeepsMasksAndSanitises)
{
    Adjustments recipe = exposureEdit(9); // clamped on writing
    core::LocalMask mask;
    mask.components.push_back(core::MaskComponent{});
    recipe.masks.push_back(mask);
    ASSERT_TRUE(m_sidecar.write(recipe, m_photo, Date{5}));
    const auto read = m_sidecar.readFolder(m_photos);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->edits.at(m_photo), recipe.sanitized());
}

TEST(SidecarSandbox, EditsGoUnderTheSandboxRootNeverBesideThePhotos)
{
    TempFolder temp;
    const fs::path photos = temp / "Photos";
    const fs::path sandbox = temp / "sandbox";
    fs::create_directories(photos);
    const Sidecar sidecar{sandbox};

    ASSERT_TRUE(sidecar.write(exposureEdit(1), photos / "a.jpg", Date{1}));
    EXPECT_FALSE(fs::exists(photos / ".quorvane"));
    // The folder under the sandbox root is derived from the photo folder's path. Callers go on
    // passing the photo folder, and the store works out the same place for writing and reading.
    const fs::path expected = core::folderStorageName(sandbox, photos) / "a.jpg.json";
    EXPECT_TRUE(fs::exists(expected));
    EXPECT_EQ(sidecar.readFolder(photos)->edits.size(), 1u);
}

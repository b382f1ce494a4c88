// The favourites file of a photo folder: a sorted list of the folder's own names, no file for no
// favourites, and a file it cannot read back is never replaced.
#include "library/FavoritesFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

namespace fs = std::filesystem;
using testing_support::readText;
using testing_support::writeText;

// Gives each test an empty photo folder inside a temporary folder of its own. The hidden folder is
// not created, so a test starts without a favourites file.
class FavoritesFiles : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(m_folder); }

    std::vector<std::string> namesInFile() const
    {
        // Parsing throws on text that is not JSON, and the conversion throws on anything but a
        // list of strings, so a badly written file fails the calling test.
        return nlohmann::json::parse(readText(m_file)).get<std::vector<std::string>>();
    }

    // Members are made in the order they are declared, and the paths below build on one another:
    // m_folder needs m_temp, and m_file needs m_folder.
    testing_support::TempFolder m_temp;
    fs::path m_folder = m_temp / "Photos";
    // A sidecar made from nullopt keeps its files inside the photo folder, which is why m_file
    // lies below m_folder.
    library::FavoritesFile m_favorites{core::Sidecar(std::nullopt)};
    fs::path m_file = m_folder / ".quorvane" / "favorites.json";
};

} // namespace

TEST_F(FavoritesFiles, WritesTheFoldersOwnNamesSortedByCharacterAndReadsThemBack)
{
    // Of the five paths, three lie directly in the folder. Sorted by character code, the capital A
    // (65) comes before a (97) and b (98).
    const library::PhotoSet favorites{m_folder / "b.jpg", m_folder / "A.jpg", m_folder / "a.jpg",
                                      m_temp / "Elsewhere" / "c.jpg", m_folder / "Sub" / "d.jpg"};
    ASSERT_TRUE(m_favorites.write(favorites, m_folder));
    EXPECT_EQ(m_favorites.fileFor(m_folder), m_file);
    EXPECT_EQ(namesInFile(), (std::vector<std::string>{"A.jpg", "a.jpg", "b.jpg"}))
        << "other folders' photos (and those of folders inside) are left out";
    const auto read = m_favorites.read(m_folder);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, (library::PhotoSet{m_folder / "A.jpg", m_folder / "a.jpg", m_folder / "b.jpg"}));
}

TEST_F(FavoritesFiles, NoFavouritesMeansNoFile)
{
    ASSERT_TRUE(m_favorites.write({m_folder / "a.jpg"}, m_folder));
    ASSERT_TRUE(fs::exists(m_file));
    // A write replaces the whole list. Nothing in this set belongs to the folder, so the earlier
    // file is deleted and not left with an empty list.
    ASSERT_TRUE(m_favorites.write({m_temp / "Elsewhere" / "a.jpg"}, m_folder)) << "none of them lies in the folder";
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_TRUE(m_favorites.write({}, m_folder)) << "deleting a missing file succeeds";
    // A missing file reads as an empty set and not as an error.
    const auto read = m_favorites.read(m_folder);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->empty());
}

TEST_F(FavoritesFiles, AFileThatIsNotAListFailsReadingAndWritingAndStaysAsItWas)
{
    // An object, a list with a number in it and text that does not parse. The sets to be written
    // are valid, so the refusal comes from what is already in the file.
    for (const std::string content : {R"({"names": ["a.jpg"]})", R"(["a.jpg", 3])", "not json"}) {
        SCOPED_TRACE(content);
        writeText(m_file, content);
        EXPECT_FALSE(m_favorites.read(m_folder).has_value());
        EXPECT_FALSE(m_favorites.write({m_folder / "b.jpg"}, m_folder).has_value());
        EXPECT_FALSE(m_favorites.write({}, m_folder).has_value()) << "not even deleted";
        EXPECT_EQ(readText(m_file), content);
    }
}

TEST_F(FavoritesFiles, AFileLargerThanAnyListIsRefusedUnreadAndStays)
{
    // JSON allows spaces before the closing bracket, so the text is a valid list and its size
    // alone is the reason to refuse it. The opening part has 8 characters and the bracket 1, hence
    // the limit plus 9 below.
    writeText(m_file, R"(["a.jpg")" + std::string(library::FavoritesFile::kMaxFileBytes, ' ') + "]");
    const auto read = m_favorites.read(m_folder);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, core::SidecarError::Kind::notARecipe);
    EXPECT_FALSE(m_favorites.write({m_folder / "b.jpg"}, m_folder).has_value());
    EXPECT_EQ(fs::file_size(m_file), library::FavoritesFile::kMaxFileBytes + 9) << "left as it was";
}

TEST_F(FavoritesFiles, NamesThatAreNotUtf8ComeBackByteForByte)
{
    // A card written by an old camera or computer names its files in Latin-1.
    const library::PhotoSet favorites{m_folder / "caf\xE9.jpg", m_folder / "100%.jpg", m_folder / "a.jpg"};
    ASSERT_TRUE(m_favorites.write(favorites, m_folder));
    EXPECT_TRUE(nlohmann::json::accept(readText(m_file))) << "the file stays valid JSON";
    EXPECT_EQ(namesInFile().front(), "100%.jpg") << "a UTF-8 name is stored as it is";
    const auto read = m_favorites.read(m_folder);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, favorites);
}

TEST_F(FavoritesFiles, AFailedReadSaysWhyInTheSystemsWords)
{
    fs::create_directories(m_file.parent_path());
    // The relative target is looked up in the link's own folder, so the link leads back to itself.
    // A file that is simply missing would not do, since that reads as no favourites.
    fs::create_symlink("favorites.json", m_file); // a link to itself: never opens
    const auto read = m_favorites.read(m_folder);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, core::SidecarError::Kind::unreadable);
    EXPECT_EQ(read.error().message, "The favorites file favorites.json can't be read (Too many levels of symbolic links).");
}

TEST_F(FavoritesFiles, AFailedWriteSaysWhyInTheSystemsWords)
{
    // The obstruct function makes the write fail, and error is the errno value whose system text
    // must appear in the message.
    struct Case {
        const char* name;
        std::function<void()> obstruct;
        int error;
        bool needsPermissions;
    };
    const Case cases[] = {
        {"a file where the hidden folder goes", [&] { writeText(m_folder / ".quorvane", "in the way"); }, ENOTDIR, false},
        {"a read-only folder", [&] { fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec); }, EACCES,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && ::geteuid() == 0)
            continue; // root writes into read-only folders
        c.obstruct();
        const auto written = m_favorites.write({m_folder / "a.jpg"}, m_folder);
        // Undone before the check, because a failed ASSERT leaves the test at once, and both the
        // next case and the removal of the temporary folder need write access. The expected text
        // is made from c.error, so this cleanup cannot disturb it.
        fs::permissions(m_folder, fs::perms::owner_all);
        fs::remove_all(m_folder / ".quorvane");
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error().message, "The favorites couldn't be saved: " + std::string(std::strerror(c.error)) + ".");
    }
}

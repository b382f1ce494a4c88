/*
 * Checks that edits and favourites made while their card was out wait for that card and do not end
 * up on another one mounted at the same path. Two tests play the swap by renaming folders and
 * faking the volume probe; the last one loop-mounts ext4 images in a child process. The scenarios
 * share one course: load with card A in, eject it, make a change, insert card B, check that
 * nothing landed there, then bring A back and check that the change did. The disk and the reported
 * volume change first, the store is told next, and settle lets it finish before results are
 * checked.
 */
#include "StoreHarness.h"
#include "support/FreshChild.h"

#include "core/Sidecar.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "platform/VolumeIdentity.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

using library::LibraryStore;
using library_testing::drainUntil;
using library_testing::StoreHarness;
using library_testing::exposureEdit;
namespace fs = std::filesystem;

namespace {

// Goes round twice because work run on the main queue in the first round can start another load or
// queue another write. In each round the empty sync returns once the items already on the sidecar
// queue are done, and the drain then runs what has been posted to the main queue.
void settle(LibraryStore& store)
{
    ASSERT_TRUE(StoreHarness::waitForLoads(store));
    store.io()->sync([] {});
    platform::mainQueue().drain();
    ASSERT_TRUE(StoreHarness::waitForLoads(store));
    store.io()->sync([] {});
    platform::mainQueue().drain();
}

// Reads the folder's edits past the store, so a test sees what was written and not what the store
// holds in memory. An unreadable folder and a photo without an edit both give nullopt, while an
// edit with exposure 0 still gives a value: a false result never means a zero exposure.
std::optional<double> exposureOnDisk(const core::Sidecar& sidecar, const fs::path& folder, const fs::path& photo)
{
    const auto edits = sidecar.readFolder(folder);
    if (!edits || !edits->edits.contains(photo))
        return std::nullopt;
    return edits->edits.at(photo).exposure;
}

std::optional<std::string> quitAnswer(LibraryStore& store)
{
    // The outer optional tells whether the callback has run, the inner one what it reported. A
    // report of nothing unsaved sets the outer one with an empty inner one, so it still ends the
    // wait below.
    std::optional<std::optional<std::string>> answer;
    store.saveBeforeQuit([&](std::optional<library::UnsavedReport> unsaved) {
        answer = unsaved ? std::optional(unsaved->lines) : std::nullopt;
    });
    EXPECT_TRUE(drainUntil([&] { return answer.has_value(); }));
    return answer ? *answer : std::nullopt;
}

/// Two cards of one camera, swapped at one mount point: the folder's content and the volume the
/// store is told it lies on move together.
class TwoCards {
    const StoreHarness& m_harness; // first: the members below are made from it

public:
    explicit TwoCards(const StoreHarness& harness)
        : m_harness(harness)
    {
        // Rename creates no directories, so the parent of the mount point has to exist before the
        // first insert. Both cards start in their stashes and hold two photos of the same names.
        fs::create_directories(point.parent_path());
        fs::rename(harness.makePhotoFolder("cardA", 2), stash("A"));
        fs::rename(harness.makePhotoFolder("cardB", 2), stash("B"));
    }

    /// What the store's volume probe reports now.
    std::shared_ptr<std::optional<platform::VolumeIdentity>> mounted =
        std::make_shared<std::optional<platform::VolumeIdentity>>();
    const fs::path point = m_harness.temp / "media" / "100CANON";

    LibraryStore::Setup setup() const
    {
        auto setup = m_harness.setup();
        setup.sidecar = core::Sidecar(std::nullopt); // the edits travel with the card
        // The probe shares ownership of the value, so the store sees each insert and eject at
        // once, and the value lives as long as the probe does.
        setup.volumeOf = [mounted = mounted](const fs::path&) { return *mounted; };
        return setup;
    }

    // Needs the card in its stash and no other card at the point. With "A", stashA becomes
    // media/100CANON and the probe reports the id "uuid:A" and the name "CARD_A". The store is
    // told last, so that whatever it looks up on hearing of the mount already fits the new card.
    void insert(const std::string& card, LibraryStore& store)
    {
        fs::rename(stash(card), point);
        *mounted = platform::VolumeIdentity{"uuid:" + card, "CARD_" + card};
        store.onMountTableChanged({point.parent_path()}, {});
    }

    // Must be given the card that is in: the rename puts whatever lies at the point into the stash
    // of that name. Afterwards the probe reports no volume.
    void eject(const std::string& card, LibraryStore& store)
    {
        fs::rename(point, stash(card));
        mounted->reset();
        store.onMountTableChanged({}, {point.parent_path()});
    }

    fs::path stash(const std::string& card) const { return m_harness.temp / ("stash" + card); }
};

} // namespace

TEST(DriveSwap, APendingEditWaitsForItsOwnCardAndNeverLandsOnAnother)
{
    StoreHarness harness;
    TwoCards cards(harness);
    LibraryStore store(cards.setup());
    const fs::path photo = cards.point / "IMG_0001.jpg";
    const core::Sidecar sidecar(std::nullopt);

    cards.insert("A", store);
    store.addFolder(cards.point);
    settle(store);
    ASSERT_FALSE(store.missingFolders().contains(cards.point));

    // The card is pulled out just before the edit is written.
    cards.eject("A", store);
    settle(store);
    store.commitEdit({{photo, exposureEdit(1)}});
    settle(store);
    ASSERT_TRUE(store.unsaved().contains(photo));
    // Clears any message left by the failed save, so that the later checks for no error speak of
    // the swap alone.
    store.setErrorMessage(std::nullopt);

    cards.insert("B", store);
    settle(store);
    EXPECT_FALSE(exposureOnDisk(sidecar, cards.point, photo)) << "the edit was written onto the other card";
    EXPECT_FALSE(store.edits().contains(photo)) << "card B's photo shows card A's edit";
    // With card B in, the edit has moved from the unsaved ones to those waiting for a drive. It
    // must still turn up in the answer to quitting, which is checked below.
    EXPECT_TRUE(store.unsaved().empty());
    ASSERT_TRUE(store.waitingForDrive().contains(cards.point));
    ASSERT_TRUE(store.notice().text());
    EXPECT_TRUE(store.notice().text()->contains(QStringLiteral("100CANON")));
    EXPECT_TRUE(store.notice().text()->contains(QStringLiteral("CARD_A")));
    EXPECT_FALSE(store.errorMessage());
    EXPECT_EQ(quitAnswer(store), "IMG_0001.jpg: waiting for the drive \u201CCARD_A\u201D")
        << "quitting now would lose the edit: the user is asked";

    // An edit made on card B belongs to card B.
    const fs::path other = cards.point / "IMG_0000.jpg";
    // Uses the photo that card A's edit does not touch, so that the two edits can be told apart
    // when A comes back.
    store.commitEdit({{other, exposureEdit(-2)}});
    settle(store);
    EXPECT_EQ(exposureOnDisk(sidecar, cards.point, other), -2);

    // There is no settle between the two calls, so the store gets the removal and the new mount
    // back to back.
    cards.eject("B", store);
    cards.insert("A", store);
    settle(store);
    EXPECT_EQ(exposureOnDisk(sidecar, cards.point, photo), 1) << "the edit landed on its own card";
    EXPECT_FALSE(exposureOnDisk(sidecar, cards.point, other)) << "card B's edit stayed on card B";
    EXPECT_EQ(store.edits().at(photo).exposure, 1);
    EXPECT_TRUE(store.unsaved().empty());
    EXPECT_TRUE(store.waitingForDrive().empty());
    EXPECT_FALSE(store.errorMessage());
    EXPECT_FALSE(exposureOnDisk(sidecar, cards.stash("B"), photo));
}

TEST(DriveSwap, PendingFavoritesWaitForTheirCardToo)
{
    StoreHarness harness;
    TwoCards cards(harness);
    LibraryStore store(cards.setup());
    const fs::path photo = cards.point / "IMG_0001.jpg";
    const library::FavoritesFile file(core::Sidecar(std::nullopt));

    cards.insert("A", store);
    store.addFolder(cards.point);
    settle(store);
    cards.eject("A", store);
    settle(store);
    store.setFavorite({photo}, true);
    settle(store);
    // Favourites are saved as one file for a folder, so what is unsaved is kept by folder and not
    // by photo.
    ASSERT_TRUE(store.unsavedFavorites().contains(cards.point));
    store.setErrorMessage(std::nullopt);

    cards.insert("B", store);
    settle(store);
    // Nothing was marked on card B, so a favourites file of any content here would have come from
    // card A.
    EXPECT_FALSE(fs::exists(file.fileFor(cards.point)));
    EXPECT_FALSE(store.favorites().contains(photo)) << "card B's photo shows card A's favourite";
    EXPECT_FALSE(store.errorMessage());

    cards.eject("B", store);
    cards.insert("A", store);
    settle(store);
    const auto onA = file.read(cards.point);
    ASSERT_TRUE(onA);
    EXPECT_TRUE(onA->contains(photo));
    EXPECT_TRUE(store.favorites().contains(photo));
    EXPECT_TRUE(store.unsavedFavorites().empty());
}

namespace {

// The exit status by which the child says that mounting is not possible here, which the parent
// turns into a skip. It has to differ from 0 and from 1, the status of a failed test run.
constexpr int kCannotMount = 77;

// True only if the shell ran the command and it ended with status 0, so a tool that is not
// installed counts as a failure too. The command is not quoted: its paths and labels must hold no
// spaces or other characters special to the shell.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

/// A small ext4 image with the given UUID and label, holding DCIM/100CANON with two photos.
bool makeCardImage(const fs::path& image, const std::string& uuid, const std::string& label, const fs::path& photos)
{
    // The -d option fills the file system from the folder as it is made, so no mount is needed for
    // that, and the size at the end lets mkfs create the image file itself.
    return run("mkfs.ext4 -q -F -U " + uuid + " -L " + label + " -d " + photos.string() + " " + image.string()
               + " 4M");
}

/// The loop-mounted scenario, in a child with its own mount namespace (mounts of this test never
/// show outside it). Exits `kCannotMount` when the machine does not allow it.
void runLoopMountedCards()
{
    // A new namespace can still share mount events with the old one, so the whole tree is made
    // private before anything is mounted.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        ::_exit(kCannotMount);
    StoreHarness harness;
    // Ends the child at once, its temporary folder gone with it as at the end of a test.
    const auto cannotMount = [&harness] {
        // Errors are ignored because a throw here would keep the child from ending with the status
        // the parent looks for.
        std::error_code ignored;
        fs::remove_all(harness.temp.path(), ignored);
        ::_exit(kCannotMount);
    };
    const fs::path tree = harness.temp / "tree";
    fs::create_directories(tree / "DCIM");
    fs::rename(harness.makePhotoFolder("100CANON", 2), tree / "DCIM" / "100CANON");
    const fs::path imageA = harness.temp / "a.img";
    const fs::path imageB = harness.temp / "b.img";
    // Both images carry the same label and the same files, so the UUID is what tells the two cards
    // apart.
    if (!makeCardImage(imageA, "aaaaaaaa-1111-2222-3333-444444444444", "EOS_DIGITAL", tree)
        || !makeCardImage(imageB, "bbbbbbbb-1111-2222-3333-444444444444", "EOS_DIGITAL", tree))
        cannotMount();
    const fs::path point = harness.temp / "media" / "EOS_DIGITAL";
    fs::create_directories(point);
    const auto mountCard = [&](const fs::path& image) { return run("mount -o loop " + image.string() + " " + point.string()); };
    // A detaching unmount succeeds even while a file on the card is still open, as when a card is
    // pulled out.
    const auto unmountCard = [&] { return ::umount2(point.c_str(), MNT_DETACH) == 0; };
    if (!mountCard(imageA))
        cannotMount();

    const fs::path folder = point / "DCIM" / "100CANON";
    const fs::path photo = folder / "IMG_0001.jpg";
    const auto identityA = platform::volumeIdentityOf(folder);
    ASSERT_TRUE(identityA);
    EXPECT_EQ(identityA->id, "uuid:aaaaaaaa-1111-2222-3333-444444444444");
    EXPECT_EQ(identityA->name, "EOS_DIGITAL");

    auto setup = harness.setup();
    setup.sidecar = core::Sidecar(std::nullopt);
    setup.volumeOf = [](const fs::path& at) { return platform::volumeIdentityOf(at); };
    LibraryStore store(setup);
    store.addFolder(folder);
    settle(store);
    ASSERT_FALSE(store.missingFolders().contains(folder));

    // The empty directory under the mount stays behind, so the mount point still exists while the
    // photo folder below it is gone.
    ASSERT_TRUE(unmountCard());
    store.onMountTableChanged({}, {point});
    settle(store);
    store.commitEdit({{photo, exposureEdit(1.5)}});
    settle(store);
    ASSERT_TRUE(store.unsaved().contains(photo));

    ASSERT_TRUE(mountCard(imageB));
    store.onMountTableChanged({point}, {});
    settle(store);
    const core::Sidecar sidecar(std::nullopt);
    EXPECT_FALSE(exposureOnDisk(sidecar, folder, photo)) << "the edit was written onto card B";
    EXPECT_TRUE(store.waitingForDrive().contains(folder));
    ASSERT_TRUE(store.notice().text());
    EXPECT_TRUE(store.notice().text()->contains(QStringLiteral("100CANON")));

    ASSERT_TRUE(unmountCard());
    store.onMountTableChanged({}, {point});
    settle(store);
    ASSERT_TRUE(mountCard(imageA));
    store.onMountTableChanged({point}, {});
    settle(store);
    EXPECT_EQ(exposureOnDisk(sidecar, folder, photo), 1.5) << "the edit did not land on card A";
    EXPECT_TRUE(store.unsaved().empty());
    ASSERT_TRUE(unmountCard());

    // Card B is mounted once more just to read its image, and the store is not told.
    ASSERT_TRUE(mountCard(imageB));
    EXPECT_FALSE(exposureOnDisk(sidecar, folder, photo)) << "card B was written";
    unmountCard();
}

} // namespace

TEST(DriveSwap, LoopMountedCardsWithTheSameNamesKeepTheirOwnEdits)
{
    // The child is this program started afresh, so that it can take a mount namespace of its
    // own before any thread exists.
    if (std::getenv("VELLOMARINE_DRIVE_SWAP_CHILD") != nullptr) {
        runLoopMountedCards();
        return;
    }
    // The second argument has to match this test's suite and name, or the child would not run this
    // test.
    const int status = testing_support::runTestInFreshChild(
        "VELLOMARINE_DRIVE_SWAP_CHILD", "DriveSwap.LoopMountedCardsWithTheSameNamesKeepTheirOwnEdits", kCannotMount);
    if (status == kCannotMount)
        GTEST_SKIP() << "this machine lets no test process loop-mount a file system";
    EXPECT_EQ(status, 0);
}

/*
 * Exercises thumbnail making with real JPEG, HEIC, TIFF and PNG files and with DNGs written on the
 * fly. The loader tests put a ThumbnailLoader on a temporary folder and give it a maker that
 * counts calls before forwarding them, so new work can be told from a disk hit. The maker is
 * called even where a file's embedded thumbnail is enough, so full decodes are told apart by the
 * shared DecodeBudget's grant count. The DNG and undecodable-file tests skip the loader and call
 * the decoding functions directly. The last tests send edited photos through a RenderWork gate.
 */
#include "pipeline/thumbnails/ThumbnailLoader.h"

#include "pipeline/admission/RenderWork.h"
#include "pipeline/io/ImageProbe.h"
#include "pipeline/source/EmbeddedPreview.h"
#include "pipeline/thumbnails/DecodeBudget.h"
#include "pipeline/thumbnails/ThumbnailFile.h"
#include "pipeline/thumbnails/ThumbnailRendering.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "support/DngWriter.h"
#include "support/HoldsWithin.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using pipeline::Thumb;
using pipeline::ThumbnailLoader;

using testing_support::kTestData;

// The application's maker, counting what it is asked to make.
class CountingMaker final : public pipeline::ThumbnailMaker {
public:
    // Counts before forwarding, so an attempt that yields no thumbnail is counted as well.
    std::optional<Thumb> decodeUnedited(const core::Photo& photo, int size) override
    {
        ++decodes;
        return m_inner->decodeUnedited(photo, size);
    }
    std::optional<Thumb> renderEdited(const core::Photo& photo, const core::Adjustments& edit,
                                      pipeline::RenderWork& gate, const std::function<bool()>& isAbandoned,
                                      int size) override
    {
        ++renders;
        return m_inner->renderEdited(photo, edit, gate, isAbandoned, size);
    }
    // Atomic, so that the counts stay correct when calls come from several threads and a test
    // reads them meanwhile.
    std::atomic<int> decodes = 0;
    std::atomic<int> renders = 0;

private:
    std::shared_ptr<ThumbnailMaker> m_inner = pipelineMaker();
};

// Entries that do not make a Photo are skipped. The order is whatever the directory iterator
// gives, so callers must match results by index and not by an expected file name.
std::vector<core::Photo> photosIn(const fs::path& folder)
{
    std::vector<core::Photo> photos;
    for (const auto& entry : fs::directory_iterator(folder))
        if (auto photo = core::Photo::fromDirectoryEntry(entry.path(), folder))
            photos.push_back(std::move(*photo));
    return photos;
}

std::vector<core::Photo> testPhotos()
{
    std::vector<core::Photo> photos;
    for (const char* kind : {"jpeg", "heic", "tiff", "png"}) {
        auto some = photosIn(kTestData / kind);
        photos.insert(photos.end(), some.begin(), some.end());
    }
    return photos;
}

// Loads every photo at `size` and waits for all answers. The answers land in shared state: after
// a wait that gave up, a late answer must not write into a returned frame.
std::vector<std::optional<Thumb>> loadAll(ThumbnailLoader& loader, const std::vector<core::Photo>& photos, int size,
                                          const std::optional<core::Adjustments>& edit = std::nullopt)
{
    // Shared by the waiting test and every callback. The mutex guards both results and answered.
    struct Answers {
        std::mutex mutex;
        std::condition_variable done;
        std::vector<std::optional<Thumb>> results;
        std::size_t answered = 0;
    };
    const auto answers = std::make_shared<Answers>();
    // Sized before the first load, so each callback writes to a slot that already exists and the
    // vector never reallocates under it.
    answers->results.resize(photos.size());
    for (std::size_t i = 0; i < photos.size(); ++i)
        loader.load(photos[i], edit, size, static_cast<int>(i), [answers, i](std::optional<Thumb> thumb) {
            // The waiting thread takes this mutex only after the last load call, so even an answer
            // delivered from inside load could lock it.
            std::lock_guard lock(answers->mutex);
            answers->results[i] = std::move(thumb);
            ++answers->answered;
            answers->done.notify_all();
        });
    std::unique_lock lock(answers->mutex);
    // A non-fatal check, since an ASSERT cannot be used in a function that returns a value. After
    // a timeout the unanswered slots are still empty and look like failed thumbnails to the
    // caller.
    EXPECT_TRUE(answers->done.wait_for(lock, testing_support::kHangLimit,
                                       [&] { return answers->answered == photos.size(); }));
    // Copied while the lock is held, so a late answer cannot change the vector during the copy.
    return answers->results;
}

std::shared_ptr<ThumbnailLoader> makeLoader(const fs::path& folder, std::shared_ptr<CountingMaker> maker,
                                            std::shared_ptr<pipeline::RenderWork> gate = nullptr)
{
    ThumbnailLoader::Options options;
    options.folder = folder;
    options.maker = std::move(maker);
    options.gate = std::move(gate);
    // Tests count the files in this folder and open a second loader on it, so the start-up trim is
    // left out.
    options.trimAtStart = false;
    return ThumbnailLoader::make(std::move(options));
}

TEST(ThumbnailProduction, ColdRunWritesOneFilePerPhotoAndASecondRunDecodesNothing)
{
    testing_support::TempFolder cache;
    const auto photos = testPhotos();
    // Keeps the test from passing on nothing when the test data folders are nearly empty.
    ASSERT_GE(photos.size(), 15u);
    {
        auto maker = std::make_shared<CountingMaker>();
        auto loader = makeLoader(cache / "Thumbnails", maker);
        const auto thumbs = loadAll(*loader, photos, 320);
        // The run starts with an empty folder, so each photo must cost exactly one call to the
        // maker.
        EXPECT_EQ(maker->decodes, static_cast<int>(photos.size()));
        for (std::size_t i = 0; i < photos.size(); ++i) {
            SCOPED_TRACE(photos[i].url.string());
            ASSERT_TRUE(thumbs[i]);
            const auto size = pipeline::io::filePixelSize(photos[i].url);
            ASSERT_TRUE(size);
            EXPECT_EQ(thumbs[i]->pixelSize, *size);
            EXPECT_LE(std::max(thumbs[i]->image.width(), thumbs[i]->image.height()), 320);
            // Read with a limit of 640 although the load asked for 320: the file on disk may be
            // larger than the bucket that caused it to be written.
            const auto file = pipeline::loadDescribedThumbnail(loader->diskFile(photos[i], std::nullopt), 640);
            ASSERT_TRUE(file) << "one JPEG per photo";
            EXPECT_EQ(file->pixelSize, *size) << "carrying the full size";
            // A file's own thumbnail may be smaller (see the next test); nothing is enlarged.
            EXPECT_GT(std::min(file->image.width(), file->image.height()), 0);
            // The limit is 640 or the photo's own long edge, whichever is smaller: a 4000x3000
            // photo may give up to 640, a 100x80 one no more than 100.
            EXPECT_LE(std::max(file->image.width(), file->image.height()),
                      std::min(640, static_cast<int>(std::max(size->width, size->height))));
        }
        // Counting directory entries also catches leftover or duplicate files that the per-photo
        // lookups would miss.
        EXPECT_EQ(std::distance(fs::directory_iterator(cache / "Thumbnails"), fs::directory_iterator()),
                  static_cast<long>(photos.size()));
    }
    // The first loader and its maker are gone by now. A new pair on the same folder starts with a
    // zero count and has only the disk files to draw on.
    auto maker = std::make_shared<CountingMaker>();
    auto loader = makeLoader(cache / "Thumbnails", maker);
    // Another bucket than the first run's 320, so this also shows that one file serves several
    // sizes.
    const auto thumbs = loadAll(*loader, photos, 192);
    EXPECT_EQ(maker->decodes, 0);
    for (const auto& thumb : thumbs)
        EXPECT_TRUE(thumb && std::max(thumb->image.width(), thumb->image.height()) <= 192);
}

// A first grid of phone photos: each thumbnail is the one the file carries (the phones embed 320
// and 512 pixels; a camera TIFF 160), reduced for a smaller bucket, never enlarged, and no photo
// is decoded in full.
TEST(ThumbnailProduction, FilesWithTheirOwnThumbnailAreNotDecodedInFull)
{
    struct Case {
        const char* file;
        int bucket;
        QSize image;
        pipeline::io::PixelSize pixelSize;
    };
    // Sizes are upright. The Samsung file embeds 384x512: at bucket 640 it is returned as it is,
    // at 320 it is scaled by 320/512 to 240x320. The iPhone's 240x320 fits both buckets and is the
    // same in each.
    const Case cases[] = {
        {"heic/apple_iphone13promax_rot90.heic", 320, {240, 320}, {3024, 4032}},
        {"heic/apple_iphone13promax_rot90.heic", 640, {240, 320}, {3024, 4032}},
        {"heic/samsung_sm_g975f.heic", 320, {240, 320}, {3024, 4032}},
        {"heic/samsung_sm_g975f.heic", 640, {384, 512}, {3024, 4032}},
        {"tiff/fujifilm_mx2900.tif", 640, {160, 120}, {640, 480}},
    };
    testing_support::TempFolder cache;
    auto maker = std::make_shared<CountingMaker>();
    auto loader = makeLoader(cache / "Thumbnails", maker);
    // The budget is shared by the whole process and other tests may have used it, so only the
    // difference counts.
    const std::int64_t fullDecodesBefore = pipeline::DecodeBudget::shared().granted();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.bucket));
        const fs::path file = kTestData / c.file;
        const auto thumbs = loadAll(*loader, {*core::Photo::fromDirectoryEntry(file, file.parent_path())}, c.bucket);
        ASSERT_TRUE(thumbs[0]);
        EXPECT_EQ(thumbs[0]->image.size(), c.image);
        // The size reported is that of the full photo, even though the image came from the small
        // embedded thumbnail.
        EXPECT_EQ(thumbs[0]->pixelSize, c.pixelSize);
    }
    // Five cases name three different files, and the loader is the same throughout.
    EXPECT_EQ(maker->decodes, 3) << "one per photo: the second bucket reads the disk file";
    EXPECT_EQ(pipeline::DecodeBudget::shared().granted(), fullDecodesBefore) << "a photo was decoded in full";
}

// Mean brightness of the first and last quarter of rows.
std::pair<double, double> topAndBottomBrightness(const QImage& image)
{
    double top = 0, bottom = 0;
    // At least one row, so an image less than four rows high does not lead to a division by zero.
    // At a height of 640 the bands are rows 0 to 159 and 480 to 639.
    const int band = std::max(1, image.height() / 4);
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < image.width(); ++x) {
            top += qGray(image.pixel(x, y));
            bottom += qGray(image.pixel(x, image.height() - 1 - y));
        }
    return {top / band, bottom / band};
}

TEST(ThumbnailProduction, RotatedPhotosStandUpright)
{
    testing_support::TempFolder cache;
    const std::vector<core::Photo> photos = {
        *core::Photo::fromDirectoryEntry(kTestData / "jpeg/canon_sx60hs_rot90.jpg", kTestData / "jpeg"),
        *core::Photo::fromDirectoryEntry(kTestData / "heic/apple_iphone13promax_rot90.heic", kTestData / "heic"),
    };
    auto loader = makeLoader(cache / "Thumbnails", std::make_shared<CountingMaker>());
    const auto thumbs = loadAll(*loader, photos, 640);
    for (std::size_t i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(photos[i].url.string());
        ASSERT_TRUE(thumbs[i]);
        // Both the image and the reported size must be turned: checking one alone would miss a
        // turned picture described by its stored, sideways dimensions.
        EXPECT_GT(thumbs[i]->image.height(), thumbs[i]->image.width());
        EXPECT_GT(thumbs[i]->pixelSize.height, thumbs[i]->pixelSize.width);
    }
}

// A DNG turned a quarter clockwise: the stored left half is bright, so the upright picture is
// bright at the top and dark at the bottom.
bool writeTurnedDng(const fs::path& file, int previewWidth, int previewHeight)
{
    // Preview dimensions are given as stored, before the turn: 960x640 stands upright as 640x960.
    // Zero for both is the case without a preview.
    testing_support::DngSpec spec;
    spec.width = 1200;
    spec.height = 800;
    spec.orientation = 6;
    spec.previewWidth = previewWidth;
    spec.previewHeight = previewHeight;
    spec.scene = [](int x, int) {
        return x < 600 ? testing_support::SceneColour{0.8, 0.8, 0.8} : testing_support::SceneColour{0.02, 0.02, 0.02};
    };
    return testing_support::writeBayerDng(file, spec);
}

TEST(ThumbnailProduction, RawThumbnailsWithAnOrientationStandUpright)
{
    testing_support::TempFolder folder;
    struct Case {
        const char* name;
        int previewWidth, previewHeight;
        bool fromPreview; // the generated previews are plain grey
    };
    const Case cases[] = {
        {"reduced decode", 0, 0, false},
        {"small preview", 160, 106, true},
        {"large preview", 960, 640, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / (std::string(c.name) + ".dng");
        ASSERT_TRUE(writeTurnedDng(file, c.previewWidth, c.previewHeight));
        const auto photo = core::Photo::fromDirectoryEntry(file, folder.path());
        ASSERT_TRUE(photo && photo->isRaw);
        // Called without a loader, so no disk file can stand in for the decode.
        const auto thumb = pipeline::decodeUneditedThumbnail(*photo, 640);
        ASSERT_TRUE(thumb);
        // The stored 1200x800 with its sides swapped, whichever source the image came from.
        EXPECT_EQ(thumb->pixelSize, (pipeline::io::PixelSize{800, 1200}));
        const int previewLongEdge = std::max(c.previewWidth, c.previewHeight);
        // Without a preview the raw data is reduced to 640. The 160x106 preview stays at 160, and
        // the 960x640 one is reduced to 640.
        EXPECT_EQ(thumb->image.height(), previewLongEdge > 0 ? std::min(640, previewLongEdge) : 640)
            << "the file's own preview whatever its size, never enlarged";
        EXPECT_GT(thumb->image.height(), thumb->image.width());
        const auto [top, bottom] = topAndBottomBrightness(thumb->image);
        // The two sources differ in content: the grey preview has equal bands, while the scene has
        // a bright top. This shows which source was used and, for the raw data, that it was not
        // turned the wrong way round.
        if (c.fromPreview)
            EXPECT_NEAR(top, bottom, 5);
        else
            EXPECT_GT(top, bottom + 50) << "bright half on top";
    }
}

TEST(ThumbnailProduction, RawPreviewIsUsedWhenItHasTheShapeAndCoversTheSizeWhereThatIsAsked)
{
    testing_support::TempFolder folder;
    struct Case {
        const char* name;
        int previewWidth, previewHeight;
        // Expected from the default call, which also demands that the preview covers the requested
        // size.
        bool usedWhenLargeEnough;
        // Expected with PreviewSize::any, which drops the size demand but still refuses another
        // shape.
        bool usedWhateverItsSize;
    };
    // The raw picture is 3:2. 960x640 and 240x160 share that shape, but 240 falls short of 640.
    // 960x960 is large enough and is still refused, because it is square.
    const Case cases[] = {
        {"covers 640", 960, 640, true, true},
        {"too small", 240, 160, false, true},
        {"another shape", 960, 960, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / (std::string(c.name) + ".dng");
        ASSERT_TRUE(writeTurnedDng(file, c.previewWidth, c.previewHeight));
        EXPECT_EQ(pipeline::rawEmbeddedPreview(file, 640).has_value(), c.usedWhenLargeEnough);
        const auto preview = pipeline::rawEmbeddedPreview(file, 640, pipeline::PreviewSize::any);
        EXPECT_EQ(preview.has_value(), c.usedWhateverItsSize);
        if (preview) {
            // The width of the upright raw picture, not of the preview, which is 640 or 160 wide
            // once turned.
            EXPECT_EQ(preview->fullWidth, 800);
            EXPECT_EQ(preview->texture->height() >= preview->texture->width(), true) << "turned upright";
        }
    }
}

TEST(ThumbnailProduction, UndecodableFilesGiveNoThumbnail)
{
    testing_support::TempFolder folder;
    for (const char* name : {"empty.jpg", "text.dng", "truncated.heic"}) {
        SCOPED_TRACE(name);
        // The std::string makes this a comparison of text; two char pointers would be compared by
        // address. Only the first file is empty, the others hold plain text under a photo's
        // extension.
        testing_support::writeText(folder / name, name == std::string("empty.jpg") ? "" : "not a photo at all");
        auto photo = core::Photo::fromDirectoryEntry(folder / name, folder.path());
        // A Photo is made without regard to the content, so the failure has to come from the
        // decode below.
        ASSERT_TRUE(photo);
        EXPECT_FALSE(pipeline::decodeUneditedThumbnail(*photo, 640));
    }
}

TEST(ThumbnailProduction, EditedPhotoRendersOnceThroughTheGateAndIsThenReadFromDisk)
{
    testing_support::TempFolder cache;
    // The cast makes the shift 64 bits wide: 16 << 30 is 2 to the power of 34 and would overflow
    // an int.
    auto gate = pipeline::RenderWork::make(std::uint64_t(16) << 30, nullptr, 0);
    const auto photo = *core::Photo::fromDirectoryEntry(kTestData / "jpeg/pentax_ist_d.jpg", kTestData / "jpeg");
    core::Adjustments edit;
    edit.exposure = 1;
    edit.cropLeft = 0.25;
    auto maker = std::make_shared<CountingMaker>();
    auto loader = makeLoader(cache / "Thumbnails", maker, gate);
    // The same photo and edit twice in one batch: both loads must be answered, yet from a single
    // render.
    const auto thumbs = loadAll(*loader, {photo, photo}, 320, edit);
    ASSERT_TRUE(thumbs[0] && thumbs[1]);
    EXPECT_EQ(maker->renders, 1);
    // Cropping a quarter off the left leaves 1536 * 0.75 = 1152 pixels, with one pixel allowed for
    // rounding.
    EXPECT_NEAR(thumbs[0]->pixelSize.width, 1536 * 0.75, 1);
    EXPECT_EQ(gate->counters().jobs, 0) << "the admission was finished";

    // A new loader with the same maker and folder. The render count runs on from 1, so a second
    // render would show as 2, even though the bucket is now 640.
    auto again = makeLoader(cache / "Thumbnails", maker, gate);
    const auto fromDisk = loadAll(*again, {photo}, 640, edit);
    ASSERT_TRUE(fromDisk[0]);
    EXPECT_EQ(maker->renders, 1) << "an edited photo with a disk file is answered in the fast lane";
}

TEST(ThumbnailProduction, AnAbandonedRenderWaitingAtTheGateEndsWhileTheClockStandsStill)
{
    // A render waiting for its turn tests its abandonment when the clock moves or the gate is
    // woken; a test's virtual clock moves only when the test says so.
    struct Case {
        const char* name;
        bool prefetch; // asked for by the prefetch list rather than a load
        std::function<void(ThumbnailLoader&, const ThumbnailLoader::Load&)> abandon;
    };
    const Case cases[] = {
        {"its last load is cancelled", false, [](ThumbnailLoader&, const ThumbnailLoader::Load& load) { load.cancel(); }},
        {"the prefetch list drops it", true, [](ThumbnailLoader& loader, const ThumbnailLoader::Load&) { loader.setPrefetch({}, 320); }},
        {"the loader finishes its jobs", false,
         [](ThumbnailLoader& loader, const ThumbnailLoader::Load&) { EXPECT_TRUE(loader.finishJobs(testing_support::kHangLimitSeconds)); }},
    };
    // Never advanced in this test, so a waiting render cannot end through the passing of time and
    // must be woken by the abandonment itself.
    platform::ManualClock clock;
    platform::ScopedClockOverride useClock(clock);
    const auto photo = *core::Photo::fromDirectoryEntry(kTestData / "jpeg/pentax_ist_d.jpg", kTestData / "jpeg");
    core::Adjustments edit;
    edit.exposure = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gate, folder and loader are new for each case, so a thumbnail written in one case cannot
        // answer the next without a render.
        auto gate = pipeline::RenderWork::make(std::uint64_t(16) << 30, nullptr, 0);
        gate->beginUrgent(); // the editor's frame holds background renders back
        testing_support::TempFolder cache;
        auto loader = makeLoader(cache / "Thumbnails", std::make_shared<CountingMaker>(), gate);
        std::atomic<int> answers = 0;
        // Stays empty in the prefetch case, whose abandon function ignores it.
        ThumbnailLoader::Load load;
        if (c.prefetch)
            loader->setPrefetch({{photo, edit}}, 320);
        else
            load = loader->load(photo, edit, 320, 0, [&](std::optional<Thumb>) { ++answers; });
        // Abandoning earlier could catch the render before it reached the gate, and the wait under
        // test would never happen.
        ASSERT_TRUE(testing_support::holdsWithin([&] { return gate->counters().waiting == 1; }));

        c.abandon(*loader, load);
        // An abandoned load still gets its one answer; a prefetch has no callback and so adds
        // none.
        const int loads = c.prefetch ? 0 : 1;
        EXPECT_TRUE(testing_support::holdsWithin([&] {
            return gate->counters().waiting == 0 && loader->pendingRequests() == 0 && answers == loads;
        })) << "the render still waits at the gate";
        gate->endUrgent(); // lets a wait that did not end go, so that the test never hangs
        ASSERT_TRUE(testing_support::holdsWithin([&] { return loader->pendingRequests() == 0; }));
    }
}

} // namespace

// The grid holds the pictures its visible cells show: they stay through new content of the same
// photos and, scaled, through a change of thumbnail bucket, even when the source's memory tier
// keeps nothing; a photo whose recipe changed keeps showing the old picture until its own comes.
#include "browser/PhotoGridView.h"
#include "controls/WidgetHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace browser {
namespace {

/// A source whose memory tier has always just been emptied: every picture comes from a request,
/// which the test answers.
class AnsweredThumbnails final : public ThumbnailSource {
public:
    // One request still waiting for its picture; calling `done` answers it.
    struct Asked {
        core::Photo photo;
        double pixels = 0;
        std::function<void(QImage)> done;
    };

    std::optional<QImage> cached(const core::Photo&, const std::optional<core::Adjustments>&, double) override
    {
        return std::nullopt;
    }
    std::unique_ptr<Handle> request(const core::Photo& photo, const std::optional<core::Adjustments>&, double pixels,
                                    int, std::function<void(QImage)> done) override
    {
        asked->push_back({photo, pixels, std::move(done)});
        // The handle has no tie to the recorded entry, so dropping it leaves the entry in `asked`.
        return std::make_unique<Handle>();
    }
    void prefetch(const std::vector<Pair>&, double) override {}

    // Shared, so the fixture can still reach the requests once the view owns the source.
    std::shared_ptr<std::vector<Asked>> asked = std::make_shared<std::vector<Asked>>();
};

// A 3:2 picture of one colour: its width tells the size it was made for, and a single pixel tells
// which answer it is.
QImage solid(QColor colour, int width)
{
    QImage image(width, width * 2 / 3, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A shown grid of eight photos with its requests in the test's hands. The order of the members
// matters: `asked` is copied before the view takes the source, and the view is declared last so
// that it is destroyed first, while the records its content refers to still exist.
struct HeldFixture {
    HeldFixture()
    {
        for (int i = 0; i < 8; ++i) {
            core::Photo photo;
            photo.url = "/photos/IMG_" + std::to_string(2000 + i) + ".jpg";
            photo.name = "IMG_" + std::to_string(2000 + i);
            records.photos.push_back(photo);
        }
        view.setContent(records.content());
        view.resize(1000, 800);
        view.show();
    }

    /// Answers every request still open with a picture of `colour` and lets the pictures fade
    /// in; returns how many.
    std::size_t answerAll(QColor colour)
    {
        // Takes the whole list first: a request made while these are being answered goes into the
        // fresh list, where it neither disturbs the loop nor counts as answered.
        auto open = std::exchange(*asked, {});
        for (auto& request : open)
            request.done(solid(colour, int(request.pixels)));
        time.advance(0.2);
        return open.size();
    }
    // Empty while the cell shows no picture.
    std::optional<QColor> shownColour(std::size_t item)
    {
        const auto image = view.cellLook(item).image;
        return image ? std::optional(image->pixelColor(0, 0)) : std::nullopt;
    }

    controls::testing::VirtualTime time;
    std::unique_ptr<AnsweredThumbnails> source = std::make_unique<AnsweredThumbnails>();
    std::shared_ptr<std::vector<AnsweredThumbnails::Asked>> asked = source->asked;
    GridRecords records;
    PhotoGridView view{std::move(source)};
};

// cached() finds nothing here, so a cell still red after setContent() can only be showing the
// picture the grid itself held.
TEST(GridHeldPictures, NewContentOfTheSamePhotosKeepsTheirPicturesAndAsksForNothing)
{
    HeldFixture grid;
    const auto [lo, hi] = grid.view.visibleRange();
    ASSERT_EQ(lo, 0u);
    ASSERT_GE(hi, 4u);
    // As many requests as there are cells in view.
    ASSERT_EQ(grid.answerAll(Qt::red), hi);
    ASSERT_TRUE(grid.view.visibleCellsHavePictures());

    // A favourite changes the content but not the picture.
    grid.records.favorites.insert(grid.records.photos[0].url);
    grid.view.setContent(grid.records.content());
    EXPECT_TRUE(grid.asked->empty());
    for (std::size_t item = lo; item < hi; ++item)
        EXPECT_EQ(grid.shownColour(item), QColor(Qt::red)) << item;

    // A new recipe is another picture: only that cell asks for it, showing the old one meanwhile.
    core::Adjustments edit;
    edit.exposure = 1;
    grid.records.edits.emplace(grid.records.photos[2].url, edit);
    grid.view.setContent(grid.records.content());
    ASSERT_EQ(grid.asked->size(), 1u);
    EXPECT_EQ(grid.asked->front().photo.url, grid.records.photos[2].url);
    EXPECT_EQ(grid.shownColour(2), QColor(Qt::red));
    EXPECT_EQ(grid.shownColour(3), QColor(Qt::red));
    grid.answerAll(Qt::blue);
    EXPECT_EQ(grid.shownColour(2), QColor(Qt::blue));
}

TEST(GridHeldPictures, ABucketChangeShowsThePicturesScaledUntilTheNewOnesArrive)
{
    HeldFixture grid;
    grid.answerAll(Qt::red);
    const double before = grid.view.thumbnailPixels();
    grid.view.setItemSize(400); // two columns: a larger bucket
    ASSERT_NE(grid.view.thumbnailPixels(), before);
    ASSERT_FALSE(grid.asked->empty());
    for (const auto& request : *grid.asked)
        EXPECT_EQ(request.pixels, grid.view.thumbnailPixels());
    // Read again, since the new item size changes which cells are in view.
    const auto [lo, hi] = grid.view.visibleRange();
    for (std::size_t item = lo; item < hi; ++item)
        EXPECT_EQ(grid.shownColour(item), QColor(Qt::red)) << item;
    grid.answerAll(Qt::green);
    for (std::size_t item = lo; item < hi; ++item) {
        EXPECT_EQ(grid.shownColour(item), QColor(Qt::green)) << item;
        // The width is that of the new request, which rules out an old picture still standing in.
        EXPECT_EQ(grid.view.cellLook(item).image->width(), int(grid.view.thumbnailPixels())) << item;
    }
}

/// A memory tier holding pictures at some sizes, of the edited or the unedited photo: each
/// picture's width is its size, its colour whether it is edited (blue) or not (grey).
class TierThumbnails final : public ThumbnailSource {
public:
    TierThumbnails(std::vector<double> edited, std::vector<double> unedited)
        : m_edited(std::move(edited)), m_unedited(std::move(unedited)) {}
    std::optional<QImage> cached(const core::Photo&, const std::optional<core::Adjustments>& edit,
                                 double pixels) override
    {
        // Having a recipe at all selects the edited sizes; what the recipe says is not looked at.
        const auto& sizes = edit ? m_edited : m_unedited;
        // Only an exact size is a hit; trying other sizes is left to nearestCached().
        if (std::ranges::find(sizes, pixels) == sizes.end())
            return std::nullopt;
        return solid(edit ? Qt::blue : Qt::gray, int(pixels));
    }
    std::unique_ptr<Handle> request(const core::Photo&, const std::optional<core::Adjustments>&, double, int,
                                    std::function<void(QImage)>) override
    {
        // Never answers, so a cell that asks goes on waiting with whatever it already shows.
        return std::make_unique<Handle>();
    }
    void prefetch(const std::vector<Pair>&, double) override {}

private:
    std::vector<double> m_edited, m_unedited;
};

// nearestCached() is inherited from ThumbnailSource and finds its sizes through the cached()
// above.
TEST(GridHeldPictures, TheStandInIsTheNearestCachedSizeOfTheRecipeThenOfTheUneditedPhoto)
{
    // For a wanted 480, 640 is 160 away and 192 is 288 away, so 640 wins; 320 and 640 are both 160
    // away, so the smaller wins. In the fourth row the edited 640 beats an unedited picture of
    // exactly the wanted 320: the right recipe counts for more than the right size.
    struct Row {
        const char* name;
        double wanted;
        std::vector<double> edited, unedited;
        std::optional<int> width;
        QColor colour;
    } const rows[] = {
        {"the nearer of two", 480, {192, 640}, {}, 640, Qt::blue},
        {"equally near: the smaller", 480, {320, 640}, {}, 320, Qt::blue},
        {"from the smallest upward", 192, {480, 640}, {}, 480, Qt::blue},
        {"any size of the recipe before the unedited", 320, {640}, {320}, 640, Qt::blue},
        {"the unedited photo when the recipe has none", 320, {}, {192, 640}, 192, Qt::gray},
        {"nothing cached", 320, {}, {}, std::nullopt, {}},
    };
    core::Photo photo;
    photo.url = "/photos/IMG_1.jpg";
    core::Adjustments edit;
    edit.exposure = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TierThumbnails source(row.edited, row.unedited);
        const auto standIn = source.nearestCached(photo, edit, row.wanted);
        // Both must agree before either is dereferenced.
        ASSERT_EQ(standIn.has_value(), row.width.has_value());
        if (standIn) {
            EXPECT_EQ(standIn->width(), *row.width);
            EXPECT_EQ(standIn->pixelColor(0, 0), row.colour);
        }
    }
}

TEST(GridHeldPictures, ACellNewToItsPhotoShowsAnotherCachedSizeUntilItsOwnArrives)
{
    GridRecords records;
    for (int i = 0; i < 4; ++i) {
        core::Photo photo;
        photo.url = "/photos/IMG_" + std::to_string(3000 + i) + ".jpg";
        records.photos.push_back(photo);
    }
    // Only the 640 size of the unedited photos is cached, and the records hold no edits.
    PhotoGridView view(std::make_unique<TierThumbnails>(std::vector<double>{}, std::vector<double>{640}));
    // Small cells, so that the wanted size is below 640.
    view.setItemSize(110);
    view.setContent(records.content());
    view.resize(1000, 800);
    view.show();
    ASSERT_LT(view.thumbnailPixels(), 640);
    const auto look = view.cellLook(0);
    ASSERT_TRUE(look.image) << "the 640 picture stands in, not the wash";
    EXPECT_EQ(look.image->width(), 640);
    EXPECT_FALSE(view.visibleCellsHavePictures()) << "the cell still waits for its own size";
}

} // namespace
} // namespace browser

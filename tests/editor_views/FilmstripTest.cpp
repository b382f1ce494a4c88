// The photo bar's strip: what a click opens or selects and whom a context menu acts on.
#include "ScreenHarness.h"

#include "editor_views/Filmstrip.h"
#include "editor_views/PhotoBar.h"
#include "library/LibraryStore.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using editor_views::Filmstrip;

/// Thumbnails asked for and answered by the test: every request is logged with its edit.
struct ThumbnailDesk {
    struct Request {
        std::filesystem::path url;
        std::optional<core::Adjustments> edit;
        std::function<void(QImage)> done;
    };
    std::vector<Request> requests;

    void answerAll(QColor colour)
    {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(colour);
        for (auto& request : std::exchange(requests, {}))
            request.done(image);
    }
};

class DeskThumbnails final : public browser::ThumbnailSource {
public:
    explicit DeskThumbnails(std::shared_ptr<ThumbnailDesk> desk) : m_desk(std::move(desk)) {}
    std::optional<QImage> cached(const core::Photo&, const std::optional<core::Adjustments>&, double) override
    {
        return std::nullopt;
    }
    std::unique_ptr<Handle> request(const core::Photo& photo, const std::optional<core::Adjustments>& edit, double,
                                    int, std::function<void(QImage)> done) override
    {
        m_desk->requests.push_back({photo.url, edit, std::move(done)});
        return std::make_unique<Handle>();
    }
    void prefetch(const std::vector<Pair>&, double) override {}

private:
    std::shared_ptr<ThumbnailDesk> m_desk;
};

Filmstrip& stripOf(ScreenHarness& h)
{
    Filmstrip* strip = h.screen->photoBar().strip();
    EXPECT_NE(strip, nullptr);
    return *strip;
}

TEST(Filmstrip, ItemsFollowTheStripLayout)
{
    ScreenHarness h(3);
    auto& strip = stripOf(h);
    EXPECT_EQ(strip.height(), 78);
    EXPECT_EQ(strip.itemSize(), QSizeF(93, 62));
    EXPECT_EQ(strip.itemFrame(0).topLeft(), QPointF(12, 8));
    EXPECT_EQ(strip.itemFrame(1).left(), 12 + 93 + 6);
    EXPECT_EQ(strip.itemAt(QPointF(12 + 93 + 3, 30)), std::nullopt) << "the gap between items hits nothing";
    EXPECT_EQ(strip.itemAt(QPointF(12 + 93 + 6 + 1, 30)), 1u);
}

TEST(Filmstrip, AClickOpensAnotherPhotoButOnlySelectsTheOpenOne)
{
    ScreenHarness h(3);
    h.open(0);
    auto& strip = stripOf(h);
    const auto& visible = h.store->visible();
    h.store->select({visible[0].url, visible[1].url});

    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.itemFrame(0).center().toPoint());
    EXPECT_EQ(h.store->selection(), library::PathSet{visible[0].url}) << "the open photo alone is selected";
    EXPECT_EQ(h.model().photo()->url, visible[0].url);

    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.itemFrame(2).center().toPoint());
    EXPECT_EQ(h.model().photo()->url, visible[2].url) << "another photo opens";

    const auto before = h.model().photo()->url;
    strip.pick(h.harness.temp / "gone.jpg");
    strip.pick(std::nullopt);
    EXPECT_EQ(h.model().photo()->url, before) << "a photo no longer visible, or a deselection, does nothing";
}

TEST(Filmstrip, TheMenuActsOnTheSelectionItBelongsToAndOffersToOpenOtherPhotos)
{
    ScreenHarness h(4);
    h.open(0);
    auto& strip = stripOf(h);
    const auto& visible = h.store->visible();
    h.store->select({visible[3].url, visible[1].url, visible[2].url});

    const auto inside = strip.menuTargets(visible[2]);
    ASSERT_EQ(inside.size(), 3u);
    EXPECT_EQ(inside[0].url, visible[1].url) << "in visible order";
    EXPECT_EQ(strip.menuTargets(visible[0]).size(), 1u) << "outside the selection: the clicked photo alone";
    h.store->select({visible[2].url});
    EXPECT_EQ(strip.menuTargets(visible[2]).size(), 1u);

    EXPECT_FALSE(strip.offersOpen(visible[0])) << "the open photo";
    EXPECT_TRUE(strip.offersOpen(visible[1]));
}

TEST(Filmstrip, AnEditAsksForTheNewThumbnailWhileTheOldOneStandsIn)
{
    auto desk = std::make_shared<ThumbnailDesk>();
    ScreenHarness h(2, 1280, 800, true, [desk] { return std::make_unique<DeskThumbnails>(desk); });
    h.open(0);
    auto& strip = stripOf(h);
    strip.grab();
    ASSERT_FALSE(desk->requests.empty());
    desk->answerAll(Qt::red);
    EXPECT_TRUE(strip.hasPicturesInView());
    EXPECT_TRUE(desk->requests.empty()) << "answered pictures are not asked for again";

    core::Adjustments edit = h.model().adjust().value();
    edit.exposure = 1;
    h.model().adjust().setValue(edit);
    h.model().saveEdit();
    h.settle();
    strip.grab();
    EXPECT_TRUE(strip.hasPicturesInView()) << "the earlier picture stands in";
    ASSERT_EQ(desk->requests.size(), 1u);
    EXPECT_EQ(desk->requests.front().url, h.model().photo()->url);
    ASSERT_TRUE(desk->requests.front().edit.has_value());
    EXPECT_DOUBLE_EQ(desk->requests.front().edit->exposure, 1.0);
}

} // namespace

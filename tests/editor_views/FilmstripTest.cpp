// The photo bar's strip: what a click opens or selects and whom a context menu acts on.
#include "ScreenHarness.h"

#include "editor_views/Filmstrip.h"
#include "editor_views/PhotoBar.h"
#include "library/LibraryStore.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using editor_views::Filmstrip;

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

} // namespace

/*
 * Pins the grid's arithmetic with worked numbers and no widget: frames from a view size and photo
 * count, the geometry inside a cell, the choice of thumbnail size and the order of prefetching.
 * The tests set the base width or groups first and then call layout(), which may return a scroll
 * offset to move to. Item ranges are half-open, while prefetchPositions() takes the first and last
 * visible positions inclusively.
 */
#include "browser/CellGeometry.h"
#include "browser/PhotoLayout.h"
#include "browser/PrefetchWindow.h"
#include "browser/ThumbnailBucket.h"

#include <gtest/gtest.h>

#include <numeric>

namespace browser {
namespace {

TEST(PhotoLayout, ColumnsAndItemSizeFollowTheWantedWidth)
{
    struct Case {
        double width, base;
        int columns;
        QSizeF item;
    };
    // The widths fit 20 pt margins and 14 pt between columns: (1000 - 40 - 3 * 14) / 4 = 229.5,
    // cut to 229, and (1000 - 40 - 2 * 14) / 3 = 310.67, cut to 310.
    const Case cases[] = {
        {1000, 220, 4, {229, 240}},
        {1000, 300, 3, {310, 313}},
        {30, 220, 1, {1, 37}}, // narrower than 41 pt: still one column, one point wide
    };
    for (const Case& c : cases) {
        PhotoLayout layout;
        layout.setBase(c.base);
        layout.layout({c.width, 800}, 10);
        EXPECT_EQ(layout.columns(), c.columns) << c.width << " / " << c.base;
        EXPECT_EQ(layout.itemSize(), c.item) << c.width << " / " << c.base;
    }
}

// With four columns, photos 0 to 4 and 5 to 12 take two rows each, since a group starts a new row.
// The first row is at 60: 20 of margin, a 32 pt header and 8 below it.
TEST(PhotoLayout, GroupsPutHeadersAboveTheirRows)
{
    PhotoLayout layout;
    layout.setGroups({{0, "Today"}, {5, "Yesterday"}});
    layout.layout({1000, 800}, 13);
    ASSERT_TRUE(layout.isGrouped());
    const double h = layout.itemSize().height();
    ASSERT_EQ(layout.headerFrames().size(), 2u);
    EXPECT_EQ(layout.headerFrames()[0], QRectF(20, 20, 960, 32));
    EXPECT_EQ(layout.frameForItem(0).top(), 60);
    EXPECT_EQ(layout.frameForItem(4).top(), 60 + h + 18); // second row of the first group
    // With h = 240 this is 60 + 516 + 12 = 588: the last row keeps its 18 pt below, and the group
    // adds 12 more.
    const double secondHeader = 60 + 2 * (h + 18) + 12;
    EXPECT_EQ(layout.headerFrames()[1].top(), secondHeader);
    EXPECT_EQ(layout.frameForItem(5).topLeft(), QPointF(20, secondHeader + 40));
    EXPECT_EQ(layout.frameForItem(12).top(), secondHeader + 40 + 1 * (h + 18));
    EXPECT_EQ(layout.contentSize().height(), secondHeader + 40 + 2 * (h + 18) + 12 + 20);
}

// Photos 0 and 1 would have no header to stand under, so the groups are ignored and the first row
// is back at the 20 pt margin.
TEST(PhotoLayout, GroupsNotStartingAtTheFirstPhotoFallBackToPlainRows)
{
    PhotoLayout layout;
    layout.setGroups({{2, "Today"}});
    layout.layout({1000, 800}, 13);
    EXPECT_FALSE(layout.isGrouped());
    EXPECT_TRUE(layout.headerFrames().empty());
    EXPECT_EQ(layout.frameForItem(0).top(), 20);
}

TEST(PhotoLayout, RangesAndHitsFindOnlyTheRowsInView)
{
    for (const bool grouped : {false, true}) {
        PhotoLayout layout;
        if (grouped)
            layout.setGroups({{0, "A"}, {6, "B"}});
        layout.layout({1000, 800}, 50'000);
        const QRectF view(0, 5000, 1000, 700);
        const auto [lo, hi] = layout.itemRange(view);
        // Looks eight items past either end of the range. The lower bound stops at 0, since an
        // unsigned lo - 8 would wrap. A frame in view must be in range; a range reaching slightly
        // further passes.
        for (std::size_t item = lo > 8 ? lo - 8 : 0; item < hi + 8; ++item) {
            const bool inRange = item >= lo && item < hi;
            if (layout.frameForItem(item).intersects(view)) {
                EXPECT_TRUE(inRange) << item << (grouped ? " grouped" : "");
            }
        }
        const QRectF frame = layout.frameForItem(lo + 1);
        EXPECT_EQ(layout.itemAt(frame.center()), lo + 1);
        EXPECT_FALSE(layout.itemAt(frame.topRight() + QPointF(7, 10))); // the gap between items
    }
}

TEST(PhotoLayout, AThumbnailSizeChangeKeepsTheTopPhotoInPlace)
{
    PhotoLayout layout;
    layout.layout({1000, 800}, 1000);
    const double pitch = layout.itemSize().height() + 18;
    const double visibleTop = 20 + 10 * pitch; // row 10: photo 40 at the top
    layout.setBase(300);
    const auto offset = layout.layout({1000, 800}, 1000, visibleTop);
    ASSERT_TRUE(offset);
    // The old top was 20 + 10 * 258 = 2600. In three columns photo 40 is in row 13 and the pitch
    // is 331, so its top is at 4323 and the offset is 4303.
    EXPECT_EQ(*offset, layout.frameForItem(40).top() - 20);
    // An unchanged item size scrolls nothing; near the end the offset stays inside the content.
    EXPECT_FALSE(layout.layout({1000, 800}, 1000, *offset));
    layout.setBase(220);
    const auto end = layout.layout({1000, 800}, 1000, 1e9);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, layout.contentSize().height() - 800);
}

TEST(PhotoLayout, AGroupedGridAtItsTopKeepsTheFirstHeaderInView)
{
    PhotoLayout layout;
    layout.setGroups({{0, "Today"}, {5, "Yesterday"}});
    // This first layout gives the item size something to change from; without a change no offset
    // comes back.
    layout.layout({600, 800}, 13);
    layout.setBase(300);
    EXPECT_EQ(layout.layout({1000, 800}, 13, 0), 0.0); // not 40, which would hide "Today"
}

TEST(PhotoLayout, TheStripLaysAllPhotosOutInOneRowFollowingItsHeight)
{
    PhotoLayout strip(CellStyle::strip);
    strip.setGroups({{0, "Today"}, {5, "Yesterday"}}); // a strip has no day headers
    EXPECT_FALSE(strip.layout({900, 120}, 10, 0));
    EXPECT_EQ(strip.itemSize(), QSizeF(156, 104));
    EXPECT_FALSE(strip.isGrouped());
    EXPECT_EQ(strip.contentSize(), QSizeF(1638, 120)); // 10 × 156 + 24 + 54
    EXPECT_EQ(strip.frameForItem(3), QRectF(12 + 3 * 162, 8, 156, 104));
    // Photo 2 spans 336 to 492 and photo 4 spans 660 to 816, while photo 1 ends at 330 and photo 5
    // starts at 822.
    EXPECT_EQ(strip.itemRange(QRectF(400, 0, 400, 120)), PhotoLayout::Range(2, 5));
    EXPECT_EQ(strip.itemAt({12 + 162 + 10, 50}), 1u);
    EXPECT_FALSE(strip.itemAt({12 + 158, 50})); // the gap between items

    strip.layout({900, 20}, 10, 0); // lower than 26 pt: still 10 pt high
    EXPECT_EQ(strip.itemSize(), QSizeF(15, 10));
    strip.layout({900, 120}, 3, 0); // narrower than the view: the content fills it
    EXPECT_EQ(strip.contentSize(), QSizeF(900, 120));
}

TEST(CellGeometry, AStripCellFillsItselfAndHugsItsEdgeWithTheRing)
{
    const CellGeometry g = stripCellGeometry({156, 104});
    EXPECT_EQ(g.image, QRectF(2, 2, 152, 100));
    EXPECT_EQ(g.ring, QRectF(0, 0, 156, 104));
    EXPECT_EQ(g.editBadge, QRectF(154 - 3 - 16, 102 - 3 - 13, 16, 13)); // lower right
    EXPECT_EQ(g.heart, QRectF(2 + 4, 102 - 4 - 10, 12, 10));            // lower left
    EXPECT_TRUE(g.title.isEmpty() && g.caption.isEmpty() && g.card.isEmpty());
}

TEST(CellGeometry, APictureRestsOnTheCaptionBand)
{
    // The picture may take 200 - 16 = 184 across and 218 - 44 - 8 = 166 down. A square is bound by
    // the height and centred: (200 - 166) / 2 = 17.
    const CellGeometry square = gridCellGeometry({200, 218}, 1.0, 50, 60);
    EXPECT_EQ(square.image.size(), QSizeF(166, 166));
    EXPECT_EQ(square.image.left(), 17);
    EXPECT_EQ(218 - square.image.bottom(), 44); // 44 pt above the cell's bottom, top-down: y = 8
    EXPECT_EQ(square.ring, square.image.adjusted(-4, -4, 4, 4));

    // At 1.5 the width binds: 184 / 1.5 = 122.67, rounded to 123, which puts the top at 51.
    const CellGeometry wide = gridCellGeometry({200, 218}, 1.5, 50, 60);
    EXPECT_EQ(wide.image, QRectF(8, 174 - 123, 184, 123));
    EXPECT_EQ(wide.rawBadge.topLeft(), wide.image.topLeft() + QPointF(5, 5));
    EXPECT_EQ(wide.editBadge.bottomRight(), wide.image.bottomRight() - QPointF(5, 5));
    EXPECT_EQ(wide.card.bottom(), 218);
    EXPECT_EQ(wide.card.top(), wide.image.top() - 8);
}

TEST(ThumbnailBucket, PicksTheSmallestSizeAtLeastAsLarge)
{
    // 900 is beyond the largest size, so it gets 640.
    const std::pair<double, double> cases[] = {{100, 192}, {192, 192}, {193, 320}, {900, 640}, {480, 480}};
    for (const auto& [pixels, bucket] : cases)
        EXPECT_EQ(thumbnailBucket(pixels), bucket) << pixels;
    // 220 * 2 = 440 goes up to 480, and 220 * 1 goes up to 320.
    EXPECT_EQ(gridThumbnailPixels(220, 2), 480);
    EXPECT_EQ(gridThumbnailPixels(220, 1), 320);
}

// Both ends are included. The comparison comes before the decrement, so a `to` of 0 ends the loop
// after pushing 0 instead of wrapping.
std::vector<std::size_t> countDown(std::size_t from, std::size_t to)
{
    std::vector<std::size_t> values;
    for (std::size_t p = from + 1; p-- > to;)
        values.push_back(p);
    return values;
}

std::vector<std::size_t> countUp(std::size_t from, std::size_t to)
{
    std::vector<std::size_t> values(to - from + 1);
    std::iota(values.begin(), values.end(), from);
    return values;
}

std::vector<std::size_t> joined(std::vector<std::size_t> a, const std::vector<std::size_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PrefetchWindow, ReachesAheadInTheScrollingDirectionNearestFirst)
{
    // Twelve are visible, so n is 12: 2n = 24 ahead, then n behind.
    EXPECT_EQ(prefetchPositions(40, 51, 1000, true), joined(countUp(52, 75), countDown(39, 28)));
    EXPECT_EQ(prefetchPositions(40, 51, 1000, false), joined(countDown(39, 16), countUp(52, 63)));
    // Four visible: n is 8.
    EXPECT_EQ(prefetchPositions(100, 103, 1000, true), joined(countUp(104, 119), countDown(99, 92)));
    // The ends of the list bound both sides.
    EXPECT_EQ(prefetchPositions(990, 995, 1000, true), joined(countUp(996, 999), countDown(989, 982)));
    EXPECT_EQ(prefetchPositions(3, 10, 1000, false), joined(countDown(2, 0), countUp(11, 18)));
}

} // namespace
} // namespace browser

// The photo bar's strip: what a click opens or selects and whom a context menu acts on.
#include "ScreenHarness.h"

#include "editor_views/Filmstrip.h"
#include "editor_views/PhotoBar.h"
#include "library/LibraryStore.h"

#include "browser/ThumbnailBucket.h"

#include <QTest>
#include <QWheelEvent>

#include <set>

#include <gtest/gtest.h>

namespace {

using editor_views::Filmstrip;

/// Thumbnails asked for and answered by the test: every request is logged with its edit.
struct ThumbnailDesk {
    // An unanswered request: the test decides when `done` runs and can look at the path and edit
    // before that.
    struct Request {
        std::filesystem::path url;
        std::optional<core::Adjustments> edit;
        std::function<void(QImage)> done;
    };
    std::vector<Request> requests;
    // Sizes are kept apart from the requests, so they outlast `answerAll`, and repeated sizes
    // collapse into one entry.
    std::set<double> pixels; ///< every size asked for

    void answerAll(QColor colour)
    {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(colour);
        // The list is emptied before the first callback runs. A callback that asks again then adds
        // to the fresh list instead of changing the one being walked, and the test can see that
        // new request afterwards.
        for (auto& request : std::exchange(requests, {}))
            request.done(image);
    }
};

// Writes the strip's requests to a desk it shares with the test, which can go on reading them
// while the screen owns this source.
class DeskThumbnails final : public browser::ThumbnailSource {
public:
    explicit DeskThumbnails(std::shared_ptr<ThumbnailDesk> desk) : m_desk(std::move(desk)) {}
    std::optional<QImage> cached(const core::Photo&, const std::optional<core::Adjustments>&, double) override
    {
        // Nothing is ever found in the cache, so a picture can reach the strip only through
        // `request`, where it is logged.
        return std::nullopt;
    }
    std::unique_ptr<Handle> request(const core::Photo& photo, const std::optional<core::Adjustments>& edit,
                                    double pixels, int, std::function<void(QImage)> done) override
    {
        m_desk->pixels.insert(pixels);
        m_desk->requests.push_back({photo.url, edit, std::move(done)});
        // The handle knows nothing of the logged request, so dropping it does not take the request
        // off the desk.
        return std::make_unique<Handle>();
    }
    // Prefetching is ignored, which keeps the desk to pictures asked for one by one and makes
    // exact counts possible.
    void prefetch(const std::vector<Pair>&, double) override {}

private:
    std::shared_ptr<ThumbnailDesk> m_desk;
};

Filmstrip& stripOf(ScreenHarness& h)
{
    Filmstrip* strip = h.screen->photoBar().strip();
    // ASSERT cannot be used here because it returns without a value, and this function returns a
    // reference.
    EXPECT_NE(strip, nullptr);
    return *strip;
}

TEST(Filmstrip, ItemsFollowTheStripLayout)
{
    ScreenHarness h(3);
    auto& strip = stripOf(h);
    EXPECT_EQ(strip.height(), 78);
    // The height of 78 less 8 above and 8 below leaves 62, and a 3:2 item of that height is 93
    // wide.
    EXPECT_EQ(strip.itemSize(), QSizeF(93, 62));
    EXPECT_EQ(strip.itemFrame(0).topLeft(), QPointF(12, 8));
    // The first item ends at 105 and the second begins at 111. The two hits below probe x = 108,
    // in the gap, and x = 112, just inside the second item.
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
    // The open photo is one of two selected, so a click that merely left the selection alone would
    // be noticed.
    h.store->select({visible[0].url, visible[1].url});

    // Item frames are in the strip's own coordinates, scrolling included, so their centres can be
    // clicked directly.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.itemFrame(0).center().toPoint());
    EXPECT_EQ(h.store->selection(), library::PathSet{visible[0].url}) << "the open photo alone is selected";
    EXPECT_EQ(h.model().photo()->url, visible[0].url);

    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.itemFrame(2).center().toPoint());
    EXPECT_EQ(h.model().photo()->url, visible[2].url) << "another photo opens";

    const auto before = h.model().photo()->url;
    // `pick` takes a path, which may be stale by the time it arrives; one that is not among the
    // visible photos has to leave the editor as it is.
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
    // The paths are given as 3, 1, 2, so the order of the targets below cannot simply repeat the
    // order of this call.
    h.store->select({visible[3].url, visible[1].url, visible[2].url});

    const auto inside = strip.menuTargets(visible[2]);
    ASSERT_EQ(inside.size(), 3u);
    EXPECT_EQ(inside[0].url, visible[1].url) << "in visible order";
    EXPECT_EQ(strip.menuTargets(visible[0]).size(), 1u) << "outside the selection: the clicked photo alone";
    // With a single photo selected, clicking inside the selection gives the same one target as
    // clicking outside it.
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
    // Grabbing paints the strip into an image, so its thumbnail requests are out before the desk
    // is read.
    strip.grab();
    ASSERT_FALSE(desk->requests.empty());
    desk->answerAll(Qt::red);
    EXPECT_TRUE(strip.hasPicturesInView());
    EXPECT_TRUE(desk->requests.empty()) << "answered pictures are not asked for again";

    core::Adjustments edit = h.model().adjust().value();
    edit.exposure = 1;
    // The live value is set first and then committed with `saveEdit`, and the strip is painted
    // again after settling. The request below must therefore carry the committed exposure.
    h.model().adjust().setValue(edit);
    h.model().saveEdit();
    h.settle();
    strip.grab();
    EXPECT_TRUE(strip.hasPicturesInView()) << "the earlier picture stands in";
    // One request and not two: the other photo was not edited and its red picture still holds.
    ASSERT_EQ(desk->requests.size(), 1u);
    EXPECT_EQ(desk->requests.front().url, h.model().photo()->url);
    ASSERT_TRUE(desk->requests.front().edit.has_value());
    EXPECT_DOUBLE_EQ(desk->requests.front().edit->exposure, 1.0);
}

/// Sends a wheel event to the strip, from a trackpad (`pixels`) or a wheel (`angle`).
void wheel(Filmstrip& strip, QPoint pixels, QPoint angle, Qt::ScrollPhase phase)
{
    // The event is aimed at the middle of the strip. The offsets under test come from the deltas
    // and the phase, not from the pointer's place.
    const QPointF at(strip.width() / 2.0, strip.height() / 2.0);
    QWheelEvent event(at, strip.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, false);
    QApplication::sendEvent(&strip, &event);
}

TEST(Filmstrip, CtrlAndShiftClicksChangeTheLibrarysSelectionAndLeaveTheOpenPhoto)
{
    ScreenHarness h(4);
    h.open(1);
    auto& strip = stripOf(h);
    const auto& visible = h.store->visible();
    const auto click = [&](std::size_t i, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(&strip, Qt::LeftButton, modifiers, strip.itemFrame(i).center().toPoint());
    };
    // Opening photo 1 left it selected, so Ctrl adds photo 3 to it and moves the anchor there.
    click(3, Qt::ControlModifier);
    EXPECT_EQ(h.store->selection(), (library::PathSet{visible[1].url, visible[3].url}));
    EXPECT_EQ(h.store->anchor(), visible[3].url);
    click(0, Qt::ShiftModifier);
    EXPECT_EQ(h.store->selection(), (library::PathSet{visible[0].url, visible[1].url, visible[2].url, visible[3].url}))
        << "from the anchor, replacing the selection";
    // The range from 3 to 2 replaces the range from 3 to 0. Had the previous Shift click moved the
    // anchor to 0, the result would be photos 0 to 2.
    click(2, Qt::ShiftModifier);
    EXPECT_EQ(h.store->selection(), (library::PathSet{visible[2].url, visible[3].url})) << "still from the anchor";
    // With both keys held the click toggles photo 3 out of the selection. Treated as a Shift click
    // it would have selected photo 3 alone.
    click(3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(h.store->selection(), (library::PathSet{visible[2].url})) << "Ctrl is checked first";
    // Settling first gives a delayed opening the chance to show up before the check.
    h.settle();
    EXPECT_EQ(h.model().photo()->url, visible[1].url) << "the editor keeps its photo";

    h.store->select({});
    click(2, Qt::ShiftModifier);
    EXPECT_EQ(h.store->selection(), (library::PathSet{visible[2].url})) << "nothing to extend from: that photo alone";
    EXPECT_EQ(h.model().photo()->url, visible[1].url);
}

TEST(Filmstrip, APressActsAtReleaseUnlessItDraggedTheStripUnderAClosedHand)
{
    ScreenHarness h(4);
    h.open(0);
    auto& strip = stripOf(h);
    // Four items with gaps and margins take 12 + 4 × 93 + 3 × 6 + 12 = 414 points, so a strip 200
    // wide has 214 to scroll and the drag of 60 is not clamped.
    strip.resize(200, strip.height());
    const auto& visible = h.store->visible();
    const QPoint onSecond = strip.itemFrame(1).center().toPoint();
    const double before = strip.scrollOffset();

    QTest::mousePress(&strip, Qt::LeftButton, {}, onSecond);
    EXPECT_EQ(h.model().photo()->url, visible[0].url) << "nothing happens at the press";
    QTest::mouseMove(&strip, onSecond + QPoint(-3, 0));
    EXPECT_EQ(strip.scrollOffset(), before) << "under 4 pt the strip stays";
    QTest::mouseMove(&strip, onSecond + QPoint(-60, 0));
    // The strip follows by the full distance from the press. The 4 points needed to start a drag
    // are not taken off.
    EXPECT_EQ(strip.scrollOffset(), before + 60);
    EXPECT_EQ(strip.cursor().shape(), Qt::ClosedHandCursor);
    // The strip moved along with the pointer, so the release is still over the second item. That
    // it was a drag is what keeps the photo from opening.
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, onSecond + QPoint(-60, 0));
    EXPECT_EQ(strip.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(h.model().photo()->url, visible[0].url) << "a drag opens nothing";
    EXPECT_EQ(h.store->selection(), library::PathSet{visible[0].url}) << "and selects nothing";

    // The frame is read after the drag: with the strip moved by 60 the third item's centre is at
    // 256.5 − 60 = 196.5, still within the 200 visible points.
    const QPoint onThird = strip.itemFrame(2).center().toPoint();
    QTest::mousePress(&strip, Qt::LeftButton, {}, onThird);
    // The pointer moves by 2 and 1, below the drag threshold, so a slightly shaky click still
    // counts as a click.
    QTest::mouseMove(&strip, onThird + QPoint(2, 1));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, onThird + QPoint(2, 1));
    EXPECT_EQ(h.model().photo()->url, visible[2].url) << "let go without a drag: it opens";
}

TEST(Filmstrip, AWheelGestureIsJudgedOnceAndAWheelAtEveryNotch)
{
    ScreenHarness h(4);
    h.open(0);
    auto& strip = stripOf(h);
    // At 150 wide the strip can scroll by 414 − 150 = 264, so none of the offsets below, up to
    // 142, meets the end.
    strip.resize(150, strip.height());
    ASSERT_EQ(strip.scrollOffset(), 0);

    // Mostly vertical at its start: the whole gesture scrolls sideways by its vertical pixels,
    // even where it drifts sideways, momentum included.
    wheel(strip, QPoint(1, -10), {}, Qt::ScrollBegin);
    // A negative delta moves the strip forward, so −10 vertical pixels become an offset of +10.
    EXPECT_EQ(strip.scrollOffset(), 10);
    // Judged by itself this event would be sideways and move the strip by 30. The decision made at
    // the start holds, so it adds 5.
    wheel(strip, QPoint(-30, -5), {}, Qt::ScrollUpdate);
    EXPECT_EQ(strip.scrollOffset(), 15);
    wheel(strip, QPoint(0, -20), {}, Qt::ScrollMomentum);
    EXPECT_EQ(strip.scrollOffset(), 35);
    // The end event carries no movement. It closes the gesture, so the next begin is judged
    // afresh.
    wheel(strip, QPoint(), {}, Qt::ScrollEnd);

    // Mostly sideways at its start (a tie counts as sideways): vertical movement is ignored.
    wheel(strip, QPoint(-8, -8), {}, Qt::ScrollBegin);
    // On a tie the horizontal −8 is used: 35 + 8 = 43.
    EXPECT_EQ(strip.scrollOffset(), 43);
    wheel(strip, QPoint(0, -40), {}, Qt::ScrollUpdate);
    EXPECT_EQ(strip.scrollOffset(), 43);
    wheel(strip, QPoint(), {}, Qt::ScrollEnd);

    // A wheel without phases is judged at every notch; one notch moves one item.
    const double stride = strip.itemFrame(1).left() - strip.itemFrame(0).left();
    // Qt reports one wheel notch as an angle of 120. It moves the strip by the stride of 93 + 6 =
    // 99, from 43 to 142.
    wheel(strip, {}, QPoint(0, -120), Qt::NoScrollPhase);
    EXPECT_DOUBLE_EQ(strip.scrollOffset(), 43 + stride);
    // This notch is horizontal right after a vertical one and still counts, because without phases
    // there is no earlier decision to keep. Its positive sign scrolls back.
    wheel(strip, {}, QPoint(120, 0), Qt::NoScrollPhase);
    EXPECT_DOUBLE_EQ(strip.scrollOffset(), 43);
}

TEST(Filmstrip, TheOpenPhotoIsCentredGlidingWhenNearAndJumpingWhenFar)
{
    ScreenHarness h(4);
    h.open(0);
    auto& strip = stripOf(h);
    // A strip 95 wide shows about one item, so moves between photos become long compared with its
    // width.
    strip.resize(95, strip.height());
    const auto& visible = h.store->visible();
    const auto centredOffset = [&](std::size_t i) {
        // Item frames shift with scrolling. Adding the offset back gives a place in the content,
        // so the lambda gives the same result wherever the strip stands.
        const double mid = strip.itemFrame(i).center().x() + strip.scrollOffset();
        const double end = strip.itemFrame(visible.size() - 1).right() + strip.scrollOffset() + 12;
        return std::clamp(mid - 47.5, 0.0, end - 95);
    };

    // Photo 3 has its centre at 355.5, so the offset goes from 0 to 355.5 − 47.5 = 308, more than
    // 3 × 95 = 285.
    strip.setCurrent(visible[3]); // three strip widths away or more: at once
    EXPECT_FALSE(strip.isGliding());
    EXPECT_DOUBLE_EQ(strip.scrollOffset(), centredOffset(3));

    // From 308 to 209 is 99 points, well under 285, so this move glides.
    strip.setCurrent(visible[2]); // nearer: a glide of 0.32 s
    EXPECT_TRUE(strip.isGliding());
    const double target = centredOffset(2);
    h.advance(0.1);
    // The glide runs backwards, so part way through it the offset is still above the target.
    EXPECT_GT(strip.scrollOffset(), target);
    // Together with the first step 0.4 s have passed, beyond the 0.32 s of the glide.
    h.advance(0.3);
    EXPECT_FALSE(strip.isGliding());
    EXPECT_DOUBLE_EQ(strip.scrollOffset(), target);
    EXPECT_DOUBLE_EQ(strip.itemFrame(2).center().x(), 47.5);

    strip.setCurrent(visible[0]);
    // The move to photo 0 is short enough to glide, so the resize arrives during it and has to end
    // it. At 300 wide centring would need 58.5 − 150, which is below zero and clamps to 0.
    strip.resize(300, strip.height()); // a resize centres at once
    EXPECT_FALSE(strip.isGliding());
    EXPECT_DOUBLE_EQ(strip.scrollOffset(), 0) << "clamped at the start";
}

TEST(Filmstrip, ThumbnailsAreAskedAtTheGridsSizes)
{
    auto desk = std::make_shared<ThumbnailDesk>();
    ScreenHarness h(4, 1280, 800, true, [desk] { return std::make_unique<DeskThumbnails>(desk); });
    h.open(0);
    auto& strip = stripOf(h);
    // Painting at several heights makes the strip ask for several sizes. The desk keeps them all,
    // including those from opening the screen.
    for (const int height : {78, 120, 300}) {
        strip.resize(strip.width(), height);
        strip.grab();
    }
    ASSERT_FALSE(desk->pixels.empty());
    // A size that the bucket function returns unchanged is itself one of the grid's sizes, so grid
    // and strip can share thumbnails.
    for (const double pixels : desk->pixels)
        EXPECT_EQ(browser::thumbnailBucket(pixels), pixels) << pixels;
    // The expected size is the item's longer side, 1.5 times its height, in device pixels. The
    // strip still has the last height of the loop, 300.
    EXPECT_EQ(strip.thumbnailPixels(), browser::thumbnailBucket(strip.itemSize().height() * 1.5 * strip.devicePixelRatioF()));
}

} // namespace

/*
 * Opens and closes an overlay above a real window and checks what is visible, what the window
 * paints and when the card is deleted. RedCardOverlay supplies a card and its place, Window
 * bundles the clock, the parent widget and the overlay, and the tests step the clock into or past
 * the 0.3 s curves. While the card moves a picture stands in for it, so the tests look at the
 * widget's visibility and the grabbed pixels separately.
 */
#include "controls/CardOverlay.h"

#include "controls/StatusViews.h"

#include "WidgetHarness.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace controls {
namespace {

using testing::VirtualTime;

constexpr double kBackdropOpacity = 0.2;

/// A plain red card centred in the overlay, scaling about its centre.
class RedCardOverlay final : public CardOverlay {
public:
    explicit RedCardOverlay(QWidget* parent) : CardOverlay({kBackdropOpacity, 0.9, 0.9, 10}, parent) {}

    void open()
    {
        openCard(
            [this] {
                // The overlay is the card's parent, so a card still open when the window goes is
                // deleted along with it.
                auto* card = new QWidget(this);
                card->setAutoFillBackground(true);
                card->setPalette(QPalette(Qt::red));
                card->resize(80, 60);
                return card;
            },
            Motion::curve(easeOut.curve, 0.3));
    }
    void close() { closeCard(Motion::curve(easeOut.curve, 0.3)); }
    ClickShield& shield() const { return backdrop(); }

protected:
    void placeCard() override
    {
        // The check covers a call made while no card is open. In the 300 by 200 window the 80 by
        // 60 card lands at ((300 - 80) / 2, (200 - 60) / 2) = (110, 70).
        if (card())
            card()->move((width() - card()->width()) / 2, (height() - card()->height()) / 2);
    }
    // Needs an open card, as card() is dereferenced unchecked. QRectF keeps the centre exact: for
    // the card at (110, 70) it gives (150, 100), where the integer QRect::center() would give
    // (149, 99).
    QPointF motionAnchor() const override { return QRectF(card()->geometry()).center(); }
};

struct Window {
    Window()
    {
        root.setAutoFillBackground(true);
        root.setPalette(QPalette(Qt::white));
        root.resize(300, 200);
        root.show();
    }
    QImage picture() { return root.grab().toImage(); }

    // The order of these members matters: the clock exists before the widgets and outlives them,
    // and root must be there before the overlay is built as its child. Root deletes the overlay.
    VirtualTime time;
    QWidget root;
    RedCardOverlay* overlay = new RedCardOverlay(&root);
};

TEST(CardOverlay, FadesTheCardInAsAPictureAndShowsItLiveOnceSettled)
{
    Window w;
    EXPECT_FALSE(w.overlay->isVisible()) << "hidden, it takes no input";
    w.overlay->open();
    ASSERT_TRUE(w.overlay->card());
    EXPECT_TRUE(w.overlay->isVisible());
    w.time.advance(0.12);
    EXPECT_FALSE(w.overlay->card()->isVisible()) << "in motion only its picture is drawn";
    // The centre of the window, under the card. White alone would have equal red and green, so the
    // surplus of red can come from the card's picture alone.
    const QColor middle = w.picture().pixelColor(150, 100);
    EXPECT_GT(middle.red(), middle.green() + 40) << "the picture shows while the card moves";
    // Fully dimmed, white drops to 255 * 0.8 = 204. A red value above 206 shows the backdrop is
    // still on its way there.
    EXPECT_GT(w.picture().pixelColor(5, 5).red(), qRound(255 * (1 - kBackdropOpacity)) + 2) << "the dimming grows";

    w.time.advance(0.5);
    EXPECT_DOUBLE_EQ(w.overlay->presence(), 1);
    EXPECT_TRUE(w.overlay->card()->isVisible());
    EXPECT_EQ(w.overlay->card()->geometry(), QRect(110, 70, 80, 60));
    EXPECT_NEAR(w.picture().pixelColor(5, 5).red(), 255 * (1 - kBackdropOpacity), 2);
}

TEST(CardOverlay, ClosingHidesTheCardAtOnceAndDeletesItOnceFadedOut)
{
    Window w;
    w.overlay->open();
    w.time.advance(0.5);
    // A QPointer turns null when its widget is deleted, so the deletion can be checked without
    // touching freed memory.
    QPointer<QWidget> first = w.overlay->card();
    w.overlay->close();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(w.overlay->isVisible()) << "it fades out first";
    w.time.advance(0.5);
    // No event loop runs here, so a deferred deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_FALSE(w.overlay->card());
    EXPECT_FALSE(w.overlay->isVisible());

    // Opening again while the last card still leaves replaces it at once.
    w.overlay->open();
    w.time.advance(0.5);
    QPointer<QWidget> second = w.overlay->card();
    w.overlay->close();
    w.time.advance(0.1);
    w.overlay->open();
    // No deferred deletions were delivered since the reopening, so the old card must have been
    // deleted directly inside open().
    EXPECT_FALSE(second);
    w.time.advance(0.5);
    EXPECT_TRUE(w.overlay->card()->isVisible());
}

TEST(CardOverlay, FollowsItsParentAndLetsTheBackdropActOnALeftClick)
{
    Window w;
    int clicks = 0;
    w.overlay->shield().action = [&] { ++clicks; };
    w.overlay->open();
    w.time.advance(0.5);
    w.root.resize(400, 300);
    EXPECT_EQ(w.overlay->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(w.overlay->shield().geometry(), QRect(0, 0, 400, 300));
    // The card is placed anew for the larger parent: (400 - 80) / 2 = 160 and (300 - 60) / 2 =
    // 120.
    EXPECT_EQ(w.overlay->card()->geometry(), QRect(160, 120, 80, 60));
    QTest::mouseClick(&w.overlay->shield(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}

// The overlay looks the same with the keys or without: their coming and going draws its ring's
// edge again, not the whole window through its translucent backdrop.
TEST(CardOverlay, KeysReachingOrLeavingItDrawOnlyTheRingsEdgeOfTheWindowBeneathAgain)
{
    Window w;
    auto* beneath = new testing::DrawnRegion(&w.root);
    beneath->setGeometry(w.root.rect());
    beneath->lower();
    // A child added to a window that is already showing stays hidden until it is shown itself.
    beneath->show();
    QApplication::setActiveWindow(&w.root);
    w.overlay->open();
    w.time.advance(0.5);
    auto* part = new QWidget(w.overlay->card());
    part->setFocusPolicy(Qt::StrongFocus);
    part->setGeometry(5, 5, 20, 20);
    part->show();
    w.overlay->setFocus(Qt::OtherFocusReason);
    // Brings the painting still due from the opening to an end, so it does not count towards the
    // first change of focus.
    testing::onScreen(w.root);
    // Beside the card, far from the window's edge.
    const QPoint middle(w.root.width() / 2, w.root.height() / 4);
    ASSERT_FALSE(w.overlay->card()->geometry().contains(middle));

    // The overlay holds the keys at the start, so the three moves take them from it, give them
    // back and take them away again.
    QWidget* const holders[] = {part, w.overlay, part};
    for (QWidget* holder : holders) {
        SCOPED_TRACE(holder == part ? "to a part of the card" : "to the overlay");
        beneath->drawn = {};
        holder->setFocus(Qt::TabFocusReason);
        const QImage shown = testing::onScreen(w.root);
        EXPECT_FALSE(beneath->drawn.contains(middle)) << "the window's middle is left as it was";
        // QImage equality also compares formats, hence the conversion. The grab paints the widgets
        // again, so it comes after the check on the drawn region.
        EXPECT_EQ(shown, w.picture().convertToFormat(QImage::Format_RGB32)) << "the window shows what it paints";
    }
}

} // namespace
} // namespace controls

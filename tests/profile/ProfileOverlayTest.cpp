#include "profile/page/ProfileOverlay.h"

#include "PageHarness.h"
#include "controls/AppearanceStyle.h"
#include "controls/FlatSegmented.h"
#include "controls/ReduceMotion.h"
#include "controls/Symbols.h"
#include "controls/WidgetHarness.h"
#include "core/settings/SettingsStore.h"
#include "platform/MainQueue.h"
#include "profile/Profile.h"
#include "profile/page/DetailSections.h"
#include "profile/page/ProfileCard.h"
#include "profile/page/ProfileContent.h"
#include "profile/page/ProfileHeader.h"
#include "profile/page/StatSection.h"
#include "profile/page/StatTile.h"
#include "profile/page/StatsColumn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using controls::testing::VirtualTime;
using profile::PeriodStats;
using profile::ProfileCard;
using profile::ProfileOverlay;
using profile::ProfileStats;
using profile::StatsPeriod;

/// Figures for every period with nothing in them: a library without dated photos.
ProfileStats emptyFigures()
{
    ProfileStats stats;
    stats.libraryPhotos = 0;
    stats.folders = 0;
    // Each period needs an entry even with nothing in it, because a period without one shows the
    // loading state.
    for (StatsPeriod period : profile::kAllStatsPeriods) {
        PeriodStats shown;
        // All time has no earlier interval, so its previous counts stay unset, just as
        // PeriodStats::build leaves them.
        if (period != StatsPeriod::allTime)
            shown.previous = PeriodStats::Previous{};
        // The bands keep their names with a count of 0, the shape the built statistics have for a
        // period without shots.
        shown.focalBands.assign(profile::kFocalBands.size(), {});
        for (std::size_t i = 0; i < profile::kFocalBands.size(); ++i)
            shown.focalBands[i].name = QString::fromUtf8(profile::kFocalBands[i].name);
        stats.periods[period] = shown;
    }
    return stats;
}

/// A busy photographer's figures: two cameras, three lenses, every band, typical settings.
ProfileStats fullFigures()
{
    ProfileStats stats = emptyFigures();
    stats.libraryPhotos = 12480;
    stats.folders = 14;
    stats.favorites = 812;
    stats.editedEver = 3120;
    stats.exportedEver = 1544;
    stats.currentStreak = 4;
    stats.longestStreak = 19;
    stats.shootingSince = core::Date{1262304000}; // 1 January 2010
    // Indexed by the period's enum value, so it needs one number per period in that order: this
    // week reads 86 and all time 12480.
    const std::int64_t scale[] = {12, 86, 140, 380, 2900, 12480};
    for (StatsPeriod period : profile::kAllStatsPeriods) {
        PeriodStats& shown = stats.periods[period];
        const std::int64_t taken = scale[static_cast<int>(period)];
        shown.taken = taken;
        // Whole-number division, and the tests below depend on the results: for 86 shots it gives
        // 21 edited, 14 exported and 5 favourites. Changing a divisor changes the expected texts
        // and tile values.
        shown.edited = taken / 4;
        shown.exported = taken / 6;
        shown.exportSessions = period == StatsPeriod::today ? 1 : 3 + taken / 400;
        shown.favorites = taken / 15;
        // Unset for all time, so it must be checked before it is written through.
        if (shown.previous)
            *shown.previous = {taken - taken / 5, shown.edited + 3, shown.exported};
        // The second camera gets the remainder, so both add up to the shots taken: 60 and 26 of
        // 86. That share is what the camera insight words as 7 of every 10.
        shown.cameras = {{"Fujifilm X-T5", taken * 7 / 10}, {"Ricoh GR IIIx", taken - taken * 7 / 10}};
        shown.lenses = {{"XF 33mm F1.4 R LM WR", taken / 2}, {"GR Lens 26.1mm", taken * 3 / 10},
                        {"XF 70-300mm", taken / 5}};
        const std::int64_t bands[] = {taken / 20, taken / 4, taken / 2, taken / 8, taken / 20};
        for (std::size_t i = 0; i < shown.focalBands.size(); ++i)
            shown.focalBands[i].count = bands[i];
        shown.favoriteFocal = 50;
        shown.aperture = 2.8;
        shown.shutter = 1.0 / 250;
        shown.iso = 400;
        shown.rawShare = 0.86;
        // Shots from 6:00 to 21:00 with a peak at 17:00; the weekdays below peak at index 6, which
        // is Saturday because the array starts with Sunday.
        for (int hour = 6; hour < 22; ++hour)
            shown.hours[std::size_t(hour)] = taken * (hour == 17 ? 4 : 1) / 20;
        for (int day = 0; day < 7; ++day)
            shown.weekdays[std::size_t(day)] = taken * (day == 6 ? 3 : 1) / 9;
        // At least 2, since a single shot is no busiest day: today's 12 shots would otherwise give
        // 12 / 10 = 1.
        shown.busiestDay = PeriodStats::BusiestDay{core::Date{1722729600}, std::max<std::int64_t>(2, taken / 10)};
        shown.style = {{"Street", "Most shots at 28 to 35 mm", 0.9}, {"Golden hour", "A third after 17:00", 0.7},
                       {"Fast glass", "Often at f/2.8 or wider", 0.5}};
    }
    return stats;
}

/// The window's picture once pending layouts are done, as the event loop would leave it.
QImage screenshot(QWidget& window, const QString& name)
{
    // Layout requests are posted events, and no event loop runs here to deliver them. Without this
    // the picture could show widgets at their old places.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return controls::testing::saveScreenshot(window, name);
}

/// A window-sized host standing in for the main window, with the profile page over it.
struct OverlayFixture : ::testing::Test {
    // The order of the members matters: page and profile are initialised from counting and
    // settings above them, and the window that hosts the overlay is destroyed before any of these.
    VirtualTime time;
    profile_testing::QuietLibrary library;
    profile_testing::CountingPage counting;
    profile::ProfilePage& page = *counting.page;
    std::shared_ptr<core::SettingsStore> settings = [] {
        auto store = core::SettingsStore::makeInMemory("profile-page-test");
        store->setNumber("profileSince", 1741000000); // 3 March 2025
        return store;
    }();
    profile::Profile profile{*settings, {}, [](const QString& name) { return controls::hasSymbol(name); }};
    QWidget window;
    ProfileOverlay* overlay = nullptr;
    ProfileStats figures = fullFigures();

    OverlayFixture()
    {
        // Reads figures when the queued work runs, not now, so a test may change them up to that
        // point. Replacing the function works although the page already exists, because the page's
        // service calls it through the member.
        counting.compute = [this](const profile::ProfileInput&) { return figures; };
        window.resize(1100, 760);
        window.setAutoFillBackground(true);
        overlay = new ProfileOverlay(page, profile, &window);
        window.show();
        // Key tests send their events to the application's focus widget, and there is none without
        // an active window.
        QApplication::setActiveWindow(&window);
    }
    ~OverlayFixture() override
    {
        // Lets the closing animation finish while the page, the queue and the window still exist.
        page.close();
        time.advance(1.0);
    }

    /// Opens the page with the figures computed at once, and lets the card settle.
    void openWithFigures()
    {
        page.open(library.store());
        // Nothing else runs the held work; skipped, a first opening would stay in its loading
        // state.
        counting.queue.runNext();
        time.advance(0.6);
    }
    // Null once the page has closed and the animation has ended, so header() may only be used
    // while the card exists.
    ProfileCard* card() const { return overlay->profileCard(); }
    QWidget* backdrop() const { return overlay->findChild<QWidget*>("backdrop"); }
    profile::ProfileHeader& header() const { return card()->header(); }
};

TEST(ProfileCardSize, FollowsTheWindowWithinItsLimits)
{
    struct Case {
        QSizeF window;
        QSizeF face;
    };
    // The face is the window less 56 each way, 960 × 620 giving 904 × 564, kept between 560 × 420
    // and 1240 × 1040. The third window reaches the upper limit exactly. In the last one 544 × 344
    // is raised to the minimum, so the face ends up taller than the window.
    for (const Case& c : {Case{{960, 620}, {904, 564}}, Case{{1600, 1200}, {1240, 1040}},
                          Case{{1296, 1096}, {1240, 1040}}, Case{{600, 400}, {560, 420}}}) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "×" << c.window.height());
        EXPECT_EQ(ProfileCard::faceSizeFor(c.window), c.face);
    }
}

TEST_F(OverlayFixture, TheCardIsCentredAndFollowsTheWindowsSize)
{
    window.resize(960, 620);
    openWithFigures();
    ASSERT_NE(card(), nullptr);
    ASSERT_TRUE(card()->isVisible());
    // faceRect is in the card's own coordinates; adding the card's position makes it comparable
    // with the overlay's rectangle.
    const QRect face = card()->faceRect().translated(card()->pos());
    EXPECT_EQ(face.size(), QSize(904, 564));
    EXPECT_EQ(face.center(), overlay->rect().center());
    window.resize(1600, 1200);
    // The card is already open here, so it has to follow a resize and not just measure the window
    // on opening.
    time.advance(0.1);
    EXPECT_EQ(card()->faceRect().size(), QSize(1240, 1040));
}

TEST_F(OverlayFixture, BackdropEscapeAndTheCloseButtonCloseTheCardAndReturnDoesNot)
{
    enum class Way { backdrop, escape, closeButton };
    for (Way way : {Way::backdrop, Way::escape, Way::closeButton}) {
        SCOPED_TRACE(int(way));
        openWithFigures();
        ASSERT_TRUE(page.isOpen());
        // Tried before each way of closing, so a page that closes too early is caught here and not
        // credited to the real gesture.
        QTest::mouseClick(card(), Qt::LeftButton, {}, card()->faceRect().center());
        QTest::mouseClick(card(), Qt::RightButton, {}, card()->faceRect().topLeft() + QPoint(40, 140));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(page.isOpen()) << "clicks on the card and Return do nothing";
        switch (way) {
        // The fixture's window leaves a margin of 28 around the face, so the point (5, 5) lies on
        // the backdrop and not on the card.
        case Way::backdrop: QTest::mouseClick(backdrop(), Qt::LeftButton, {}, QPoint(5, 5)); break;
        case Way::escape:
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            break;
        case Way::closeButton: QTest::mouseClick(header().closeButton(), Qt::LeftButton); break;
        }
        EXPECT_FALSE(page.isOpen());
        // The page counts as closed at once, but the overlay is still fading. Waiting also lets
        // the next round open from a fully closed state.
        time.advance(0.5);
        EXPECT_FALSE(overlay->isVisible()) << "closed, the overlay takes no input";
        EXPECT_EQ(card(), nullptr);
    }
}

TEST_F(OverlayFixture, RightClicksOnTheBackdropDoNothing)
{
    openWithFigures();
    QTest::mouseClick(backdrop(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(page.isOpen());
}

TEST_F(OverlayFixture, TheNameFieldStoresEveryKeystrokeUntrimmedAndTheGreetingFollows)
{
    // A weekday morning: that hour's greetings have no comma of their own.
    time.setWallTime(QDateTime(QDate(2025, 6, 18), QTime(9, 30)));
    openWithFigures();
    // The text after the first separator comes from the profileSince number the fixture stores;
    // the part before it is not checked.
    EXPECT_EQ(header().sinceLabel()->text().section(QStringLiteral(" · "), 1), "with Vellomarine since 3 March 2025");
    const QString anonymous = header().greetingLabel()->text();
    EXPECT_FALSE(anonymous.contains(',')) << "no name part without a name";
    EXPECT_FALSE(header().nameField()->isVisible());

    QTest::mouseClick(header().pencilButton(), Qt::LeftButton);
    ASSERT_TRUE(header().nameField()->isVisible());
    QTest::keyClicks(header().nameField(), "  Ana ");
    EXPECT_EQ(settings->string("profileName"), "  Ana ") << "stored as typed";
    // The stored name has two leading spaces, so finding ", Ana" with one space shows that the
    // greeting trims what the settings keep.
    EXPECT_TRUE(header().greetingLabel()->text().contains(", Ana")) << header().greetingLabel()->text().toStdString();
    screenshot(window, "profile-page-editing-light");

    // The pencil is a toggle: the same button that opened the field closes it.
    QTest::mouseClick(header().pencilButton(), Qt::LeftButton);
    EXPECT_FALSE(header().nameField()->isVisible());
    EXPECT_EQ(settings->string("profileName"), "  Ana ") << "no cancel: the typed name stays";

    QTest::mouseClick(header().pencilButton(), Qt::LeftButton);
    // Return ends editing but must not reach the page as something that closes it.
    QTest::keyClick(header().nameField(), Qt::Key_Return);
    EXPECT_FALSE(header().nameField()->isVisible());
    EXPECT_TRUE(page.isOpen());

    QTest::mouseClick(header().pencilButton(), Qt::LeftButton);
    QTest::keyClick(header().nameField(), Qt::Key_Escape);
    EXPECT_FALSE(header().nameField()->isVisible());
    EXPECT_TRUE(page.isOpen()) << "Escape first ends editing";
    // The field is hidden by now, so the key goes to whatever has the focus next, and from there
    // it has to reach the page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(page.isOpen()) << "then closes the page";
}

TEST_F(OverlayFixture, EveryOpeningStartsWithEditingClosed)
{
    openWithFigures();
    QTest::mouseClick(header().pencilButton(), Qt::LeftButton);
    // Closed in the middle of editing, without ending it first, which is the case that could carry
    // over to the next opening.
    page.close();
    time.advance(0.5);
    openWithFigures();
    EXPECT_FALSE(header().isEditing());
}

TEST_F(OverlayFixture, TheFirstSlowOpeningShowsTheLoadingStateUntilTheFiguresArrive)
{
    // The queue is deliberately left alone, so the card finishes opening while the computation is
    // still pending.
    page.open(library.store());
    time.advance(0.6);
    ASSERT_TRUE(page.isOpen());
    ASSERT_NE(card(), nullptr);
    EXPECT_TRUE(card()->content().showsLoading());
    EXPECT_TRUE(controls::testing::hasContent(screenshot(window, "profile-page-loading-light")));
    counting.queue.runNext();
    // Running the held work is only half of it: the result comes back through the main queue,
    // which has to be drained before the content can change.
    platform::mainQueue().drain();
    EXPECT_FALSE(card()->content().showsLoading());
}

TEST_F(OverlayFixture, APeriodWithoutAnEntryShowsTheLoadingState)
{
    // Must come before opening, because the figures are copied when the computation runs. The page
    // opens on this week, which still has its entry, so loading appears only after the switch.
    figures.periods.erase(StatsPeriod::lastWeek);
    openWithFigures();
    EXPECT_FALSE(card()->content().showsLoading());
    page.setPeriod(StatsPeriod::lastWeek);
    EXPECT_TRUE(card()->content().showsLoading());
}

TEST_F(OverlayFixture, ThePickerSetsThePagesPeriodAndTheSummaryFollows)
{
    openWithFigures();
    auto& column = card()->content().column();
    EXPECT_EQ(column.summary().text(), "86 photos taken this week, 21 edited, 14 exported. Your Fujifilm X-T5 did most of the work.");
    // Picks by position in the list of titles; 5 is the last one, all time.
    column.picker().choose(5);
    EXPECT_EQ(page.period(), StatsPeriod::allTime);
    // Photos and folders come from the library, edits and exports from the period: 12480 / 6 gives
    // 2,080, not the 1,544 held in exportedEver.
    EXPECT_EQ(column.summary().text(), "12,480 photos across 14 folders, 3,120 edited, 2,080 exported. Your Fujifilm X-T5 did most of the work.");
}

TEST_F(OverlayFixture, APeriodWithShotsShowsTheDetailSectionsAndOneWithoutTheEmptyNoteAndMilestones)
{
    // Only today is emptied, so one opening can show both kinds of details by switching the
    // period.
    figures.periods[StatsPeriod::today] = emptyFigures().periods[StatsPeriod::today];
    openWithFigures();
    auto& column = card()->content().column();
    ASSERT_EQ(column.tiles().size(), 4u);
    // Gives the tiles time to reach their final numbers before they are read.
    time.advance(0.5);
    EXPECT_EQ(column.tiles()[0]->value(), 86);
    EXPECT_EQ(column.tiles()[3]->value(), 5);
    auto* sections = qobject_cast<QWidget*>(column.details());
    ASSERT_NE(sections, nullptr);
    // The object name tells which of the two kinds of details is showing; the cast below relies on
    // it being the sections.
    EXPECT_EQ(sections->objectName(), "detail-sections");
    const auto& boxes = static_cast<profile::DetailSections*>(sections)->sections();
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[0]->insight(), "Your Fujifilm X-T5 took 7 of every 10 photos.") << "each section has its own insight";
    EXPECT_EQ(boxes[2]->insight(), "Around 50 mm: the honest normal lens.");
    EXPECT_EQ(boxes[5]->insight(), std::nullopt);

    column.picker().choose(0);
    time.advance(0.5);
    ASSERT_NE(column.details(), nullptr);
    EXPECT_EQ(column.details()->objectName(), "empty-period-details");
    EXPECT_EQ(column.tiles()[0]->value(), 0);
    screenshot(window, "profile-page-empty-period-light");
    column.picker().choose(1);
    // The same pointer as before: switching to an empty period and back must not rebuild the
    // sections.
    EXPECT_EQ(column.details(), sections) << "the sections are kept and shown again";
}

TEST_F(OverlayFixture, ReduceMotionOnlyFadesInAFifthOfTheTime)
{
    controls::setReduceMotionSetting(true);
    page.open(library.store());
    counting.queue.runNext();
    // With reduced motion, 0.16 seconds is enough to reach full presence.
    time.advance(0.16);
    EXPECT_DOUBLE_EQ(overlay->presence(), 1.0);
    // The setting outlives this fixture, so it is switched off again for later tests; the close
    // below then runs with normal motion.
    controls::setReduceMotionSetting(false);
    page.close();
    time.advance(0.16);
    EXPECT_LT(overlay->presence(), 1.0);
}

TEST_F(OverlayFixture, ScreenshotsOfAnEmptyLibraryAndAFullOneInBothAppearances)
{
    for (const auto mode : {controls::AppearanceMode::light, controls::AppearanceMode::dark}) {
        const bool dark = mode == controls::AppearanceMode::dark;
        controls::applyAppearance(mode);
        window.setPalette(dark ? controls::darkPalette() : controls::lightPalette());
        const QString suffix = dark ? "-dark" : "-light";
        // Changed while the page is closed; the next opening computes from the new figures.
        figures = emptyFigures();
        openWithFigures();
        EXPECT_TRUE(controls::testing::hasContent(screenshot(window, "profile-page-empty" + suffix)));
        page.close();
        time.advance(0.5);
        figures = fullFigures();
        openWithFigures();
        EXPECT_TRUE(controls::testing::hasContent(screenshot(window, "profile-page-full" + suffix)));
        page.setPeriod(StatsPeriod::allTime);
        time.advance(0.5);
        screenshot(window, "profile-page-all-time" + suffix);
        // Back to the period the page started with, so the dark round takes its first pictures of
        // the same period as the light one.
        page.setPeriod(StatsPeriod::thisWeek);
        page.close();
        time.advance(0.5);
    }
    // The appearance applies to the whole application, so light is restored for the tests that
    // follow.
    controls::applyAppearance(controls::AppearanceMode::light);
    window.setPalette(controls::lightPalette());
}

} // namespace

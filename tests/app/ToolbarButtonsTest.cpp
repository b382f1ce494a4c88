/*
 * Drives the copy, paste and export toolbar buttons against a real library store, and the copy and
 * paste icons on their own against a bare count. `VirtualTime` moves the animations on by exact
 * steps, so the tests read lift, flash, tick and fade values at chosen moments. Store changes can
 * reach the buttons late, which is why the tests wait for the targets or a run count before they
 * look.
 */
#include "ShellHarness.h"
#include "controls/BoltIcon.h"
#include "controls/CopyPasteIcons.h"
#include "controls/ReduceMotion.h"
#include "controls/ToolbarButtons.h"
#include "controls/WidgetHarness.h"
#include "library/LibrarySlice.h"

#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app_testing::StoreHarness;
using controls::testing::VirtualTime;

/// A store with three loaded photos and the three buttons in a shown row.
struct Toolbar {
    // Photos are loaded first, so `photo(0)` to `photo(2)` are valid for every test. The layout
    // hands the buttons to `row` as their parent, so the plain pointers below own nothing.
    Toolbar()
    {
        StoreHarness::addAndLoad(*store, harness.makePhotoFolder("Trip", 3));
        auto* layout = new QHBoxLayout(&row);
        layout->addWidget(copy = new controls::CopyToolbarButton(*store, store->copyCount()));
        layout->addWidget(paste = new controls::PasteToolbarButton(*store, store->pasteCount()));
        // The action captures `this`, so a `Toolbar` must stay where it was built. It records the
        // strike count at the moment of the request, which shows whether the strike came first.
        layout->addWidget(exportButton = new controls::ExportToolbarButton(store->exportTargets(), [this] {
            strikesSeenByAction.push_back(exportButton->strikes());
        }));
        row.show();
    }
    const library::Path& photo(int index) const { return store->visible().at(index).url; }
    void select(library::PathSet urls)
    {
        store->select(std::move(urls));
        // The export targets follow the selection with a delay; without the wait a flicker count
        // could be read too early.
        app_testing::drainUntil([&] { return store->exportTargets().value() == store->selection(); });
    }

    // Declaration order matters: members are destroyed in reverse, so `row` and its buttons go
    // before the store they refer to, and the store before `harness`.
    StoreHarness harness;
    std::unique_ptr<library::LibraryStore> store = harness.makeStore();
    QWidget row;
    controls::CopyToolbarButton* copy = nullptr;
    controls::PasteToolbarButton* paste = nullptr;
    controls::ExportToolbarButton* exportButton = nullptr;
    std::vector<int> strikesSeenByAction;
};

TEST(ExportToolbarButton, StrikesBeforeTheRequestAndFlickersForEachNonEmptyTargetChange)
{
    VirtualTime time;
    Toolbar toolbar;
    EXPECT_EQ(toolbar.exportButton->flickers(), 0) << "the targets it was shown with play nothing";

    toolbar.select({toolbar.photo(0)});
    EXPECT_EQ(toolbar.exportButton->flickers(), 1);
    toolbar.select({toolbar.photo(1)}); // still one photo, but another
    EXPECT_EQ(toolbar.exportButton->flickers(), 2);
    toolbar.select({});
    EXPECT_EQ(toolbar.exportButton->flickers(), 2) << "clearing the selection does not flicker";
    toolbar.select({toolbar.photo(1), toolbar.photo(2)});
    EXPECT_EQ(toolbar.exportButton->flickers(), 3);

    // The second click comes without any time passing, so a strike still playing must not swallow
    // the next request.
    QTest::mouseClick(toolbar.exportButton, Qt::LeftButton);
    QTest::mouseClick(toolbar.exportButton, Qt::LeftButton);
    EXPECT_EQ(toolbar.strikesSeenByAction, (std::vector<int>{1, 2})) << "each press strikes, then requests";
    time.advance(0.05);
    EXPECT_GT(toolbar.exportButton->icon().jolt(), 0.1) << "the bolt kicks";

    toolbar.exportButton->setEnabled(false);
    QTest::mouseClick(toolbar.exportButton, Qt::LeftButton);
    EXPECT_EQ(toolbar.strikesSeenByAction.size(), 2u) << "a disabled button does nothing";
}

TEST(CopyAndPasteToolbarButtons, RunTheLibraryCommandsAndEveryIconFollowsTheCounters)
{
    VirtualTime time;
    Toolbar toolbar;
    // A second copy icon on the same counter, as the editor's tool row would hold.
    controls::CopyToolbarButton other(*toolbar.store, toolbar.store->copyCount());

    toolbar.select({toolbar.photo(0)});
    QTest::mouseClick(toolbar.copy, Qt::LeftButton);
    ASSERT_TRUE(toolbar.store->clipboard().has_value());
    app_testing::drainUntil([&] { return toolbar.copy->icon().run() == 1; });
    EXPECT_EQ(other.icon().run(), 1) << "every icon on the counter plays";

    toolbar.select({toolbar.photo(1), toolbar.photo(2)});
    QTest::mouseClick(toolbar.paste, Qt::LeftButton);
    app_testing::drainUntil([&] { return toolbar.paste->icon().run() == 1; });
    EXPECT_EQ(toolbar.store->pastes(), 1);

    // A copy made elsewhere (the menu) plays the toolbar's icon too.
    toolbar.store->copyAdjustmentsCommand();
    app_testing::drainUntil([&] { return toolbar.copy->icon().run() == 2; });
}

// Later runs cancel what is still pending from earlier ones: the second count at 0.7 s must
// outlive the first run's fade at 1.3 s and fade on its own clock.
TEST(CopyIcon, LiftsFlashesThenTicksAndFadesAfterTheLastRun)
{
    VirtualTime time;
    controls::CopyIcon icon(5);
    icon.show();
    time.advance(0.5);
    EXPECT_EQ(icon.run(), 0) << "created with a count: nothing plays";

    icon.setCount(6);
    time.advance(0.1);
    EXPECT_GT(icon.lift(), 0.6);
    EXPECT_GT(icon.flash(), 0.6);
    EXPECT_LT(icon.check(), 0.01) << "the tick waits for the page to fall back";
    time.advance(0.6); // 0.7 s
    EXPECT_NEAR(icon.check(), 1, 0.05);
    EXPECT_NEAR(icon.lift(), 0, 0.05);

    icon.setCount(7); // 0.7 s after the first: its fade at 1.3 s is skipped
    // The first run's fade would have been 0.4 s along by now, so a tick still near 1 shows that
    // it was dropped.
    time.advance(1.0); // 1.7 s after the first, 1.0 s after the second
    EXPECT_NEAR(icon.check(), 1, 0.05);
    EXPECT_NEAR(icon.flash(), 1, 0.05);
    time.advance(0.75); // 1.75 s after the second
    EXPECT_NEAR(icon.check(), 0, 0.01);
    EXPECT_NEAR(icon.flash(), 0, 0.01);
}

TEST(PasteIcon, DropsSquashesAndTicksOnlyForTheLatestOfTwoQuickPastes)
{
    VirtualTime time;
    controls::PasteIcon icon(0);
    icon.show();

    icon.setCount(1);
    EXPECT_EQ(icon.page(), 1);
    EXPECT_EQ(icon.drop(), 0) << "the page starts 11 pt above the clipboard";
    time.advance(0.1);
    icon.setCount(2); // restarts the fall; the first run's squash is skipped
    EXPECT_EQ(icon.drop(), 0);
    time.advance(0.12); // 0.22 s: the first run's step would have hidden the page
    EXPECT_NEAR(icon.page(), 1, 0.01);
    EXPECT_GT(icon.drop(), 0.3) << "falling";
    EXPECT_EQ(icon.squash(), 1);

    double lowest = 1;
    // Steps from 0.12 s to 0.32 s after the second paste and keeps the minimum, since the squash
    // is brief and its exact moment isn't pinned.
    for (int step = 0; step < 20; ++step) {
        time.advance(0.01);
        lowest = std::min(lowest, icon.squash());
    }
    EXPECT_LT(lowest, 0.95) << "the clipboard gives";
    time.advance(0.4); // 0.72 s after the second paste
    EXPECT_NEAR(icon.check(), 1, 0.05);
    EXPECT_NEAR(icon.flash(), 1, 0.05);
    EXPECT_NEAR(icon.page(), 0, 0.01);
    EXPECT_NEAR(icon.drop(), 1, 0.01) << "the next paste resets it before its fall";
    time.advance(1.1); // 1.82 s
    EXPECT_NEAR(icon.check(), 0, 0.01);
}

TEST(CopyAndPasteIcons, UnderReduceMotionTickAtOnceAndFadeOnTime)
{
    struct Case {
        const char* name;
        bool paste;
        double fadeAt;
        double flashWhileShown;
    };
    // Copy is checked at 1.25 s and 1.70 s, paste at 1.35 s and 1.80 s: just before the fade
    // starts and 0.4 s into it. Only paste shows its flash here.
    for (const Case& c : {Case{"copy", false, 1.3, 0.0}, Case{"paste", true, 1.4, 1.0}}) {
        SCOPED_TRACE(c.name);
        VirtualTime time;
        // The setting is global to the process, so it is put back at the end of each round, or
        // later tests would run without motion.
        controls::setReduceMotionSetting(true);
        std::unique_ptr<controls::CounterIcon> icon;
        if (c.paste)
            icon = std::make_unique<controls::PasteIcon>(0);
        else
            icon = std::make_unique<controls::CopyIcon>(0);
        icon->show();
        icon->setCount(1);
        EXPECT_EQ(icon->check(), 1);
        EXPECT_EQ(icon->flash(), c.flashWhileShown);
        time.advance(c.fadeAt - 0.05);
        EXPECT_EQ(icon->check(), 1);
        time.advance(0.45);
        EXPECT_NEAR(icon->check(), 0, 0.01);
        controls::setReduceMotionSetting(false);
    }
}

TEST(ToolbarButtons, Screenshot)
{
    VirtualTime time;
    for (const bool dark : {false, true}) {
        Toolbar toolbar;
        QPalette palette = toolbar.row.palette();
        palette.setColor(QPalette::Window, dark ? QColor(34, 34, 34) : QColor(246, 246, 246));
        toolbar.row.setPalette(palette);
        toolbar.row.setAutoFillBackground(true);
        toolbar.select({toolbar.photo(0)});
        toolbar.store->copyAdjustmentsCommand();
        toolbar.store->pasteToTargets();
        app_testing::drainUntil([&] { return toolbar.paste->icon().run() == 1; });
        // 0.8 s lies after both ticks are up and before the fades at 1.3 s and 1.4 s, so the
        // picture shows both.
        time.advance(0.8); // ticks shown
        const QImage shot = controls::testing::saveScreenshot(
            toolbar.row, dark ? QStringLiteral("app-toolbar-buttons-dark") : QStringLiteral("app-toolbar-buttons"));
        EXPECT_TRUE(controls::testing::hasContent(shot));
    }
}

} // namespace

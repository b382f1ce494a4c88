// The profile page's counted texts as the window shows them over a real library: the favourites
// milestone's label is singular for one favourite, and the lens sentence agrees with the share
// beside the lens's bar.
#include "ShellHarness.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "controls/FlatSegmented.h"
#include "controls/WidgetHarness.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "profile/page/DetailSections.h"
#include "profile/page/Milestones.h"
#include "profile/page/ProfileCard.h"
#include "profile/page/ProfileContent.h"
#include "profile/page/ProfileOverlay.h"
#include "profile/page/ProfilePage.h"
#include "profile/page/RankedBars.h"
#include "profile/page/RankedRowView.h"
#include "profile/page/StatSection.h"
#include "profile/page/StatsColumn.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;

constexpr int kLenses = 7;

// Seven copies of one sample, each naming a lens of its own: every lens has one photo of seven
// (14 %), which the sentence once called "1 of every 10 photos".
void writeSevenLenses(const fs::path& folder)
{
    for (int i = 1; i <= kLenses; ++i) {
        const fs::path copy = folder / ("lens" + std::to_string(i) + ".jpg");
        fs::copy_file(fs::path(VELLOMARINE_TESTDATA) / "jpeg" / "pentax_ist_d.jpg", copy);
        auto image = Exiv2::ImageFactory::open(copy.string());
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        exif["Exif.Photo.LensModel"] = "Lens " + std::to_string(i);
        image->setExifData(exif);
        image->writeMetadata();
    }
}

TEST(ProfileTextsShell, OneFavouriteIsSingularAndTheLensSentenceMatchesItsBar)
{
    controls::testing::VirtualTime time;
    ShellWindow w({}, writeSevenLenses);
    auto& library = w.shell().library();
    ASSERT_EQ(library.visible().size(), std::size_t(kLenses));
    library.select({library.visible().front().url}, library.visible().front().url);
    w.focusGrid();
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_Period, QStringLiteral("."), Qt::NoModifier);
    platform::mainQueue().drain();
    ASSERT_EQ(library.favorites().size(), 1u);

    auto& page = profile::ProfilePage::shared();
    w.shell().window().commands().action(QStringLiteral("Your Profile…"))->trigger();
    ASSERT_TRUE(app_testing::drainUntil([&] { return page.isOpen() && page.stats(); }));
    auto* overlay = w.shell().window().findChild<profile::ProfileOverlay*>();
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(overlay->profileCard(), nullptr);
    profile::StatsColumn& column = overlay->profileCard()->content().column();
    column.picker().choose(5); // All Time: the sample was taken in 2004
    time.advance(1);
    QCoreApplication::processEvents();

    auto* sections = dynamic_cast<profile::DetailSections*>(column.details());
    ASSERT_NE(sections, nullptr);
    profile::StatSection& lenses = *sections->sections().at(1);
    // The views carry no meta-object of their own: findChildren<> would match any widget.
    const profile::RankedRowView* top = nullptr;
    for (QWidget* child : lenses.findChildren<QWidget*>())
        if (auto* row = dynamic_cast<profile::RankedRowView*>(child); row && row->row().highlight)
            top = row;
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->row().figures.toStdString(), "1 · 14%");
    EXPECT_EQ(lenses.insight().value_or("none").toStdString(),
              "Your " + top->row().name.toStdString() + " stays on the camera most: 1 of every 7 photos.");

    const profile::Milestones* milestones = nullptr;
    for (QWidget* child : overlay->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<profile::Milestones*>(child))
            milestones = found;
    ASSERT_NE(milestones, nullptr);
    const auto& items = milestones->items();
    const auto favourite = std::ranges::find(items, QStringLiteral("heart.fill"), &profile::MilestoneItem::symbol);
    ASSERT_NE(favourite, items.end());
    EXPECT_EQ(favourite->value, QStringLiteral("1"));
    EXPECT_EQ(favourite->label.toStdString(), "favourite") << "\"1\" above \"favourites\" reads wrong";
    controls::testing::saveScreenshot(w.shell().window(), QStringLiteral("profile-texts"));
    page.close();
}

} // namespace

// Every text the window shows with a count reads right for none, one and two photos: the grid's
// subtitle, the sidebar's folder, the filter panel, the context menu, the export sheet and its
// result pill, and the profile page's sentence and milestones. Beside the table, one rule over
// everything the window shows: no "1" stands before a plural noun.
#include "ExportViewsFixture.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "app/Sidebar.h"
#include "app/SidebarRow.h"
#include "browser/FilterPanel.h"
#include "browser/GridTools.h"
#include "controls/FlatPopover.h"
#include "controls/FlatSegmented.h"
#include "controls/PopoverPresenter.h"
#include "controls/ToolbarButtons.h"
#include "controls/WidgetHarness.h"
#include "core/CountPhrase.h"
#include "export/Exporter.h"
#include "export_views/BoltExportButton.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"
#include "export_views/ExportStatus.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "profile/page/Milestones.h"
#include "profile/page/ProfileCard.h"
#include "profile/page/ProfileContent.h"
#include "profile/page/ProfileOverlay.h"
#include "profile/page/ProfilePage.h"
#include "profile/page/StatsColumn.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using app_testing::ShellWindow;
using controls::testing::VirtualTime;

// Each case takes the first `photos` names from this list, so the order matters: the one-photo
// case holds only pentax_ist_d.jpg, and its expected export title quotes that name. The list must
// be at least as long as the largest count in the cases, or the iterator range in the test runs
// past its end.
const std::vector<std::string> kSamples = {"pentax_ist_d.jpg", "sony_dsc_h9.jpg"};

/// "1" standing alone (not the end of "11" or "1,001") before a plural noun the program counts.
bool readsOneAsMany(const QString& text)
{
    // The lookbehind refuses a digit, comma or point before the 1, which rules out "11 photos",
    // "1,001 photos" and "2.1 photos". The noun must follow directly or after "matching", so "1 of
    // every 7 photos" passes. Matching is case-sensitive, hence both "photos" and "Photos"; a
    // newly counted noun has to be added here to be caught.
    static const QRegularExpression oneAsMany(QStringLiteral(
        "(?<![\\d,.])1 (?:matching )?(?:photos|Photos|favourites|folders|exports|edits|days|cameras|frames)\\b"));
    return oneAsMany.match(text).hasMatch();
}

/// Every text `root` shows in a label or on a button, visible or not yet faded in.
std::vector<QString> textsIn(QWidget& root)
{
    std::vector<QString> texts;
    // The search goes through all descendants and does not ask whether they are visible. Text held
    // elsewhere, such as menu actions or milestone items, is not found this way and has to be
    // added by the caller.
    for (auto* label : root.findChildren<QLabel*>())
        texts.push_back(label->text());
    for (auto* button : root.findChildren<QAbstractButton*>())
        texts.push_back(button->text());
    return texts;
}

void expectNoOneAsMany(const std::vector<QString>& texts, const char* where)
{
    // EXPECT rather than ASSERT, so one run reports every offending text.
    for (const QString& text : texts)
        EXPECT_FALSE(readsOneAsMany(text)) << where << ": \"" << text.toStdString() << "\"";
}

/// A click as a user makes it, with what it opens faded in.
void click(QWidget& target, VirtualTime& time)
{
    QTest::mouseClick(&target, Qt::LeftButton);
    // Work queued by the click runs before the clock moves, so an animation it starts is also
    // carried forward by the 0.3 seconds.
    platform::mainQueue().drain();
    time.advance(0.3);
    QCoreApplication::processEvents();
}

browser::FilterPanel* shownFilterPanel()
{
    // Null means no popover, a hidden one, or one with other content. The test relies on both
    // answers: a panel after the first click on the filter button, null after the second.
    controls::FlatPopover* panel = controls::ToolbarPopover::filter().popover();
    if (!panel || !panel->isShown())
        return nullptr;
    return qobject_cast<browser::FilterPanel*>(panel->content());
}

/// The filter panel's count line: the label that ends in "matching photo" or "…photos".
QString matchingLine(browser::FilterPanel& panel)
{
    // The searched text is the start of both the singular and the plural, so a line with the wrong
    // form is still found and then fails the comparison. Without such a label the result is empty,
    // which fails it too.
    for (auto* label : panel.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral(" matching photo")))
            return label->text();
    return {};
}

void selectAll(ShellWindow& w)
{
    // The key goes to whichever widget has the focus, so the grid must get it first.
    w.focusGrid();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    platform::mainQueue().drain();
}

// One row of expected texts per photo count. The pointers left null for zero photos are read only
// in the branch for a count above zero; comparing a string with them elsewhere would be undefined
// behaviour.
struct CountCase {
    int photos;
    const char* subtitle;
    const char* matching;
    const char* exportTitle; ///< none without photos to export
    const char* exported;
    const char* menuExport;
    const char* summary;
    const char* libraryLabel;
    const char* favouritesLabel;
};

const CountCase kCases[] = {
    {0, "0 Photos", "0 matching photos", nullptr, nullptr, nullptr, "0 photos across 1 folder.",
     "photos in your library", "favourites"},
    {1, "1 Photo", "1 matching photo", "Export \u201Cpentax_ist_d\u201D", "1 photo exported", "Export…",
     "1 photo across 1 folder.", "photo in your library", "favourite"},
    {2, "2 Photos", "2 matching photos", "Export 2 Photos", "2 photos exported", "Export 2 Photos…",
     "2 photos across 1 folder.", "photos in your library", "favourites"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CountCase. It prints a case as "1 photo" instead of raw bytes.
void PrintTo(const CountCase& c, std::ostream* os) { *os << core::countPhrase(c.photos, u"photo", u"photos").toStdString(); }

class CountTexts : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountTexts, EveryCountedTextReadsRight)
{
    const CountCase& c = GetParam();
    // Declared before the window, so virtual time is in place while the window is built and
    // outlives it.
    VirtualTime time;
    ShellWindow w(std::vector<std::string>(kSamples.begin(), kSamples.begin() + c.photos));
    library::LibraryStore& library = w.shell().library();
    QWidget& window = w.shell().window();
    ASSERT_EQ(library.visible().size(), std::size_t(c.photos));
    // Gathers the texts of each stage while its widgets are open, for the single check at the end.
    // A failed ASSERT on the way returns early and skips that check.
    std::vector<QString> shown;

    // The grid's subtitle, at the head of the toolbar.
    ASSERT_TRUE(testing_support::drainUntil([&] { return w.root().subtitle() == QString::fromUtf8(c.subtitle); }))
        << w.root().subtitle().toStdString();
    const auto toolbarTexts = textsIn(w.shell().window().toolbar());
    // The wait above only proves the value the root view reports; this proves the same string
    // reached a label or button in the toolbar.
    EXPECT_NE(std::ranges::find(toolbarTexts, QString::fromUtf8(c.subtitle)), toolbarTexts.end());
    shown.insert(shown.end(), toolbarTexts.begin(), toolbarTexts.end());

    // The sidebar's folder row counts the photos as a bare number.
    auto* sidebar = window.findChild<app::Sidebar*>();
    ASSERT_NE(sidebar, nullptr);
    const auto& rows = sidebar->rows();
    const auto folderRow = std::ranges::find(rows, QStringLiteral("Photos"), &app::SidebarRow::title);
    ASSERT_NE(folderRow, rows.end());
    EXPECT_EQ((*folderRow)->count(), std::size_t(c.photos));

    // The filter panel's count.
    auto& filter = window.findChild<browser::GridTools*>()->filterButton();
    click(filter, time);
    browser::FilterPanel* panel = shownFilterPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(matchingLine(*panel).toStdString(), c.matching);
    const auto panelTexts = textsIn(*panel);
    shown.insert(shown.end(), panelTexts.begin(), panelTexts.end());
    if (c.photos == 1) {
        EXPECT_TRUE(w.waitForGridPictures());
        controls::testing::saveScreenshot(window, QStringLiteral("count-texts-filter-panel-one"));
    }
    click(filter, time);
    ASSERT_EQ(shownFilterPanel(), nullptr);

    if (c.photos > 0) {
        // The context menu over every photo, then the export sheet and its result pill.
        selectAll(w);
        QMenu* menu = w.openContextMenu(0);
        ASSERT_NE(menu, nullptr);
        std::vector<QString> titles;
        // The titles are copied before the menu closes, so nothing below touches its actions
        // afterwards.
        for (QAction* action : menu->actions())
            titles.push_back(action->text());
        menu->close();
        platform::mainQueue().drain();
        EXPECT_NE(std::ranges::find(titles, QString::fromUtf8(c.menuExport)), titles.end()) << c.menuExport;
        shown.insert(shown.end(), titles.begin(), titles.end());

        selectAll(w);
        // The command is looked up under the same title for any count, unlike the context menu's
        // entry, which reads "Export 2 Photos…" for two.
        QAction* command = w.shell().window().commands().action(QStringLiteral("Export…"));
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        export_views::ExportOverlay& overlay = *w.root().exportOverlay();
        ASSERT_TRUE(testing_support::drainUntil([&] { return overlay.sheet() != nullptr; }));
        time.advance(0.4);
        export_views::ExportSheet& sheet = *overlay.sheet();
        EXPECT_EQ(sheet.title().toStdString(), c.exportTitle);
        const auto sheetTexts = textsIn(sheet);
        shown.insert(shown.end(), sheetTexts.begin(), sheetTexts.end());
        // The target lies beside the photos' folder, not inside it, so exported files do not land
        // among the photos being counted.
        app_testing::ExportViewsFixture::chooseFolder(sheet, w.photos().parent_path() / "Exports");
        QTest::mouseClick(&sheet.exportButton(), Qt::LeftButton);
        export_views::ExportStatus& status = *w.root().exportStatus();
        // Each poll moves virtual time by 0.05 seconds, so timed steps of the pill advance while
        // the export runs. Both conditions are needed, as the exporter may stop before the result
        // is shown.
        ASSERT_TRUE(testing_support::drainUntil([&] {
            time.advance(0.05);
            return !w.shell().exporter().running() && status.shown() == export_views::ExportStatus::Shown::result;
        }));
        time.advance(0.5);
        EXPECT_EQ(status.text().toStdString(), c.exported);
        const auto pillTexts = textsIn(status);
        shown.insert(shown.end(), pillTexts.begin(), pillTexts.end());

        // Every photo a favourite, for the profile's milestones.
        selectAll(w);
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_Period, QStringLiteral("."),
                            Qt::NoModifier);
        platform::mainQueue().drain();
        // Confirms that the key press reached the whole selection; the expected "favourite" or
        // "favourites" depends on it.
        ASSERT_EQ(library.favorites().size(), std::size_t(c.photos));
    }

    // The profile page, all time: the sentence and the milestones.
    auto& page = profile::ProfilePage::shared();
    w.shell().window().commands().action(QStringLiteral("Your Profile…"))->trigger();
    ASSERT_TRUE(testing_support::drainUntil([&] { return page.isOpen() && page.stats(); }));
    auto* profileOverlay = window.findChild<profile::ProfileOverlay*>();
    ASSERT_NE(profileOverlay, nullptr);
    ASSERT_NE(profileOverlay->profileCard(), nullptr);
    profile::StatsColumn& column = profileOverlay->profileCard()->content().column();
    // All time takes in photos of any date, so the expected counts do not depend on the day the
    // test runs.
    column.picker().choose(5); // All Time
    time.advance(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(column.summary().text().toStdString(), c.summary);
    const auto pageTexts = textsIn(*profileOverlay);
    shown.insert(shown.end(), pageTexts.begin(), pageTexts.end());

    profile::Milestones* milestones = nullptr;
    for (QWidget* child : profileOverlay->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<profile::Milestones*>(child))
            milestones = found;
    // With no photos the milestones may be absent, and the checks below are then skipped.
    if (c.photos > 0)
        ASSERT_NE(milestones, nullptr);
    if (milestones) {
        const auto& items = milestones->items();
        // A missing milestone yields "(none)", which fails the comparison readably instead of
        // dereferencing the end iterator.
        const auto labelOf = [&](const char* symbol) {
            const auto item = std::ranges::find(items, QString::fromUtf8(symbol), &profile::MilestoneItem::symbol);
            return item == items.end() ? std::string("(none)") : item->label.toStdString();
        };
        EXPECT_EQ(labelOf("photo.stack"), c.libraryLabel);
        EXPECT_EQ(labelOf("heart.fill"), c.favouritesLabel);
        // Value and label are separate strings, so they are joined for the rule to see a number
        // before its noun, as in "1 photo in your library".
        for (const auto& item : items)
            shown.push_back(item.value + QLatin1Char(' ') + item.label);
        if (c.photos == 1)
            controls::testing::saveScreenshot(*milestones,
                                              QStringLiteral("count-texts-milestones-one"));
    }
    if (c.photos == 1)
        controls::testing::saveScreenshot(window, QStringLiteral("count-texts-profile-one"));
    // The page is a shared object that outlasts this window, so it is closed, and given time to
    // finish closing, before the next case opens it.
    page.close();
    time.advance(1);

    expectNoOneAsMany(shown, c.subtitle);
}

INSTANTIATE_TEST_SUITE_P(NoneOneTwo, CountTexts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CountCase>& info) {
                             // Gives names such as Photos1. GoogleTest needs them unique, so two
                             // cases with the same count would clash.
                             return "Photos" + std::to_string(info.param.photos);
                         });

// Tests the rule itself, since a pattern that never matched would let every sweep above pass
// unnoticed.
TEST(CountTextsRule, OneBeforeAPluralIsCaughtAndNothingElse)
{
    for (const char* text : {"1 photos", "1 matching photos", "Export 1 Photos", "1 favourites", "in 1 exports"})
        EXPECT_TRUE(readsOneAsMany(QString::fromUtf8(text))) << text;
    for (const char* text : {"1 photo", "11 photos", "1,001 photos", "2.1 photos", "1 of every 7 photos", "0 photos"})
        EXPECT_FALSE(readsOneAsMany(QString::fromUtf8(text))) << text;
}

} // namespace

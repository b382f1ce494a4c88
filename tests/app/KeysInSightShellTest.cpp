// The keys are never held where the user cannot see them, in the real window: a control that goes
// while it holds them (a panel's reset whose press left nothing to reset) leaves them on the stop
// beside it, ringed; sheets, pages and alerts open with a stop showing them; in a sheet with a
// default button Return presses it wherever the keys are; the icon chooser is a grid the keys
// walk; and a ring on an accent fill stands out from it in both appearances. Each as the pointer
// does it too, where the pointer can.
#include "EditorInWindow.h"
#include "OverlayPlaces.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "app/SettingsWindow.h"
#include "app/Sidebar.h"
#include "app/SidebarList.h"
#include "controls/FlatPopover.h"
#include "controls/FocusRing.h"
#include "controls/KeyHome.h"
#include "controls/TextFocus.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "export/Exporter.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/MaskPanel.h"
#include "panels/MaskRow.h"
#include "panels/Panel.h"
#include "panels/SliderRow.h"
#include "platform/MainQueue.h"
#include "profile/Avatar.h"
#include "profile/AvatarPicker.h"
#include "profile/IconChooser.h"
#include "profile/Profile.h"
#include "profile/page/ProfileCard.h"
#include "profile/page/ProfileHeader.h"
#include "profile/page/ProfileOverlay.h"
#include "support/DrainUntil.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace keys_in_sight_test {

using controls::testing::VirtualTime;
using overlay_testing::describe;
using overlay_testing::isInside;

/// The overlay of the common catalogue named `name`.
const overlay_testing::Overlay& overlayNamed(const std::string& name)
{
    // The result refers to the catalogue's own entry, not to a copy, so it holds only while the
    // list behind `commonOverlays()` does.
    for (const auto& overlay : overlay_testing::commonOverlays()) {
        if (overlay.name == name)
            return overlay;
    }
    // A misspelt name ends the test with its text in the exception, instead of handing back an
    // entry that no caller could check for.
    throw std::logic_error("no overlay " + name);
}

/// Empty when the keys are on `focus` where the user sees them: a stop that draws its ring (or
/// a text field, whose frame and caret show it); else what is wrong.
std::string keysShownOn(const QWidget* focus)
{
    // Null is answered first because `showsFocusRing` takes a reference. The answer is text rather
    // than a bool so that comparing it with "" prints the reason when a check fails.
    if (!focus)
        return "nothing holds the keys";
    if (controls::isTextField(focus) || controls::showsFocusRing(*focus))
        return {};
    return describe(focus) + " holds the keys but shows no ring";
}

// --- A control that goes -----------------------------------------------------------------------

TEST(KeysInSightShell, APanelsResetByKeysOrByAClickLeavesTheKeysRingedOnTheFirstSliderOfThePanel)
{
    // Both ways of resetting run in a window of their own, so the second pass does not start from
    // what the first left behind.
    for (const bool byKeys : {true, false}) {
        SCOPED_TRACE(byKeys ? "Space on the reset button" : "a click on the reset button");
        // Declared before the window, and so destroyed after it: the window lives wholly within
        // virtual time. The tests below that pair the two keep the same order.
        VirtualTime time;
        app_testing::EditorInWindow e;
        panels::SliderRow* exposure = e.inspector().row("exposure");
        ASSERT_NE(exposure, nullptr);
        panels::Panel* panel = nullptr;
        // The panel is found from its slider, by ancestry, so the test does not depend on the
        // panel's title or its place in the inspector.
        for (panels::Panel* each : e.inspector().panels()) {
            if (each->isAncestorOf(exposure))
                panel = each;
        }
        ASSERT_NE(panel, nullptr);
        // The exposure changed by its keys: the panel's reset comes.
        exposure->setFocus(Qt::TabFocusReason);
        // One step to the right is enough to make the panel differ from its defaults; without it
        // the reset would stay disabled and there would be nothing to press.
        e.type(Qt::Key_Right);
        time.advance(0.5);
        QAbstractButton& reset = *panel->resetButton();
        ASSERT_TRUE(reset.isEnabled()) << "a changed panel offers its reset";

        if (byKeys) {
            // The button must hold the keys at the moment of the press, since the case under test
            // is a holder that its own action disables.
            reset.setFocus(Qt::TabFocusReason);
            e.type(Qt::Key_Space);
        } else {
            // Here nothing gives the button the keys beforehand; where they are after the press
            // depends on the click alone.
            e.click(reset, reset.rect().center());
        }
        time.advance(0.5);
        // A disabled Qt widget cannot keep the keyboard focus, so from here on the keys have to be
        // somewhere else. If the reset were still enabled, the checks below would prove nothing.
        ASSERT_FALSE(reset.isEnabled()) << "the panel is reset";
        // The window's own focus widget is read, which Qt keeps for each window even while that
        // window is not the active one.
        QWidget* focus = e.window().focusWidget();
        EXPECT_EQ(keysShownOn(focus), "");
        EXPECT_EQ(focus, controls::firstTabStopIn(*panel))
            << "the keys are on " << describe(focus) << ", not on the panel's first stop";
        // Being the first stop is not enough: a header button placed before the sliders would pass
        // the check above, and this one catches it.
        EXPECT_NE(qobject_cast<panels::SliderRow*>(focus), nullptr) << describe(focus) << " is no slider";
    }
}

TEST(KeysInSightShell, AMaskRenameEndedByReturnLeavesTheKeysRingedOnTheRenamedRow)
{
    VirtualTime time;
    app_testing::EditorInWindow e;
    e.newMask(core::MaskComponent::Kind::radial);
    time.advance(0.5);
    const auto& masks = e.editor().adjust().value().masks;
    ASSERT_EQ(masks.size(), 1u);
    // The id is copied because it is what survives the rename: the row is looked up by it again at
    // the end, rather than trusting the earlier pointer to a row that may have been rebuilt.
    const core::Uuid id = masks.front().id;
    panels::MaskRow* row = e.inspector().maskPanel().maskRow(id);
    ASSERT_NE(row, nullptr);
    // Made without a parent, the menu belongs to the test, and the `unique_ptr` deletes it. It is
    // never shown; its action is triggered directly.
    const std::unique_ptr<QMenu> menu(row->makeContextMenu(nullptr));
    // Should no action carry this text, nothing is triggered and the check for the name field
    // below fails.
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Rename"))
            action->trigger();
    }
    // Work that Rename posted to the main queue has to run before the focus is read, or the field
    // might not be there yet.
    platform::mainQueue().drain();
    auto* field = qobject_cast<QLineEdit*>(e.window().focusWidget());
    ASSERT_NE(field, nullptr) << "Rename opens the name field with the keys";
    // The name is later compared with exactly "Sky", so what is typed has to take the place of any
    // text the field opened with, not be added to it.
    QTest::keyClicks(field, QStringLiteral("Sky"));
    e.type(Qt::Key_Return);
    time.advance(0.5);
    // Confirms that Return committed the name; the focus checks below are about a rename that went
    // through, not one that was dropped.
    ASSERT_EQ(e.editor().adjust().value().masks.front().name, "Sky");
    QWidget* focus = e.window().focusWidget();
    EXPECT_EQ(keysShownOn(focus), "");
    panels::MaskRow* renamed = e.inspector().maskPanel().maskRow(id);
    ASSERT_NE(renamed, nullptr);
    // Either direction counts, since the stop may be a widget inside the row or one that wraps it.
    // Testing `focus` first keeps null from being dereferenced.
    EXPECT_TRUE(focus && (renamed->isAncestorOf(focus) || focus->isAncestorOf(renamed)))
        << "the keys are on " << describe(focus) << ", not on the renamed row";
}

// --- Sheets, pages and alerts as they open -----------------------------------------------------

TEST(KeysInSightShell, SheetsPagesAndAlertsOpenWithTheKeysOnAStopThatShowsThem)
{
    // The names must match entries of the common catalogue letter for letter, as `overlayNamed`
    // throws otherwise.
    for (const char* name : {"export sheet", "profile page", "welcome", "error alert", "trash confirmation"}) {
        SCOPED_TRACE(name);
        overlay_testing::Place p(false);
        const overlay_testing::Overlay& overlay = overlayNamed(name);
        overlay.open(p);
        // Focus is read only once the overlay has settled, so that a state passed through while
        // opening is not mistaken for the final one.
        p.settle();
        QWidget* shown = overlay.shown(p);
        ASSERT_NE(shown, nullptr);
        QWidget* focus = QApplication::focusWidget();
        // Both checks are needed: a ring on a control behind the overlay would satisfy the second,
        // and an unringed control within it would satisfy the first.
        EXPECT_TRUE(isInside(shown, focus)) << "the keys are on " << describe(focus);
        EXPECT_EQ(keysShownOn(focus), "");
        // Only the export sheet is held to its first stop; the others may open with the keys on
        // any stop inside them. Descriptions are compared rather than pointers, so a failure names
        // both widgets.
        if (std::string(name) == "export sheet") {
            EXPECT_EQ(describe(focus), describe(controls::firstTabStopIn(*shown))) << "the first stop has them";
        }
    }
}

TEST(KeysInSightShell, SettingsOpensWithTheKeysRingedOnItsFirstStop)
{
    VirtualTime time;
    app_testing::ShellWindow w;
    // The command is looked up by its full title, ellipsis character included, so renaming the
    // menu item means changing it here and in the icon chooser test below.
    w.shell().window().commands().action(QStringLiteral("Preferences…"))->trigger();
    platform::mainQueue().drain();
    app::SettingsWindow* settings = w.shell().settingsWindow();
    ASSERT_NE(settings, nullptr);
    // `QApplication::focusWidget()` answers for the active window, so Settings is made active
    // before the application is asked who holds the keys.
    QApplication::setActiveWindow(settings);
    time.advance(0.3);
    EXPECT_EQ(QApplication::focusWidget(), &settings->profileIcon());
    EXPECT_EQ(keysShownOn(QApplication::focusWidget()), "");
}

TEST(KeysInSightShell, TheExportSheetOpensWithItsFormatRingedInBothAppearances)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        overlay_testing::Place p(false);
        // The appearance is set before the sheet opens, so the sheet is built and ringed under it
        // rather than switched afterwards.
        p.w.useAppearance(dark);
        overlayNamed("export sheet").open(p);
        p.settle();
        export_views::ExportSheet* sheet = p.w.root().exportOverlay()->sheet();
        ASSERT_NE(sheet, nullptr);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(sheet->isAncestorOf(focus)) << "the keys are on " << describe(focus);
        // The title is read through Qt's property system, which spares the test from knowing the
        // class of the format control.
        EXPECT_EQ(focus->property("text").toString(), QStringLiteral("JPEG")) << "the first format holds them";
        // A ring that is merely drawn does not pass; its measured contrast has to reach the least
        // the app allows, in light and in dark.
        EXPECT_GE(controls::testing::sampledRingContrast(*focus), controls::kLeastRingContrast);
        controls::testing::saveScreenshot(p.window(), dark ? QStringLiteral("app-export-sheet-opened-dark")
                                                           : QStringLiteral("app-export-sheet-opened"));
        p.w.useAppearance(false);
    }
}

// --- Return in the export sheet ----------------------------------------------------------------

TEST(KeysInSightShell, InTheExportSheetReturnExportsAfterAClickOnAFormatOrAFolderChosenAsTheButtonDoes)
{
    // The first two rows leave the keys wherever a click puts them and then press Return; the
    // third takes the pointer's way to the same export, as the measure for the other two.
    struct Row {
        const char* name;
        const char* clicked; ///< the title of the sheet's button clicked first
        bool byReturn;       ///< Return exports, else a click on Export
    } const rows[] = {
        {"HEIC clicked, then Return", "HEIC", true},
        {"Choose… and a folder, then Return", "Choose…", true},
        {"HEIC clicked, then a click on Export", "HEIC", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        overlay_testing::Place p(false);
        overlayNamed("export sheet").open(p);
        export_views::ExportSheet* sheet = p.w.root().exportOverlay()->sheet();
        ASSERT_NE(sheet, nullptr);
        const testing_support::TempFolder out;
        // Stands in for the folder dialog by answering at once with the temporary folder. The path
        // is captured by value because `out`, declared after `p`, is destroyed before the window
        // whose sheet holds this function.
        sheet->setFolderChooser([folder = out.path()](QWidget*, const QString&, std::function<void(const QString&)> chosen) {
            chosen(QString::fromStdString(folder.string()));
        });
        // The HEIC rows never press "Choose…", so the folder is set for them here. In the other
        // row the click below does it, and choosing here too would hide whether that click works.
        if (std::string(row.clicked) == "HEIC")
            sheet->chooseFolder();
        // The title is decoded as UTF-8 because "Choose…" holds a character outside ASCII.
        QAbstractButton* clicked = nullptr;
        for (auto* button : sheet->findChildren<QAbstractButton*>()) {
            if (button->text() == QString::fromUtf8(row.clicked))
                clicked = button;
        }
        ASSERT_NE(clicked, nullptr);
        p.click(*clicked);
        ASSERT_TRUE(p.w.root().exportOverlay()->sheet()) << "the click leaves the sheet open";
        if (row.byReturn) {
            // Nothing is focused between the click and this key: Return has to reach the default
            // button from wherever the click left the keys.
            p.type(Qt::Key_Return);
        } else {
            QAbstractButton* exportButton = nullptr;
            for (auto* button : sheet->findChildren<QAbstractButton*>()) {
                // Matched by its beginning, so the button's title may go on after the word
                // "Export".
                if (button->text().startsWith(QStringLiteral("Export")))
                    exportButton = button;
            }
            ASSERT_NE(exportButton, nullptr);
            p.click(*exportButton);
        }
        // Each poll moves virtual time on by 0.1, so timed steps can finish while the export runs.
        // Both conditions are needed: the exporter may be idle before it has started, while the
        // library's request is still there.
        ASSERT_TRUE(testing_support::drainUntil([&] {
            p.time.advance(0.1);
            return !p.w.shell().exporter().running() && !p.w.shell().library().exportRequest();
        })) << "the export runs and the sheet closes";
        // Counting every entry catches an export that wrote nothing as well as one set off twice
        // by a single Return. The extension is checked only where the format was clicked; the
        // folder row leaves the format as it was.
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
            ++files;
            if (std::string(row.clicked) == "HEIC") {
                EXPECT_EQ(entry.path().extension(), ".heic");
            }
        }
        EXPECT_EQ(files, 1) << "one photo exported";
    }
}

// --- The icon chooser --------------------------------------------------------------------------

/// Where the keys walk in the chooser now: the cell holding them, ringed, in view.
profile::IconCell* cellWithTheKeys(QWidget& window)
{
    // `EXPECT` is used because gtest's fatal `ASSERT` can only stand in functions returning void.
    // The null returned leaves it to the caller to stop.
    auto* cell = qobject_cast<profile::IconCell*>(QApplication::focusWidget());
    EXPECT_NE(cell, nullptr) << "the keys are on " << describe(QApplication::focusWidget());
    if (!cell)
        return nullptr;
    EXPECT_EQ(keysShownOn(cell), "");
    EXPECT_GE(controls::testing::sampledRingContrast(*cell), controls::kLeastRingContrast) << cell->symbol().toStdString();
    // The arrows can lead to a cell that is scrolled away, so holding the keys and drawing a ring
    // is not enough: the cell must also have been brought into view.
    EXPECT_EQ(overlay_testing::outOfSight(window, *cell), "");
    return cell;
}

// Null becomes a text of its own, so a lost focus shows up as a failed comparison instead of a
// crash.
std::string symbolOf(const profile::IconCell* cell) { return cell ? cell->symbol().toStdString() : "no cell"; }

/// The symbol of the cell holding the keys, checked as `cellWithTheKeys` checks it.
std::string symbolWithTheKeys(QWidget& window) { return symbolOf(cellWithTheKeys(window)); }

/// Walks the chooser showing in `window` by the arrows from the cell of the current icon, and
/// chooses by Space, Return and a click; `type` types a key to the keys' holder.
void walkTheChooser(QWidget& window, const std::function<void(int)>& type, VirtualTime& time)
{
    // A failed `ASSERT` in this helper ends the walk alone; the test that called it carries on
    // with its next line.
    profile::Profile& profile = profile::Profile::shared();
    profile::IconCell* start = cellWithTheKeys(window);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->symbol(), profile.icon()) << "the keys start on the current icon";
    // Climbs from the cell to the nearest chooser around it, which works the same in the Settings
    // window and in the profile page. The cast on the last return gives both returns one type, as
    // a lambda with a deduced result needs.
    const auto* chooser = [&] {
        for (QWidget* around = start; around; around = around->parentWidget()) {
            if (auto* found = qobject_cast<profile::IconChooser*>(around))
                return found;
        }
        return static_cast<profile::IconChooser*>(nullptr);
    }();
    ASSERT_NE(chooser, nullptr);
    const QList<profile::AvatarPicker*> pickers = chooser->pickers();
    const QList<profile::IconCell*>& first = pickers.front()->cells();
    const QList<profile::IconCell*>& second = pickers.at(1)->cells();
    const qsizetype columns = pickers.front()->columns();
    // With a single row, Down would leave the category at once, and the index `first.size() - 1 -
    // columns` used for Up below would be negative.
    ASSERT_GT(first.size(), columns) << "the first category fills more than a row";
    ASSERT_GE(second.size(), 2);

    type(Qt::Key_Home);
    ASSERT_EQ(symbolWithTheKeys(window), symbolOf(first.at(0))) << "Home goes to the first icon";
    type(Qt::Key_Right);
    ASSERT_EQ(symbolWithTheKeys(window), symbolOf(first.at(1)));
    type(Qt::Key_Down);
    // With 6 columns and 14 cells, Down from index 1 lands on 7. With 7 cells the next row holds
    // index 6 alone, and min(7, 6) picks it.
    ASSERT_EQ(symbolWithTheKeys(window), symbolOf(first.at(std::min(1 + columns, first.size() - 1))))
        << "Down goes to the same column of the next row, or the nearest cell of a shorter one";
    type(Qt::Key_Home);
    // The bound is the number of rows, rounded up. For 14 cells in 6 columns it is (14 + 5) / 6 =
    // 3: two presses go from index 0 to 6 and 12, and the third leaves the last row for the next
    // category.
    for (qsizetype row = 0; row < (first.size() + columns - 1) / columns; ++row)
        type(Qt::Key_Down);
    ASSERT_EQ(symbolWithTheKeys(window), symbolOf(second.at(0))) << "Down from the last row goes on into the next category";
    type(Qt::Key_Right);
    ASSERT_EQ(symbolWithTheKeys(window), symbolOf(second.at(1)));
    // The first Left goes from the second cell back to the first of this category; the second
    // crosses into the category before.
    type(Qt::Key_Left);
    type(Qt::Key_Left);
    ASSERT_EQ(symbolWithTheKeys(window), symbolOf(first.back())) << "Left at a row's start goes to the end of the row before";
    type(Qt::Key_Up);
    // From the last of 14 cells in 6 columns, index 13, Up gives 14 - 1 - 6 = 7, the cell straight
    // above.
    ASSERT_EQ(symbolWithTheKeys(window), symbolOf(first.at(first.size() - 1 - columns))) << "Up keeps the column";
    type(Qt::Key_End);
    profile::IconCell* last = cellWithTheKeys(window);
    ASSERT_EQ(last, pickers.back()->cells().back()) << "End goes to the last icon";
    type(Qt::Key_Right);
    // The cell itself is compared, not its symbol, so a jump to another cell with the same symbol
    // would not pass for staying put.
    EXPECT_EQ(QApplication::focusWidget(), last) << "the end does not wrap";

    // Space and Return choose as a click does, and the keys stay on the cell chosen.
    type(Qt::Key_Space);
    time.advance(0.5);
    // Space, Return and the click each choose a different cell from the choice before, so an
    // earlier choice cannot pass for a later one.
    EXPECT_EQ(profile.icon(), last->symbol()) << "Space chooses";
    type(Qt::Key_Home);
    type(Qt::Key_Return);
    time.advance(0.5);
    EXPECT_EQ(profile.icon(), first.at(0)->symbol()) << "Return chooses";
    EXPECT_EQ(QApplication::focusWidget(), first.at(0));
    // Given no position, `QTest::mouseClick` presses the middle of the cell.
    QTest::mouseClick(second.at(2), Qt::LeftButton);
    time.advance(0.5);
    EXPECT_EQ(profile.icon(), second.at(2)->symbol()) << "a click chooses";
    EXPECT_EQ(QApplication::focusWidget(), second.at(2)) << "and takes the keys, which walk on from there";
    type(Qt::Key_Right);
    // Ends on an arrow key because a click could move the choice without moving the place from
    // which the keys walk on.
    EXPECT_EQ(cellWithTheKeys(window), second.at(3));
}

TEST(KeysInSightShell, TheIconChooserOfSettingsIsAGridTheKeysWalkAndEscapeLeavesThemOnTheAvatar)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        VirtualTime time;
        app_testing::ShellWindow w;
        profile::Profile& profile = profile::Profile::shared();
        // The profile is one object shared by the whole process, and the walk changes its icon
        // three times, so the icon is kept here and put back at the end of the pass.
        const QString iconBefore = profile.icon();
        w.useAppearance(dark);
        w.shell().window().commands().action(QStringLiteral("Preferences…"))->trigger();
        platform::mainQueue().drain();
        app::SettingsWindow& settings = *w.shell().settingsWindow();
        QApplication::setActiveWindow(&settings);
        settings.profileIcon().setFocus(Qt::TabFocusReason);
        const auto type = [&](int key) {
            // The holder is looked up anew for each key, since an arrow moves the focus to another
            // cell; the queue is then drained so that posted work is done before the next key.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            platform::mainQueue().drain();
        };
        type(Qt::Key_Space);
        time.advance(0.3);
        QWidget* chooser = settings.iconChooser();
        ASSERT_NE(chooser, nullptr) << "Space opens the chooser";
        // The walk is given the window around the chooser, because it judges whether a cell is in
        // sight against that window.
        walkTheChooser(*chooser->window(), type, time);
        controls::testing::saveScreenshot(*chooser->window(), dark ? QStringLiteral("app-settings-icon-keys-dark")
                                                                   : QStringLiteral("app-settings-icon-keys"));
        type(Qt::Key_Escape);
        time.advance(0.3);
        EXPECT_EQ(settings.iconChooser(), nullptr) << "Escape closes the chooser";
        EXPECT_EQ(QApplication::focusWidget(), &settings.profileIcon()) << "and the keys are back on the avatar";
        EXPECT_EQ(keysShownOn(QApplication::focusWidget()), "");
        w.useAppearance(false);
        profile.setIcon(iconBefore);
    }
}

/// Whether an icon chooser is up in a popover of `window`.
bool iconChooserShown(QWidget& window)
{
    // Finding a chooser is not enough, as a closed popover may still exist as a child of the
    // window. One counts only when its direct parent is a popover that is showing.
    for (auto* chooser : window.findChildren<profile::IconChooser*>()) {
        auto* popover = qobject_cast<controls::FlatPopover*>(chooser->parentWidget());
        if (popover && popover->isShown())
            return true;
    }
    return false;
}

TEST(KeysInSightShell, TheIconChooserOfTheProfilePageIsAGridTheKeysWalkAndEscapeLeavesThemOnTheAvatar)
{
    overlay_testing::Place p(false);
    overlayNamed("profile page").open(p);
    p.settle();
    auto* overlay = p.window().findChild<profile::ProfileOverlay*>();
    ASSERT_TRUE(overlay && overlay->profileCard());
    QAbstractButton* avatar = overlay->profileCard()->header().avatarButton();
    // Also a precondition for what follows: the Space typed next goes to whichever widget holds
    // the keys, and it must be the avatar for the chooser to open.
    ASSERT_EQ(QApplication::focusWidget(), avatar) << "the page opens with the keys on the avatar";
    // Wraps the member call as a plain function of a key, the form `walkTheChooser` takes, so the
    // same walk serves Settings and the page.
    const auto type = [&](int key) { p.type(key); };
    type(Qt::Key_Space);
    p.settle();
    ASSERT_TRUE(iconChooserShown(p.window())) << "Space opens the chooser";
    walkTheChooser(p.window(), type, p.time);
    controls::testing::saveScreenshot(p.window(), QStringLiteral("app-profile-icon-keys"));
    type(Qt::Key_Escape);
    p.settle();
    EXPECT_FALSE(iconChooserShown(p.window())) << "Escape closes the chooser";
    EXPECT_EQ(QApplication::focusWidget(), avatar) << "and the keys are back on the avatar";
    EXPECT_EQ(keysShownOn(QApplication::focusWidget()), "");
}

// --- Rings on accent fills ---------------------------------------------------------------------

TEST(KeysInSightShell, TheSidebarsRingStandsOutFromItsAccentHighlightInBothAppearances)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        VirtualTime time;
        app_testing::ShellWindow w;
        ASSERT_TRUE(w.waitForGridPictures());
        w.useAppearance(dark);
        QApplication::setActiveWindow(&w.shell().window());
        app::SidebarList& list = w.root().sidebar().list();
        // Focus is given with a keyboard reason, as Shift+Tab would give it. The list itself holds
        // the keys and draws the ring, not the highlighted row.
        list.setFocus(Qt::BacktabFocusReason);
        time.advance(0.5);
        // Without a current row there would be no accent fill beside the ring, and the contrast
        // below would be measured against the plain background.
        ASSERT_NE(list.current(), nullptr) << "a row is highlighted";
        ASSERT_TRUE(controls::showsFocusRing(list));
        EXPECT_GE(controls::testing::sampledRingContrast(list), controls::kLeastRingContrast);
        controls::testing::saveScreenshot(w.root().sidebar(), dark ? QStringLiteral("app-sidebar-ring-dark")
                                                                   : QStringLiteral("app-sidebar-ring"));
        w.useAppearance(false);
    }
}

} // namespace keys_in_sight_test

// A disabled menu item reads dimmer than an enabled one, in every menu of the window and every
// context menu, in the light appearance and in the dark one reached by a switch: measured on the
// menu's own pixels as the luminance contrast of each item's text against the menu behind it.
#include "EditorInWindow.h"
#include "ShellWindow.h"
#include "TextContrast.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/Sidebar.h"
#include "app/SidebarRow.h"
#include "browser/SearchTool.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/Filmstrip.h"
#include "editor_views/PhotoBar.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/MaskDetail.h"
#include "panels/MaskPanel.h"
#include "panels/MaskRow.h"
#include "panels/ShapeRow.h"
#include "platform/MainQueue.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using app_testing::EditorInWindow;
using app_testing::ShellWindow;

using text_contrast::textContrast;

bool isItem(const QAction* action) { return action->isVisible() && !action->isSeparator() && !action->text().isEmpty(); }

/// Checks the rule on `menu` as shown: every disabled item has less contrast than every enabled
/// one. A menu with no disabled item in this state gets one (its last item), so that every menu
/// shows the rule; a menu needs an enabled item to compare with.
void expectDisabledDimmer(QMenu& menu, const std::string& name, bool dark)
{
    SCOPED_TRACE(name + (dark ? " (dark)" : " (light)"));
    std::vector<QAction*> items;
    for (QAction* action : menu.actions()) {
        if (isItem(action))
            items.push_back(action);
    }
    ASSERT_GE(items.size(), 2u) << "a menu to compare items in";
    QAction* madeDisabled = nullptr;
    if (std::ranges::none_of(items, [](QAction* a) { return !a->isEnabled(); })) {
        madeDisabled = items.back();
        madeDisabled->setEnabled(false);
    }
    menu.setActiveAction(nullptr);
    QCoreApplication::processEvents();
    const QImage picture = controls::testing::saveScreenshot(
        menu, QString::fromStdString("app-menu-" + name + (dark ? "-dark" : "-light")));

    double dimmestEnabled = 1e9;
    double brightestDisabled = 0;
    std::string dimmestName;
    std::string brightestName;
    for (QAction* action : items) {
        const double contrast = textContrast(picture, menu.actionGeometry(action));
        if (action->isEnabled() && contrast < dimmestEnabled) {
            dimmestEnabled = contrast;
            dimmestName = action->text().toStdString();
        } else if (!action->isEnabled() && contrast > brightestDisabled) {
            brightestDisabled = contrast;
            brightestName = action->text().toStdString();
        }
    }
    ASSERT_LT(dimmestEnabled, 1e9) << "an enabled item to compare with";
    EXPECT_LT(brightestDisabled, dimmestEnabled)
        << "disabled \"" << brightestName << "\" stands out as much as enabled \"" << dimmestName << "\"";
    // Enabled text is clearly legible; disabled text is still seen.
    EXPECT_GT(dimmestEnabled, 4.5);
    EXPECT_GT(brightestDisabled, 1.3);
    if (madeDisabled)
        madeDisabled->setEnabled(true);
}

QMenu* shownPopup()
{
    platform::mainQueue().drain();
    QCoreApplication::processEvents();
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

/// Right-clicks `widget` at `at` and returns the context menu it opened, or null.
QMenu* contextMenuOf(QWidget& widget, QPoint at)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &event);
    return shownPopup();
}

/// Pops `menu` up as its menu bar title does, checks it and its submenus, and closes it.
void expectMenuTree(QWidget& window, QMenu& menu, const std::string& name, bool dark)
{
    menu.popup(window.mapToGlobal(QPoint(80, 40)));
    QCoreApplication::processEvents();
    expectDisabledDimmer(menu, name, dark);
    menu.hide();
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu())
            expectMenuTree(window, *sub, name + "-" + sub->title().remove(QLatin1Char('&')).toLower().replace(QLatin1Char(' '), QLatin1Char('-')).toStdString(), dark);
    }
}

void expectContextMenu(QMenu* menu, const std::string& name, bool dark)
{
    ASSERT_NE(menu, nullptr) << name << ": no menu opened";
    expectDisabledDimmer(*menu, name, dark);
    menu->close();
    platform::mainQueue().drain();
}

app::SidebarRow* firstFolderRow(ShellWindow& w)
{
    for (app::SidebarRow* row : w.root().sidebar().rows()) {
        if (row->scope().kind == library::Scope::Kind::folder)
            return row;
    }
    return nullptr;
}

TEST(DisabledMenuItems, AreDimmerInEveryMenuOfTheLibraryInBothAppearances)
{
    ShellWindow w;
    ASSERT_TRUE(w.waitForGridPictures());
    w.focusGrid();
    app::MainWindow& window = w.shell().window();
    auto* search = window.findChild<browser::SearchTool*>();
    ASSERT_NE(search, nullptr);
    for (const bool dark : {false, true}) {
        w.useAppearance(dark);
        // An unedited photo: nothing to paste, nothing to revert.
        const auto url = w.shell().library().visible().at(0).url;
        w.shell().library().select({url}, url);
        platform::mainQueue().drain();
        for (QAction* title : window.menuBar()->actions()) {
            if (QMenu* menu = title->menu())
                expectMenuTree(window, *menu, menu->title().remove(QLatin1Char('&')).toLower().toStdString(), dark);
        }
        expectContextMenu(w.openContextMenu(0), "photo", dark);
        app::SidebarRow* folder = firstFolderRow(w);
        ASSERT_NE(folder, nullptr);
        expectContextMenu(contextMenuOf(*folder, folder->rect().center()), "folder", dark);
        // Text without a selection: Select All enabled beside a disabled Copy.
        search->setText(QStringLiteral("x"));
        search->deselect();
        expectContextMenu(contextMenuOf(*search, search->rect().center()), "search-field", dark);
        search->clear();
        platform::mainQueue().drain();
    }
}

TEST(DisabledMenuItems, AreDimmerInEveryContextMenuOfTheEditorInBothAppearances)
{
    EditorInWindow e;
    e.newMask(core::MaskComponent::Kind::radial);
    e.inspector().maskPanel().addShape(core::MaskComponent::Kind::linear, core::MaskComponent::Mode::add);
    const core::LocalMask mask = e.editor().adjust().value().masks.at(0);
    for (const bool dark : {false, true}) {
        e.w.useAppearance(dark);
        panels::MaskRow* row = e.inspector().maskPanel().maskRow(mask.id);
        ASSERT_NE(row, nullptr);
        expectContextMenu(contextMenuOf(*row, row->nameRect().center().toPoint()), "mask", dark);
        panels::MaskDetail* detail = e.inspector().maskPanel().detail();
        ASSERT_NE(detail, nullptr);
        ASSERT_GE(detail->shapeRows().size(), 2u);
        panels::ShapeRow& shape = *detail->shapeRows()[1];
        expectContextMenu(contextMenuOf(shape, shape.rect().center()), "shape", dark);
        editor_views::Filmstrip* strip = e.screen().photoBar().strip();
        ASSERT_NE(strip, nullptr);
        expectContextMenu(contextMenuOf(*strip, strip->itemFrame(0).center().toPoint()), "filmstrip-photo", dark);
    }
}

} // namespace

// Assistive technologies drive the real window: the inspector's rows, the zoom slider, the
// sidebar's rows and the mask panel's tiles answer Qt's accessibility queries and actions.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/SidebarRow.h"
#include "controls/QuietSlider.h"
#include "editor/EditorModel.h"
#include "editor/ViewportModel.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/ZoomControl.h"
#include "library/LibraryStore.h"
#include "panels/SliderRow.h"
#include "panels/TileStyle.h"
#include "platform/MainQueue.h"
#include "support/DrainUntil.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>

#include <gtest/gtest.h>

namespace {

using testing_support::drainUntil;
using app_testing::ShellWindow;

// Qt's untranslated action names, the form doAction() expects.
const QString kIncrease = QAccessibleActionInterface::increaseAction();
const QString kDecrease = QAccessibleActionInterface::decreaseAction();
const QString kPress = QAccessibleActionInterface::pressAction();

// Finds a row by the id in its spec, not its label. Rows that are hidden, themselves or through a
// parent, are passed over; the result is null if none is left, so callers assert on it first.
panels::SliderRow* rowFor(QWidget& window, const char* id)
{
    for (auto* row : window.findChildren<panels::SliderRow*>()) {
        if (row->spec().id == id && row->isVisible())
            return row;
    }
    return nullptr;
}

// Searches by accessible name, the way an assistive tool identifies a control. A hidden widget
// with the same name doesn't end the search, and the result is null when no visible one matches.
template <typename Widget>
Widget* namedChild(QWidget& window, const QString& name)
{
    for (auto* widget : window.findChildren<Widget*>()) {
        if (QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name) == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

TEST(AccessibilityShell, TheInspectorsRowsStepTheEditOneUndoStepAtATime)
{
    ShellWindow w;
    w.openInEditor(0);
    auto& model = w.root().editorScreen()->editor();
    panels::SliderRow* exposure = rowFor(w.shell().window(), "exposure");
    ASSERT_NE(exposure, nullptr);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(exposure);
    EXPECT_EQ(a->role(), QAccessible::Slider);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Exposure"));
    // Values and undo depth are read before acting, so the checks below compare changes and don't
    // depend on the photo's initial edit.
    const double before = model.adjust().value().exposure;
    const auto undoDepth = model.undoStack(model.photo()->url).size();

    // One increase moves exposure by 0.1, so two make 0.2.
    a->actionInterface()->doAction(kIncrease);
    a->actionInterface()->doAction(kIncrease);
    EXPECT_NEAR(model.adjust().value().exposure, before + 0.2, 1e-9);
    // Each action must leave its own undo entry; two quick steps merged into one would fail here.
    EXPECT_EQ(model.undoStack(model.photo()->url).size(), undoDepth + 2);
    EXPECT_NEAR(a->valueInterface()->currentValue().toDouble(), before + 0.2, 1e-9) << "the row shows the edit";
    // The spoken value has to be the same text the row displays.
    EXPECT_EQ(a->text(QAccessible::Value), exposure->display().label);

    panels::SliderRow* contrast = rowFor(w.shell().window(), "contrast");
    ASSERT_NE(contrast, nullptr);
    const double contrastBefore = model.adjust().value().contrast;
    QAccessible::queryAccessibleInterface(contrast)->actionInterface()->doAction(kDecrease);
    // Contrast steps by 1 where exposure steps by 0.1, so the step belongs to the row and is not
    // one shared constant.
    EXPECT_NEAR(model.adjust().value().contrast, contrastBefore - 1, 1e-9);
}

TEST(AccessibilityShell, TheZoomSliderStepsOnePercentOfItsTrack)
{
    ShellWindow w;
    w.openInEditor(0);
    auto& screen = *w.root().editorScreen();
    // The photo's size arrives through queued work, and the zoom checks need a loaded photo.
    ASSERT_TRUE(drainUntil([&] { return screen.editor().status().imageSize()[0] > 0; }));
    controls::QuietSlider& slider = screen.zoomControl().slider();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&slider);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Zoom"));
    EXPECT_DOUBLE_EQ(a->valueInterface()->minimumStepSize().toDouble(), 0.01);
    a->actionInterface()->doAction(kIncrease);
    a->actionInterface()->doAction(kIncrease);
    // Runs what the two actions queued before the results are read.
    platform::mainQueue().drain();
    // The slider starts at 0 for the fitted photo, so two steps of 0.01 end at 0.02.
    EXPECT_NEAR(slider.value(), 0.02, 1e-6);
    EXPECT_TRUE(screen.editor().viewport().zoom().has_value()) << "the photo is zoomed in";
}

TEST(AccessibilityShell, ASidebarRowsPressShowsItsScope)
{
    ShellWindow w;
    auto* favourites = namedChild<app::SidebarRow>(w.shell().window(), QStringLiteral("Favorites"));
    ASSERT_NE(favourites, nullptr);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(favourites);
    EXPECT_EQ(a->role(), QAccessible::Button);
    // Checked before the press, so that the selected state at the end can only come from it.
    EXPECT_FALSE(a->state().selected);
    a->actionInterface()->doAction(kPress);
    platform::mainQueue().drain();
    EXPECT_EQ(w.shell().library().scope().kind, library::Scope::Kind::favorites);
    // The same interface is asked again: it must report the row's current state, not the one from
    // when it was obtained.
    EXPECT_TRUE(a->state().selected);

    auto* header = namedChild<app::SidebarRow>(w.shell().window(), QStringLiteral("Library"));
    ASSERT_NE(header, nullptr);
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(header);
    EXPECT_EQ(title->role(), QAccessible::StaticText) << "a section title is no button";
    // The title still has an action interface, which this line dereferences; it just must not
    // offer a press.
    EXPECT_FALSE(title->actionInterface()->actionNames().contains(kPress));
}

TEST(AccessibilityShell, ANewMaskTilesPressAddsAMask)
{
    ShellWindow w;
    w.openInEditor(0);
    auto& model = w.root().editorScreen()->editor();
    // Masking begins only once the photo's size is known.
    ASSERT_TRUE(drainUntil([&] { return model.status().imageSize()[0] > 0; }));
    model.beginMasking();
    // Lets the mask panel appear first, as namedChild() finds visible tiles only.
    platform::mainQueue().drain();
    auto* brush = namedChild<panels::Tile>(w.shell().window(), QStringLiteral("Brush"));
    ASSERT_NE(brush, nullptr);
    // Compared as a difference, so masks already in the edit wouldn't matter.
    const auto masks = model.adjust().value().masks.size();
    QAccessible::queryAccessibleInterface(brush)->actionInterface()->doAction(kPress);
    platform::mainQueue().drain();
    EXPECT_EQ(model.adjust().value().masks.size(), masks + 1);
}

} // namespace

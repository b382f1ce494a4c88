// The mask panel by the keys alone, in the real editor with two masks: Tab follows the panel as
// drawn, reaching the mask list (one stop) before the tiles and sliders below it; in the list Up,
// Down, Home and End choose each mask as a click on its row does, Space acts as that click, and
// the Menu key and Shift+F10 open the row's menu with its first item ready; the chosen mask's
// buttons, shapes (a list of their own), tiles and sliders follow it in Tab, so that the mask
// that is not the last one is renamed, inverted, hidden and adjusted by keys.
#include "EditorInWindow.h"
#include "OverlayPlaces.h"
#include "RingShown.h"
#include "canvas/CanvasView.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/MaskState.h"
#include "editor_views/EditorScreen.h"
#include "panels/AdjustmentColumn.h"
#include "panels/MaskAdjustPanel.h"
#include "panels/MaskDetail.h"
#include "panels/MaskPanel.h"
#include "panels/MaskRow.h"
#include "panels/RowIcon.h"
#include "panels/RowList.h"
#include "panels/ShapeRow.h"
#include "panels/SliderRow.h"
#include "panels/TileStyle.h"
#include "platform/MainQueue.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Named rather than anonymous: test files are compiled in batches that share one scope.
namespace mask_list_keys_test {

using app_testing::EditorInWindow;
using overlay_testing::describe;
using ring_shown::ringMissing;
using Kind = core::MaskComponent::Kind;
using Mode = core::MaskComponent::Mode;

/// The editor in mask mode with Mask 1 (a radial shape, then a subtracted linear one) and Mask 2
/// (one linear shape), Mask 2 chosen as the last made, and the keys on the canvas.
struct TwoMasks {
    TwoMasks()
    {
        e.newMask(Kind::radial);
        panel().addShape(Kind::linear, Mode::subtract);
        e.newMask(Kind::linear);
        time.advance(0.6);
        e.screen().canvasView().setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(masks().size(), 2u);
        EXPECT_EQ(state().selected(), mask(1).id) << "Mask 2 is chosen";
    }

    panels::MaskPanel& panel() { return e.inspector().maskPanel(); }
    panels::RowList& list() { return panel().maskList(); }
    editor::MaskState& state() { return e.editor().masks(); }
    const std::vector<core::LocalMask>& masks() { return e.editor().adjust().value().masks; }
    const core::LocalMask& mask(std::size_t index) { return masks().at(index); }
    panels::MaskRow& row(std::size_t index) { return *panel().maskRow(mask(index).id); }
    QWidget* keys() { return QApplication::focusWidget(); }
    QMenu* shownMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    std::size_t undoSteps() { return e.editor().undoStack(e.editor().photo()->url).size(); }

    /// A key as the desktop delivers it: to an open menu, else to whatever holds the keys.
    void type(int key, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_TRUE(app_testing::typeAsDelivered(key, modifiers)) << "nothing holds the keys";
        settle();
    }
    void settle()
    {
        platform::mainQueue().drain();
        time.advance(0.4);
    }
    /// Tab (or Shift+Tab) until `reached` holds; false when 60 presses do not get there.
    bool tabUntil(const std::function<bool(QWidget*)>& reached, bool backwards = false)
    {
        for (int press = 0; press < 60; ++press) {
            type(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            if (reached(keys()))
                return true;
        }
        return false;
    }

    /// What choosing a mask changes: which mask and which shape are chosen, and which mask the
    /// block under the rows and the "Adjust" sliders act on.
    struct Chosen {
        std::optional<core::Uuid> mask;
        std::optional<core::Uuid> shape;
        std::optional<core::Uuid> adjusted;
        std::size_t undoSteps = 0;
        bool operator==(const Chosen&) const = default;
    };
    Chosen chosen()
    {
        const bool adjustShown = panel().adjustPanel().isVisible();
        return {state().selected(), state().component(),
                adjustShown ? panel().adjustPanel().mask() : std::nullopt, undoSteps()};
    }

    EditorInWindow e;
    controls::testing::VirtualTime time;
};

/// Where a stop lies in the panel as drawn: a list's current row, else the control itself.
QRect placeInPanel(panels::MaskPanel& panel, QWidget& stop)
{
    const QRect micro = stop.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QRect own = micro.width() > 1 ? micro : stop.rect();
    return {stop.mapTo(panel.widget(), own.topLeft()), own.size()};
}

/// Empty when the panel's stops, as Tab meets them, go down the panel as it is drawn: each
/// further down than the one before, or on its line and to its right (a row's buttons lie on the
/// row itself). Slider rows overlap a little; their middles go down.
std::string followsTheScreen(panels::MaskPanel& panel, const std::vector<QWidget*>& stops)
{
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const QRect before = placeInPanel(panel, *stops[i - 1]);
        const QRect after = placeInPanel(panel, *stops[i]);
        const int down = after.center().y() - before.center().y();
        const bool onward =
            down > 1 || (std::abs(down) <= 1 && (after.center().x() > before.center().x() || before.contains(after)));
        if (!onward)
            return describe(stops[i]) + " comes after " + describe(stops[i - 1]) + " but is drawn before it";
    }
    return {};
}

/// Tab from the canvas into the panel and through it: the panel's stops, in Tab's order.
std::vector<QWidget*> panelStopsFromTheCanvas(TwoMasks& t)
{
    t.e.screen().canvasView().setFocus(Qt::OtherFocusReason);
    panels::MaskPanel& panel = t.panel();
    const auto inPanel = [&panel](QWidget* widget) { return widget && panel.isAncestorOf(widget); };
    EXPECT_TRUE(t.tabUntil(inPanel)) << "Tab reaches the mask panel";
    std::vector<QWidget*> stops;
    while (inPanel(t.keys()) && stops.size() < 60) {
        stops.push_back(t.keys());
        t.type(Qt::Key_Tab);
    }
    return stops;
}

TEST(MaskListKeysShell, TabFromTheCanvasMeetsTheMaskListFirstAndThenThePanelAsDrawn)
{
    TwoMasks t;
    // With the last mask chosen, and with the first, whose block lies between the two rows.
    for (const std::size_t chosen : {std::size_t{1}, std::size_t{0}}) {
        SCOPED_TRACE("Mask " + std::to_string(chosen + 1) + " chosen");
        t.e.editor().selectMask(t.mask(chosen).id, std::nullopt);
        t.settle();
        const std::vector<QWidget*> stops = panelStopsFromTheCanvas(t);
        ASSERT_FALSE(stops.empty());
        EXPECT_EQ(stops.front(), &t.list()) << "the first stop of the panel is the mask list, not "
                                            << describe(stops.front());
        EXPECT_EQ(t.list().current(), &t.row(chosen)) << "its keys are on the chosen mask";
        EXPECT_EQ(std::ranges::count(stops, &t.list()), 1) << "the list is one stop";
        panels::MaskDetail* detail = t.panel().detail();
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(std::ranges::count(stops, &detail->shapeList()), 1) << "the shapes are one stop";
        for (QWidget* tile : t.panel().newMaskTiles())
            EXPECT_NE(std::ranges::find(stops, tile), stops.end()) << "Tab reaches the new-mask tiles";
        EXPECT_NE(std::ranges::find(stops, t.panel().adjustPanel().row("mask.exposure")), stops.end())
            << "Tab reaches the mask's sliders";
        EXPECT_EQ(followsTheScreen(t.panel(), stops), "");
        // Shift+Tab walks the same stops the other way.
        std::vector<QWidget*> back;
        t.tabUntil([&](QWidget* widget) { return widget == stops.back(); }, true);
        while (t.panel().isAncestorOf(t.keys()) && back.size() < 60) {
            back.push_back(t.keys());
            t.type(Qt::Key_Backtab, Qt::ShiftModifier);
        }
        EXPECT_EQ(std::vector<QWidget*>(back.rbegin(), back.rend()), stops) << "Shift+Tab goes back the same way";
    }
}

TEST(MaskListKeysShell, TheKeysAloneChooseTheFirstMaskAndReachItsShapesSlidersNameAndInvert)
{
    TwoMasks t;
    panels::MaskPanel& panel = t.panel();
    ASSERT_TRUE(t.tabUntil([&](QWidget* widget) { return widget == &t.list(); })) << "Tab reaches the mask list";
    EXPECT_EQ(t.list().current(), &t.row(1));
    EXPECT_EQ(ringMissing(t.list()), "");
    EXPECT_EQ(controls::testing::ringCrossesText(t.list()), "");

    // Up chooses Mask 1 as a click on its row does, from the same state.
    const TwoMasks::Chosen before = t.chosen();
    t.type(Qt::Key_Up);
    const TwoMasks::Chosen byKey = t.chosen();
    ASSERT_EQ(t.keys(), &t.list()) << "the keys stay in the list, not " << describe(t.keys());
    EXPECT_EQ(t.list().current(), &t.row(0)) << "the keys are on Mask 1's row";
    EXPECT_EQ(ringMissing(t.list()), "");
    t.e.editor().selectMask(before.mask, before.shape);
    t.settle();
    ASSERT_EQ(t.chosen(), before);
    t.e.click(t.row(0), t.row(0).nameRect().center().toPoint());
    t.settle();
    EXPECT_EQ(byKey, t.chosen()) << "Up did what a click on Mask 1's row does";
    EXPECT_EQ(byKey.mask, t.mask(0).id);
    EXPECT_EQ(byKey.shape, t.mask(0).components.back().id) << "with its last shape";
    EXPECT_EQ(t.keys(), &t.list()) << "the click too leaves the keys in the list";

    // The ends hold; Home and End reach them; each move chooses, none unchooses.
    struct Step {
        const char* name;
        int key;
        std::size_t chosen;
    };
    for (const Step& step : {Step{"Up at the top", Qt::Key_Up, 0}, Step{"End", Qt::Key_End, 1},
                             Step{"Down at the end", Qt::Key_Down, 1}, Step{"Home", Qt::Key_Home, 0},
                             Step{"Down", Qt::Key_Down, 1}, Step{"Up", Qt::Key_Up, 0}}) {
        SCOPED_TRACE(step.name);
        t.type(step.key);
        EXPECT_EQ(t.state().selected(), t.mask(step.chosen).id);
        EXPECT_EQ(t.list().current(), &t.row(step.chosen));
        EXPECT_EQ(t.keys(), &t.list());
    }

    // Space acts as a click on the row: on the chosen row it unchooses, the keys stay on it.
    t.type(Qt::Key_Space);
    EXPECT_EQ(t.state().selected(), std::nullopt) << "Space unchooses Mask 1, as a click on it does";
    EXPECT_EQ(t.list().current(), &t.row(0)) << "the keys stay on its row";
    EXPECT_EQ(ringMissing(t.list()), "");
    t.type(Qt::Key_Space);
    ASSERT_EQ(t.state().selected(), t.mask(0).id) << "and chooses it again";

    // Mask 1's own buttons come next in Tab: its visibility by Space.
    ASSERT_TRUE(t.tabUntil([&](QWidget* widget) { return widget == &t.row(0).visibilityButton(); }))
        << "Tab reaches Mask 1's visibility button";
    t.type(Qt::Key_Space);
    EXPECT_FALSE(t.mask(0).enabled) << "Space hides Mask 1's adjustments";
    EXPECT_TRUE(t.mask(1).enabled);
    t.type(Qt::Key_Space);
    ASSERT_TRUE(t.mask(0).enabled);

    // Its shapes are a list of their own: Up chooses the first shape as a click does.
    panels::MaskDetail* detail = panel.detail();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(t.tabUntil([&](QWidget* widget) { return widget == &detail->shapeList(); }))
        << "Tab reaches Mask 1's shapes";
    EXPECT_EQ(detail->shapeList().current(), detail->shapeRows().back());
    EXPECT_EQ(ringMissing(detail->shapeList()), "");
    t.type(Qt::Key_Up);
    EXPECT_EQ(t.state().selected(), t.mask(0).id) << "Mask 1 stays chosen";
    EXPECT_EQ(t.state().component(), t.mask(0).components.front().id) << "Up chooses its first shape";
    EXPECT_EQ(detail->shapeList().current(), detail->shapeRows().front());
    t.type(Qt::Key_Down);
    EXPECT_EQ(t.state().component(), t.mask(0).components.back().id) << "Down its second";

    // On to its sliders: Right changes Mask 1's exposure, not Mask 2's.
    panels::SliderRow* exposure = panel.adjustPanel().row("mask.exposure");
    ASSERT_NE(exposure, nullptr);
    ASSERT_TRUE(t.tabUntil([&](QWidget* widget) { return widget == exposure; })) << "Tab reaches Mask 1's exposure";
    t.type(Qt::Key_Right);
    EXPECT_GT(t.mask(0).exposure, 0) << "Right raises Mask 1's exposure";
    EXPECT_EQ(t.mask(1).exposure, 0);

    // Back to the list: the Menu key opens Mask 1's menu, its first item ready; it offers what
    // a right click on the row offers.
    ASSERT_TRUE(t.tabUntil([&](QWidget* widget) { return widget == &t.list(); }, true));
    ASSERT_EQ(t.list().current(), &t.row(0));
    t.type(Qt::Key_Menu);
    QMenu* menu = t.shownMenu();
    ASSERT_NE(menu, nullptr) << "the Menu key opens the row's menu";
    ASSERT_NE(menu->activeAction(), nullptr) << "its first item is ready";
    EXPECT_EQ(menu->activeAction()->text(), QStringLiteral("Rename"));
    QStringList byKeys;
    for (const QAction* action : menu->actions())
        byKeys << action->text();
    t.type(Qt::Key_Escape);
    ASSERT_EQ(t.shownMenu(), nullptr);
    EXPECT_EQ(t.keys(), &t.list()) << "Escape gives the keys back to the list";
    {
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, t.row(0).rect().center(),
                                     t.row(0).mapToGlobal(t.row(0).rect().center()));
        QApplication::sendEvent(&t.row(0), &rightClick);
        t.settle();
        QMenu* byPointer = t.shownMenu();
        ASSERT_NE(byPointer, nullptr);
        QStringList items;
        for (const QAction* action : byPointer->actions())
            items << action->text();
        EXPECT_EQ(items, byKeys) << "the keys' menu is the row's own";
        byPointer->close();
        t.settle();
        t.list().setFocus(Qt::OtherFocusReason);
    }

    // Invert by the keys: Shift+F10, Down twice, Return.
    const std::size_t steps = t.undoSteps();
    t.type(Qt::Key_F10, Qt::ShiftModifier);
    menu = t.shownMenu();
    ASSERT_NE(menu, nullptr) << "Shift+F10 opens the row's menu";
    t.type(Qt::Key_Down);
    t.type(Qt::Key_Down);
    ASSERT_EQ(menu->activeAction()->text(), QStringLiteral("Invert"));
    t.type(Qt::Key_Return);
    EXPECT_TRUE(t.mask(0).invert) << "Mask 1 is inverted";
    EXPECT_FALSE(t.mask(1).invert);
    EXPECT_EQ(t.undoSteps(), steps + 1);
    EXPECT_EQ(t.keys(), &t.list());

    // Rename by the keys, through the desktop's own Menu key.
    {
        QContextMenuEvent byKeyboard(QContextMenuEvent::Keyboard, t.list().inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
        QApplication::sendEvent(t.keys(), &byKeyboard);
        t.settle();
    }
    ASSERT_NE(t.shownMenu(), nullptr) << "the desktop's request opens the menu";
    ASSERT_EQ(t.shownMenu()->activeAction()->text(), QStringLiteral("Rename"));
    t.type(Qt::Key_Return);
    auto* field = qobject_cast<QLineEdit*>(t.keys());
    ASSERT_NE(field, nullptr) << "Rename gives the keys to the name field, not " << describe(t.keys());
    ASSERT_EQ(field, t.row(0).nameField());
    QTest::keyClicks(field, QStringLiteral("Sky"));
    t.type(Qt::Key_Return);
    EXPECT_EQ(t.mask(0).name, "Sky") << "Mask 1 is renamed";
    EXPECT_EQ(t.mask(1).name, "Mask 2");
}

} // namespace mask_list_keys_test

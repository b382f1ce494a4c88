// Nothing only the pointer can do: on every screen of the real window (the grid with its toolbar
// and sidebar and each overlay over it, the editor plain, in crop mode and in mask mode with two
// masks, Settings and its icon chooser), every control a click acts on is reached by the screen's
// Tab walk, or is a row of the key routes below, and each route's keys do what the click does.
//
// "A control a click acts on" is what the window's own rules treat as one (see
// `controls::installClickFocus` and `controls::installKeyActivation`): a shown, enabled widget in
// view (`controls::takesKeys`), not under a part whose presses do nothing, that is
// - a button or a self-painted control offering the press action (`controls::isClickedByKeys`),
// - a value control a press or a drag sets (a slider, or a self-painted control with a range),
// - a field or a view Qt hands the keys on a click (a text field, the grid, a list), or
// - one of the self-painted views that take presses themselves (the `kPressTakers` below).
#include "EditorInWindow.h"
#include "KeyClicks.h"
#include "OverlayPlaces.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "app/SettingsWindow.h"
#include "app/SidebarList.h"
#include "app/SidebarRow.h"
#include "canvas/CanvasView.h"
#include "controls/AccessibleControl.h"
#include "controls/ClickFocus.h"
#include "controls/FlatPopover.h"
#include "controls/KeyActivation.h"
#include "controls/KeyHome.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/Filmstrip.h"
#include "export_views/ExportOverlay.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/MaskDetail.h"
#include "panels/MaskPanel.h"
#include "panels/MaskRow.h"
#include "panels/RowList.h"
#include "panels/ShapeRow.h"
#include "panels/SliderRow.h"
#include "platform/MainQueue.h"
#include "profile/AvatarPicker.h"
#include "profile/Profile.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace key_route_audit {

using overlay_testing::describe;

/// Self-painted views whose own press handlers act (a row chooses, the strip opens a photo, the
/// eye compares), though they offer no press action to assistive technologies.
constexpr const char* kPressTakers[] = {"panels::ListRow",       "panels::CompareControl", "panels::ClippingMark",
                                        "editor_views::Filmstrip", "browser::PreviewView",   "app::IntroView"};

bool underAPartWhosePressesDoNothing(const QWidget& widget)
{
    for (const QWidget* part = &widget; part; part = part->isWindow() ? nullptr : part->parentWidget()) {
        if (part->property(controls::kPressKeepsKeysProperty).toBool())
            return true;
    }
    return false;
}

/// The definition at the top of this file.
bool aClickActsOn(const QWidget& widget)
{
    if (!controls::takesKeys(&widget) || underAPartWhosePressesDoNothing(widget))
        return false;
    if (controls::isClickedByKeys(widget) || qobject_cast<const QAbstractSlider*>(&widget))
        return true;
    if (const auto* control = dynamic_cast<const controls::AccessibleControl*>(&widget);
        control && control->accessibleRange())
        return true;
    // Text a click only selects (an alert's message, the photo information's values) and the key
    // catchers a click only gives the keys are no choice.
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget); field && !field->isReadOnly())
        return true;
    if ((widget.focusPolicy() & Qt::ClickFocus) && qobject_cast<const QAbstractItemView*>(&widget))
        return true;
    return std::ranges::any_of(kPressTakers, [&](const char* name) { return widget.inherits(name); });
}

/// Whether the walk's `stops` reach `control`: it is one, or hands its keys to one.
bool reached(const QWidget& control, const std::set<QWidget*>& stops)
{
    for (const QWidget* proxy = &control; proxy; proxy = proxy->focusProxy()) {
        if (stops.contains(const_cast<QWidget*>(proxy)))
            return true;
    }
    return false;
}

/// The controls a click acts on in `root`, itself included.
std::vector<QWidget*> clickControls(QWidget& root)
{
    std::vector<QWidget*> found;
    QList<QWidget*> all = root.findChildren<QWidget*>();
    all.prepend(&root);
    for (QWidget* widget : all) {
        if (aClickActsOn(*widget))
            found.push_back(widget);
    }
    return found;
}

/// The program in one window, on virtual time: what the audit and the key routes drive.
struct Audit {
    std::function<void()> settle;
    app_testing::ShellWindow& w;
    /// Where the window's keys belong: the grid, or the editor's canvas.
    std::function<QWidget&()> home;
    /// Every key route used, by name.
    std::set<std::string> used = {};
    /// The controls a route has run for, by kind and tooltip: the same control on another screen
    /// (or built anew, as the filmstrip is when the photo bar comes back) needs no second run.
    std::set<std::string> ran = {};
    /// The tests' clock: the canvas paces its frames by it.
    controls::testing::VirtualTime* time = nullptr;

    QWidget& window() { return w.shell().window(); }
    std::string editorMode();

    void type(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            focus = QApplication::activeWindow();
        ASSERT_NE(focus, nullptr) << "no window is active for the key " << key;
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        settle();
    }

    /// The stops of Tab round the cycle from where the keys are, then of Shift+Tab from there.
    std::set<QWidget*> tabStops()
    {
        std::set<QWidget*> stops;
        for (const bool backwards : {false, true}) {
            std::set<QWidget*> seen;
            for (int step = 0; step < 200; ++step) {
                type(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
                QWidget* focus = QApplication::focusWidget();
                if (!focus || !seen.insert(focus).second)
                    break;
                stops.insert(focus);
            }
        }
        return stops;
    }

    void audit(const std::string& name, QWidget& root);
};

/// A way the keys reach controls no Tab stop reaches, and a run of it: from the same state, the
/// keys and a click on `control` each, then whether both did the same. Empty when they did.
struct KeyRoute {
    const char* name;
    std::function<bool(const QWidget& control, const std::set<QWidget*>& stops)> covers;
    std::function<std::string(Audit&, QWidget& control)> run;
    /// Runs again in each mode of the editor, where its keys may mean another thing (Escape
    /// cancels crop mode before it goes back).
    bool perEditorMode = false;
};

// What the user sees change in the window when a control of the editor acts.
std::string seenInTheEditor(Audit& a, std::int64_t copiesBefore)
{
    library::LibraryStore& library = a.w.shell().library();
    std::ostringstream seen;
    seen << "grid " << a.w.showsGrid();
    if (editor::EditorModel* model = editor::LibraryEditor::modelOf(library)) {
        const editor::EditorStatus& status = model->status();
        seen << ", photo " << (model->photo() ? model->photo()->name : std::string()) << ", crop " << status.cropping()
             << ", mask " << status.masking() << ", original " << status.showOriginal() << ", clipping "
             << status.showClipping();
    }
    seen << ", favourites " << library.favorites().size() << ", copies " << library.copyCount().value() - copiesBefore;
    const auto popovers = a.window().findChildren<controls::FlatPopover*>();
    seen << ", popover " << std::ranges::any_of(popovers, [](auto* popover) { return popover->isShown(); });
    auto* exporting = a.w.root().exportOverlay();
    seen << ", export sheet " << (exporting && exporting->sheet());
    seen << ", photo bar " << library.showsFilmstrip();
    return seen.str();
}

/// What a control's action may change in the editor that the audit puts back.
struct EditorState {
    bool photoBarShown = false;
    std::size_t favourites = 0;
    bool cropping = false;
    bool masking = false;
};

EditorState editorState(Audit& a)
{
    library::LibraryStore& library = a.w.shell().library();
    const editor::EditorStatus& status = editor::LibraryEditor::modelOf(library)->status();
    return {library.showsFilmstrip(), library.favorites().size(), status.cropping(), status.masking()};
}

/// The editor back as `before` was, the keys on the canvas.
void backInTheEditor(Audit& a, const EditorState& before)
{
    library::LibraryStore& library = a.w.shell().library();
    for (auto* popover : a.window().findChildren<controls::FlatPopover*>()) {
        if (popover->isShown())
            a.type(Qt::Key_Escape);
    }
    if (auto* exporting = a.w.root().exportOverlay(); exporting && exporting->sheet())
        a.type(Qt::Key_Escape);
    if (a.w.showsGrid())
        a.w.openInEditor(0);
    a.settle();
    a.home().setFocus(Qt::OtherFocusReason);
    editor::EditorModel& model = *editor::LibraryEditor::modelOf(library);
    if (model.status().showClipping())
        a.type(Qt::Key_J);
    if (library.favorites().size() != before.favourites)
        a.type(Qt::Key_Period);
    // Mask mode first: crop mode takes no M, and mask mode no C.
    if (model.status().masking() != before.masking)
        a.type(Qt::Key_M);
    if (model.status().cropping() != before.cropping)
        a.type(before.cropping ? Qt::Key_C : Qt::Key_Escape);
    library.setShowsFilmstrip(before.photoBarShown);
    a.settle();
    a.home().setFocus(Qt::OtherFocusReason);
    a.settle();
}

/// The keys a control's tooltip names for it, "Name (keys)" or "Hold … (or hold keys)", and
/// whether they act while held.
struct NamedKeys {
    QKeySequence keys;
    bool held = false;
};

std::optional<NamedKeys> keysNamedBy(const QWidget& control)
{
    const QString tip = QTextDocumentFragment::fromHtml(control.toolTip()).toPlainText().trimmed();
    static const QRegularExpression named(QStringLiteral(R"(\((or hold )?([^()]+)\)$)"));
    const QRegularExpressionMatch match = named.match(tip);
    if (!match.hasMatch())
        return std::nullopt;
    const QKeySequence keys(match.captured(2), QKeySequence::PortableText);
    // Keys typed in turn ("Return, Esc": leave crop mode, then go back) are named as one.
    if (keys.isEmpty() || (!match.captured(1).isEmpty() && keys.count() != 1))
        return std::nullopt;
    return NamedKeys{keys, !match.captured(1).isEmpty()};
}

/// The editor's tool buttons take no Tab stop (Tab walks the adjustments): each names its keys
/// in its tooltip, and those keys, typed on the canvas in turn, do what its click does in every
/// mode the editor is in.
std::string namedKeysActAsAClick(Audit& a, QWidget& control)
{
    const NamedKeys named = *keysNamedBy(control);
    library::LibraryStore& library = a.w.shell().library();
    const EditorState before = editorState(a);
    const QKeyCombination combination = named.keys[0];

    std::int64_t copies = library.copyCount().value();
    a.home().setFocus(Qt::OtherFocusReason);
    std::string byKeys;
    if (named.held) {
        QTest::keyPress(&a.home(), combination.key(), combination.keyboardModifiers());
        a.settle();
        byKeys = seenInTheEditor(a, copies);
        QTest::keyRelease(&a.home(), combination.key(), combination.keyboardModifiers());
    } else {
        for (int typed = 0; typed < named.keys.count(); ++typed)
            a.type(named.keys[typed].key(), named.keys[typed].keyboardModifiers());
        byKeys = seenInTheEditor(a, copies);
    }
    backInTheEditor(a, before);

    copies = library.copyCount().value();
    // Through the window, as a mouse's press goes: whatever is drawn there gets it.
    QWindow* window = a.window().windowHandle();
    const QPoint middle = control.mapTo(&a.window(), control.rect().center());
    std::string byClick;
    if (named.held) {
        QTest::mousePress(window, Qt::LeftButton, {}, middle);
        a.settle();
        byClick = seenInTheEditor(a, copies);
        QTest::mouseRelease(window, Qt::LeftButton, {}, middle);
    } else {
        QTest::mouseClick(window, Qt::LeftButton, {}, middle);
        a.settle();
        byClick = seenInTheEditor(a, copies);
    }
    backInTheEditor(a, before);

    const std::string keys = named.keys.toString().toStdString();
    if (byKeys != byClick)
        return keys + " leaves " + byKeys + "; a click leaves " + byClick;
    return {};
}

/// The filmstrip's photos are the canvas's Left and Right: a click on the next photo shows what
/// Right shows.
std::string canvasArrowsActAsTheStrip(Audit& a, QWidget& control)
{
    auto& strip = static_cast<editor_views::Filmstrip&>(control);
    library::LibraryStore& library = a.w.shell().library();
    const auto shown = [&] {
        auto* model = editor::LibraryEditor::modelOf(library);
        return model && model->photo() ? model->photo()->name : std::string();
    };
    const std::string before = shown();
    a.home().setFocus(Qt::OtherFocusReason);
    a.type(Qt::Key_Right);
    const std::string byKeys = shown();
    a.type(Qt::Key_Left);
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.itemFrame(1).center().toPoint());
    a.settle();
    const std::string byClick = shown();
    a.home().setFocus(Qt::OtherFocusReason);
    a.type(Qt::Key_Left);
    if (byKeys == before)
        return "Right on the canvas stays on " + before;
    if (byKeys != byClick)
        return "Right shows " + byKeys + "; a click on the strip's next photo shows " + byClick;
    return {};
}

/// A sidebar row is the sidebar's Up and Down: the list chooses it as a click on it does.
std::string listArrowsChooseTheRow(Audit& a, QWidget& control)
{
    auto& row = static_cast<app::SidebarRow&>(control);
    auto& list = *static_cast<app::SidebarList*>(row.parentWidget());
    library::LibraryStore& library = a.w.shell().library();
    const library::Scope before = library.scope();
    list.setFocus(Qt::TabFocusReason);
    a.type(Qt::Key_Home);
    for (int step = 0; step < 20 && list.current() != &row; ++step)
        a.type(Qt::Key_Down);
    if (list.current() != &row)
        return "Home and Down never reach " + row.accessibleName().toStdString();
    const library::Scope byKeys = library.scope();
    library.setScope(before);
    a.settle();
    QTest::mouseClick(&row, Qt::LeftButton);
    a.settle();
    const library::Scope byClick = library.scope();
    library.setScope(before);
    a.settle();
    if (!(byKeys == byClick))
        return "the keys and a click on " + row.accessibleName().toStdString() + " choose different places";
    return {};
}

/// A slider row's value, whose click opens the typed entry, is F2 on the row.
std::string f2OpensTheEntryAsTheClick(Audit& a, QWidget& control)
{
    auto& row = static_cast<panels::SliderRow&>(*control.parentWidget());
    row.setFocus(Qt::TabFocusReason);
    a.type(Qt::Key_F2);
    const bool byKeys = row.isShowingEntry();
    a.type(Qt::Key_Escape);
    // Through the window: the row draws the value and takes its clicks.
    QTest::mouseClick(a.window().windowHandle(), Qt::LeftButton, {}, control.mapTo(&a.window(), control.rect().center()));
    a.settle();
    const bool byClick = row.isShowingEntry();
    a.type(Qt::Key_Escape);
    a.home().setFocus(Qt::OtherFocusReason);
    a.settle();
    if (!byKeys || !byClick)
        return std::string("the entry of ") + row.spec().title + (byKeys ? " opens by F2 only" : " does not open by F2");
    return {};
}

/// A scroll bar is the keys of what it scrolls: Tab to a stop it hides brings that stop into
/// view, as dragging the bar does.
std::string tabScrollsAsTheBar(Audit& a, QWidget& control)
{
    auto& bar = static_cast<QScrollBar&>(control);
    bar.setValue(bar.minimum());
    a.settle();
    for (int step = 0; step < 200 && bar.value() == bar.minimum(); ++step)
        a.type(Qt::Key_Tab);
    if (bar.value() == bar.minimum())
        return "no Tab scrolls what the bar scrolls";
    return {};
}

/// The nearest part around `widget` (itself included) that is a `Part`; null without one.
template <typename Part>
Part* enclosing(const QWidget& widget)
{
    for (QWidget* part = const_cast<QWidget*>(&widget); part; part = part->isWindow() ? nullptr : part->parentWidget()) {
        if (auto* found = qobject_cast<Part*>(part))
            return found;
    }
    return nullptr;
}

/// A click through the window on the middle of `control`, as a mouse's press goes.
void clickThroughTheWindow(Audit& a, QWidget& control)
{
    QWidget& window = *control.window();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, control.mapTo(&window, control.rect().center()));
    a.settle();
}

/// The search field's clear button is Escape in the field: from the same search, both leave
/// the field as it was left.
std::string escapeClearsAsTheButton(Audit& a, QWidget& control)
{
    auto& field = static_cast<QLineEdit&>(*control.parentWidget());
    const QString before = field.text();
    const auto search = [&] {
        field.setFocus(Qt::TabFocusReason);
        a.settle();
        field.selectAll();
        QTest::keyClicks(&field, QStringLiteral("pentax"));
        a.settle();
    };
    search();
    a.type(Qt::Key_Escape);
    const QString byKeys = field.text();
    search();
    clickThroughTheWindow(a, control);
    const QString byClick = field.text();
    field.setText(before);
    a.home().setFocus(Qt::OtherFocusReason);
    a.settle();
    if (byKeys != byClick)
        return "Escape leaves \"" + byKeys.toStdString() + "\"; the button leaves \"" + byClick.toStdString() + "\"";
    if (!byKeys.isEmpty())
        return "neither clears the search";
    return {};
}

/// The mask and the shape the editor has chosen.
struct MaskChoice {
    std::optional<core::Uuid> mask;
    std::optional<core::Uuid> shape;
    bool operator==(const MaskChoice&) const = default;
};

editor::EditorModel& editorOf(Audit& a) { return *editor::LibraryEditor::modelOf(a.w.shell().library()); }

MaskChoice maskChoice(Audit& a)
{
    const editor::MaskState& state = editorOf(a).masks();
    return {state.selected(), state.component()};
}

std::string named(Audit& a, const MaskChoice& choice)
{
    for (const core::LocalMask& mask : editorOf(a).adjust().value().masks) {
        if (mask.id != choice.mask)
            continue;
        const auto shape = std::ranges::find(mask.components, choice.shape, &core::MaskComponent::id);
        return mask.name + (shape == mask.components.end()
                                ? std::string(", no shape")
                                : ", shape " + std::to_string(shape - mask.components.begin() + 1));
    }
    return "no mask";
}

/// Up and Down in `list`, which holds the keys, from its current row to the one `isTarget`
/// picks (looked for afresh after each key: a move may make the rows anew); whether they reach it.
bool arrowsReach(Audit& a, panels::RowList& list, const std::function<bool(const panels::ListRow&)>& isTarget)
{
    for (int step = 0; step < 20; ++step) {
        const std::vector<panels::ListRow*>& rows = list.rows();
        const auto target = std::ranges::find_if(rows, [&](const panels::ListRow* row) { return isTarget(*row); });
        if (target == rows.end())
            return false;
        const auto current = std::ranges::find(rows, list.current());
        if (current == target)
            return true;
        a.type(current != rows.end() && current > target ? Qt::Key_Up : Qt::Key_Down);
    }
    return false;
}

/// Where a mask's row or a shape's row (listed under its chosen mask) stands in the mask panel:
/// found again by it after the panel made its rows anew.
struct RowPlace {
    panels::MaskPanel& panel;
    core::Uuid mask;
    std::optional<core::Uuid> shape;

    /// The row of `control`, or the row `control` is part of (a button).
    RowPlace(Audit& a, const QWidget& control)
        : panel(*enclosing<panels::MaskPanel>(control)),
          mask(enclosing<panels::ShapeRow>(control) ? *editorOf(a).masks().selected()
                                                    : enclosing<panels::MaskRow>(control)->mask().id)
    {
        if (const auto* row = enclosing<panels::ShapeRow>(control))
            shape = row->shape().id;
    }

    panels::ListRow* row() const
    {
        if (!shape)
            return panel.maskRow(mask);
        if (!panel.detail())
            return nullptr;
        const auto& rows = panel.detail()->shapeRows();
        const auto found = std::ranges::find_if(rows, [&](const panels::ShapeRow* r) { return r->shape().id == *shape; });
        return found == rows.end() ? nullptr : *found;
    }
};

/// The keys' way to the row at `place`: the mask list takes Tab and its Up and Down choose the
/// row's mask; a shape row's mask, once chosen, shows its shapes as a list further on in Tab,
/// whose Up and Down choose the shape. Empty when the keys got there.
std::string keysChooseTheRow(Audit& a, const RowPlace& place)
{
    panels::RowList& masks = place.panel.maskList();
    masks.setFocus(Qt::TabFocusReason);
    a.settle();
    const auto isTheMask = [&](const panels::ListRow& row) {
        return static_cast<const panels::MaskRow&>(row).mask().id == place.mask;
    };
    if (!arrowsReach(a, masks, isTheMask))
        return "Up and Down in the mask list never reach the mask";
    if (!place.shape)
        return {};
    const auto onTheShapes = [&] {
        auto* shapes = qobject_cast<panels::RowList*>(QApplication::focusWidget());
        return shapes && place.panel.detail() && shapes == &place.panel.detail()->shapeList() ? shapes : nullptr;
    };
    for (int step = 0; step < 12 && !onTheShapes(); ++step)
        a.type(Qt::Key_Tab);
    if (!onTheShapes())
        return "Tab from the mask list never reaches its shapes";
    const auto isTheShape = [&](const panels::ListRow& row) {
        return static_cast<const panels::ShapeRow&>(row).shape().id == *place.shape;
    };
    if (!arrowsReach(a, *onTheShapes(), isTheShape))
        return "Up and Down in the shape list never reach the shape";
    return {};
}

/// The mask and the shape chosen put back as `before` was, the keys at home.
void chooseAgain(Audit& a, const MaskChoice& before)
{
    editorOf(a).selectMask(before.mask, before.shape);
    a.home().setFocus(Qt::OtherFocusReason);
    a.settle();
}

/// A mask's row and a shape's row are the lists' Up and Down, and Space on a row chosen already
/// (whose click unchooses a mask): from the same choice, the keys choose what a click does.
std::string rowListsChooseAsTheClick(Audit& a, QWidget& control)
{
    const RowPlace place(a, control);
    const MaskChoice before = maskChoice(a);
    const bool chosenBefore = static_cast<panels::ListRow&>(control).isSelected();
    const std::string missed = keysChooseTheRow(a, place);
    if (missed.empty() && chosenBefore)
        a.type(Qt::Key_Space);
    const MaskChoice byKeys = maskChoice(a);
    chooseAgain(a, before);
    if (!missed.empty())
        return missed;
    if (!place.row())
        return "the row is gone";
    clickThroughTheWindow(a, *place.row());
    const MaskChoice byClick = maskChoice(a);
    chooseAgain(a, before);
    if (byKeys != byClick)
        return "the keys choose " + named(a, byKeys) + "; a click chooses " + named(a, byClick);
    return {};
}

/// A button of a row that is not the lists' current one (a shape's mode badge) is the lists' Up
/// and Down to its row, then Tab to it: there, Space acts as a click on it does.
std::string rowButtonActsAsTheClick(Audit& a, QWidget& control)
{
    const RowPlace place(a, control);
    const MaskChoice before = maskChoice(a);
    const QMetaObject* kind = control.metaObject();
    const QString tip = control.toolTip();
    const auto onTheButton = [&]() -> QWidget* {
        QWidget* focus = QApplication::focusWidget();
        const panels::ListRow* row = place.row();
        return focus && row && focus->parentWidget() == row && focus->metaObject() == kind && focus->toolTip() == tip
                   ? focus
                   : nullptr;
    };
    std::string result = keysChooseTheRow(a, place);
    for (int step = 0; result.empty() && step < 6 && !onTheButton(); ++step)
        a.type(Qt::Key_Tab);
    if (result.empty() && !onTheButton())
        result = "Tab from its row never reaches it";
    if (result.empty()) {
        QPointer<QWidget> stop = onTheButton();
        key_clicks::WalkPlace walk{a.w, a.settle, [&] { return editorOf(a).status().masking(); }, {}, a.time};
        result = key_clicks::keyActsAsAClick(walk, stop, Qt::Key_Space);
    }
    chooseAgain(a, before);
    return result;
}

/// A profile icon is the icon grid's arrows: from the grid's Tab stop, Home, Down to the icon's
/// row and Right to it, then Space chooses it as a click does.
std::string gridArrowsChooseTheIcon(Audit& a, QWidget& control)
{
    auto& cell = static_cast<profile::IconCell&>(control);
    profile::Profile& profile = profile::Profile::shared();
    const QString before = profile.icon();
    const auto focus = [] { return qobject_cast<profile::IconCell*>(QApplication::focusWidget()); };
    for (int step = 0; step < 20 && !focus(); ++step)
        a.type(Qt::Key_Tab);
    if (!focus())
        return "Tab never reaches the icons";
    const auto row = [&](QWidget& of) { return of.mapTo(of.window(), QPoint(0, 0)).y(); };
    a.type(Qt::Key_Home);
    for (int step = 0; step < 60 && focus() && row(*focus()) < row(cell); ++step)
        a.type(Qt::Key_Down);
    for (int step = 0; step < 20 && focus() && focus() != &cell; ++step)
        a.type(Qt::Key_Right);
    if (focus() != &cell)
        return "Home, Down and Right never reach " + cell.symbol().toStdString();
    a.type(Qt::Key_Space);
    const QString byKeys = profile.icon();
    profile.setIcon(before);
    a.settle();
    clickThroughTheWindow(a, cell);
    const QString byClick = profile.icon();
    profile.setIcon(before);
    a.settle();
    if (byKeys != byClick)
        return "Space chooses " + byKeys.toStdString() + "; a click chooses " + byClick.toStdString();
    return {};
}

/// The bar over the icon grid is the grid's Home and End: each scrolls to that end, showing
/// that end's icon, as dragging the bar to that end does.
std::string gridEndsScrollAsTheBar(Audit& a, QWidget& control)
{
    auto& bar = static_cast<QScrollBar&>(control);
    auto& area = *enclosing<QAbstractScrollArea>(bar);
    const QList<profile::IconCell*> cells = area.findChildren<profile::IconCell*>();
    const auto inGrid = [&] { return cells.contains(qobject_cast<profile::IconCell*>(QApplication::focusWidget())); };
    bar.setValue(bar.minimum());
    a.settle();
    for (int step = 0; step < 20 && !inGrid(); ++step)
        a.type(Qt::Key_Tab);
    if (!inGrid())
        return "Tab never reaches the icons the bar scrolls";
    std::string differ;
    for (const auto& [key, end, value] : {std::tuple{Qt::Key_End, cells.back(), bar.maximum()},
                                          std::tuple{Qt::Key_Home, cells.front(), bar.minimum()}}) {
        a.type(key);
        const std::string keyName = QKeySequence(key).toString().toStdString();
        if (bar.value() != value)
            differ += keyName + " scrolls to " + std::to_string(bar.value()) + ", the bar's end is at "
                      + std::to_string(value) + "; ";
        if (const std::string why = overlay_testing::outOfSight(*end->window(), *end); !why.empty())
            differ += keyName + " leaves " + end->symbol().toStdString() + " out of view: " + why + "; ";
    }
    return differ;
}

const std::vector<KeyRoute>& keyRoutes()
{
    static const std::vector<KeyRoute> routes{
        {"a sidebar row: the sidebar's Up, Down, Home and End",
         [](const QWidget& control, const std::set<QWidget*>& stops) {
             return control.inherits("app::SidebarRow") && reached(*control.parentWidget(), stops);
         },
         listArrowsChooseTheRow},
        {"the filmstrip: Left and Right on the canvas",
         [](const QWidget& control, const std::set<QWidget*>&) { return control.inherits("editor_views::Filmstrip"); },
         canvasArrowsActAsTheStrip},
        {"a slider row's typed value: F2 on the row",
         [](const QWidget& control, const std::set<QWidget*>& stops) {
             return control.parentWidget() && control.parentWidget()->inherits("panels::SliderRow")
                    && reached(*control.parentWidget(), stops);
         },
         f2OpensTheEntryAsTheClick},
        {"a shape's row: its mask chosen in the mask list, then the shape list's Up and Down",
         [](const QWidget& control, const std::set<QWidget*>& stops) {
             return control.inherits("panels::ShapeRow") && reached(*enclosing<panels::RowList>(control), stops);
         },
         rowListsChooseAsTheClick},
        {"a button of a mask's or a shape's row: the lists' Up and Down to its row, then Tab",
         [](const QWidget& control, const std::set<QWidget*>& stops) {
             const auto* row = enclosing<panels::ListRow>(control);
             return row && row != &control && (row->inherits("panels::MaskRow") || row->inherits("panels::ShapeRow"))
                    && reached(*enclosing<panels::RowList>(*row), stops);
         },
         rowButtonActsAsTheClick},
        // After the shapes' rows: unchoosing a mask drops its block, shapes and all.
        {"a mask's row: the mask list's Up and Down, and Space on the chosen one",
         [](const QWidget& control, const std::set<QWidget*>& stops) {
             return control.inherits("panels::MaskRow") && reached(*enclosing<panels::RowList>(control), stops);
         },
         rowListsChooseAsTheClick},
        {"the search field's clear button: Escape in the field",
         [](const QWidget& control, const std::set<QWidget*>& stops) {
             return control.inherits("QLineEditIconButton") && reached(*control.parentWidget(), stops);
         },
         escapeClearsAsTheButton},
        {"a profile icon: the icon grid's arrows, and Space",
         [](const QWidget& control, const std::set<QWidget*>&) { return control.inherits("profile::IconCell"); },
         gridArrowsChooseTheIcon},
        {"the bar over the icons: the icon grid's Home and End",
         [](const QWidget& control, const std::set<QWidget*>&) {
             auto* area = qobject_cast<const QScrollBar*>(&control) ? enclosing<QAbstractScrollArea>(control) : nullptr;
             return area && area->findChild<profile::IconCell*>();
         },
         gridEndsScrollAsTheBar},
        {"a scroll bar: Tab to what it hides",
         [](const QWidget& control, const std::set<QWidget*>&) { return qobject_cast<const QScrollBar*>(&control); },
         tabScrollsAsTheBar},
        {"an editor tool: the keys its tooltip names, on the canvas",
         [](const QWidget& control, const std::set<QWidget*>&) {
             return control.window()->findChild<editor_views::EditorScreen*>() && keysNamedBy(control);
         },
         namedKeysActAsAClick, true},
    };
    return routes;
}

/// The editor's mode, when it shows.
std::string Audit::editorMode()
{
    editor::EditorModel* model = editor::LibraryEditor::modelOf(w.shell().library());
    if (!model || w.showsGrid())
        return {};
    return std::string(model->status().cropping() ? "crop" : "") + (model->status().masking() ? "mask" : "");
}

/// What tells a control from the others across screens and rebuilds: its kind, tooltip, name
/// and size, and the name of the part it belongs to (the row whose value it is). The size tells
/// the welcome's icons, a grid of their own, from the same icons in the chooser.
std::string identity(const QWidget& control)
{
    const QWidget* part = control.parentWidget();
    return describe(&control) + "|" + control.toolTip().toStdString() + "|" + control.accessibleName().toStdString()
           + "|" + (part ? part->accessibleName().toStdString() : std::string()) + "|"
           + std::to_string(control.width()) + "x" + std::to_string(control.height());
}

/// Walks the screen `name` shows in `root`, then names every control a click acts on there that
/// the walk does not reach and no key route covers, and runs the routes it needs.
void Audit::audit(const std::string& name, QWidget& root)
{
    SCOPED_TRACE(name);
    std::set<QWidget*> stops = tabStops();
    EXPECT_FALSE(stops.empty()) << "Tab finds no control";
    const auto unreached = [&] {
        std::vector<QWidget*> controls = clickControls(root);
        std::erase_if(controls, [&](QWidget* control) { return reached(*control, stops); });
        return controls;
    };
    // A part that came meanwhile (the photo information read from the file) came after the
    // walk: a second walk sees it.
    if (!unreached().empty())
        stops.merge(tabStops());
    std::vector<std::pair<const KeyRoute*, QPointer<QWidget>>> runs;
    for (QWidget* control : unreached()) {
        // The comparison's key is kept out of crop mode, where the held button still compares.
        if (control->inherits("editor_views::ShowOriginalButton") && editorMode() == "crop")
            continue;
        const auto route = std::ranges::find_if(keyRoutes(), [&](const KeyRoute& r) { return r.covers(*control, stops); });
        if (route == keyRoutes().end())
            ADD_FAILURE() << "pointer-only on " << name << ": " << describe(control) << " \"" << control->toolTip().toStdString()
                          << "\" in " << describe(control->parentWidget());
        else
            runs.emplace_back(&*route, control);
    }
    // In the table's order: a route that changes the window (the photo bar hidden and shown
    // again builds the filmstrip anew) runs after those that keep it.
    for (const KeyRoute& route : keyRoutes()) {
        for (auto& [needed, control] : runs) {
            if (needed != &route || !control || !controls::takesKeys(control)
                || !ran.insert(identity(*control) + "|" + (route.perEditorMode ? editorMode() : "")).second)
                continue;
            used.insert(route.name);
            EXPECT_EQ(route.run(*this, *control), "") << route.name << ", " << describe(control);
        }
    }
}

void everyRouteUsed(const std::set<std::string>& used)
{
    for (const KeyRoute& route : keyRoutes())
        EXPECT_TRUE(used.contains(route.name)) << "no control needs the route " << route.name;
}

/// The editor's window, on virtual time.
struct EditorPlace {
    controls::testing::VirtualTime time;
    /// RAW photos: the white balance's rows offer a typed value.
    app_testing::EditorInWindow e{std::vector<app_testing::ShellWindow::MadeRaw>{
        {"made.dng", {.width = 600, .height = 400, .illuminantKelvin = 5500}},
        {"other.dng", {.width = 600, .height = 400, .illuminantKelvin = 5500}}}};

    EditorPlace()
    {
        EXPECT_TRUE(e.w.waitForEditorPictures(time));
        settle();
    }
    void settle()
    {
        platform::mainQueue().drain();
        time.advance(0.6);
        QCoreApplication::processEvents();
        platform::mainQueue().drain();
    }
    QWidget& canvas() { return e.screen().canvasView(); }
};

TEST(KeyRouteAuditShell, EveryControlAClickActsOnIsATabStopOrHasAKeyRouteOnEveryScreen)
{
    std::set<std::string> used;
    {
        overlay_testing::Place p(false);
        Audit audit{[&p] { p.settle(); }, p.w, [&p]() -> QWidget& { return p.home(); }};
        audit.time = &p.time;
        p.home().setFocus(Qt::OtherFocusReason);
        p.settle();
        audit.audit("the grid with its sidebar and toolbar", p.window());
        p.backToFirstPhoto();
        for (const overlay_testing::Overlay& overlay : overlay_testing::overlaysOf(false)) {
            p.reactivate();
            p.home().setFocus(Qt::OtherFocusReason);
            p.settle();
            overlay.open(p);
            QWidget* shown = overlay.shown(p);
            ASSERT_NE(shown, nullptr) << overlay.name;
            audit.audit(overlay.name, *shown);
            for (int escapes = 0; escapes < 4 && (overlay.shown(p) || overlay.beneath(p)); ++escapes) {
                p.reactivate();
                p.type(Qt::Key_Escape);
                p.settle();
            }
            p.reactivate();
            p.undoGridChoices();
            p.backToFirstPhoto();
        }

        p.w.shell().window().commands().action(QStringLiteral("Preferences…"))->trigger();
        p.settle();
        app::SettingsWindow* settings = p.w.shell().settingsWindow();
        ASSERT_TRUE(settings && settings->isVisible());
        QApplication::setActiveWindow(settings);
        p.settle();
        audit.audit("Settings", *settings);
        QTest::mouseClick(&settings->profileIcon(), Qt::LeftButton);
        p.settle();
        ASSERT_NE(settings->iconChooser(), nullptr);
        audit.audit("the icon chooser in Settings", *settings->iconChooser()->window());
        used.insert(audit.used.begin(), audit.used.end());
    }
    {
        EditorPlace p;
        Audit audit{[&p] { p.settle(); }, p.e.w, [&p]() -> QWidget& { return p.canvas(); }};
        audit.time = &p.time;
        p.canvas().setFocus(Qt::OtherFocusReason);
        p.settle();
        audit.audit("the editor", p.e.window());

        p.canvas().setFocus(Qt::OtherFocusReason);
        audit.type(Qt::Key_C);
        ASSERT_TRUE(p.e.editor().status().cropping());
        audit.audit("crop mode", p.e.window());
        p.canvas().setFocus(Qt::OtherFocusReason);
        audit.type(Qt::Key_Escape);
        ASSERT_FALSE(p.e.editor().status().cropping());

        p.e.newMask(core::MaskComponent::Kind::radial);
        p.e.newMask(core::MaskComponent::Kind::linear);
        // Two more shapes, the last added chosen: the others are rows a click chooses, and the
        // second's badge switches its mode.
        panels::MaskPanel& panel = p.e.inspector().maskPanel();
        panel.addShape(core::MaskComponent::Kind::radial, core::MaskComponent::Mode::subtract);
        panel.addShape(core::MaskComponent::Kind::brush, core::MaskComponent::Mode::intersect);
        p.settle();
        p.canvas().setFocus(Qt::OtherFocusReason);
        p.settle();
        audit.audit("mask mode with two masks", p.e.window());
        used.insert(audit.used.begin(), audit.used.end());
    }
    everyRouteUsed(used);
}

} // namespace key_route_audit

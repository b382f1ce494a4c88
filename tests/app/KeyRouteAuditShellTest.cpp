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
#include "panels/SliderRow.h"
#include "platform/MainQueue.h"

#include <QAbstractButton>
#include <QAbstractItemView>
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

/// Controls the keys do not reach yet on this branch, each to be dropped once its keys land
/// (the test fails while an entry no control needs stays).
struct OpenGap {
    const char* name;
    std::function<bool(const QWidget& control)> covers;
};

bool insideA(const QWidget& control, const char* className)
{
    for (const QWidget* part = &control; part; part = part->isWindow() ? nullptr : part->parentWidget()) {
        if (part->inherits(className))
            return true;
    }
    return false;
}

const std::vector<OpenGap>& openGaps()
{
    static const std::vector<OpenGap> gaps{
        {"the profile icons (the chooser's and the welcome's) and the bar that scrolls them",
         [](const QWidget& control) {
             return control.inherits("profile::IconCell") || insideA(control, "profile::IconChooser");
         }},
        {"the shape rows of a mask not selected",
         [](const QWidget& control) { return control.inherits("panels::ShapeRow"); }},
        // Keys landed for these two; their rows of the key routes are still to write.
        {"a mask's row (the mask list's Up and Down)",
         [](const QWidget& control) { return control.inherits("panels::MaskRow"); }},
        {"the search field's clear button (Escape in the field)",
         [](const QWidget& control) { return control.inherits("QLineEditIconButton"); }},
    };
    return gaps;
}

/// The editor's mode, when it shows.
std::string Audit::editorMode()
{
    editor::EditorModel* model = editor::LibraryEditor::modelOf(w.shell().library());
    if (!model || w.showsGrid())
        return {};
    return std::string(model->status().cropping() ? "crop" : "") + (model->status().masking() ? "mask" : "");
}

/// What tells a control from the others across screens and rebuilds: its kind, tooltip and
/// name, and the name of the part it belongs to (the row whose value it is).
std::string identity(const QWidget& control)
{
    const QWidget* part = control.parentWidget();
    return describe(&control) + "|" + control.toolTip().toStdString() + "|" + control.accessibleName().toStdString()
           + "|" + (part ? part->accessibleName().toStdString() : std::string());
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
        if (const auto gap = std::ranges::find_if(openGaps(), [&](const OpenGap& g) { return g.covers(*control); });
            gap != openGaps().end()) {
            used.insert(gap->name);
            continue;
        }
        // The comparison's key is kept out of crop mode, where the held button still compares.
        if (control->inherits("editor_views::ShowOriginalButton") && editorMode() == "crop")
            continue;
        const auto route = std::ranges::find_if(keyRoutes(), [&](const KeyRoute& r) { return r.covers(*control, stops); });
        if (route == keyRoutes().end())
            ADD_FAILURE() << "pointer-only on " << name << ": " << describe(control);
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
    for (const OpenGap& gap : openGaps())
        EXPECT_TRUE(used.contains(gap.name)) << "the keys reach " << gap.name << " now: drop it from the open gaps";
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
        p.settle();
        p.canvas().setFocus(Qt::OtherFocusReason);
        p.settle();
        audit.audit("mask mode with two masks", p.e.window());
        used.insert(audit.used.begin(), audit.used.end());
    }
    everyRouteUsed(used);
}

} // namespace key_route_audit

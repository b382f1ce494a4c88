#include "KeyClicks.h"

#include "UrlCatcher.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "browser/preview/QuickPreview.h"
#include "controls/FlatPopover.h"
#include "controls/FlatSegmented.h"
#include "controls/FrameScheduler.h"
#include "controls/KeyHome.h"
#include "controls/ModalFocus.h"
#include "controls/TextFocus.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "export/Exporter.h"
#include "export_views/ExportStatus.h"
#include "library/LibraryKeys.h"
#include "library/LibrarySlice.h"
#include "library/LibraryStore.h"
#include "library/LibraryTypes.h"
#include "library/Notice.h"
#include "profile/Profile.h"
#include "profile/page/ProfilePage.h"
#include "support/DrainUntil.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <optional>
#include <sstream>
#include <unordered_set>
#include <vector>

namespace key_clicks {

// Named rather than anonymous: test files are compiled in batches that share one scope.
namespace clicks_detail {

/// What the user sees of the program that a control's click may change.
struct Seen {
    std::string keys;  ///< where the keys are, coarsely: at home, on the window, in an overlay, in another window
    std::string shown; ///< the overlays, places and windows on show
    library::CommandState commands;
    library::Scope scope;
    library::PhotoFilter filter;
    core::SortOrder sort;
    std::string selection;
    std::string editing; ///< the photo the editor shows
    bool previewOpen = false;
    std::string notice;
    std::string opened; ///< what the desktop was asked to open
    std::optional<core::Adjustments> edit; ///< masks and shapes without their random ids
    std::string tools;                     ///< the editor's modes, zoom and mask selection
    std::string profile;
    std::string exportStatus;
    QImage stop; ///< the window's pixels where the stop lies, with the pointer away
};

/// What the check puts back besides what it sees.
struct Before {
    Seen seen;
    /// Where the stop lies in the window and what it is (its kind and title), to find it again
    /// when a click made it anew (a row rebuilt).
    QPoint stopCentre;
    std::string stopKind;
    std::optional<bool> checked;
    int segment = -1;
    std::optional<double> zoomFraction;
    std::optional<core::Uuid> maskSelected;
    std::optional<core::Uuid> shapeSelected;
    bool overlayAll = false;
    std::unordered_set<core::Uuid> overlayHidden;
    bool cropping = false;
    bool masking = false;
    QString profileName;
    QString profileIcon;
    library::PathSet selection;
};

QWidget& windowOf(WalkPlace& place) { return place.w.shell().window(); }

editor::EditorModel* editorOf(WalkPlace& place) { return editor::LibraryEditor::modelOf(place.w.shell().library()); }

std::string describe(const QWidget* widget)
{
    if (!widget)
        return "nothing";
    std::string text = widget->metaObject()->className();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        text += " \"" + button->text().toStdString() + "\"";
    else if (!widget->accessibleName().isEmpty())
        text += " \"" + widget->accessibleName().toStdString() + "\"";
    return text;
}

std::string whereTheKeysAre(QWidget& window)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return "nowhere";
    const std::string typing = controls::isTextField(focus) ? ", in a text field" : "";
    if (focus->window() != &window)
        return std::string("in the window ") + focus->window()->metaObject()->className() + typing;
    if (controls::ModalFocus::holdsKeys(&window))
        return "in an overlay" + typing;
    return (focus == controls::keyHome(window) ? "at home" : "on the window") + typing;
}

std::string layerName(const QWidget& widget)
{
    if (const auto* popover = qobject_cast<const controls::FlatPopover*>(&widget)) {
        if (!popover->isShown())
            return {};
        return std::string("a popover of ") + (popover->content() ? popover->content()->metaObject()->className() : "nothing");
    }
    return widget.metaObject()->className();
}

/// The visible layers of the window and of its central view (overlays, the grid or the editor,
/// pills), and the other windows on show.
std::string whatShows(QWidget& window)
{
    std::vector<std::string> names;
    auto* main = qobject_cast<QMainWindow*>(&window);
    const auto addChildren = [&names](const QWidget& parent) {
        for (const QObject* child : parent.children()) {
            const auto* widget = qobject_cast<const QWidget*>(child);
            if (widget && !widget->isWindow() && widget->isVisible() && !qobject_cast<const QToolBar*>(widget))
                names.push_back(layerName(*widget));
        }
    };
    addChildren(window);
    if (main && main->centralWidget())
        addChildren(*main->centralWidget());
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && other->windowType() != Qt::ToolTip)
            names.push_back(std::string("window ") + other->metaObject()->className());
    }
    std::erase(names, std::string());
    std::ranges::sort(names);
    std::string text;
    for (const std::string& name : names)
        text += name + "; ";
    return text;
}

core::Adjustments withoutIds(core::Adjustments edit)
{
    for (core::LocalMask& mask : edit.masks) {
        mask.id = core::Uuid{};
        for (core::MaskComponent& shape : mask.components)
            shape.id = core::Uuid{};
    }
    return edit;
}

std::string editorTools(editor::EditorModel& model)
{
    std::ostringstream text;
    const editor::EditorStatus& status = model.status();
    text << "cropping " << status.cropping() << ", masking " << status.masking() << ", eyedropper "
         << status.eyedropper() << ", clipping " << status.showClipping() << ", assessment " << status.assessment()
         << ", original " << status.showOriginal() << ", zoom ";
    if (const auto zoom = model.viewport().zoom())
        text << *zoom;
    else
        text << "fit";
    const auto& masks = model.adjust().value().masks;
    const auto selected = model.masks().selected();
    const auto at = std::ranges::find_if(masks, [&](const core::LocalMask& mask) { return selected && mask.id == *selected; });
    int shape = -1;
    if (at != masks.end()) {
        const auto& shapes = at->components;
        const auto chosen = std::ranges::find_if(shapes, [&](const core::MaskComponent& one) {
            return model.masks().component() && one.id == *model.masks().component();
        });
        shape = chosen == shapes.end() ? -1 : int(chosen - shapes.begin());
    }
    text << ", mask " << (at == masks.end() ? -1 : int(at - masks.begin())) << ", shape " << shape << ", overlay all "
         << model.masks().overlayAll() << ", overlay hidden " << model.masks().overlayHidden().size() << ", erasing "
         << model.masks().erasing();
    return text.str();
}

/// The window's pixels where `stop` lies (what its parent draws behind it included: a segment's
/// highlight), none when it is not on show or something opened over it (that shows in `shown`).
QImage pixelsOf(QWidget& window, const QWidget* stop)
{
    if (!stop || !stop->isVisible() || stop->window() != &window)
        return {};
    const QRect area(stop->mapTo(&window, QPoint()), stop->size());
    const QWidget* drawn = window.childAt(area.center());
    if (drawn != stop && !stop->isAncestorOf(drawn) && !(drawn && drawn->isAncestorOf(stop)))
        return {};
    return window.grab(area).toImage();
}

Seen see(WalkPlace& place, const QWidget* stop, const app_testing::UrlCatcher& files)
{
    QWidget& window = windowOf(place);
    library::LibraryStore& library = place.w.shell().library();
    Seen seen;
    seen.keys = whereTheKeysAre(window);
    seen.shown = whatShows(window);
    seen.commands = library.commandState().value();
    seen.scope = library.scope();
    seen.filter = library.filter();
    seen.sort = library.sortOrder();
    for (const auto& path : library.selection())
        seen.selection += path.filename().string() + " ";
    seen.previewOpen = place.w.shell().quickPreview().isOpen();
    seen.notice = library.notice().text().value_or(QString()).toStdString();
    for (const QUrl& url : files.opened)
        seen.opened += url.toString().toStdString() + " ";
    if (editor::EditorModel* model = editorOf(place)) {
        seen.editing = model->photo() ? model->photo()->name : std::string();
        seen.edit = withoutIds(model->adjust().value());
        seen.tools = editorTools(*model);
    }
    const profile::Profile& profile = profile::Profile::shared();
    seen.profile = profile.name().toStdString() + " | " + profile.icon().toStdString() + " | welcoming "
                   + std::to_string(profile.welcoming()) + " | page "
                   + std::to_string(profile::ProfilePage::shared().isOpen());
    if (auto* status = place.w.root().exportStatus())
        seen.exportStatus = std::to_string(int(status->shown()));
    seen.stop = pixelsOf(window, stop);
    return seen;
}

std::string sortText(const core::SortOrder& order)
{
    return std::to_string(int(order.key)) + (order.ascending ? " ascending" : " descending");
}

std::string scopeText(const library::Scope& scope)
{
    return std::to_string(int(scope.kind)) + " " + scope.folder.string();
}

std::string filterText(const library::PhotoFilter& filter)
{
    std::string text;
    for (const auto& name : filter.cameras)
        text += name + " ";
    for (const auto& name : filter.lenses)
        text += name + " ";
    for (const double focal : filter.focalLengths)
        text += std::to_string(focal) + " mm ";
    for (const auto& name : filter.formats)
        text += name + " ";
    return text.empty() ? "none" : text;
}

std::string commandsText(const library::CommandState& state, bool withPaste)
{
    return "copy " + std::to_string(state.canCopy) + (withPaste ? ", paste " + std::to_string(state.canPaste) : "")
           + ", selection " + std::to_string(state.hasSelection) + ", editor " + std::to_string(state.hasEditor);
}

/// What a comparison leaves out.
enum class Compare {
    everything,
    /// What a copy left on the clipboard: nothing the user does takes it away.
    allButTheClipboard,
};

/// What differs between `a` and `b`, part by part; empty when nothing does.
std::string differences(const Seen& a, const Seen& b, Compare compare = Compare::everything)
{
    std::string text;
    const auto part = [&text](const char* name, const std::string& first, const std::string& second) {
        if (first != second)
            text += std::string(name) + ": \"" + first + "\" against \"" + second + "\"; ";
    };
    part("the keys", a.keys, b.keys);
    part("on show", a.shown, b.shown);
    const bool withPaste = compare == Compare::everything;
    part("commands", commandsText(a.commands, withPaste), commandsText(b.commands, withPaste));
    part("scope", scopeText(a.scope), scopeText(b.scope));
    part("filter", filterText(a.filter), filterText(b.filter));
    part("sort", sortText(a.sort), sortText(b.sort));
    part("selection", a.selection, b.selection);
    part("editing", a.editing, b.editing);
    part("quick preview", std::to_string(a.previewOpen), std::to_string(b.previewOpen));
    part("notice", a.notice, b.notice);
    part("opened", a.opened, b.opened);
    if (a.edit != b.edit)
        text += "the edit differs; ";
    part("editor", a.tools, b.tools);
    part("profile", a.profile, b.profile);
    part("export status", a.exportStatus, b.exportStatus);
    if (a.stop != b.stop)
        text += "the stop looks different; ";
    return text;
}

Before note(WalkPlace& place, QWidget& stop, const app_testing::UrlCatcher& files)
{
    Before before;
    before.seen = see(place, &stop, files);
    before.stopCentre = stop.mapTo(&windowOf(place), stop.rect().center());
    before.stopKind = describe(&stop);
    if (const auto* button = qobject_cast<const QAbstractButton*>(&stop); button && button->isCheckable())
        before.checked = button->isChecked();
    if (const auto* segments = qobject_cast<const controls::FlatSegmented*>(stop.parentWidget()))
        before.segment = segments->selectedIndex();
    if (editor::EditorModel* model = editorOf(place)) {
        before.zoomFraction = model->viewport().zoom() ? std::optional(model->viewport().zoomFraction()) : std::nullopt;
        before.maskSelected = model->masks().selected();
        before.overlayAll = model->masks().overlayAll();
        before.overlayHidden = model->masks().overlayHidden();
        before.shapeSelected = model->masks().component();
        before.cropping = model->status().cropping();
        before.masking = model->status().masking();
    }
    before.selection = place.w.shell().library().selection();
    before.profileName = profile::Profile::shared().name();
    before.profileIcon = profile::Profile::shared().icon();
    return before;
}

/// The pointer leaves whatever it hovers, as a user's hand moves on after a click.
void movePointerAway(QWidget& window)
{
    QTest::mouseMove(&window, QPoint(window.width() + 40, window.height() + 40));
}

/// Lets the motion a click started come to rest (while the controls still move, until the
/// stop's picture holds still), an export it started end, and the notice it left go.
void settleFully(WalkPlace& place, const Before& before, const QPointer<QWidget>& stop)
{
    place.settle();
    QImage picture = pixelsOf(windowOf(place), stop);
    // Until the picture holds still: a motion may run, and a layout may still be coming (a
    // part that went leaves its room to the next turn of the event loop).
    for (int turn = 0; turn < 4; ++turn) {
        place.settle();
        QImage now = pixelsOf(windowOf(place), stop);
        if (now == picture)
            break;
        picture = std::move(now);
    }
    // The canvas under a stop (crop mode's bar lies on it) shows what the clock says by now.
    if (place.time)
        EXPECT_TRUE(app_testing::waitForCanvasToCatchUp(place.w.root(), *place.time)) << "the canvas draws no frame";
    if (place.w.shell().exporter().running()) {
        testing_support::drainUntil([&] { return !place.w.shell().exporter().running(); });
        place.settle();
    }
    for (int turn = 0; turn < 8 && place.w.shell().library().notice().text() && before.seen.notice.empty(); ++turn)
        place.settle();
}

/// Whether the key or click opened something Escape closes: an overlay, a popover or a window
/// on show, or keys that went into one or into a text field (typing). Keys that only moved
/// between the window's own controls and its home close nothing, and Escape there has a meaning
/// of its own (at the canvas it leaves the mask's panel): the keys are simply put back.
bool somethingOpened(QWidget& window, const Before& before)
{
    if (whatShows(window) != before.seen.shown)
        return true;
    const std::string keys = whereTheKeysAre(window);
    return keys != before.seen.keys && keys != "at home" && keys != "on the window" && keys != "nowhere";
}

void closeWhatOpened(WalkPlace& place, const Before& before)
{
    QWidget& window = windowOf(place);
    for (int escape = 0; escape < 4 && place.inPlace() && somethingOpened(window, before); ++escape) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            focus = QApplication::activeWindow() ? QApplication::activeWindow() : &window;
        QTest::keyClick(focus, Qt::Key_Escape);
        place.settle();
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(&window);
    }
}

void putTheEditorBack(editor::EditorModel& model, const Before& before)
{
    for (int step = 0; step < 8 && before.seen.edit && withoutIds(model.adjust().value()) != *before.seen.edit; ++step)
        model.undo();
    if (model.status().cropping() != before.cropping)
        before.cropping ? model.beginCropping() : model.endCropping(false);
    if (model.status().masking() != before.masking)
        before.masking ? model.beginMasking() : model.endMasking();
    if (model.status().eyedropper())
        model.status().setEyedropper(false);
    if (model.masks().selected() != before.maskSelected)
        model.masks().setSelected(before.maskSelected);
    if (model.masks().overlayAll() != before.overlayAll)
        model.masks().setOverlayAll(before.overlayAll);
    if (model.masks().component() != before.shapeSelected)
        model.masks().setComponent(before.shapeSelected);
    if (model.masks().overlayHidden() != before.overlayHidden)
        model.masks().setOverlayHidden(before.overlayHidden);
    if (model.viewport().zoom().has_value() != before.zoomFraction.has_value()
        || (before.zoomFraction && model.viewport().zoomFraction() != *before.zoomFraction))
        model.viewport().setZoomFraction(before.zoomFraction.value_or(0));
}

/// The stop of the same kind and title nearest to where the stop was, when the stop itself is
/// gone or hidden: what stands for it once its part of the window was built anew.
QWidget* sameStop(QWidget& window, const Before& before)
{
    QWidget* nearest = nullptr;
    int distance = 0;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus) || describe(widget) != before.stopKind)
            continue;
        const int away = (widget->mapTo(&window, widget->rect().center()) - before.stopCentre).manhattanLength();
        if (!nearest || away < distance) {
            nearest = widget;
            distance = away;
        }
    }
    return nearest;
}

/// Puts back what the program holds: the library's scope, filter, sort and selection, the edit
/// and the editor's tools, the profile.
void putTheModelsBack(WalkPlace& place, const Before& before)
{
    library::LibraryStore& library = place.w.shell().library();
    if (!(library.scope() == before.seen.scope))
        library.setScope(before.seen.scope);
    if (library.filter() != before.seen.filter)
        library.setFilter(before.seen.filter);
    if (library.sortOrder() != before.seen.sort)
        library.setSortOrder(before.seen.sort);
    // A filter that hid the selected photos dropped them from the selection.
    if (library.selection() != before.selection)
        library.setSelection(before.selection);
    // An export's result stays on show until the user closes it.
    auto* status = place.w.root().exportStatus();
    if (status && before.seen.exportStatus == std::to_string(int(export_views::ExportStatus::Shown::nothing))
        && status->shown() != export_views::ExportStatus::Shown::nothing)
        status->dismiss();
    if (editor::EditorModel* model = editorOf(place))
        putTheEditorBack(*model, before);
    profile::Profile& profile = profile::Profile::shared();
    if (profile.name() != before.profileName)
        profile.setName(before.profileName);
    if (profile.icon() != before.profileIcon)
        profile.setIcon(before.profileIcon);
}

/// Gives the keys back to the stop, or to the one at its place when it was built anew.
void backToTheStop(WalkPlace& place, const Before& before, QPointer<QWidget>& stop)
{
    if (!stop || !stop->isVisible()) {
        place.settle(); // what was built anew comes in
        stop = sameStop(windowOf(place), before);
    }
    if (stop && QApplication::focusWidget() != stop)
        stop->setFocus(Qt::TabFocusReason);
    movePointerAway(windowOf(place));
    settleFully(place, before, stop);
    // What the undo set off may have moved the keys on a later turn (a new scope to the grid).
    if (stop && QApplication::focusWidget() != stop) {
        stop->setFocus(Qt::TabFocusReason);
        place.settle();
    }
}

/// Undoes what a key or a click at the stop did; empty when everything is back as `before`
/// saw it.
std::string putBack(WalkPlace& place, const Before& before, QPointer<QWidget>& stop,
                    app_testing::UrlCatcher& files)
{
    closeWhatOpened(place, before);
    if (!place.inPlace()) {
        if (!place.reopen)
            return "it left the place the walk goes through";
        stop = place.reopen();
    } else if (stop) {
        auto* button = qobject_cast<QAbstractButton*>(stop.data());
        if (button && before.checked && button->isChecked() != *before.checked)
            button->click();
        auto* segments = qobject_cast<controls::FlatSegmented*>(stop->parentWidget());
        if (segments && before.segment >= 0 && segments->selectedIndex() != before.segment)
            segments->choose(before.segment);
    }
    putTheModelsBack(place, before);
    files.opened.clear();
    backToTheStop(place, before, stop);
    if (!stop)
        return "the stop is not reached again";
    Seen after = see(place, stop, files);
    // A button that stays chosen once clicked (a mode of a panel) takes a second click back.
    auto* button = qobject_cast<QAbstractButton*>(stop.data());
    if (after.stop != before.seen.stop && button && !button->isCheckable()) {
        button->click();
        closeWhatOpened(place, before);
        putTheModelsBack(place, before);
        backToTheStop(place, before, stop);
        if (!stop)
            return "the stop is not reached again";
        after = see(place, stop, files);
    }
    return differences(before.seen, after, Compare::allButTheClipboard);
}

/// A click on `stop` where it acts as its keys do: on the row a list's keys are on (its micro
/// focus; any other widget answers with a line down its middle), through the window as a mouse's
/// click comes, onto the row drawn there; on any other stop, in its middle.
void clickOn(QWidget& stop)
{
    const QRect micro = stop.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (micro.width() <= 1) {
        QTest::mouseClick(&stop, Qt::LeftButton, {}, stop.rect().center());
        return;
    }
    QWidget& window = *stop.window();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, stop.mapTo(&window, micro.center()));
}

} // namespace clicks_detail

using namespace clicks_detail;

bool keysClick(const QWidget& stop)
{
    if (controls::isTextField(&stop) || qobject_cast<const QAbstractSlider*>(&stop)
        || stop.property(library::kKeepsArrowKeysProperty).toBool())
        return false;
    return &stop != controls::keyHome(*stop.window());
}

std::string keyActsAsAClick(WalkPlace& place, QPointer<QWidget>& stop, int key)
{
    if (!stop)
        return "there is no stop";
    QWidget& window = windowOf(place);
    const std::string keyName = QKeySequence(key).toString().toStdString();
    app_testing::UrlCatcher files;
    movePointerAway(window);
    const Before before = note(place, *stop, files);

    QTest::keyClick(stop, Qt::Key(key));
    settleFully(place, before, stop);
    const Seen byKey = see(place, stop, files);
    if (const std::string left = putBack(place, before, stop, files); !left.empty())
        return "after " + keyName + " it is not all back: " + left;

    clickOn(*stop);
    movePointerAway(window);
    settleFully(place, before, stop);
    const Seen byClick = see(place, stop, files);
    if (const std::string left = putBack(place, before, stop, files); !left.empty())
        return "after a click it is not all back: " + left;

    if (const std::string differ = differences(byKey, byClick); !differ.empty())
        return keyName + " and a click differ, the key's first: " + differ;
    return {};
}

} // namespace key_clicks

/*
 * Drives the real window for tests of its overlays. A Place holds a window with three sample
 * photos, in the grid or the editor, and sends it keys, clicks and virtual time. The overlay lists
 * say how each overlay is opened, how to find it while shown, and, where it applies, what lies
 * beneath it and which control opened it. A test opens an entry on a Place, closes it, and asks
 * the Place whether the keys are back. The checks that return a string give an empty one for
 * success and otherwise say what is wrong.
 */
#include "OverlayPlaces.h"

#include "app/MainWindow.h"
#include "app/RootView.h"
#include "browser/GridTools.h"
#include "browser/PhotoGridView.h"
#include "browser/preview/QuickPreview.h"
#include "canvas/CanvasView.h"
#include "controls/FlatButton.h"
#include "controls/FlatPopover.h"
#include "controls/FocusRing.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "export_views/ExportOverlay.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "profile/Avatar.h"
#include "profile/IconChooser.h"
#include "profile/WelcomeOverlay.h"
#include "profile/page/ProfileCard.h"
#include "profile/page/ProfileHeader.h"
#include "profile/page/ProfileOverlay.h"
#include "profile/page/ProfilePage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace overlay_testing {

// Named rather than anonymous: test files are compiled in batches that share one scope.
namespace places_detail {

const std::vector<std::string> kSamples{"pentax_ist_d.jpg", "sony_dsc_h9.jpg", "canon_eos_450d.jpg"};

/// The shown flat popover whose content is a `Content`, else null.
template <typename Content>
QWidget* shownPopover(QWidget& window)
{
    for (auto* popover : window.findChildren<controls::FlatPopover*>()) {
        if (popover->isShown() && popover->findChild<Content*>())
            return popover;
    }
    return nullptr;
}

// For overlays whose content need not be told apart. It returns the first shown popover it finds,
// so it is meant for one open at a time.
QWidget* shownPopoverOfAnyKind(QWidget& window)
{
    for (auto* popover : window.findChildren<controls::FlatPopover*>()) {
        if (popover->isShown())
            return popover;
    }
    return nullptr;
}

profile::ProfileOverlay* profileOverlay(Place& p) { return p.window().findChild<profile::ProfileOverlay*>(); }

// Opens the page by its shortcut, so the focus must be where window shortcuts work. A failed
// ASSERT leaves only this function; callers have to check HasFatalFailure before they go on.
void openProfilePage(Place& p)
{
    p.type(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    auto& page = profile::ProfilePage::shared();
    ASSERT_TRUE(testing_support::drainUntil([&] {
        // The page opens on virtual time, so each poll has to move the clock or the wait would not
        // get anywhere. The card is looked at last, once the page is open and has its statistics.
        p.time.advance(0.1);
        return page.isOpen() && page.stats() && profileOverlay(p)->profileCard()
               && profileOverlay(p)->profileCard()->isVisible();
    })) << "Ctrl+Shift+P opens the page";
    p.settle();
}

// Clears the name of the profile; the destructor of Place puts the old one back.
void openWelcome(Place& p)
{
    p.profile.setName({});
    p.profile.setWelcoming(true);
    p.settle();
}

// The overlay widget can be there while no welcome is going on, so the profile's state decides and
// not the widget.
QWidget* shownWelcome(Place& p)
{
    auto* welcome = p.window().findChild<profile::WelcomeOverlay*>();
    return p.profile.welcoming() ? welcome : nullptr;
}

QWidget* shownPage(Place& p) { return profile::ProfilePage::shared().isOpen() ? profileOverlay(p) : nullptr; }

} // namespace places_detail

using namespace places_detail;

Place::Place(bool editor) : Place(editor, [](const std::filesystem::path&) {}) {}

// Leaves the first photo selected and the keys at home, which the checks take as their starting
// point. Failures are EXPECTs because ASSERT cannot be used in a constructor.
Place::Place(bool editor, const std::function<void(const std::filesystem::path& folder)>& addPhotos)
    : editor(editor), w{kSamples, addPhotos}
{
    // Kept for undoGridChoices(), before any test can change the order.
    sortBefore = w.shell().library().sortOrder();
    w.focusGrid();
    EXPECT_TRUE(w.waitForGridPictures());
    // The pictures were waited for above, so item 0 has its place. The click both selects it and
    // gives the grid the keys.
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().viewportFrame(0).center().toPoint());
    settle();
    if (editor) {
        w.openInEditor(0);
        EXPECT_TRUE(testing_support::drainUntil([&] { return photoName() == shownName(0); }));
        settle();
        EXPECT_EQ(QApplication::focusWidget(), &w.root().editorScreen()->canvasView()) << "the canvas has the keys";
    }
}

// The profile and its page are shared by the whole program, so what a test left open or renamed
// would reach the next one. The overlays are closed first and given a second of virtual time to
// finish while the window still exists; then the name and icon are restored.
Place::~Place()
{
    auto& page = profile::ProfilePage::shared();
    if (page.isOpen())
        page.close();
    if (profile.welcoming())
        profile.endWelcome();
    time.advance(1.0);
    profile.setName(nameBefore);
    profile.setIcon(iconBefore);
}

// Empty when the library has no editor model or the model has no photo, so it can be polled while
// the editor is still opening.
std::string Place::photoName()
{
    auto* model = editor::LibraryEditor::modelOf(w.shell().library());
    const auto shown = model ? model->photo() : std::nullopt;
    return shown ? shown->name : std::string();
}

std::string Place::shownName(std::size_t index) { return grid().photos().at(index).name; }

QWidget& Place::home()
{
    if (editor)
        return w.root().editorScreen()->canvasView();
    return grid();
}

// Drains first so that queued work can start its animations, then lets 0.6 seconds pass for them.
// The events and the second drain deliver what that time set off.
void Place::settle()
{
    platform::mainQueue().drain();
    time.advance(0.6);
    QCoreApplication::processEvents();
    platform::mainQueue().drain();
}

// Sends the key to whatever has the focus, as a keyboard would, or to the active window if no
// widget has it. Only the queue is drained afterwards: call settle() as well when the key starts
// an animation.
void Place::type(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        focus = QApplication::activeWindow();
    if (!focus) {
        ADD_FAILURE() << "no window is active for the key " << key;
        return;
    }
    QTest::keyClick(focus, Qt::Key(key), modifiers);
    platform::mainQueue().drain();
}

void Place::click(QWidget& target)
{
    QTest::mouseClick(&target, Qt::LeftButton);
    settle();
}

void Place::reactivate()
{
    // Acts only when no window is active, so an alert that is still open keeps its activation.
    if (!QApplication::activeWindow())
        QApplication::setActiveWindow(&window());
}

void Place::undoGridChoices()
{
    w.shell().library().setFilter({});
    w.shell().library().setSortOrder(sortBefore);
    settle();
}

// Brings back the state the constructor left: the first photo, with the keys at home. In the
// editor the focus is set by hand, since opening a photo through the library involves no click.
void Place::backToFirstPhoto()
{
    if (editor) {
        w.shell().library().openInEditor(w.shell().library().visible().at(0));
        testing_support::drainUntil([&] { return photoName() == shownName(0); });
        home().setFocus(Qt::OtherFocusReason);
    } else {
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().viewportFrame(0).center().toPoint());
    }
    settle();
}

// Presses Right and says what went wrong, or returns an empty string. With photo 0 selected,
// exactly photo 1 must be selected afterwards; in the editor it is enough that another photo is
// shown. The focus must be at home after the key in both cases.
std::string Place::rightMovesOn()
{
    // What was shown, selected and current must be read before the key, as the key changes all
    // three.
    const std::string before = editor ? photoName() : std::string();
    const auto selectedBefore = app_testing::drawnSelected(grid());
    const std::optional<std::size_t> current = grid().currentItem();
    type(Qt::Key_Right);
    settle();
    if (QApplication::focusWidget() != &home())
        return "after Right the keys are on " + describe(QApplication::focusWidget()) + ", not at home";
    if (editor) {
        if (photoName() == before)
            return "Right leaves the editor on " + before;
        return {};
    }
    const auto selected = app_testing::drawnSelected(grid());
    // The selection must have changed and be a single photo; a second photo added to the first
    // does not count as moving on.
    if (selected == selectedBefore || selected.size() != 1) {
        std::string from;
        for (const std::size_t index : selectedBefore)
            from += " " + std::to_string(index);
        return "Right does not move the grid's selection (from" + from + ")";
    }
    // With nothing selected, Right moves on from the photo the grid shows current.
    const std::size_t from = selectedBefore.empty() ? current.value_or(std::size_t(-1)) : *selectedBefore.begin();
    // With neither a selection nor a current photo, `from` is the largest size_t and `from + 1`
    // wraps to 0, so Right is then expected to select the first photo.
    if (*selected.begin() != from + 1)
        return "Right selects photo " + std::to_string(*selected.begin());
    return {};
}

// Call it once the overlay is closed. If no control opened it, or the keys are already at home,
// Right is tried at once. Otherwise the keys must be on the control that was clicked, with a
// visible focus ring, before they are taken home and Right is tried there.
std::string Place::keysAreBackAfter(const Overlay& overlay)
{
    QWidget* opener = overlay.openedBy(*this);
    if (!opener || QApplication::focusWidget() == &home())
        return rightMovesOn();
    if (QApplication::focusWidget() != opener)
        return "the keys are on " + describe(QApplication::focusWidget()) + ", not on " + describe(opener)
               + ", whose click opened " + overlay.name;
    if (!controls::showsFocusRing(*opener))
        return describe(opener) + " has the keys but shows no ring";
    // The focus is still on the opener, where Right would not be the grid's or the canvas's key.
    backToFirstPhoto();
    return rightMovesOn();
}

// Overlays that open in both the grid and the editor. The list is built once and shared, so its
// functions keep no state and take all they need from the Place. Entries that leave out `beneath`
// or `openedBy` get the defaults of Overlay, which must be callable: keysAreBackAfter() calls
// `openedBy` without asking.
const std::vector<Overlay>& commonOverlays()
{
    static const std::vector<Overlay> overlays{
        {.name = "export sheet",
         .open = [](Place& p) { p.type(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier); p.settle(); },
         .shown = [](Place& p) -> QWidget* {
             // The overlay may exist without a sheet in it, which counts as closed.
             auto* overlay = p.w.root().exportOverlay();
             return overlay && overlay->sheet() ? overlay : nullptr;
         },
         .opensOverOthers = true},
        {.name = "profile page", .open = openProfilePage, .shown = shownPage, .opensOverOthers = true},
        {.name = "icon chooser on the profile page",
         .open = [](Place& p) {
             openProfilePage(p);
             p.click(*profileOverlay(p)->profileCard()->header().avatarButton());
         },
         .shown = [](Place& p) { return shownPopover<profile::IconChooser>(p.window()); },
         .beneath = shownPage,
         .openedBy = [](Place& p) -> QWidget* {
             // Also asked after the overlay has closed, so a missing overlay or card gives null.
             auto* overlay = profileOverlay(p);
             return overlay && overlay->profileCard() ? overlay->profileCard()->header().avatarButton() : nullptr;
         }},
        {.name = "photo information (Ctrl+I)",
         .open = [](Place& p) { p.type(Qt::Key_I, Qt::ControlModifier); p.settle(); },
         .shown = [](Place& p) { return shownPopoverOfAnyKind(p.window()); },
         .opensOverOthers = true},
        {.name = "welcome", .open = openWelcome, .shown = shownWelcome, .opensOverOthers = true},
        {.name = "error alert",
         .open = [](Place& p) {
             // Sets the message directly in the library, so no real failure has to be provoked.
             p.w.shell().library().setErrorMessage("The folder went away.");
             p.settle();
         },
         .shown = [](Place& p) -> QWidget* { return p.w.shownBox(QStringLiteral("errorAlert")); },
         .opensOverOthers = true,
         .isWindow = true},
        {.name = "trash confirmation",
         .open = [](Place& p) { p.type(Qt::Key_Delete); p.settle(); },
         .shown = [](Place& p) -> QWidget* { return p.w.shownBox(QStringLiteral("trashConfirmation")); },
         .isWindow = true},
    };
    return overlays;
}

const std::vector<Overlay>& gridOnlyOverlays()
{
    static const std::vector<Overlay> overlays{
        {.name = "quick preview",
         .open = [](Place& p) { p.type(Qt::Key_Space); p.settle(); },
         .shown = [](Place& p) -> QWidget* {
             // The preview's own state comes first; among the widgets of that name, the visible
             // one is then taken.
             if (!p.w.shell().quickPreview().isOpen())
                 return nullptr;
             for (QWidget* view : p.window().findChildren<QWidget*>(QStringLiteral("quickPreview"))) {
                 if (view->isVisible())
                     return view;
             }
             return nullptr;
         }},
        {.name = "icon chooser on the welcome",
         .open = [](Place& p) {
             openWelcome(p);
             // In the card shown now: cards closed before may wait for their deletion.
             QWidget* card = static_cast<profile::WelcomeOverlay*>(shownWelcome(p))->card();
             // Leaves only this lambda, like the ASSERT below; the caller sees the failure through
             // HasFatalFailure.
             ASSERT_NE(card, nullptr);
             auto* more = card->findChild<QAbstractButton*>(QStringLiteral("more"));
             ASSERT_NE(more, nullptr);
             p.click(*more);
         },
         .shown = [](Place& p) { return shownPopover<profile::IconChooser>(p.window()); },
         .beneath = shownWelcome,
         .openedBy = [](Place& p) -> QWidget* {
             // shownWelcome() gives null once the welcome is over. The cast keeps it null, so the
             // check below covers that case.
             auto* welcome = static_cast<profile::WelcomeOverlay*>(shownWelcome(p));
             return welcome && welcome->card() ? welcome->card()->findChild<QAbstractButton*>(QStringLiteral("more"))
                                               : nullptr;
         }},
        {.name = "sort panel",
         .open = [](Place& p) { p.click(p.window().findChild<browser::GridTools*>()->sortButton()); },
         .shown = [](Place& p) { return shownPopoverOfAnyKind(p.window()); },
         .openedBy = [](Place& p) -> QWidget* { return &p.window().findChild<browser::GridTools*>()->sortButton(); }},
        {.name = "filter panel",
         .open = [](Place& p) { p.click(p.window().findChild<browser::GridTools*>()->filterButton()); },
         .shown = [](Place& p) { return shownPopoverOfAnyKind(p.window()); },
         .openedBy = [](Place& p) -> QWidget* { return &p.window().findChild<browser::GridTools*>()->filterButton(); }},
    };
    return overlays;
}

// Returns a copy, so a caller may change its list without touching the shared ones.
std::vector<Overlay> overlaysOf(bool editor)
{
    std::vector<Overlay> overlays = commonOverlays();
    if (!editor)
        overlays.insert(overlays.end(), gridOnlyOverlays().begin(), gridOnlyOverlays().end());
    return overlays;
}

// The overlay itself counts as inside; null on either side gives false, so a lost focus is
// reported as outside.
bool isInside(const QWidget* overlay, const QWidget* widget)
{
    return overlay && widget && (widget == overlay || overlay->isAncestorOf(widget));
}

// Gives the class, then the object name and a button's text where there are any: a QPushButton
// named more with the text Add becomes QPushButton "more" "Add".
std::string describe(const QWidget* widget)
{
    if (!widget)
        return "nothing";
    std::string text = widget->metaObject()->className();
    if (!widget->objectName().isEmpty())
        text += " \"" + widget->objectName().toStdString() + "\"";
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        text += " \"" + button->text().toStdString() + "\"";
    return text;
}

// Says why the user could not see the focused widget, or returns an empty string. It looks for
// hiding, then clipping by a parent, then something drawn on top.
std::string outOfSight(QWidget& window, QWidget& focus)
{
    if (!focus.isVisible())
        return "it is hidden";
    QPoint middle = focus.rect().center();
    // Carries the middle up one parent at a time and tests it against each, because a scroll area
    // clips in between. A middle at y 10 in a widget placed at y -50 lands at -40, above its
    // parent's top edge, and is reported.
    for (QWidget* part = &focus; !part->isWindow(); part = part->parentWidget()) {
        middle = part->mapToParent(middle);
        if (!part->parentWidget()->rect().contains(middle))
            return "its middle is scrolled or clipped out of " + describe(part->parentWidget());
    }
    QWidget* drawn = window.childAt(focus.mapTo(&window, focus.rect().center()));
    // Finding a child of the focused widget at that point is fine, and so is finding one of its
    // ancestors; only an unrelated widget covers it.
    if (!isInside(&focus, drawn) && !isInside(drawn, &focus))
        return describe(drawn) + " is drawn where it lies";
    return {};
}

bool chooserShown()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (auto* dialog : window->findChildren<QFileDialog*>()) {
            if (dialog->isVisible())
                return true;
        }
        // findChildren() leaves out the widget it is called on, so a file dialog that is itself a
        // top-level window needs its own test.
        if (qobject_cast<QFileDialog*>(window) && window->isVisible())
            return true;
    }
    return false;
}

// Returns an empty string when the overlay is on top. One that is a window of its own has no
// siblings to compare with, so being the active window decides.
std::string coverOf(Place& p, QWidget& overlay)
{
    if (!overlay.isVisible())
        return "it is hidden";
    if (overlay.isWindow())
        return QApplication::activeWindow() == &overlay ? std::string() : "it is not the active window";
    // Drawing order is settled between siblings, so climb to the ancestor that is a direct child
    // of the main window.
    QWidget* branch = &overlay;
    while (branch->parentWidget() && branch->parentWidget() != &p.window())
        branch = branch->parentWidget();
    // The window's children are in their drawing order, the last on top.
    const QObjectList& children = p.window().children();
    const auto from = std::find(children.begin(), children.end(), branch);
    if (from == children.end())
        return "it does not lie on the main window";
    // Only later siblings can cover the branch. The cast skips children that are not widgets, such
    // as layouts, and both geometries are in the main window's coordinates, so they can be
    // compared directly.
    for (auto above = from + 1; above != children.end(); ++above) {
        auto* widget = qobject_cast<QWidget*>(*above);
        if (widget && !widget->isWindow() && widget->isVisible() && widget->geometry().intersects(branch->geometry()))
            return describe(widget) + " is drawn over it";
    }
    return {};
}

} // namespace overlay_testing

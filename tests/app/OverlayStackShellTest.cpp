// Overlays of the real window stack in the order they open: the last one opened is drawn on top
// and holds the keys, and closing it gives them to the one beneath, then to the grid or the
// editor. Whatever keys the user presses inside an overlay, the keys come home when it closes;
// and every Tab stop of every overlay shows that it has the focus.
#include "OverlayPlaces.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "browser/PhotoGridView.h"
#include "controls/ModalFocus.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace overlay_stack_test {

using overlay_testing::coverOf;
using overlay_testing::describe;
using overlay_testing::isInside;
using overlay_testing::Overlay;
using overlay_testing::Place;

std::string placeName(bool editor) { return editor ? " in the editor" : " in the grid"; }

/// Whether the keys are inside some overlay: not on the grid, the editor or the toolbar beneath.
bool keysAreInAnOverlay(Place& p)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (focus->window() != &p.window())
        return true; // an alert
    auto* mainWindow = static_cast<app::MainWindow*>(&p.window());
    return !isInside(&p.w.root(), focus) && !isInside(&mainWindow->toolbar(), focus) && focus != &p.window();
}

/// Escape until `overlay` and what it was opened from are closed (at most a few times).
void escapeOut(Place& p, const Overlay& overlay)
{
    for (int escape = 0; escape < 4 && (overlay.shown(p) || overlay.beneath(p)); ++escape) {
        p.type(Qt::Key_Escape);
        p.settle();
        p.reactivate();
    }
}

/// Whatever a test left open, closed by the program, so that the next case starts at home.
void closeEverything(Place& p)
{
    for (const Overlay& overlay : overlay_testing::overlaysOf(p.editor))
        escapeOut(p, overlay);
    p.undoGridChoices();
    p.reactivate();
    p.home().setFocus(Qt::OtherFocusReason);
}

// --- One overlay opened over another ---------------------------------------------------------

void checkOnTopWithTheKeys(Place& p, const Overlay& overlay, const char* when)
{
    SCOPED_TRACE(when);
    QWidget* shown = overlay.shown(p);
    ASSERT_NE(shown, nullptr) << overlay.name << " is open";
    EXPECT_EQ(coverOf(p, *shown), "") << overlay.name << " is drawn on top";
    EXPECT_TRUE(isInside(shown, QApplication::focusWidget()))
        << overlay.name << " has the keys; they are on " << describe(QApplication::focusWidget());
    p.type(Qt::Key_Tab);
    EXPECT_TRUE(isInside(shown, QApplication::focusWidget()))
        << "Tab stays in " << overlay.name << "; it went to " << describe(QApplication::focusWidget());
}

void runPair(Place& p, const Overlay& first, const Overlay& second)
{
    first.open(p);
    ASSERT_NE(first.shown(p), nullptr) << first.name << " opens";
    if (second.shown(p))
        return; // open already, beneath the first: its command has nothing to open
    second.open(p);
    checkOnTopWithTheKeys(p, second, "the second opened over the first");
    if (testing::Test::HasFatalFailure())
        return;

    p.type(Qt::Key_Escape);
    p.settle();
    p.reactivate();
    EXPECT_EQ(second.shown(p), nullptr) << "Escape closes " << second.name;
    checkOnTopWithTheKeys(p, first, "after Escape the first is back");
    if (testing::Test::HasFatalFailure())
        return;

    escapeOut(p, first);
    EXPECT_EQ(first.shown(p), nullptr) << "Escape closes " << first.name;
    EXPECT_EQ(QApplication::focusWidget(), &p.home()) << "the keys went to " << describe(QApplication::focusWidget());
    EXPECT_EQ(p.rightMovesOn(), "");
}

void runPairs(bool editor)
{
    const std::vector<Overlay> overlays = overlay_testing::overlaysOf(editor);
    for (const Overlay& first : overlays) {
        if (first.isWindow)
            continue; // a modal alert keeps the window's commands from the user
        Place p(editor);
        for (const Overlay& second : overlays) {
            if (!second.opensOverOthers || &second == &first)
                continue;
            SCOPED_TRACE(std::string(second.name) + " over " + first.name + placeName(editor));
            runPair(p, first, second);
            closeEverything(p);
            p.backToFirstPhoto();
        }
    }
}

TEST(OverlayStackShell, InTheGridTheOverlayOpenedOverAnotherIsOnTopAndEscapeUnstacksThem) { runPairs(false); }

TEST(OverlayStackShell, InTheEditorTheOverlayOpenedOverAnotherIsOnTopAndEscapeUnstacksThem) { runPairs(true); }

// --- Random keys inside each overlay ----------------------------------------------------------

/// A key of the walk: anything a user may press inside an overlay but Return, and Space only
/// where it toggles or picks rather than acts (a push button, the quick preview, which it
/// closes); letters type into fields.
struct WalkKey {
    int key;
    Qt::KeyboardModifiers modifiers;
};

WalkKey drawKey(std::mt19937& random)
{
    static const std::vector<WalkKey> keys{
        {Qt::Key_Tab, {}},      {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Up, {}},     {Qt::Key_Down, {}},
        {Qt::Key_Left, {}},     {Qt::Key_Right, {}},                  {Qt::Key_Home, {}},   {Qt::Key_End, {}},
        {Qt::Key_PageUp, {}},   {Qt::Key_PageDown, {}},               {Qt::Key_Space, {}},  {Qt::Key_A, {}},
        {Qt::Key_M, {}},        {Qt::Key_Z, {}},                      {Qt::Key_Tab, {}},    {Qt::Key_Backtab, Qt::ShiftModifier},
    };
    return keys[std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(random)];
}

bool spaceActs(QWidget* focus, const Overlay& overlay)
{
    if (std::string(overlay.name) == "quick preview")
        return true;
    const auto* button = qobject_cast<const QAbstractButton*>(focus);
    return button && !button->isCheckable();
}

void walk(Place& p, const Overlay& overlay, unsigned seed)
{
    SCOPED_TRACE(std::string(overlay.name) + placeName(p.editor) + ", seed " + std::to_string(seed));
    overlay.open(p);
    ASSERT_NE(overlay.shown(p), nullptr) << overlay.name << " opens";
    std::mt19937 random(seed);
    std::string typed;
    constexpr int kKeys = 30;
    for (int step = 0; step < kKeys && overlay.shown(p); ++step) {
        WalkKey key = drawKey(random);
        if (key.key == Qt::Key_Space && spaceActs(QApplication::focusWidget(), overlay))
            key = {Qt::Key_Tab, {}};
        typed += QKeySequence(key.key | key.modifiers).toString().toStdString() + " ";
        p.type(key.key, key.modifiers);
        // The event loop turns before the user's next key.
        p.time.advance(0.05);
        QCoreApplication::processEvents();
        platform::mainQueue().drain();
        if (overlay.shown(p)) {
            ASSERT_TRUE(keysAreInAnOverlay(p)) << "after " << typed << "the keys are on "
                                               << describe(QApplication::focusWidget()) << " beneath the overlay";
        }
    }
    p.settle();
    escapeOut(p, overlay);
    EXPECT_EQ(overlay.shown(p), nullptr) << "after " << typed << "Escape closes it";
    p.undoGridChoices();
    EXPECT_EQ(p.rightMovesOn(), "") << "after " << typed << "Escape";
}

void runWalks(bool editor)
{
    constexpr int kWalksPerOverlay = 2;
    unsigned seed = editor ? 7300 : 7100;
    Place p(editor);
    for (const Overlay& overlay : overlay_testing::overlaysOf(editor)) {
        if (std::string(overlay.name) == "trash confirmation")
            continue; // its one choice moves the photo away; its keys are the platform's
        for (int walkIndex = 0; walkIndex < kWalksPerOverlay; ++walkIndex) {
            walk(p, overlay, seed++);
            closeEverything(p);
            p.backToFirstPhoto();
        }
    }
}

TEST(OverlayStackShell, RandomKeysInEveryOverlayOfTheGridLeaveTheGridItsKeys) { runWalks(false); }

TEST(OverlayStackShell, RandomKeysInEveryOverlayOfTheEditorLeaveTheEditorItsKeys) { runWalks(true); }

// --- Every Tab stop shows its focus -----------------------------------------------------------

/// The window's pixels around `widget`.
QImage pixelsAround(Place& p, QWidget& widget)
{
    const QRect area = QRect(widget.mapTo(&p.window(), QPoint()), widget.size()).adjusted(-3, -3, 3, 3);
    return p.window().grab(area).toImage();
}

/// Why `widget`, which has the focus, is not visibly where it lies; empty when it is.
std::string hiddenPart(Place& p, QWidget& widget)
{
    if (!widget.isVisible())
        return "it is hidden";
    // Its middle lies inside every widget around it, and the window draws it there.
    QPoint middle = widget.rect().center();
    for (QWidget* part = &widget; !part->isWindow(); part = part->parentWidget()) {
        middle = part->mapToParent(middle);
        if (!part->parentWidget()->rect().contains(middle))
            return "its middle is scrolled or clipped out of " + describe(part->parentWidget());
    }
    QWidget* drawn = p.window().childAt(widget.mapTo(&p.window(), widget.rect().center()));
    if (!isInside(&widget, drawn) && !isInside(drawn, &widget))
        return describe(drawn) + " is drawn where it lies";
    return {};
}

void checkTabStops(Place& p, const Overlay& overlay)
{
    SCOPED_TRACE(overlay.name);
    overlay.open(p);
    QWidget* shown = overlay.shown(p);
    ASSERT_NE(shown, nullptr) << overlay.name << " opens";
    std::set<QWidget*> seen;
    std::string path;
    for (int step = 0; step < 80; ++step) {
        p.type(Qt::Key_Tab);
        p.settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(isInside(shown, focus)) << "Tab leaves the overlay for " << describe(focus);
        // Round once; or no stops at all, the focus left where the overlay put it.
        if (focus == shown || (focus->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !seen.insert(focus).second)
            break;
        path += describe(focus) + " → ";
        SCOPED_TRACE("Tab stop " + std::to_string(seen.size()) + ": " + path);
        EXPECT_EQ(hiddenPart(p, *focus), "") << describe(focus) << " has the focus out of sight";
        const QImage focused = pixelsAround(p, *focus);
        shown->setFocus(Qt::OtherFocusReason);
        p.settle();
        const QImage unfocused = pixelsAround(p, *focus);
        EXPECT_NE(focused, unfocused) << describe(focus) << " looks the same with and without the focus";
        focus->setFocus(Qt::TabFocusReason);
        p.settle();
    }
    EXPECT_TRUE(overlay.shown(p) != nullptr);
}

TEST(OverlayStackShell, EveryTabStopOfEveryOverlayShowsThatItHasTheFocus)
{
    Place p(false);
    for (const Overlay& overlay : overlay_testing::overlaysOf(false)) {
        if (overlay.isWindow)
            continue; // the platform's own alerts
        checkTabStops(p, overlay);
        closeEverything(p);
        p.backToFirstPhoto();
    }
}

} // namespace overlay_stack_test

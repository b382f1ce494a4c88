// Overlays of the real window stack in the order they open: the last one opened is drawn on top
// and holds the keys, and closing it gives them to the one beneath, then to the grid or the
// editor. Whatever keys the user presses inside an overlay, the keys come home when it closes;
// and every Tab stop of every overlay shows that it has the focus, and Space (or Return) there
// does what a click does.
#include "KeyClicks.h"
#include "OverlayPlaces.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "browser/PhotoGridView.h"
#include "controls/DefaultButton.h"
#include "controls/FocusRing.h"
#include "controls/ModalFocus.h"
#include "export/Exporter.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "support/DrainUntil.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace overlay_stack_test {

using overlay_testing::coverOf;
using overlay_testing::describe;
using overlay_testing::isInside;
using overlay_testing::outOfSight;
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
    EXPECT_EQ(p.keysAreBackAfter(first), "");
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

/// Empty when the keys are where the window shows them: at home (the grid's selection, the
/// editor's photo) or on a control the focus ring is drawn on.
std::string keysShown(Place& p)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return "the keys are nowhere";
    if (focus == &p.home() || controls::hasOwnFocusLook(*focus))
        return {};
    if (controls::showsFocusRing(*focus) && focus->isVisible() && focus->width() >= 4 && focus->height() >= 4)
        return {};
    return "the keys are on " + describe(focus) + ", which shows nothing";
}

/// How the keys of a walk come: `keys` in turn, `pause` seconds apart. A random walk stops when
/// the overlay closes and leaves out Space where it would act (a user's walk types every key).
struct Walk {
    std::string name;
    std::vector<WalkKey> keys;
    double pause;
    bool random;
};

void walk(Place& p, const Overlay& overlay, const Walk& keys)
{
    SCOPED_TRACE(std::string(overlay.name) + placeName(p.editor) + ", " + keys.name);
    overlay.open(p);
    ASSERT_NE(overlay.shown(p), nullptr) << overlay.name << " opens";
    std::string typed;
    for (WalkKey key : keys.keys) {
        if (keys.random && !overlay.shown(p))
            break;
        if (keys.random && key.key == Qt::Key_Space && spaceActs(QApplication::focusWidget(), overlay))
            key = {Qt::Key_Tab, {}};
        typed += QKeySequence(key.key | key.modifiers).toString().toStdString() + " ";
        p.type(key.key, key.modifiers);
        // The event loop turns before the user's next key, and an export a key started ends
        // before it, as a one-photo export does between a user's keys: the result pill then
        // joins the Tab stops at the same key on a loaded machine as on an idle one.
        p.time.advance(keys.pause);
        QCoreApplication::processEvents();
        platform::mainQueue().drain();
        EXPECT_TRUE(testing_support::drainUntil([&] { return !p.w.shell().exporter().running(); }))
            << "after " << typed << "the export never ended";
        if (overlay.shown(p)) {
            ASSERT_TRUE(keysAreInAnOverlay(p)) << "after " << typed << "the keys are on "
                                               << describe(QApplication::focusWidget()) << " beneath the overlay";
        }
        EXPECT_EQ(keysShown(p), "") << "after " << typed;
    }
    p.settle();
    escapeOut(p, overlay);
    EXPECT_EQ(overlay.shown(p), nullptr) << "after " << typed << "Escape closes it";
    EXPECT_EQ(keysShown(p), "") << "after " << typed << "Escape";
    p.undoGridChoices();
    if (!keys.random && QApplication::focusWidget() != &p.home()) {
        // Typed on after the overlay closed, the keys may end on any control of the window (shown
        // there, as checked above): a click on the grid brings them home.
        p.backToFirstPhoto();
    }
    EXPECT_EQ(p.keysAreBackAfter(overlay), "") << "after " << typed << "Escape";
}

Walk randomWalk(unsigned seed)
{
    std::mt19937 random(seed);
    Walk walk{"seed " + std::to_string(seed), {}, 0.05, true};
    constexpr int kKeys = 30;
    for (int step = 0; step < kKeys; ++step)
        walk.keys.push_back(drawKey(random));
    return walk;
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
            walk(p, overlay, randomWalk(seed++));
            closeEverything(p);
            p.backToFirstPhoto();
        }
    }
}

/// Keys as written in a report: names separated by spaces, "shift+" before a shifted one.
Walk typedWalk(const std::string& name, const std::string& written)
{
    static const std::map<std::string, int> names{
        {"Return", Qt::Key_Return}, {"Tab", Qt::Key_Tab},     {"Down", Qt::Key_Down},     {"Up", Qt::Key_Up},
        {"Left", Qt::Key_Left},     {"Right", Qt::Key_Right}, {"space", Qt::Key_Space},   {"Next", Qt::Key_PageDown},
        {"Prior", Qt::Key_PageUp},  {"Escape", Qt::Key_Escape},
    };
    Walk walk{name, {}, 0.15, false};
    std::istringstream words(written);
    for (std::string word; words >> word;) {
        const bool shifted = word.starts_with("shift+");
        const int key = names.at(shifted ? word.substr(6) : word);
        walk.keys.push_back({shifted && key == Qt::Key_Tab ? int(Qt::Key_Backtab) : key,
                             shifted ? Qt::ShiftModifier : Qt::NoModifier});
    }
    return walk;
}

// A user's walk from the export sheet that once left the keys on a stop drawing nothing, with
// the grid's Right dead: it exports, goes through the result pill and ends in the grid.
TEST(OverlayStackShell, AUsersKeysFromTheExportSheetEndOnAShownStopAndRightMovesTheGrid)
{
    // More photos than its Page Down and arrows cross, so that the last Right has one to move to.
    Place p(false, [](const std::filesystem::path& folder) {
        for (int copy = 0; copy < 40; ++copy)
            std::filesystem::copy_file(folder / "pentax_ist_d.jpg", folder / ("copy_" + std::to_string(copy) + ".jpg"));
    });
    const Overlay& sheet = overlay_testing::commonOverlays().front();
    ASSERT_EQ(std::string(sheet.name), "export sheet");
    walk(p, sheet,
         typedWalk("the walk of the report",
                   "Return Return Tab Down Tab shift+Tab space Left Tab Right Up shift+Tab shift+Tab Return Next "
                   "space Down Up Right Right Right Right shift+Tab shift+Tab shift+Tab Left Down Left Return Right "
                   "Escape Escape Escape Escape"));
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


/// Where a stop lies and what it is: the same for a stop built anew in its place (a panel's row
/// after the panel followed a change, an overlay opened again) and wherever its panel scrolled.
std::string placeOf(Place& p, QWidget& stop)
{
    QWidget* frame = &p.window();
    for (QWidget* around = stop.parentWidget(); around && around != &p.window(); around = around->parentWidget()) {
        const QWidget* viewport = around->parentWidget();
        if (viewport && qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget())) {
            frame = around; // the scrolled content: positions in it hold still while it scrolls
            break;
        }
    }
    const QPoint at = stop.mapTo(frame, QPoint());
    return describe(&stop) + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " "
           + std::to_string(stop.width()) + "×" + std::to_string(stop.height());
}

/// At a stop the keys click, `key` does what a click there does; false when the walk lost its
/// stop. A click that leaves the overlay (its Done, Cancel or Skip) has it opened again and Tab
/// taken to the `reached`th stop again.
bool checkKeyClick(Place& p, const Overlay& overlay, QPointer<QWidget>& stop, int reached, int key)
{
    if (!key_clicks::keysClick(*stop))
        return true;
    key_clicks::WalkPlace place{p.w, [&p] { p.settle(); }, [&] { return overlay.shown(p) != nullptr; },
                                [&]() -> QWidget* {
                                    overlay.open(p);
                                    for (int tab = 0; tab < reached; ++tab)
                                        p.type(Qt::Key_Tab);
                                    p.settle();
                                    return QApplication::focusWidget();
                                },
                                &p.time};
    const std::string name = describe(stop);
    // In a sheet with a default button Return presses that button wherever the keys are; Space
    // is the stop's own click there.
    if (key == Qt::Key_Return && controls::defaultButtonAround(*stop))
        key = Qt::Key_Space;
    EXPECT_EQ(key_clicks::keyActsAsAClick(place, stop, key), "") << name;
    return stop != nullptr;
}

/// Tab (or Shift+Tab) round the overlay's stops, each showing that it has the focus; with
/// `clicks`, Space (at the first stop, the third…) or Return (at the others) does at each what
/// a click there does.
void checkTabStops(Place& p, const Overlay& overlay, bool backwards, bool clicks = false)
{
    SCOPED_TRACE(std::string(overlay.name) + (backwards ? ", Shift+Tab" : ", Tab"));
    overlay.open(p);
    QWidget* shown = overlay.shown(p);
    ASSERT_NE(shown, nullptr) << overlay.name << " opens";
    std::set<std::string> seen;
    std::string path;
    for (int step = 0; step < 80; ++step) {
        p.type(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        p.settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(isInside(shown, focus)) << "Tab leaves the overlay for " << describe(focus);
        // Round once; or no stops at all, the focus left where the overlay put it.
        if (focus == shown || (focus->focusPolicy() & Qt::TabFocus) != Qt::TabFocus
            || !seen.insert(placeOf(p, *focus)).second)
            break;
        path += describe(focus) + " → ";
        SCOPED_TRACE("Tab stop " + std::to_string(seen.size()) + ": " + path);
        EXPECT_EQ(outOfSight(p.window(), *focus), "") << describe(focus) << " has the focus out of sight";
        const QImage focused = pixelsAround(p, *focus);
        shown->setFocus(Qt::OtherFocusReason);
        p.settle();
        const QImage unfocused = pixelsAround(p, *focus);
        EXPECT_NE(focused, unfocused) << describe(focus) << " looks the same with and without the focus";
        focus->setFocus(Qt::TabFocusReason);
        p.settle();
        QPointer<QWidget> stop(focus);
        const int key = seen.size() % 2 == 1 ? Qt::Key_Space : Qt::Key_Return;
        if (clicks && !checkKeyClick(p, overlay, stop, int(seen.size()), key))
            break;
        shown = overlay.shown(p);
    }
    EXPECT_TRUE(overlay.shown(p) != nullptr);
}

TEST(OverlayStackShell, EveryTabStopOfEveryOverlayShowsThatItHasTheFocus)
{
    for (const bool editor : {false, true}) {
        Place p(editor);
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(placeName(editor) + (dark ? ", dark" : ", light"));
            p.w.useAppearance(dark);
            for (const Overlay& overlay : overlay_testing::overlaysOf(editor)) {
                if (overlay.isWindow)
                    continue; // the platform's own alerts
                for (const bool backwards : {false, true}) {
                    // The keys click once at each stop: going forwards, in the light, in the
                    // grid (the editor's overlays are the grid's, and hold the keys as there).
                    checkTabStops(p, overlay, backwards, !backwards && !dark && !editor);
                    closeEverything(p);
                    p.backToFirstPhoto();
                }
            }
        }
        p.w.useAppearance(false);
    }
}

} // namespace overlay_stack_test

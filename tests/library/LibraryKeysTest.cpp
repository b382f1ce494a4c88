/*
 * Sends key events to a small window and checks which of them the library takes and which stay
 * with the focused control. KeyHarness installs the key monitor as an event filter on the
 * application, so the monitor sees a key before the widget does; what it takes acts on the store
 * or, while a photo is open, on the FakeEditor, and the rest goes on to the widget or a menu
 * shortcut. The outcome is read from the store, the fake editor's fields and signal spies. Much
 * depends on the focus, so the window has to be active and the focus set before a key is sent.
 */
#include "FakeEditor.h"
#include "StoreHarness.h"

#include "library/LibraryStore.h"
#include "library/keys/LibraryKeyMonitor.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QKeySequence>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace fs = std::filesystem;
using library_testing::FakeEditor;
using library_testing::StoreHarness;

// One QApplication serves the whole process and is never destroyed. Qt keeps hold of argc and argv
// for as long as it lives, so they are static too.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "library_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

/// An offscreen window with a photo grid stand-in and a search field, the key monitor on the
/// application and a store of three photos with a fake editor.
struct KeyHarness {
    // The photos are loaded and the window is active before the monitor goes in, so a test starts
    // with three visible photos and the focus on the grid.
    KeyHarness()
    {
        folder = harness.makePhotoFolder("Keys", 3);
        store = harness.makeStore();
        // The store owns the fake editor it gets here. The harness keeps a plain pointer to it,
        // which is good only as long as the store keeps that editor.
        store->setEditorFactory([this](library::LibraryStore&) {
            auto made = std::make_unique<FakeEditor>();
            editor = made.get();
            return made;
        });
        store->addFolder(folder);
        EXPECT_TRUE(StoreHarness::waitForLoads(*store));
        auto* layout = new QVBoxLayout(&window);
        grid = new QWidget;
        grid->setFocusPolicy(Qt::StrongFocus);
        // The property, not the class, tells the monitor that this plain widget is the photo grid.
        grid->setProperty(library::kPhotoGridProperty, true);
        search = new QLineEdit;
        layout->addWidget(grid);
        layout->addWidget(search);
        window.show();
        window.activateWindow();
        // A widget gets the keyboard focus only in an active window, so this wait has to come
        // before the setFocus below.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        monitor = std::make_unique<library::LibraryKeyMonitor>(*store, window);
        qApp->installEventFilter(monitor.get());
        grid->setFocus();
    }
    // The filter comes off before any member is destroyed. The members then go in reverse order,
    // the monitor ahead of the window and the store it was built on.
    ~KeyHarness() { qApp->removeEventFilter(monitor.get()); }

    // Sends one press, with no release, and lets the caller choose key, modifiers and text
    // separately. As it goes through QApplication, the event filters on the application still see
    // it.
    void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = {}, QString text = {})
    {
        target->setFocus();
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &down);
    }

    QApplication& app = application(); // before any widget
    StoreHarness harness;
    fs::path folder;
    std::unique_ptr<library::LibraryStore> store;
    // Null until the store has called the factory, so a test that may run before a photo is opened
    // has to check it.
    FakeEditor* editor = nullptr;
    QWidget window;
    QWidget* grid = nullptr;
    QLineEdit* search = nullptr;
    std::unique_ptr<library::LibraryKeyMonitor> monitor;
};

TEST(LibraryKeys, GridKeysActOnTheSelectionOnlyWhenTheGridHasFocus)
{
    KeyHarness h;
    QSignalSpy asked(h.store.get(), &library::LibraryStore::trashConfirmationRequested);
    QSignalSpy preview(h.store.get(), &library::LibraryStore::quickPreviewRequested);
    const core::Photo first = h.store->visible()[0];

    QTest::keyClick(h.grid, Qt::Key_Space);
    EXPECT_EQ(preview.count(), 0) << "nothing selected";
    h.store->select({first.url});
    QTest::keyClick(h.grid, Qt::Key_Space);
    ASSERT_EQ(preview.count(), 1);
    EXPECT_EQ(preview.at(0).at(0).value<std::vector<core::Photo>>().size(), 3u) << "one selected: the whole grid";
    EXPECT_EQ(preview.at(0).at(2).toBool(), true);
    QTest::keyClick(h.search, Qt::Key_Space);
    EXPECT_EQ(preview.count(), 1) << "the search field keeps its keys";
    EXPECT_EQ(h.search->text(), QStringLiteral(" "));
    // Backspace only asks for confirmation here. Nothing is trashed, so the photo is still there
    // for the cases below.
    QTest::keyClick(h.grid, Qt::Key_Backspace);
    EXPECT_EQ(asked.count(), 1);

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        // Whether the press should flip the favourite mark.
        bool favorite;
    };
    const std::vector<Case> cases{
        {"period", Qt::Key_Period, {}, QStringLiteral("."), true},
        {"Ctrl+period goes to the menus", Qt::Key_Period, Qt::ControlModifier, QStringLiteral("."), false},
        {"Alt+period goes to the menus", Qt::Key_Period, Qt::AltModifier, QStringLiteral("."), false},
        {"Shift+period types >", Qt::Key_Greater, Qt::ShiftModifier, QStringLiteral(">"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mark is a toggle and the first case leaves it set, so each case is compared with the
        // state just before its own press.
        const bool before = h.store->favorites().contains(first.url);
        h.press(h.grid, c.key, c.modifiers, c.text);
        EXPECT_EQ(h.store->favorites().contains(first.url) != before, c.favorite);
    }
}

TEST(LibraryKeys, EditorKeysFollowTheMode)
{
    KeyHarness h;
    h.store->openInEditor(h.store->visible()[0]);
    FakeEditor& editor = *h.editor;

    QTest::keyClick(h.grid, Qt::Key_Right);
    EXPECT_EQ(editor.shown->url, h.store->visible()[1].url);
    // The first press goes back from the second photo to the first; the next one has nowhere
    // further to go.
    QTest::keyClick(h.grid, Qt::Key_Left);
    QTest::keyClick(h.grid, Qt::Key_Left);
    EXPECT_EQ(editor.shown->url, h.store->visible()[0].url) << "handled at the first photo, nothing changes";

    // Holding backslash: X11 sends release/press pairs marked as repeats; only the real release
    // ends the hold.
    QTest::keyPress(h.grid, Qt::Key_Backslash);
    QTest::keyRelease(h.grid, Qt::Key_Backslash, {}, -1);
    QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Backslash, {}, QStringLiteral("\\"), true);
    QApplication::sendEvent(h.grid, &repeatUp);
    EXPECT_FALSE(editor.original) << "the plain release above ended the first hold";
    QTest::keyPress(h.grid, Qt::Key_Backslash);
    // After a real press come a repeated release and a repeated press, as while the key is held.
    // The original has to stay on show through both.
    QApplication::sendEvent(h.grid, &repeatUp);
    QKeyEvent repeatDown(QEvent::KeyPress, Qt::Key_Backslash, {}, QStringLiteral("\\"), true);
    QApplication::sendEvent(h.grid, &repeatDown);
    EXPECT_TRUE(editor.original) << "auto-repeat pairs never end a hold";
    QTest::keyRelease(h.grid, Qt::Key_Backslash);
    EXPECT_FALSE(editor.original);

    QTest::keyClick(h.grid, Qt::Key_C);
    ASSERT_TRUE(editor.cropping);
    QTest::keyClick(h.grid, Qt::Key_Right);
    EXPECT_EQ(editor.shown->url, h.store->visible()[0].url) << "arrows do not step while cropping";
    // Escape leaves crop mode by reverting the crop, and the editor stays open for the mask keys
    // below.
    QTest::keyClick(h.grid, Qt::Key_Escape);
    EXPECT_EQ(editor.calls.back(), "revert crop");

    QTest::keyClick(h.grid, Qt::Key_M);
    ASSERT_TRUE(editor.masking);
    editor.brush = 98;
    // A step is 5 and the top is 100, so 98 goes to 100 and not to 103, and the second press stays
    // there.
    QTest::keyClick(h.grid, Qt::Key_BracketRight);
    QTest::keyClick(h.grid, Qt::Key_BracketRight);
    EXPECT_EQ(editor.brush, 100);
    EXPECT_EQ(h.harness.settings->number("brushSize"), 100);
    editor.brush = 37.3; // left by a drag of the brush size slider
    QTest::keyClick(h.grid, Qt::Key_BracketRight);
    EXPECT_EQ(editor.brush, 42) << "five steps of the slider, onto its grid";
    // One step down from 42 gives 37 and not the 37.3 from before, because the value now lies on
    // the grid.
    QTest::keyClick(h.grid, Qt::Key_BracketLeft);
    EXPECT_EQ(editor.brush, 37);
    QTest::keyClick(h.grid, Qt::Key_E);
    EXPECT_TRUE(editor.erasing);
    QTest::keyClick(h.grid, Qt::Key_Escape);
    EXPECT_FALSE(editor.masking);

    editor.eyedropper = true;
    QTest::keyClick(h.grid, Qt::Key_Escape);
    EXPECT_FALSE(editor.eyedropper);
    EXPECT_TRUE(h.store->isEditing()) << "the first Escape only disarms the picker";
    QTest::keyClick(h.grid, Qt::Key_Escape);
    EXPECT_FALSE(h.store->isEditing());
}

TEST(LibraryKeys, ControlsThatDeclareArrowKeysKeepThem)
{
    KeyHarness h;
    h.store->openInEditor(h.store->visible()[0]);
    // A plain widget takes the part of a slider: the property alone makes the monitor leave it the
    // arrow keys.
    auto* slider = new QWidget(&h.window);
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setProperty(library::kKeepsArrowKeysProperty, true);
    // A child added to a window that is already showing stays hidden until it is shown itself, and
    // it has to be visible to take the focus.
    slider->show();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(h.editor->shown->url, h.store->visible()[0].url) << "the arrow stays with the control";
    // Every key a slider acts on stays with it: Delete and Backspace reset it, never trash.
    for (const int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End,
                          Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_F2}) {
        // This asks the store directly, with no event sent, so the kind of focus is given by hand.
        // False means that the library leaves the key alone.
        const library::KeyPress press{.key = key, .focus = library::KeyFocus::slider};
        EXPECT_FALSE(h.store->claimsKeyDown(press)) << QKeySequence(key).toString().toStdString();
    }
    QTest::keyClick(slider, Qt::Key_M);
    EXPECT_TRUE(h.editor->masking) << "other keys still reach the library";
}

TEST(LibraryKeys, AControlThatSpaceAndReturnClickKeepsThemInEveryModeOfTheEditor)
{
    struct Mode {
        const char* name;
        Qt::Key enter; ///< the key that enters the mode from the photo; none for the editor itself
        // Tells whether the mode is on. For the editor itself it gives true in every case, so
        // there the isEditing() checks beside it decide.
        std::function<bool(const FakeEditor&)> isOn;
    } const modes[] = {
        {"the editor", Qt::Key_unknown, [](const FakeEditor&) { return true; }},
        {"crop mode", Qt::Key_C, [](const FakeEditor& editor) { return editor.cropping; }},
        {"mask mode", Qt::Key_M, [](const FakeEditor& editor) { return editor.masking; }},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        KeyHarness h;
        // The rule picks out the widgets that use Return, Enter and Space themselves, here the
        // push buttons. The pointer from qobject_cast converts to true when the widget is one.
        h.monitor->setControlRule([](const QWidget& widget) { return qobject_cast<const QPushButton*>(&widget); });
        auto* button = new QPushButton(QStringLiteral("Reset"), &h.window);
        button->show();
        h.store->openInEditor(h.store->visible()[0]);
        if (mode.enter != Qt::Key_unknown)
            QTest::keyClick(h.grid, mode.enter);
        ASSERT_TRUE(mode.isOn(*h.editor));
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            button->setFocus();
            QTest::keyClick(button, key);
            // Return typed on the photo ends the mode or the editor, as checked below, so a mode
            // that is still on shows that the button kept the key.
            EXPECT_TRUE(h.store->isEditing() && mode.isOn(*h.editor))
                << QKeySequence(key).toString().toStdString() << " is the focused button's";
        }
        QTest::keyClick(button, Qt::Key_Right);
        // The arrow steps to the second photo only in the plain editor. Crop and mask mode do not
        // step, so there the first photo has to stay.
        EXPECT_EQ(h.editor->shown->url, h.store->visible()[mode.enter == Qt::Key_unknown ? 1 : 0].url)
            << "other keys still reach the library";
        h.grid->setFocus();
        QTest::keyClick(h.grid, Qt::Key_Return);
        EXPECT_FALSE(h.store->isEditing() && mode.isOn(*h.editor)) << "on the photo, Return is the editor's";
    }
}

TEST(LibraryKeys, LibraryKeysComeBeforeAMenuShortcutOnTheSameKey)
{
    KeyHarness h;
    int trashCommands = 0;
    auto* trash = new QAction(QStringLiteral("Move to Trash…"), &h.window);
    // Qt offers a key to shortcuts before the focused widget gets the press, so the count shows
    // whether the library got in ahead of the menu.
    trash->setShortcut(QKeySequence(Qt::Key_Delete));
    QObject::connect(trash, &QAction::triggered, [&] { ++trashCommands; });
    h.window.addAction(trash);
    h.store->openInEditor(h.store->visible()[0]);
    QTest::keyClick(h.grid, Qt::Key_M);
    ASSERT_TRUE(h.editor->masking);

    h.grid->setFocus();
    QTest::keyClick(h.grid, Qt::Key_Delete);
    EXPECT_EQ(h.editor->calls.back(), "remove shape");
    EXPECT_EQ(trashCommands, 0) << "in mask mode Delete is the shape's, not the Trash's";

    h.search->setFocus();
    QTest::keyClick(h.search, Qt::Key_Delete);
    EXPECT_EQ(trashCommands, 0) << "a text field keeps Delete";
    h.store->closeEditor();
    // With no widget focused the key goes to the window itself, where neither the grid nor a text
    // field has a claim on it.
    h.search->clearFocus();
    QTest::keyClick(&h.window, Qt::Key_Delete);
    EXPECT_EQ(trashCommands, 1) << "a key the library leaves alone still reaches the menu";
}

// The keys that act on photos act where the photos show them, the grid or the window's other
// home for the keys (the editor's canvas); typed on any other control they are that control's.
TEST(LibraryKeys, PhotoKeysActOnlyWhereTheKeysAreAtHome)
{
    KeyHarness h;
    // The canvas carries no property; the home rule set below is what makes it a place for the
    // photo keys.
    auto* canvas = new QWidget(&h.window);
    auto* button = new QPushButton(QStringLiteral("Sort"), &h.window);
    auto* slider = new QWidget(&h.window);
    slider->setProperty(library::kKeepsArrowKeysProperty, true);
    for (QWidget* widget : {canvas, slider})
        widget->setFocusPolicy(Qt::StrongFocus);
    for (QWidget* widget : {canvas, static_cast<QWidget*>(button), slider})
        widget->show();
    // As the window has it: the canvas is the keys' home while the editor shows.
    h.monitor->setHomeRule([&h, canvas](const QWidget& focus) { return &focus == canvas && h.store->isEditing(); });
    QSignalSpy asked(h.store.get(), &library::LibraryStore::trashConfirmationRequested);
    const core::Photo first = h.store->visible()[0];

    struct Focus {
        const char* name;
        QWidget* widget;
        bool atHome;
    };
    const std::vector<Focus> foci{{"the grid", h.grid, true},
                                  {"the canvas", canvas, true},
                                  {"a button", button, false},
                                  {"a slider", slider, false}};
    // The grid comes first, while no photo has been opened and h.editor is still null.
    enum class Mode { grid, editor, masking };
    for (const Mode mode : {Mode::grid, Mode::editor, Mode::masking}) {
        if (mode == Mode::grid) {
            h.store->select({first.url});
        } else {
            h.store->openInEditor(first);
            if (mode == Mode::masking)
                h.editor->beginMasking();
        }
        for (const Focus& focus : foci) {
            SCOPED_TRACE(std::string(focus.name) + (mode == Mode::grid     ? " in the grid"
                                                    : mode == Mode::editor ? " in the editor"
                                                                           : " in mask mode"));
            // The grid is at home in all three modes, the canvas only once the editor is open.
            const bool atHome = focus.atHome && (mode != Mode::grid || focus.widget == h.grid);
            for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
                const qsizetype questions = asked.count();
                // The number of calls before the press keeps a "remove shape" left by an earlier
                // round from being taken for a new one.
                const std::size_t calls = h.editor ? h.editor->calls.size() : 0;
                h.press(focus.widget, key);
                // An erase key can act in two ways: it asks to trash the photo or, in mask mode,
                // removes a shape. Either one counts as acting.
                const bool trashed = asked.count() > questions;
                const bool removed = h.editor && h.editor->calls.size() > calls && h.editor->calls.back() == "remove shape";
                EXPECT_EQ(trashed || removed, atHome) << "the erase key acts only at home";
            }
            const bool favourite = h.store->favorites().contains(first.url);
            h.press(focus.widget, Qt::Key_Period, {}, QStringLiteral("."));
            EXPECT_EQ(h.store->favorites().contains(first.url) != favourite, atHome)
                << "the favourite key acts only at home";
        }
    }
}

TEST(LibraryKeys, LettersOfANonLatinLayoutAreNamedByTheirPlace)
{
    KeyHarness h;
    h.store->openInEditor(h.store->visible()[0]);
    // The fourth argument of the event is the native scan code, the key's place on the keyboard,
    // where 0 stands for no known place. Qt gives a Cyrillic letter its Unicode code point as key,
    // hence 0x42C.
    const auto press = [&](int key, const QString& text, quint32 xkbKeycode) {
        QKeyEvent down(QEvent::KeyPress, key, {}, xkbKeycode, 0, 0, text);
        QApplication::sendEvent(h.grid, &down);
    };
    press(0x42C, QStringLiteral("ь"), 0); // Cyrillic soft sign with no place known
    EXPECT_FALSE(h.editor->masking);
    press(0x42C, QStringLiteral("ь"), 58); // at the place of M
    EXPECT_TRUE(h.editor->masking);
    press(0x423, QStringLiteral("у"), 26); // at the place of E
    EXPECT_TRUE(h.editor->erasing);
    press(0xC9, QStringLiteral("é"), 58); // a Latin letter is its own key wherever it sits
    EXPECT_TRUE(h.editor->masking);
}

TEST(LibraryKeys, KeysTypedInAnotherWindowAreThatWindows)
{
    KeyHarness h;
    h.store->openInEditor(h.store->visible()[0]);
    // A window of its own, neither modal nor a dialog, as the settings window is.
    QWidget other;
    auto* button = new QPushButton(QStringLiteral("Button"), &other);
    auto* field = new QLineEdit(&other);
    field->move(0, 40);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // The null entry stands for a window in which no widget has the focus; any focus left there is
    // cleared first.
    for (QWidget* focus : std::initializer_list<QWidget*>{nullptr, button, field}) {
        SCOPED_TRACE(focus ? focus->metaObject()->className() : "nothing focused");
        if (focus)
            focus->setFocus();
        else if (QWidget* focused = other.focusWidget())
            focused->clearFocus();
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_M, Qt::Key_C, Qt::Key_Delete, Qt::Key_Escape,
                                  Qt::Key_Return, Qt::Key_Backslash}) {
            // The key goes to the window handle and not to a chosen widget, so Qt finds the
            // receiver as it does for real typing.
            QTest::keyClick(other.windowHandle(), key);
            // The checks follow each key because two keys can cancel out: a Right taken by the
            // library would be undone by the Left after it.
            EXPECT_TRUE(h.store->isEditing());
            EXPECT_EQ(h.editor->shown->url, h.store->visible()[0].url);
            EXPECT_FALSE(h.editor->masking);
            EXPECT_FALSE(h.editor->cropping);
        }
    }
    // The same way of sending is then tried on the library's own window, which shows that the
    // monitor was still working while the other window had the keys.
    h.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    h.grid->setFocus();
    QTest::keyClick(h.window.windowHandle(), Qt::Key_Right);
    EXPECT_EQ(h.editor->shown->url, h.store->visible()[1].url) << "the library's own window still has its keys";
}

TEST(LibraryKeys, ExportSheetKeepsEveryKey)
{
    KeyHarness h;
    h.store->openInEditor(h.store->visible()[0]);
    // While an export request is set, even a key sent to the grid is left alone: Escape, which
    // otherwise closes the editor, leaves it open.
    h.store->setExportRequest(std::vector<core::Photo>{h.store->visible()[0]});
    QTest::keyClick(h.grid, Qt::Key_Escape);
    EXPECT_TRUE(h.store->isEditing());
}

} // namespace

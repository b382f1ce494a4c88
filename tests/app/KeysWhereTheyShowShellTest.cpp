// Keys act on what shows them, in the real window, by the keys alone. The keys that act on photos
// (Delete and BackSpace asking to trash, "." the favourite, J the clipping marks) act only while
// the grid or the editor's canvas holds the keys: walked to every other stop of the window by
// Tab, they ask nothing, change no favourite or mark and leave the keys where they are, while the
// menu's Move to Trash… still asks when chosen (F10 opens the menus). In the grid Ctrl with the
// arrows moves the current photo and Ctrl+Space toggles it, building what Ctrl-clicks build;
// Escape empties the search field; a panel's compare eye holds the comparison while Space is held.
#include "OverlayPlaces.h"
#include "app/RootView.h"
#include "browser/PhotoGridView.h"
#include "browser/SearchTool.h"
#include "canvas/CanvasView.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/CompareControl.h"
#include "panels/Panel.h"
#include "platform/MainQueue.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

// Named rather than anonymous: test files are compiled in batches that share one scope.
namespace keys_where_they_show {

namespace fs = std::filesystem;
using overlay_testing::describe;
using overlay_testing::Place;
using testing_support::drainUntil;

QWidget* keys() { return QApplication::focusWidget(); }

bool isTextField(const QWidget* widget) { return qobject_cast<const QLineEdit*>(widget) != nullptr; }

/// What the photo keys could change, as the user sees it.
struct PhotoState {
    bool trashAsked = false;
    std::set<std::string> favourites;
    std::set<std::string> selection;
    std::string shown;
    bool clipping = false;
    std::size_t photos = 0;
    bool operator==(const PhotoState&) const = default;
};

PhotoState photoState(Place& p)
{
    auto& library = p.w.shell().library();
    PhotoState state;
    state.trashAsked = p.w.shownBox(QStringLiteral("trashConfirmation")) != nullptr;
    for (const auto& url : library.favorites())
        state.favourites.insert(url.filename().string());
    for (const auto& url : library.selection())
        state.selection.insert(url.filename().string());
    state.shown = p.photoName();
    if (auto* model = editor::LibraryEditor::modelOf(library); model && p.editor)
        state.clipping = model->status().showClipping();
    for (const auto& entry : fs::directory_iterator(p.w.photos()))
        state.photos += entry.is_regular_file() ? 1 : 0;
    return state;
}

/// Answers the Trash question with Cancel and gives the keys back to where they were.
void cancelTrash(Place& p)
{
    QMessageBox* box = p.w.waitForBox(QStringLiteral("trashConfirmation"));
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(app_testing::ShellWindow::boxButton(*box, QStringLiteral("Cancel")), Qt::LeftButton);
    p.settle();
    p.reactivate();
    p.settle();
}

/// Walks the window's Tab stops from home until home or the first stop again (the editor's canvas
/// is no Tab stop); at each other stop types the photo keys and checks that they changed nothing
/// and left the keys there. Returns the stops walked, the keys back at home.
std::vector<std::string> walkPhotoKeysOverEveryStop(Place& p)
{
    struct Key {
        const char* name;
        int key;
        QString text;
    };
    const std::vector<Key> photoKeys{{"Delete", Qt::Key_Delete, {}},
                                     {"BackSpace", Qt::Key_Backspace, {}},
                                     {".", Qt::Key_Period, QStringLiteral(".")},
                                     {"J", Qt::Key_J, QStringLiteral("j")}};
    std::vector<std::string> walked;
    std::vector<QWidget*> stops;
    for (int step = 0; step < 80; ++step) {
        p.type(Qt::Key_Tab);
        p.settle();
        QWidget* stop = keys();
        if (stop == nullptr) {
            ADD_FAILURE() << "the keys left the window after " << walked.size() << " stops";
            break;
        }
        if (stop == &p.home() || (!stops.empty() && stop == stops.front())) {
            p.home().setFocus(Qt::OtherFocusReason);
            p.settle();
            return walked;
        }
        stops.push_back(stop);
        walked.push_back(describe(stop));
        SCOPED_TRACE("keys on " + describe(stop));
        for (const Key& key : photoKeys) {
            // A text field's typing keys are its own; its erase keys are tried all the same.
            if (isTextField(stop) && !key.text.isEmpty())
                continue;
            SCOPED_TRACE(key.name);
            const PhotoState before = photoState(p);
            QTest::sendKeyEvent(QTest::Click, stop, Qt::Key(key.key), key.text, Qt::NoModifier);
            p.settle();
            EXPECT_EQ(p.w.shownBox(QStringLiteral("trashConfirmation")), nullptr) << "no Trash is asked for";
            EXPECT_TRUE(photoState(p) == before) << "the photos are as they were";
            EXPECT_EQ(keys(), stop) << "the keys stay on the stop, now on " << describe(keys());
        }
    }
    ADD_FAILURE() << "Tab never came back home";
    return walked;
}

// The grid, the first photo selected and Paste enabled: no toolbar or sidebar stop asks to
// trash on Delete or BackSpace; the grid does, and so does the menu item chosen by the keys.
TEST(KeysWhereTheyShowShell, TheGridsPhotoKeysActOnlyWhileTheGridHoldsTheKeys)
{
    Place p{false};
    p.type(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier); // Copy Adjustments: Paste enabled
    p.settle();
    ASSERT_EQ(keys(), &p.home());

    const std::vector<std::string> walked = walkPhotoKeysOverEveryStop(p);
    const auto has = [&](const char* name) {
        for (const std::string& stop : walked)
            if (stop.find(name) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("\"Sort\"")) << "the walk reached Sort";
    EXPECT_TRUE(has("Paste")) << "the walk reached Paste";
    EXPECT_GE(walked.size(), 5u);

    ASSERT_EQ(keys(), &p.home());
    for (const int key : {int(Qt::Key_Delete), int(Qt::Key_Backspace)}) {
        p.type(key);
        EXPECT_NE(p.w.waitForBox(QStringLiteral("trashConfirmation")), nullptr) << "the grid asks";
        cancelTrash(p);
        ASSERT_EQ(keys(), &p.home());
    }

    // Move to Trash… chosen from the menu with the keys on a toolbar stop: F10, to the
    // Adjustments menu, its last item.
    p.type(Qt::Key_Tab);
    p.settle();
    QWidget* stop = keys();
    ASSERT_NE(stop, &p.home());
    p.type(Qt::Key_F10);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "F10 opens the menus";
    for (int left = 0; left < 2; ++left)
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Left);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->title(), QStringLiteral("&Adjustments"));
    QTest::keyClick(menu, Qt::Key_Up);
    ASSERT_NE(menu->activeAction(), nullptr);
    ASSERT_EQ(menu->activeAction()->text(), QStringLiteral("Move to Trash…"));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_NE(p.w.waitForBox(QStringLiteral("trashConfirmation")), nullptr) << "the menu item still asks";
    cancelTrash(p);
}

// The editor: no stop of the inspector asks to trash, removes a shape, favourites the photo or
// marks its clipping on a photo key; the canvas still asks.
TEST(KeysWhereTheyShowShell, TheEditorsPhotoKeysActOnlyWhileTheCanvasHoldsTheKeys)
{
    Place p{true};
    const std::vector<std::string> walked = walkPhotoKeysOverEveryStop(p);
    bool slider = false;
    for (const std::string& stop : walked)
        slider = slider || stop.find("Slider") != std::string::npos;
    EXPECT_TRUE(slider) << "the walk reached a slider";

    ASSERT_EQ(keys(), &p.home());
    for (const int key : {int(Qt::Key_Delete), int(Qt::Key_Backspace)}) {
        p.type(key);
        EXPECT_NE(p.w.waitForBox(QStringLiteral("trashConfirmation")), nullptr) << "the canvas asks";
        cancelTrash(p);
        p.home().setFocus(Qt::OtherFocusReason);
    }
    const PhotoState before = photoState(p);
    p.type(Qt::Key_J);
    p.settle();
    EXPECT_NE(photoState(p).clipping, before.clipping) << "J on the canvas marks the clipping";
}

/// The grid over five photos, the first selected, the keys on it.
struct FivePhotos {
    FivePhotos()
    {
        p.settle();
        EXPECT_EQ(p.grid().photos().size(), 5u);
    }
    std::set<std::size_t> selected() { return p.grid().selectedItems(); }
    void ctrlClick(std::size_t item)
    {
        QTest::mouseClick(p.grid().viewport(), Qt::LeftButton, Qt::ControlModifier,
                          p.grid().viewportFrame(item).center().toPoint());
        p.settle();
    }
    Place p{false, [](const fs::path& folder) {
                fs::copy_file(folder / "pentax_ist_d.jpg", folder / "pentax_copy.jpg");
                fs::copy_file(folder / "sony_dsc_h9.jpg", folder / "sony_copy.jpg");
            }};
};

TEST(KeysWhereTheyShowShell, CtrlArrowsAndCtrlSpaceBuildWhatCtrlClicksBuild)
{
    FivePhotos byClicks;
    byClicks.ctrlClick(2);
    byClicks.ctrlClick(3);
    byClicks.ctrlClick(2);
    const std::set<std::size_t> clicked = byClicks.selected();
    ASSERT_EQ(clicked, (std::set<std::size_t>{0, 3}));
    const auto clickedInLibrary = byClicks.p.w.shell().library().selection();

    FivePhotos byKeys;
    Place& p = byKeys.p;
    ASSERT_EQ(keys(), &p.grid());
    const QRect cell2 = p.grid().viewportFrame(2).toAlignedRect();
    const QImage unmarked = p.grid().viewport()->grab(cell2).toImage();
    struct Step {
        int key;
        std::size_t current;
        std::set<std::size_t> selected;
    };
    const std::vector<Step> steps{{Qt::Key_Right, 1, {0}}, {Qt::Key_Right, 2, {0}}, {Qt::Key_Space, 2, {0, 2}},
                                  {Qt::Key_Right, 3, {0, 2}}, {Qt::Key_Space, 3, {0, 2, 3}},
                                  {Qt::Key_Left, 2, {0, 2, 3}}, {Qt::Key_Space, 2, {0, 3}}};
    for (const Step& step : steps) {
        SCOPED_TRACE("Ctrl+" + QKeySequence(step.key).toString().toStdString() + " to "
                     + std::to_string(step.current));
        p.type(step.key, Qt::ControlModifier);
        p.settle();
        EXPECT_EQ(p.grid().currentItem(), step.current);
        EXPECT_EQ(byKeys.selected(), step.selected);
        EXPECT_EQ(keys(), &p.grid());
        if (step.current == 2 && step.selected == std::set<std::size_t>{0})
            EXPECT_NE(p.grid().viewport()->grab(cell2).toImage(), unmarked) << "the current photo shows its ring";
    }
    EXPECT_EQ(byKeys.selected(), clicked);
    std::set<std::string> names, clickedNames;
    for (const auto& url : p.w.shell().library().selection())
        names.insert(url.filename().string());
    for (const auto& url : clickedInLibrary)
        clickedNames.insert(url.filename().string());
    EXPECT_EQ(names, clickedNames) << "the library holds the same selection";
    // Plain Right moves on from the current photo and selects it alone.
    p.type(Qt::Key_Right);
    p.settle();
    EXPECT_EQ(byKeys.selected(), (std::set<std::size_t>{3}));
}

TEST(KeysWhereTheyShowShell, F10OpensTheMenusWhereverTheKeysAre)
{
    Place p{false};
    for (const bool inSearch : {false, true}) {
        SCOPED_TRACE(inSearch ? "keys in the search field" : "keys on the grid");
        if (inSearch) {
            p.type(Qt::Key_F, Qt::ControlModifier);
            p.settle();
            ASSERT_TRUE(isTextField(keys()));
        }
        QWidget* before = keys();
        p.type(Qt::Key_F10);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QStringLiteral("&File"));
        ASSERT_NE(menu->activeAction(), nullptr) << "its first item chosen";
        EXPECT_EQ(menu->activeAction()->text(), QStringLiteral("Add Folder…"));
        QTest::keyClick(menu, Qt::Key_Escape);
        p.settle();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // The offscreen platform leaves the closed menu the active window; a desktop's window
        // manager makes the main window active again.
        if (QWidget* active = QApplication::activeWindow(); active && !active->isVisible())
            QApplication::setActiveWindow(&p.window());
        EXPECT_EQ(keys(), before) << "Escape gives the keys back";
    }
}

TEST(KeysWhereTheyShowShell, EscapeInTheSearchFieldClearsIt)
{
    Place p{false};
    auto& library = p.w.shell().library();
    p.type(Qt::Key_F, Qt::ControlModifier);
    p.settle();
    QWidget* field = keys();
    ASSERT_NE(qobject_cast<browser::SearchTool*>(field), nullptr);
    QTest::keyClicks(field, QStringLiteral("zzzz"));
    p.settle();
    ASSERT_TRUE(library.visible().empty()) << "nothing matches";
    p.type(Qt::Key_Escape);
    p.settle();
    EXPECT_EQ(static_cast<QLineEdit*>(field)->text(), QString());
    EXPECT_EQ(library.searchText(), QString());
    EXPECT_EQ(library.visible().size(), 3u) << "every photo shows again";
    EXPECT_EQ(keys(), field) << "the field keeps the keys";
    // An empty field leaves Escape to the window's keys, which do nothing in the grid.
    p.type(Qt::Key_Escape);
    p.settle();
    EXPECT_EQ(library.visible().size(), 3u);
    EXPECT_TRUE(p.w.showsGrid());
    auto* clear = field->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->toolTip().contains(QStringLiteral("Esc"))) << clear->toolTip().toStdString();
}

TEST(KeysWhereTheyShowShell, APanelsCompareEyeHoldsTheComparisonWhileSpaceIsHeld)
{
    Place p{true};
    auto& screen = *p.w.root().editorScreen();
    auto* column = screen.findChild<panels::Inspector*>();
    ASSERT_NE(column, nullptr);
    panels::CompareControl* eye = column->panel("Basic")->compareControl();
    ASSERT_NE(eye, nullptr);
    auto* model = editor::LibraryEditor::modelOf(p.w.shell().library());
    // Tab to the first slider of Basic and raise it: the panel is modified, its eye shown.
    for (int step = 0; step < 40 && keys()->accessibleName() != QStringLiteral("Exposure"); ++step)
        p.type(Qt::Key_Tab);
    ASSERT_EQ(keys()->accessibleName(), QStringLiteral("Exposure")) << describe(keys());
    p.type(Qt::Key_Right);
    p.settle();
    ASSERT_NE(model->adjust().value().exposure, 0.0);
    for (int step = 0; step < 3 && keys() != eye; ++step)
        p.type(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(keys(), eye) << "the eye is a stop of the keys, now on " << describe(keys());
    const QImage resting = eye->grab().toImage();

    QTest::keyPress(eye, Qt::Key_Space);
    p.settle();
    EXPECT_TRUE(eye->isHolding()) << "holding Space compares";
    EXPECT_NE(eye->grab().toImage(), resting) << "the eye shows the comparison";
    QTest::keyRelease(eye, Qt::Key_Space);
    p.settle();
    EXPECT_FALSE(eye->isHolding()) << "releasing Space ends it";
    EXPECT_EQ(eye->grab().toImage(), resting);

    p.type(Qt::Key_Return);
    p.settle();
    EXPECT_FALSE(eye->isHolding());
    EXPECT_FALSE(p.w.showsGrid()) << "Return on the eye is the eye's, not the editor's";
    EXPECT_EQ(keys(), eye);
    EXPECT_NE(model->adjust().value().exposure, 0.0) << "comparing changes nothing";
}

} // namespace keys_where_they_show

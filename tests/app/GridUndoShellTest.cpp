// Revert to Original and Paste Adjustments over a selection in the grid lose no work: Edit › Undo
// (and Ctrl+Z) puts back every edit they replaced, masks and crops included, byte for byte, and
// Redo does them again; once one of those photos is changed again, that way back is gone and
// Undo names nothing.
#include "ShellWindow.h"
#include "core/Sidecar.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "support/DrainUntil.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace grid_undo {

namespace fs = std::filesystem;
using app_testing::ShellWindow;
using testing_support::drainUntil;

// The grid shows them in this order (by name).
const std::vector<std::string> kNames = {"canon_eos_450d.jpg", "pentax_ist_d.jpg", "sony_dsc_h9.jpg"};

core::LocalMask brushMask()
{
    core::LocalMask mask;
    mask.name = "Sky";
    mask.exposure = -0.7;
    core::MaskComponent brush;
    brush.strokes.push_back({{0.1, 0.2, 0.3, 0.25, 0.5, 0.3}, 0.04, 40, 80, false});
    mask.appendComponent(brush);
    core::MaskComponent radial = core::MaskComponent::make(core::MaskComponent::Kind::radial,
                                                           core::MaskComponent::Mode::subtract, 1.5);
    mask.appendComponent(radial);
    return mask;
}

/// Each photo's edit before the commands: the first two with masks and crops, the third plain.
/// Made once: masks have ids of their own.
std::map<std::string, core::Adjustments> makeStartingEdits()
{
    core::Adjustments first;
    first.exposure = 0.5;
    first.cropLeft = 0.1;
    first.straighten = 3;
    first.masks = {brushMask()};
    core::Adjustments second;
    second.temperature = 20;
    second.cropTop = 0.2;
    second.cropBottom = 0.05;
    second.masks = {brushMask(), brushMask()};
    core::Adjustments third;
    third.exposure = 1;
    third.contrast = 30;
    return {{kNames[0], first}, {kNames[1], second}, {kNames[2], third}};
}

const std::map<std::string, core::Adjustments>& startingEdits()
{
    static const auto edits = makeStartingEdits();
    return edits;
}

struct GridUndoWindow {
    GridUndoWindow()
        : w(kNames, [](const fs::path& folder) {
            double day = 0;
            for (const auto& [name, recipe] : startingEdits())
                EXPECT_TRUE(core::Sidecar().write(recipe, folder / name, core::Date{1.6e9 + 86400 * ++day}));
        })
    {
        for (const std::string& name : kNames)
            original[name] = fileBytes(name);
        w.focusGrid();
        EXPECT_TRUE(drainUntil([&] { return library().visible().size() == kNames.size(); }));
    }

    library::LibraryStore& library() { return w.shell().library(); }
    fs::path editFile(const std::string& name) { return core::Sidecar().fileFor(w.photos() / name); }
    /// The photo's edit file as it is on disk now; empty when there is none.
    std::string fileBytes(const std::string& name)
    {
        return fs::exists(editFile(name)) ? testing_support::readText(editFile(name)) : std::string();
    }
    core::Adjustments stored(const std::string& name)
    {
        const auto read = core::Sidecar().readEdit(w.photos() / name);
        EXPECT_TRUE(read.has_value()) << name;
        return read && *read ? (*read)->recipe : core::Adjustments{};
    }
    void settleWrites()
    {
        library().io()->sync([] {});
        platform::mainQueue().drain();
    }
    void select(const std::vector<std::size_t>& indexes)
    {
        library::PathSet urls;
        for (std::size_t i : indexes)
            urls.insert(library().visible().at(i).url);
        library().select(urls, library().visible().at(indexes.front()).url);
        platform::mainQueue().drain();
        w.focusGrid();
    }
    /// Chooses the menu bar's item at `path`, which must be there and enabled.
    void choose(const QString& path)
    {
        QAction* item = w.menuItem(path);
        ASSERT_NE(item, nullptr) << path.toStdString();
        ASSERT_TRUE(item->isEnabled()) << path.toStdString();
        item->trigger();
        settleWrites();
    }
    /// A key on the grid, as the keyboard sends it there.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(&w.gridView(), key, modifiers);
        settleWrites();
    }
    QString undoTitle() { return undoItem()->text(); }
    QAction* undoItem() { return w.menuItem(QStringLiteral("Edit > ") + visibleTitle(QStringLiteral("Undo"))); }
    QAction* redoItem() { return w.menuItem(QStringLiteral("Edit > ") + visibleTitle(QStringLiteral("Redo"))); }
    /// The title the Undo or Redo item shows now, whatever command it names.
    QString visibleTitle(const QString& verb)
    {
        for (const QString& command : {QStringLiteral(""), QStringLiteral(" Revert to Original"),
                                       QStringLiteral(" Paste Adjustments")}) {
            if (w.menuItem(QStringLiteral("Edit > ") + verb + command))
                return verb + command;
        }
        return verb;
    }

    ShellWindow w;
    std::map<std::string, std::string> original;
};

TEST(GridUndoShell, RevertOverASelectionIsUndoneAndRedoneByTheMenuAndTheKeysByteForByte)
{
    GridUndoWindow f;
    EXPECT_FALSE(f.undoItem()->isEnabled()) << "nothing to undo yet";
    EXPECT_EQ(f.undoTitle(), QStringLiteral("Undo"));

    f.select({0, 1, 2});
    f.choose(QStringLiteral("Adjustments > Revert to Original"));
    for (const std::string& name : kNames)
        EXPECT_FALSE(fs::exists(f.editFile(name))) << name << ": reverted";
    EXPECT_TRUE(f.library().edits().empty());
    EXPECT_EQ(f.undoTitle(), QStringLiteral("Undo Revert to Original"));
    EXPECT_FALSE(f.redoItem()->isEnabled());

    // Undone by the menu, redone by the menu, undone again by Ctrl+Z, redone by Ctrl+Shift+Z.
    struct Move {
        const char* how;
        std::function<void(GridUndoWindow&)> run;
        bool edited; ///< the photos hold their own edits afterwards
    };
    const Move moves[] = {
        {"Edit > Undo", [](GridUndoWindow& g) { g.choose(QStringLiteral("Edit > Undo Revert to Original")); }, true},
        {"Edit > Redo", [](GridUndoWindow& g) { g.choose(QStringLiteral("Edit > Redo Revert to Original")); }, false},
        {"Ctrl+Z", [](GridUndoWindow& g) { g.key(Qt::Key_Z, Qt::ControlModifier); }, true},
        {"Ctrl+Shift+Z", [](GridUndoWindow& g) { g.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }, false},
        {"Ctrl+Z again", [](GridUndoWindow& g) { g.key(Qt::Key_Z, Qt::ControlModifier); }, true},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.how);
        move.run(f);
        for (const std::string& name : kNames) {
            SCOPED_TRACE(name);
            EXPECT_EQ(f.fileBytes(name), move.edited ? f.original[name] : std::string());
            EXPECT_EQ(f.library().edits().contains(f.w.photos() / name), move.edited);
        }
        EXPECT_EQ(f.undoItem()->isEnabled(), !move.edited);
        EXPECT_EQ(f.redoItem()->isEnabled(), move.edited);
    }
    EXPECT_EQ(f.stored(kNames[1]), startingEdits().at(kNames[1]).sanitized()) << "masks and crop back";
}

TEST(GridUndoShell, PasteOverASelectionIsUndoneAndRedoneUntilOneOfItsPhotosChangesAgain)
{
    GridUndoWindow f;
    f.select({2});
    f.key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier); // Copy Adjustments of the plain one
    f.select({0, 1});
    f.key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier); // Paste Adjustments
    auto pasted = [&](const std::string& name) {
        core::Adjustments expected = startingEdits().at(kNames[2]);
        const core::Adjustments own = startingEdits().at(name);
        expected.cropLeft = own.cropLeft;
        expected.cropTop = own.cropTop;
        expected.cropBottom = own.cropBottom;
        expected.straighten = own.straighten;
        expected.masks = own.masks;
        return expected.sanitized();
    };
    for (std::size_t i : {0, 1})
        EXPECT_EQ(f.stored(kNames[i]), pasted(kNames[i])) << kNames[i] << ": pasted, crop and masks kept";
    EXPECT_EQ(f.undoTitle(), QStringLiteral("Undo Paste Adjustments"));

    f.key(Qt::Key_Z, Qt::ControlModifier);
    for (const std::string& name : kNames)
        EXPECT_EQ(f.fileBytes(name), f.original[name]) << name << ": undone byte for byte";
    f.choose(QStringLiteral("Edit > Redo Paste Adjustments"));
    for (std::size_t i : {0, 1})
        EXPECT_EQ(f.stored(kNames[i]), pasted(kNames[i])) << kNames[i] << ": redone";
    f.choose(QStringLiteral("Edit > Undo Paste Adjustments"));
    EXPECT_EQ(f.redoItem()->text(), QStringLiteral("Redo Paste Adjustments"));

    // One of the photos is edited again: redoing the paste would overwrite that work.
    f.w.openInEditor(0);
    editor::EditorModel& editor = *editor::LibraryEditor::modelOf(f.library());
    core::Adjustments newer = editor.adjust().value();
    newer.vibrance = 25;
    editor.replaceAdjustments(newer);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &f.w.shell().window(), Qt::Key_Escape); // back to the grid
    ASSERT_TRUE(f.w.waitForGrid());
    f.settleWrites();
    f.w.focusGrid();
    const std::string newerBytes = f.fileBytes(kNames[0]);
    ASSERT_NE(newerBytes, f.original[kNames[0]]);
    EXPECT_FALSE(f.redoItem()->isEnabled());
    EXPECT_EQ(f.redoItem()->text(), QStringLiteral("Redo"));
    EXPECT_FALSE(f.undoItem()->isEnabled());
    f.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    f.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.fileBytes(kNames[0]), newerBytes) << "the newer work stays";
    EXPECT_EQ(f.fileBytes(kNames[1]), f.original[kNames[1]]) << "and the other photo as it was";
}

} // namespace grid_undo

/*
 * Sends pointer events, keys and clicks to the rows of a mask list and then reads the outcome from
 * the model: the stored masks, the selected mask and shape, and the undo count. A gesture passes
 * through the row into the model, so a test can compare what the row shows with what was stored.
 * Tests that fade icons, duplicate or delete masks, or close the name field call advance before
 * they read on. Rows are fetched again by index, because an index can mean another mask once the
 * list has changed.
 */
#include "MaskListHarness.h"
#include "PointerEvents.h"
#include "controls/Palette.h"
#include "panels/MaskRow.h"
#include "panels/RowIcon.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace panels_testing;
using panels::MaskRow;

namespace {

/// A plain click in the row's middle, away from its icons.
void clickRow(MaskRow& row)
{
    const QPointF at(60, row.height() / 2.0);
    press(row, at);
    release(row, at);
}

// Qt 6 handles QEvent::Enter as a QEnterEvent that carries positions, so entering needs that
// class. Leaving has no position, and the plain event is enough for it.
void hover(QWidget& widget, bool inside)
{
    QEvent event(inside ? QEvent::Enter : QEvent::Leave);
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)), widget.mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(&widget, &enter);
        return;
    }
    QCoreApplication::sendEvent(&widget, &event);
}

// Goes through key clicks because QLineEdit emits textEdited for user input but not for setText.
// The text must be Latin-1, as toLatin1 turns other characters into a null character.
void type(QLineEdit& field, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(&field, c.toLatin1());
}

} // namespace

TEST(MaskRow, AClickSelectsTheMaskAndItsLastShapeAndASecondClickDeselects)
{
    MaskListHarness h({maskNamed("Mask 1", 2), maskNamed("Mask 2")});
    clickRow(h.maskRow(0));
    EXPECT_EQ(h.model().masks().selected(), h.masks()[0].id);
    // Mask 1 was built with two shapes, so index 1 is the last one.
    EXPECT_EQ(h.model().masks().component(), h.masks()[0].components[1].id);
    EXPECT_TRUE(h.maskRow(0).isSelected());

    // The row is already selected here, so the same click now clears both the mask and the shape.
    clickRow(h.maskRow(0));
    EXPECT_EQ(h.model().masks().selected(), std::nullopt);
    EXPECT_EQ(h.model().masks().component(), std::nullopt);
    EXPECT_EQ(h.undoSteps(), 0u) << "selecting is no edit";
}

TEST(MaskRow, IconsShowWhileHoveredOrSelectedOrWhatTheMaskIsNeedsThem)
{
    struct Case {
        const char* name;
        bool enabled;
        bool invert;
        bool delete_, invertIcon, eye; ///< present at rest, unselected and not hovered
    };
    const Case cases[] = {
        {"a plain mask shows none", true, false, false, false, false},
        {"a switched-off mask keeps its eye", false, false, false, false, true},
        {"an inverted mask keeps its invert icon", true, true, false, true, false},
    };
    // Builds a fresh list for each case, so no hover or fade carries over from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::LocalMask mask = maskNamed("Mask 1");
        mask.enabled = c.enabled;
        mask.invert = c.invert;
        MaskListHarness h({mask});
        MaskRow& row = h.maskRow(0);
        EXPECT_EQ(row.deleteButton().isPresent(), c.delete_);
        EXPECT_EQ(row.invertButton().isPresent(), c.invertIcon);
        EXPECT_EQ(row.visibilityButton().isPresent(), c.eye);

        hover(row, true);
        // Gives the fade time to finish, so that the icons are settled when they are read.
        h.advance(0.3);
        EXPECT_TRUE(row.deleteButton().isPresent() && row.invertButton().isPresent()
                    && row.visibilityButton().isPresent())
            << "all three under the pointer";
        EXPECT_TRUE(row.deleteButton().isVisible());
        hover(row, false);
        // Presence and visibility differ during a fade-out: an icon that is no longer present
        // stays visible until it has faded, so visibility can be checked only after this wait.
        h.advance(0.3);
        EXPECT_EQ(row.deleteButton().isVisible(), c.delete_) << "an absent icon hides once faded";
    }
}

TEST(MaskRow, TheIconsSayWhatTheyWillDo)
{
    core::LocalMask mask = maskNamed("Mask 1");
    mask.enabled = false;
    mask.invert = true;
    MaskListHarness h({mask, maskNamed("Mask 2")});
    MaskRow& off = h.maskRow(0);
    EXPECT_EQ(off.visibilityButton().symbol(), QStringLiteral("eye.slash"));
    EXPECT_EQ(off.visibilityButton().help(), QStringLiteral("Show this mask's adjustments"));
    // A palette colour is resolved against the row itself, so the test compares the concrete
    // colour this row would get. A switched-off eye uses the secondary label colour, while an
    // active invert icon uses the full one.
    EXPECT_EQ(off.visibilityButton().glyphColor(), controls::secondaryLabelColor().resolve(&off));
    EXPECT_EQ(off.invertButton().help(), QStringLiteral("Inverted: click to restore"));
    EXPECT_EQ(off.invertButton().glyphColor(), controls::labelColor().resolve(&off));

    MaskRow& plain = h.maskRow(1);
    EXPECT_EQ(plain.visibilityButton().symbol(), QStringLiteral("eye"));
    EXPECT_EQ(plain.visibilityButton().help(), QStringLiteral("Hide this mask's adjustments"));
    EXPECT_EQ(plain.invertButton().help(), QStringLiteral("Invert this mask"));
    EXPECT_EQ(plain.deleteButton().help(), QStringLiteral("Delete mask"));
}

TEST(MaskRow, EachButtonIsOneUndoStepAndTheVisualOnesCrossFadeFirst)
{
    MaskListHarness h({maskNamed("Mask 1"), maskNamed("Mask 2")});
    h.model().selectMask(h.masks()[0].id, std::nullopt);
    const auto& fades = h.editor.canvas->crossFades;

    // The canvas notes how many frames had been drawn when a cross-fade began. If that note equals
    // the count taken before the click, the fade started before the changed picture was drawn; a
    // fade begun after the redraw would hold a larger number.
    std::size_t drawn = h.editor.canvas->drawn.size();
    h.maskRow(0).visibilityButton().click();
    EXPECT_FALSE(h.masks()[0].enabled);
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades.back(), drawn);

    // Counted afresh, because the first click has drawn since.
    drawn = h.editor.canvas->drawn.size();
    h.maskRow(0).invertButton().click();
    EXPECT_TRUE(h.masks()[0].invert);
    ASSERT_EQ(fades.size(), 2u);
    EXPECT_EQ(fades.back(), drawn);
    EXPECT_EQ(h.undoSteps(), 2u);

    // The selected mask at index 0 is the one deleted, so Mask 2 moves to index 0 and takes over
    // the selection. For this button only the number of fades is checked, not their order against
    // the drawing.
    h.maskRow(0).deleteButton().click();
    h.advance(0.1);
    ASSERT_EQ(h.masks().size(), 1u);
    EXPECT_EQ(h.masks()[0].name, "Mask 2");
    EXPECT_EQ(h.model().masks().selected(), h.masks()[0].id) << "the next mask moves into the selection";
    EXPECT_EQ(h.undoSteps(), 3u);
    EXPECT_EQ(fades.size(), 3u);
}

TEST(MaskRow, TheMenuOffersRenameDuplicateInvertAndDelete)
{
    core::LocalMask inverted = maskNamed("Mask 2");
    inverted.invert = true;
    MaskListHarness h({maskNamed("Mask 1"), inverted});
    EXPECT_EQ(menuTexts(h.maskRow(0)),
              QStringList({"Rename", "Duplicate", "Invert", QStringLiteral("—"), "Delete"}));
    EXPECT_EQ(menuTexts(h.maskRow(1)),
              QStringList({"Rename", "Duplicate", "Don't Invert", QStringLiteral("—"), "Delete"}));

    // The label depends on the mask's state, so the entry to choose on an inverted mask is the
    // negated one.
    choose(h.maskRow(1), QStringLiteral("Don't Invert"));
    EXPECT_FALSE(h.masks()[1].invert);
    // The copy goes in right after its source: Mask 1, Mask 1 Copy, Mask 2. That makes index 1 the
    // selected copy, and index 2, deleted further down, the former second mask.
    choose(h.maskRow(0), QStringLiteral("Duplicate"));
    h.advance(0.1);
    ASSERT_EQ(h.masks().size(), 3u);
    EXPECT_EQ(h.masks()[1].name, "Mask 1 Copy");
    EXPECT_EQ(h.model().masks().selected(), h.masks()[1].id);
    EXPECT_EQ(h.undoSteps(), 2u);
    choose(h.maskRow(2), QStringLiteral("Delete"));
    h.advance(0.1);
    EXPECT_EQ(h.masks().size(), 2u);
    EXPECT_EQ(h.undoSteps(), 3u);
}

TEST(MaskRow, RenamingStoresEachKeyAndIsOneUndoStep)
{
    MaskListHarness h({maskNamed("Mask 1")});
    choose(h.maskRow(0), QStringLiteral("Rename"));
    ASSERT_EQ(h.renaming, h.masks()[0].id);
    QLineEdit* field = h.maskRow(0).nameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Mask 1"));
    EXPECT_EQ(h.undoSteps(), 0u) << "nothing changed yet";

    // QLineEdit::clear emits textChanged but not textEdited, so the signal that stands for a
    // user's edit is emitted by hand on the next line.
    field->clear(); // what typing over the selected name does, without a key per character
    Q_EMIT field->textEdited(QString());
    EXPECT_EQ(h.masks()[0].name, "") << "an empty name is a name";
    type(*field, QStringLiteral(" Sky "));
    EXPECT_EQ(h.masks()[0].name, " Sky ") << "stored as typed, spaces and all";
    QTest::keyClick(field, Qt::Key_Return);
    h.advance(0.1);
    EXPECT_EQ(h.renaming, std::nullopt);
    EXPECT_EQ(h.maskRow(0).nameField(), nullptr);
    // Emptying the field and typing five characters stored the name six times, yet the whole
    // rename counts once. Undo therefore goes straight back to the name from before the field was
    // opened.
    EXPECT_EQ(h.undoSteps(), 1u);

    h.model().undo();
    EXPECT_EQ(h.masks()[0].name, "Mask 1");
}

// The Edit menu's Undo reaches the editor while the field is open: it takes the rename so far,
// and what is typed after it is a step of its own.
TEST(MaskRow, TypingAfterAnUndoMidRenameIsItsOwnStep)
{
    MaskListHarness h({maskNamed("Mask 1")});
    h.maskRow(0).startRenaming();
    QLineEdit* field = h.maskRow(0).nameField();
    ASSERT_NE(field, nullptr);
    type(*field, QStringLiteral("Sky"));
    ASSERT_EQ(h.masks()[0].name, "Sky");
    // Takes back the three letters as one step while the field stays open. The field has to take
    // over the stored name, or the next key would be added to the stale text and store "Sky!".
    h.model().undo();
    EXPECT_EQ(h.masks()[0].name, "Mask 1");
    EXPECT_EQ(field->text(), QStringLiteral("Mask 1")) << "the field shows what is stored";
    // The result "Mask 1!" also shows that the restored text is not selected, since a key would
    // otherwise replace it.
    type(*field, QStringLiteral("!"));
    EXPECT_EQ(h.masks()[0].name, "Mask 1!");
    QTest::keyClick(field, Qt::Key_Return);
    h.advance(0.1);

    // The exclamation mark opened a new step whose earlier state is "Mask 1". Undoing it leaves no
    // steps, and the redo holds "Mask 1!" because a new step discards the redo that led to "Sky".
    h.model().undo();
    EXPECT_EQ(h.masks()[0].name, "Mask 1") << "one undo takes the typing after the undo";
    EXPECT_EQ(h.undoSteps(), 0u);
    h.model().redo();
    EXPECT_EQ(h.masks()[0].name, "Mask 1!") << "and the redo brings that back, not the name undone before";
}

TEST(MaskRow, EscapePutsTheOldNameBack)
{
    MaskListHarness h({maskNamed("Mask 1")});
    h.maskRow(0).startRenaming();
    QLineEdit* field = h.maskRow(0).nameField();
    ASSERT_NE(field, nullptr);
    type(*field, QStringLiteral("x"));
    EXPECT_EQ(h.masks()[0].name, "x") << "typing replaces the name, which starts selected";
    // The typed letter is already stored at this point, so Escape has to write the old name back
    // and not merely close the field.
    QTest::keyClick(field, Qt::Key_Escape);
    h.advance(0.1);
    EXPECT_EQ(h.masks()[0].name, "Mask 1");
    EXPECT_EQ(h.renaming, std::nullopt);
}

TEST(MaskRow, ARenameThatChangesNothingLeavesNoStep)
{
    MaskListHarness h({maskNamed("Mask 1")});
    // Recording a step and undoing it leaves zero undo steps and one redo entry without changing
    // the masks.
    h.model().recordUndo(); // something to redo must survive
    h.model().undo();
    h.maskRow(0).startRenaming();
    QTest::keyClick(h.maskRow(0).nameField(), Qt::Key_Return);
    h.advance(0.1);
    EXPECT_EQ(h.undoSteps(), 0u);
    // A newly recorded step would empty the redo stack, so the one remaining entry shows that
    // opening and confirming the field recorded nothing.
    EXPECT_EQ(h.model().redoStack(h.editor.at(0).url).size(), 1u);
}

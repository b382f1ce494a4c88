/*
 * Puts three rows in a group and checks when a row acts, how the highlight and tick marks follow
 * the selection, and how hovering shows. A press on a row runs its action, which calls
 * Menu::select(), and that tells the rows their new state, so the selection belongs to the caller.
 * Animated values are read after the virtual clock has moved on.
 */
#include "controls/ChoiceRows.h"

#include "WidgetHarness.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace controls {
namespace {

using testing::VirtualTime;

/// A sort menu: three rows, the caller's selection in `chosen`.
struct Menu {
    Menu()
    {
        for (int i = 0; i < 3; ++i) {
            auto* row = new TickChoice(QStringLiteral("Option %1").arg(i), [this, i] {
                ++actions;
                select(i);
            });
            rows.push_back(row);
            group.addRow(row);
        }
        select(0);
        group.resize(200, 120);
        group.show();
    }
    void select(int index)
    {
        chosen = index;
        // Rows losing the selection have to be told too; otherwise the old tick would stay beside
        // the new one.
        for (int i = 0; i < int(rows.size()); ++i)
            rows[i]->setSelected(i == index);
    }

    ChoiceGroup group;
    std::vector<TickChoice*> rows;
    int chosen = -1;
    int actions = 0;
};

TEST(ChoiceRow, ActsOnThePressAndAgainOnASelectedRow)
{
    VirtualTime time;
    Menu menu;
    QTest::mousePress(menu.rows[2], Qt::LeftButton);
    // Checked before any release, so the choice must come from the press itself.
    EXPECT_EQ(menu.chosen, 2);
    EXPECT_EQ(menu.actions, 1);
    time.advance(0.5);
    EXPECT_NEAR(menu.rows[2]->pressScale(), 0.985, 1e-3);
    // Released elsewhere: still chosen, scale restored, no second action.
    QTest::mouseRelease(menu.rows[2], Qt::LeftButton, {}, QPoint(-50, -50));
    time.advance(0.5);
    EXPECT_NEAR(menu.rows[2]->pressScale(), 1, 1e-3);
    EXPECT_EQ(menu.actions, 1);
    // Row 2 is already selected, and its action must still run: the count goes from 1 to 2.
    QTest::mouseClick(menu.rows[2], Qt::LeftButton);
    EXPECT_EQ(menu.actions, 2);
}

TEST(ChoiceRow, TheHighlightMovesToTheNewRowAndTheMarksFollow)
{
    VirtualTime time;
    Menu menu;
    EXPECT_EQ(menu.group.highlightRect().top(), menu.rows[0]->geometry().top());
    QTest::mouseClick(menu.rows[1], Qt::LeftButton);
    time.advance(1.0);
    EXPECT_NEAR(menu.group.highlightRect().top(), menu.rows[1]->geometry().top(), 1e-2);
    EXPECT_NEAR(menu.rows[1]->checkOpacity(), 1, 1e-3);
    EXPECT_NEAR(menu.rows[0]->checkOpacity(), 0, 1e-3);
    EXPECT_NEAR(menu.rows[0]->checkScale(), 0.4, 1e-3);
    EXPECT_GE(menu.rows[0]->height(), 28);
}

TEST(ChoiceRow, HoveringTheSelectedRowShowsNoWash)
{
    VirtualTime time;
    Menu menu;
    // Both rows get the same enter event and no leave, so both count as hovered. The zero for row
    // 0 therefore comes from its being selected, not from a missing hover.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(menu.rows[0], &enter);
    QApplication::sendEvent(menu.rows[1], &enter);
    EXPECT_EQ(menu.rows[0]->washOpacity(), 0);
    EXPECT_EQ(menu.rows[1]->washOpacity(), 0.045);
}

} // namespace
} // namespace controls

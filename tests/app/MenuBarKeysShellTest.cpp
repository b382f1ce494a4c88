// The window's menu bar never keeps the keys where nothing shows it: Escape in a menu opened from
// the bar gives the keys back to the grid or the editor, and while the bar itself holds the keys
// (Alt pressed alone) its current title is drawn highlighted.
#include "app/MainWindow.h"

#include "OverlayPlaces.h"
#include "ShellWindow.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

using overlay_testing::Place;

QMenuBar& menuBarOf(Place& p) { return *p.w.shell().window().menuBar(); }

QImage titleLook(QMenuBar& bar, QAction* title)
{
    return bar.grab(bar.actionGeometry(title)).toImage();
}

TEST(MenuBarKeysShell, EscapeInAMenuOfTheBarGivesTheKeysBack)
{
    for (const bool editor : {false, true}) {
        Place p(editor);
        QMenuBar& bar = menuBarOf(p);
        for (QAction* title : bar.actions()) {
            if (title->menu() == nullptr || !title->isVisible())
                continue;
            SCOPED_TRACE(title->text().toStdString() + (editor ? " in the editor" : " in the grid"));
            p.backToFirstPhoto();
            QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(title).center());
            p.settle();
            ASSERT_TRUE(title->menu()->isVisible()) << "a click on the title opens its menu";
            // A few keys inside first, as a user looking for a command presses them.
            for (const int key : {int(Qt::Key_Down), int(Qt::Key_Down), int(Qt::Key_Up)})
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key(key));
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
            p.settle();
            EXPECT_FALSE(title->menu()->isVisible()) << "Escape closes the menu";
            EXPECT_FALSE(bar.hasFocus()) << "the bar does not keep the keys";
            EXPECT_EQ(p.rightMovesOn(), "");
        }
    }
}

TEST(MenuBarKeysShell, TheBarShowsWhichTitleHoldsTheKeys)
{
    Place p(false);
    QMenuBar& bar = menuBarOf(p);
    QAction* first = bar.actions().at(0);
    QAction* second = bar.actions().at(1);
    const QImage firstIdle = titleLook(bar, first);
    const QImage secondIdle = titleLook(bar, second);

    // Alt alone hands the keys to the bar, on its first title.
    p.type(Qt::Key_Alt, Qt::AltModifier);
    p.settle();
    ASSERT_TRUE(bar.hasFocus()) << "Alt alone gives the bar the keys";
    ASSERT_EQ(bar.activeAction(), first);
    EXPECT_NE(titleLook(bar, first), firstIdle) << "the title holding the keys is drawn highlighted";

    QTest::keyClick(&bar, Qt::Key_Right);
    p.settle();
    ASSERT_EQ(bar.activeAction(), second);
    EXPECT_NE(titleLook(bar, second), secondIdle) << "Right visibly moves to the next title";
    EXPECT_EQ(titleLook(bar, first), firstIdle) << "the title left is drawn as before";

    QTest::keyClick(&bar, Qt::Key_Escape);
    p.settle();
    EXPECT_FALSE(bar.hasFocus());
    EXPECT_EQ(p.rightMovesOn(), "");
}

} // namespace

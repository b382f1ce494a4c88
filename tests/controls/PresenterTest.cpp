/*
 * Checks that file names holding markup show as typed, and that two ways of presenting a popover
 * keep their state right when the user closes it. ToolbarPopover is a shared instance toggled by a
 * button's label, and must tell the release of the closing click from a new click.
 * PopoverPresenter holds an on/off state that opens the popover a turn later and goes off when the
 * popover closes.
 */
#include "controls/PlainText.h"
#include "controls/PopoverPresenter.h"

#include "WidgetHarness.h"

#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>

#include <gtest/gtest.h>

namespace controls {
namespace {

using testing::VirtualTime;

TEST(PlainText, ToolTipsShowMarkupAsTyped)
{
    const QString name = QStringLiteral("<b>IMG_0042</b> & <i>co</i>.jpg");
    QTextDocument document;
    // The name goes through Qt's HTML parser and must come back unchanged, its tags and ampersand
    // included.
    document.setHtml(plainToolTip(name));
    EXPECT_EQ(document.toPlainText(), name);
    // Qt picks a tool tip's format by this same guess; were it false, the escapes would appear
    // literally.
    EXPECT_TRUE(Qt::mightBeRichText(plainToolTip(name)));
    QLabel label;
    setPlainText(label, name);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

// Passed as a function, so the popover's content is made when needed.
QLabel* contentLabel()
{
    return new QLabel(QStringLiteral("Sort by date"));
}

struct ToolbarWindow {
    ToolbarWindow()
    {
        window.resize(500, 300);
        toolbar = window.addToolBar(QStringLiteral("main"));
        toolbar->addAction(QStringLiteral("Copy"));
        toolbar->addAction(QStringLiteral("Sort"));
        window.show();
        window.activateWindow();
    }
    // Index 1 is Sort, the second action added in the constructor.
    QWidget* sortButton() { return toolbar->widgetForAction(toolbar->actions().at(1)); }

    QMainWindow window;
    QToolBar* toolbar;
};

TEST(ToolbarPopover, AnchorsToTheButtonNamedByItsLabel)
{
    ToolbarWindow toolbar;
    EXPECT_EQ(toolbarAnchorView({QStringLiteral("Sort")}), toolbar.sortButton());
    EXPECT_EQ(toolbarAnchorView({QStringLiteral("Nothing")}), nullptr);
}

TEST(ToolbarPopover, ClickingTheButtonOfAnOpenPopoverLeavesItClosed)
{
    VirtualTime time;
    ToolbarWindow toolbar;
    auto& sort = ToolbarPopover::shared();
    sort.toggle({QStringLiteral("Sort")}, contentLabel);
    ASSERT_NE(sort.popover(), nullptr);
    ASSERT_TRUE(sort.popover()->isShown());
    time.advance(0.2);
    // The press closes it through the outside-click watch; the release toggle must not reopen it.
    QWidget* button = toolbar.sortButton();
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(sort.popover()->isShown());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, {});
    // This release belongs to the press that closed the popover, so the toggle uses it up and
    // opens nothing. The next call passes the same event, but the closing press is spent by then,
    // so it counts as a new click.
    sort.toggle({QStringLiteral("Sort")}, contentLabel, &release);
    EXPECT_FALSE(sort.popover()->isShown());
    // A later click opens it again.
    sort.toggle({QStringLiteral("Sort")}, contentLabel, &release);
    EXPECT_TRUE(sort.popover()->isShown());
    // The instance is shared, so it is left closed for whatever uses it next.
    sort.popover()->close(false);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST(PopoverPresenter, ShowsOnTheNextTurnAndTurnsOffWhenTheUserCloses)
{
    VirtualTime time;
    QWidget window;
    window.resize(300, 200);
    auto* anchor = new QLabel(QStringLiteral("anchor"), &window);
    anchor->setGeometry(20, 20, 60, 20);
    window.show();
    PopoverPresenter presenter(*anchor, PopoverEdge::below, contentLabel);
    presenter.setPresented(true);
    EXPECT_FALSE(presenter.popover().isShown());
    time.advance(0.02);
    EXPECT_TRUE(presenter.popover().isShown());
    // Closes the popover itself, bypassing the presenter, as a user would; the presenter must
    // follow at once, without waiting for the fade.
    presenter.popover().close(true);
    EXPECT_FALSE(presenter.isPresented());
}

} // namespace
} // namespace controls

// An overlay open over a window holds that window's keys: Tab walks only its parts, Escape closes
// it from any of them, keys sent beneath go to it, and the focus returns to the window when it
// closes — to whatever beneath took the focus while it was open, if something did.
#include "controls/ModalFocus.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace controls {
namespace {

// Members are built in declaration order and destroyed in reverse, so the widgets exist before
// modal takes the overlay, and modal goes before window deletes them. The widgets start without a
// parent; the layouts in the constructor hand them to window and overlay, which then own them.
struct Window {
    Window()
    {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(beneath);
        column->addWidget(other);
        column->addWidget(overlay);
        // The parts are added in the order in which the tests expect Tab to visit them: first,
        // field, last.
        auto* parts = new QVBoxLayout(overlay);
        parts->addWidget(first);
        parts->addWidget(field);
        parts->addWidget(last);
        QObject::connect(beneath, &QPushButton::clicked, [this] { ++pressedBeneath; });
        window.resize(300, 300);
        window.show();
        // QApplication::focusWidget() is null while no window of the application is active, and
        // type() sends its keys to that widget.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // The focus starts beneath the overlay, so a test can tell that end() brings it back here.
        beneath->setFocus(Qt::MouseFocusReason);
    }

    // Sends the key to whichever widget holds the focus now, as a real keyboard would, then drains
    // the main queue so that work the key put there has run before the caller checks.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        platform::mainQueue().drain();
    }

    QWidget window;
    QPushButton* beneath = new QPushButton(QStringLiteral("Beneath"));
    QPushButton* other = new QPushButton(QStringLiteral("Other"));
    QWidget* overlay = new QWidget;
    QPushButton* first = new QPushButton(QStringLiteral("First"));
    QLineEdit* field = new QLineEdit;
    QPushButton* last = new QPushButton(QStringLiteral("Last"));
    int escapes = 0;
    int pressedBeneath = 0;
    // The callback counts and does not call end(), so the overlay stays open after Escape and one
    // test can send several. Each test ends the modal itself.
    ModalFocus modal{*overlay, [this] { ++escapes; }};
};

TEST(ModalFocus, TabAndShiftTabWalkRoundTheOverlaysPartsOnly)
{
    Window w;
    w.modal.begin();
    EXPECT_EQ(QApplication::focusWidget(), w.overlay) << "the focus moves in";
    // The focus starts on the overlay itself, so the first Tab enters at first. The fourth step
    // wraps from last to first, and the fifth leaves the focus on field, where the backward walk
    // starts.
    const QWidget* forward[] = {w.first, w.field, w.last, w.first, w.field};
    for (const QWidget* expected : forward) {
        w.type(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
    // From field, back to first, then round the front end to last.
    const QWidget* backward[] = {w.first, w.last, w.field, w.first};
    for (const QWidget* expected : backward) {
        w.type(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
    w.modal.end();
    EXPECT_EQ(QApplication::focusWidget(), w.beneath) << "the focus goes back";
}

TEST(ModalFocus, EscapeFromAnyPartClosesAndKeysSentBeneathGoToTheOverlay)
{
    Window w;
    w.modal.begin();
    for (QWidget* part : {static_cast<QWidget*>(w.first), static_cast<QWidget*>(w.field), w.overlay}) {
        // The overlay itself comes last in the list, since it holds the focus right after begin()
        // and must answer Escape too.
        part->setFocus(Qt::TabFocusReason);
        w.type(Qt::Key_Escape);
    }
    EXPECT_EQ(w.escapes, 3);

    // These keys go straight to beneath, past the focus. Space would normally click a QPushButton,
    // so a count of 0 shows that it was diverted, and Escape raises the count from 3 to 4.
    QTest::keyClick(w.beneath, Qt::Key_Space);
    QTest::keyClick(w.beneath, Qt::Key_Escape);
    platform::mainQueue().drain();
    EXPECT_EQ(w.pressedBeneath, 0) << "Space sent beneath presses nothing there";
    EXPECT_EQ(w.escapes, 4) << "Escape sent beneath closes the overlay";
    EXPECT_TRUE(w.modal.isInside(QApplication::focusWidget()));
    w.modal.end();
}

TEST(ModalFocus, AWidgetBeneathThatTakesTheFocusGetsItBackOnlyWhenTheOverlayCloses)
{
    Window w;
    w.modal.begin();
    w.other->setFocus(Qt::OtherFocusReason); // say, the grid once its photos have loaded
    // Both the main queue and Qt's own events are run, so a focus change put off to either has
    // happened before the check.
    platform::mainQueue().drain();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.modal.isInside(QApplication::focusWidget())) << "the overlay keeps the focus";
    w.modal.end();
    EXPECT_EQ(QApplication::focusWidget(), w.other) << "and hands it to the widget that asked";
}

TEST(ModalFocus, AnOverlayOverAnotherHoldsTheKeysUntilItClosesThenTheOneBelowDoes)
{
    Window w;
    w.modal.begin();
    w.field->setFocus(Qt::TabFocusReason);
    // The popover is a child of the window, not of the overlay, so its button lies outside the
    // parts that w.modal walks.
    auto* popover = new QWidget(&w.window);
    auto* choice = new QPushButton(QStringLiteral("Choice"), popover);
    popover->setGeometry(0, 0, 100, 40);
    choice->setGeometry(0, 0, 100, 40);
    popover->show();
    int popoverEscapes = 0;
    {
        // The inner scope destroys the upper ModalFocus before the lower one is tested again.
        ModalFocus above(*popover, [&] { ++popoverEscapes; });
        above.begin();
        // With a single part, going round means landing on it again, so every one of the three
        // Tabs must find choice.
        for (int step = 0; step < 3; ++step) {
            w.type(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), choice);
        }
        w.type(Qt::Key_Escape);
        EXPECT_EQ(popoverEscapes, 1);
        EXPECT_EQ(w.escapes, 0);
        above.end();
    }
    EXPECT_EQ(QApplication::focusWidget(), w.field) << "back to the part of the overlay below";
    w.type(Qt::Key_Escape);
    EXPECT_EQ(w.escapes, 1);
    w.modal.end();
}

TEST(ModalFocus, TabDoesNothingInAnOverlayWithoutParts)
{
    Window w;
    // Without a focus policy the parts are out of Tab's reach, which leaves the overlay itself as
    // the one place for the focus. It must stay there in both directions and not slip out to
    // beneath or other.
    for (QWidget* part : {static_cast<QWidget*>(w.first), static_cast<QWidget*>(w.field), static_cast<QWidget*>(w.last)})
        part->setFocusPolicy(Qt::NoFocus);
    w.modal.begin();
    w.type(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.overlay);
    w.type(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.overlay);
    w.modal.end();
    EXPECT_EQ(QApplication::focusWidget(), w.beneath);
}

} // namespace
} // namespace controls

// Hold to compare: every press ends with the original put away, however the press goes.
#include "editor/EditorStatus.h"
#include "editor_views/ShowOriginalButton.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using editor_views::ShowOriginalButton;

// A shown window with the button inside it. The status is declared before the window and so is
// destroyed after it: the button, a child of the window, can still end its hold on a living
// status.
struct HeldButton {
    HeldButton()
    {
        window->resize(200, 100);
        button = new ShowOriginalButton(&status, window.get());
        button->move(10, 10);
        // The window has to be visible, because Qt sends no hide event to a widget that was not
        // shown.
        window->show();
    }

    editor::EditorStatus status;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ShowOriginalButton* button = nullptr;
};

TEST(HoldToCompare, APressShowsTheOriginalAndTheReleasePutsItAway)
{
    HeldButton held;
    int clicks = 0;
    // A release outside a button normally sends no click, so the counter guards against the button
    // adding one itself.
    QObject::connect(held.button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mousePress(held.button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(held.status.showOriginal());
    EXPECT_FALSE(held.button->isDown()) << "no highlight while held";
    // The release may come far from the button: it still ends the hold.
    QTest::mouseRelease(held.button, Qt::LeftButton, {}, QPoint(150, 80));
    EXPECT_FALSE(held.status.showOriginal());
    EXPECT_EQ(clicks, 0) << "the button sends no click of its own";
}

TEST(HoldToCompare, TheHoldEndsWhenItsButtonGoesAwayWithoutARelease)
{
    // One way of losing the button in mid-press, applied to a fresh fixture after the press.
    struct Case {
        const char* name;
        std::function<void(HeldButton&)> interrupt;
    };
    const Case cases[] = {
        {"hidden", [](HeldButton& h) { h.button->hide(); }},
        {"its window hidden", [](HeldButton& h) { h.window->hide(); }},
        {"disabled", [](HeldButton& h) { h.button->setEnabled(false); }},
        {"grab lost",
         [](HeldButton& h) {
             // The event is sent by hand because the test has no other widget or window that takes
             // the mouse grab away.
             QEvent ungrab(QEvent::UngrabMouse);
             QApplication::sendEvent(h.button, &ungrab);
         }},
        {"window deactivated",
         [](HeldButton& h) {
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(h.button, &deactivate);
         }},
        {"destroyed",
         [](HeldButton& h) {
             // Deleting the button also takes it out of its window's children, so the window does
             // not delete it a second time.
             delete h.button;
             h.button = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, since an interrupt can leave the button hidden, disabled or
        // gone.
        HeldButton held;
        QTest::mousePress(held.button, Qt::LeftButton, {}, QPoint(5, 5));
        // Without this check a press that never began a hold would pass the expectation after the
        // interrupt.
        ASSERT_TRUE(held.status.showOriginal());
        c.interrupt(held);
        EXPECT_FALSE(held.status.showOriginal()) << "the canvas must not keep showing the original";
    }
}

TEST(HoldToCompare, AButtonOutlivingItsStatusOnlyEndsTheHold)
{
    auto status = std::make_unique<editor::EditorStatus>();
    ShowOriginalButton button(status.get());
    // The hold is set directly, without a mouse press, so the button needs no window here.
    button.setHeld(true);
    EXPECT_TRUE(status->showOriginal());
    // The status goes first while the button is still held. Ending the hold must then update the
    // button's own state without reaching for the destroyed status.
    status.reset();
    button.setHeld(false);
    EXPECT_FALSE(button.isHeld());
}

} // namespace

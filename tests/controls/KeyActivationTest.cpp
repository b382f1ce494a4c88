// A control that holds the keys works by keys: Space, Return and Enter do what a click does on
// every kind of control, once however long the key is held, and leave alone what has keys of its
// own; in a sheet or dialog with a default button Return presses that button and Space the
// focused control; a popover a key opens takes the keys into its first stop and gives them back.
#include "controls/ChoiceRows.h"
#include "controls/DefaultButton.h"
#include "controls/FlatButton.h"
#include "controls/FlatPopover.h"
#include "controls/FlatSegmented.h"
#include "controls/KeyActivation.h"
#include "controls/KeyHome.h"
#include "controls/NeutralToggles.h"

#include "WidgetHarness.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace controls {
namespace {

using testing::VirtualTime;

/// One control holding the keys in a window of its own, and what its clicks changed.
struct Stand {
    Stand()
    {
        window.resize(300, 120);
        // A layout built with a widget as its parent installs itself there, so the window owns it
        // and no pointer needs keeping.
        new QVBoxLayout(&window);
    }
    /// Shows the window with `widget` (laid out in it unless it has a place already) holding the
    /// keys.
    void hold(QWidget* widget)
    {
        control = widget;
        // A segment or a part of a sheet already sits inside another widget, and adding it here
        // would pull it out of its place.
        if (!widget->parentWidget())
            window.layout()->addWidget(widget);
        window.show();
        // The window has to be active before the focus is set, or QApplication::focusWidget()
        // would not report the control.
        QApplication::setActiveWindow(&window);
        widget->setFocus(Qt::TabFocusReason);
    }

    QWidget window;
    QWidget* control = nullptr;
    int clicks = 0;
    /// What the user sees the control hold, beside the clicks it took.
    std::function<QString()> state = [] { return QString(); };
};

/// The kinds of controls that take the keys.
struct Control {
    const char* name;
    std::function<void(Stand&)> make;
};

// Built once and shared by the tests. A maker creates a fresh control in the Stand it is given,
// connects its action to the click count and gives it the focus. The connected lambdas keep a
// reference to that Stand, so it has to live as long as the control.
const std::vector<Control>& controlKinds()
{
    static const std::vector<Control> kinds{
        {"a push button",
         [](Stand& s) {
             auto* button = new FlatButton(QStringLiteral("Done"), false, 12);
             QObject::connect(button, &QAbstractButton::clicked, [&s] { ++s.clicks; });
             s.hold(button);
         }},
        {"a check box",
         [](Stand& s) {
             auto* box = new NeutralCheckbox(QStringLiteral("RAW"));
             QObject::connect(box, &QAbstractButton::clicked, [&s] { ++s.clicks; });
             // The tick is recorded beside the count, so a key that reports a click without
             // changing the box is noticed.
             s.state = [box] { return box->isChecked() ? QStringLiteral("ticked") : QString(); };
             s.hold(box);
         }},
        {"a switch",
         [](Stand& s) {
             auto* toggle = new NeutralSwitch(QStringLiteral("Black & White"));
             QObject::connect(toggle, &QAbstractButton::clicked, [&s] { ++s.clicks; });
             s.state = [toggle] { return toggle->isChecked() ? QStringLiteral("on") : QString(); };
             s.hold(toggle);
         }},
        {"a row of a menu",
         [](Stand& s) {
             // This row takes its action through the constructor, so there is no signal to
             // connect.
             auto* row = new TickChoice(QStringLiteral("File Name"), [&s] { ++s.clicks; });
             s.hold(row);
         }},
        {"a segment",
         [](Stand& s) {
             auto* segments = new FlatSegmented({{1, {}, QStringLiteral("JPEG")}, {2, {}, QStringLiteral("PNG")}});
             // Selected before the signal is connected, so this first choice is not counted as a
             // click.
             segments->setSelection(1);
             QObject::connect(segments, &FlatSegmented::selectionChanged, [&s] { ++s.clicks; });
             s.state = [segments] { return segments->selection().toString(); };
             // The segments have the control as their parent, so hold() will not lay anything out,
             // and the whole control is added to the window here.
             s.window.layout()->addWidget(segments);
             // The second button is used because the first value is already selected: clicking it
             // changes the selection from 1 to 2 and so sends the signal that is counted.
             s.hold(segments->findChildren<QAbstractButton*>().at(1));
         }},
    };
    return kinds;
}

TEST(KeyActivation, SpaceReturnAndEnterClickEveryKindOfControlOnceAndChordsDoNot)
{
    // The last field says whether the key should act. Enter carries the keypad modifier, Shift
    // leaves Space working, and Control or Alt turns Return into a chord that must do nothing.
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool clicks;
    } const keys[] = {
        {Qt::Key_Space, Qt::NoModifier, true},        {Qt::Key_Return, Qt::NoModifier, true},
        {Qt::Key_Enter, Qt::KeypadModifier, true},    {Qt::Key_Space, Qt::ShiftModifier, true},
        {Qt::Key_Return, Qt::ControlModifier, false}, {Qt::Key_Return, Qt::AltModifier, false},
    };
    for (const Control& kind : controlKinds()) {
        for (const Key& key : keys) {
            SCOPED_TRACE(std::string(kind.name) + ", " + QKeySequence(key.key | key.modifiers).toString().toStdString());
            // The mouse click on this stand sets the standard that the key on a second, separate
            // stand is measured against. Two stands are needed because a toggle acted on twice
            // would be back where it began.
            Stand clicked;
            kind.make(clicked);
            QTest::mouseClick(clicked.control, Qt::LeftButton);
            ASSERT_EQ(clicked.clicks, 1) << "a click acts";

            Stand typed;
            kind.make(typed);
            // Kept for the chords, which must leave the state exactly as it was.
            const QString before = typed.state();
            QTest::keyClick(typed.control, key.key, key.modifiers);
            EXPECT_EQ(typed.clicks, key.clicks ? 1 : 0);
            EXPECT_EQ(typed.state(), key.clicks ? clicked.state() : before) << "as a click leaves it";
            EXPECT_EQ(QApplication::focusWidget(), typed.control) << "the keys stay on the control";
        }
    }
}

TEST(KeyActivation, AHeldKeyClicksOnceAndSpaceShowsTheButtonPressedUntilItsRelease)
{
    for (const Control& kind : controlKinds()) {
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
            SCOPED_TRACE(std::string(kind.name) + ", " + QKeySequence(key).toString().toStdString());
            Stand s;
            kind.make(s);
            QTest::keyPress(s.control, key);
            // A kind that is not a QAbstractButton has no down state to ask for, so it skips this
            // part and is judged by its final count alone.
            if (auto* button = qobject_cast<QAbstractButton*>(s.control); button && key == Qt::Key_Space) {
                EXPECT_TRUE(button->isDown()) << "pressed while Space is held";
                EXPECT_EQ(s.clicks, 0) << "the release clicks";
            }
            // The keyboard repeats a held key as presses (and, on X11, releases) marked as repeats.
            for (int repeat = 0; repeat < 3; ++repeat) {
                // The last argument marks the event as an automatic repeat. Such a release must
                // not end the press, or Space would click here and again at the real release.
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(s.control, &release);
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(s.control, &press);
            }
            QTest::keyRelease(s.control, key);
            // One real press, three pairs of repeats and one real release add up to a single
            // click.
            EXPECT_EQ(s.clicks, 1);
            if (auto* button = qobject_cast<QAbstractButton*>(s.control)) {
                EXPECT_FALSE(button->isDown());
            }
        }
    }
}

TEST(KeyActivation, WhatHasKeysOfItsOwnKeepsThem)
{
    // A text field keeps its Return.
    {
        // Each part of this test has a block of its own, so its window is gone before the next one
        // is activated.
        Stand s;
        auto* field = new QLineEdit;
        QObject::connect(field, &QLineEdit::returnPressed, [&s] { ++s.clicks; });
        s.hold(field);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(s.clicks, 1) << "the field's own Return";
        QTest::keyClick(field, Qt::Key_Space);
        EXPECT_EQ(field->text(), QStringLiteral(" ")) << "Space types";
    }
    // The window's home for the keys has keys of its own, even when it could be clicked.
    {
        Stand s;
        auto* row = new TickChoice(QStringLiteral("Home"), [&s] { ++s.clicks; });
        // Naming the row as the window's home has to come before the keys are sent, since it is
        // what stops them from clicking a row that would otherwise act.
        setKeyHome(s.window, [row] { return row; });
        s.hold(row);
        QTest::keyClick(row, Qt::Key_Space);
        QTest::keyClick(row, Qt::Key_Return);
        EXPECT_EQ(s.clicks, 0);
        // Asks the rule directly as well, so that the zero above cannot be explained by the keys
        // not having arrived.
        EXPECT_FALSE(clicksByKey(*row, Qt::Key_Space, Qt::NoModifier));
    }
    // A dialog's default push button clicks itself on Return, once.
    {
        QDialog dialog;
        auto* column = new QVBoxLayout(&dialog);
        auto* ok = new QPushButton(QStringLiteral("OK"));
        ok->setCheckable(true); // each click shows
        column->addWidget(ok);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ok->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ok, Qt::Key_Return);
        // The button starts unchecked, so one click leaves it checked, while a second click from
        // another handler would uncheck it again.
        EXPECT_TRUE(ok->isChecked()) << "clicked once, not twice";
    }
    // A disabled control has no click to give.
    {
        Stand s;
        auto* button = new FlatButton(QStringLiteral("Clear All"), false, 12);
        QObject::connect(button, &QAbstractButton::clicked, [&s] { ++s.clicks; });
        s.hold(button);
        button->setEnabled(false);
        // Called directly instead of sending a key, because Qt takes the focus away from a widget
        // that is disabled.
        EXPECT_FALSE(clickByKey(*button));
        EXPECT_EQ(s.clicks, 0);
    }
}

/// A sheet with a default button, as the export sheet is: a segmented choice, a check box, a
/// button of its own, a text field, Cancel and the default, each counting what it was made to do.
struct Sheet {
    Sheet()
    {
        auto* column = new QVBoxLayout(&sheet);
        segments = new FlatSegmented({{1, {}, QStringLiteral("JPEG")}, {2, {}, QStringLiteral("HEIC")}});
        // Chosen before the signals are connected, so the record of actions starts out empty.
        segments->setSelection(1);
        box = new NeutralCheckbox(QStringLiteral("Include camera info"));
        choose = new FlatButton(QStringLiteral("Choose…"), false, 12);
        field = new QLineEdit;
        cancel = new FlatButton(QStringLiteral("Cancel"), false, 12);
        confirm = new FlatButton(QStringLiteral("Export"), true, 12);
        for (QWidget* part : std::initializer_list<QWidget*>{segments, box, choose, field, cancel, confirm})
            column->addWidget(part);
        QObject::connect(choose, &QAbstractButton::clicked, [this] { done += "choose "; });
        QObject::connect(cancel, &QAbstractButton::clicked, [this] { done += "cancel "; });
        QObject::connect(confirm, &QAbstractButton::clicked, [this] { done += "export "; });
        QObject::connect(field, &QLineEdit::returnPressed, [this] { done += "field "; });
        QObject::connect(segments, &FlatSegmented::selectionChanged, [this] { done += "segment "; });
        QObject::connect(box, &QAbstractButton::clicked, [this] { done += "box "; });
        // Marks the button as the sheet's default, which is what makes Return go to it from the
        // other controls.
        setDefaultButton(sheet, confirm);
        stand.window.layout()->addWidget(&sheet);
    }
    // Finds the widget for a name used in the table. "default" matches none of the comparisons and
    // falls through to the confirm button, and so would a misspelt name.
    QWidget* part(const std::string& name) const
    {
        if (name == "segment")
            return segments->findChildren<QAbstractButton*>().at(1);
        if (name == "box")
            return box;
        if (name == "choose")
            return choose;
        if (name == "field")
            return field;
        return confirm;
    }

    // Declared before the sheet, so the sheet is destroyed first and leaves the window's list of
    // children. In the opposite order the window would delete the sheet, which is a member and not
    // on the heap.
    Stand stand;
    QWidget sheet;
    FlatSegmented* segments;
    NeutralCheckbox* box;
    FlatButton* choose;
    QLineEdit* field;
    FlatButton* cancel;
    FlatButton* confirm;
    // Grows by one word and a space for each action, so it records which controls acted, in what
    // order and how often. Two presses of the default would read "export export " and fail the
    // comparison.
    std::string done;
};

TEST(KeyActivation, InASheetWithADefaultButtonReturnPressesItAndSpaceTheFocusedControl)
{
    struct Row {
        const char* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool defaultEnabled;
        const char* done;
    } const rows[] = {
        {"segment", Qt::Key_Return, Qt::NoModifier, true, "export "},
        {"segment", Qt::Key_Enter, Qt::KeypadModifier, true, "export "},
        {"segment", Qt::Key_Space, Qt::NoModifier, true, "segment "},
        {"box", Qt::Key_Return, Qt::NoModifier, true, "export "},
        {"box", Qt::Key_Space, Qt::NoModifier, true, "box "},
        {"choose", Qt::Key_Return, Qt::NoModifier, true, "export "},
        {"choose", Qt::Key_Space, Qt::NoModifier, true, "choose "},
        {"default", Qt::Key_Return, Qt::NoModifier, true, "export "},
        {"default", Qt::Key_Space, Qt::NoModifier, true, "export "},
        // A text field keeps its own Return; a chord is the menus'.
        {"field", Qt::Key_Return, Qt::NoModifier, true, "field "},
        {"choose", Qt::Key_Return, Qt::ControlModifier, true, ""},
        // A default that cannot act now (an export running) takes Return and does nothing.
        {"choose", Qt::Key_Return, Qt::NoModifier, false, ""},
        {"choose", Qt::Key_Space, Qt::NoModifier, false, "choose "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.focus) + ", " + QKeySequence(row.key | row.modifiers).toString().toStdString()
                     + (row.defaultEnabled ? "" : ", the default disabled"));
        // A new sheet for each row, so neither the record nor a changed selection carries over.
        Sheet s;
        s.confirm->setEnabled(row.defaultEnabled);
        QWidget* focus = s.part(row.focus);
        // The part has a parent already, so this just shows the window, makes it active and gives
        // the part the focus.
        s.stand.hold(focus);
        QTest::keyClick(focus, row.key, row.modifiers);
        // An empty expectation means nothing may act at all. With the default disabled, Return on
        // "choose" must press neither the default nor the focused button.
        EXPECT_EQ(s.done, row.done);
        EXPECT_EQ(QApplication::focusWidget(), focus) << "the keys stay where they were";
    }
}

TEST(KeyActivation, InAnAlertReturnPressesItsDefaultButtonWhereverTheKeysAre)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Vellomarine"), QStringLiteral("Move to the Trash?"));
        QPushButton* move = box.addButton(QStringLiteral("Move to Trash"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(move);
        // Shown with show() rather than exec(), which would block until the box was answered.
        box.show();
        QApplication::setActiveWindow(&box);
        // Moves the keys off the default button; otherwise Return would give the same answer
        // whether it pressed the default or the focused button.
        cancel->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), cancel);
        QTest::keyClick(cancel, key);
        // The cast gives both branches of the conditional a common pointer type. Return has to
        // report the move button even though Cancel holds the focus.
        EXPECT_EQ(box.clickedButton(), key == Qt::Key_Return ? static_cast<QAbstractButton*>(move) : cancel)
            << "Return the default, Space the button holding the keys";
    }
}

TEST(KeyActivation, APopoverAKeyOpensTakesTheKeysIntoItsFirstStopAndGivesThemBack)
{
    VirtualTime time;
    Stand s;
    auto* opener = new FlatButton(QStringLiteral("Filter"), false, 12);
    // Larger than the usual stand, so the popover has space inside the window.
    s.window.resize(400, 300);
    auto* popover = new FlatPopover(&s.window);
    QWidget* first = nullptr;
    // The same handler runs for the key and for the mouse click, so the difference in focus
    // checked below does not come from this code. It builds new content on each opening and points
    // `first` at the new button.
    QObject::connect(opener, &QAbstractButton::clicked, [&] {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // A label takes no focus by default, so the first stop is the button after it and not
        // simply the first child.
        column->addWidget(new QLabel(QStringLiteral("Choose")));
        first = new FlatButton(QStringLiteral("First"), false, 12);
        column->addWidget(first);
        column->addWidget(new FlatButton(QStringLiteral("Second"), false, 12));
        popover->setContent(content);
        popover->showAt(opener);
    });
    s.hold(opener);

    QTest::keyClick(opener, Qt::Key_Space);
    // The popover opens and closes with animation, so the clock moves on before its state and the
    // focus are read.
    time.advance(0.3);
    ASSERT_TRUE(popover->isShown());
    EXPECT_EQ(QApplication::focusWidget(), first) << "a key opened it: the keys go on into it";
    QTest::keyClick(first, Qt::Key_Escape);
    time.advance(0.3);
    EXPECT_FALSE(popover->isShown());
    // The way back matters as much as the way in: without it the user of the keyboard would lose
    // their place in the window.
    EXPECT_EQ(QApplication::focusWidget(), opener) << "and come back to the button";

    // Opened again from the same button, this time with the mouse, so the two ways of opening can
    // be compared in one window.
    QTest::mouseClick(opener, Qt::LeftButton);
    time.advance(0.3);
    ASSERT_TRUE(popover->isShown());
    // The content as a whole holds the keys here, so Escape still reaches the popover although no
    // button inside shows a ring.
    EXPECT_EQ(QApplication::focusWidget(), popover->content()) << "a click leaves no stop ringed";
    QTest::keyClick(popover->content(), Qt::Key_Escape);
    time.advance(0.3);
    EXPECT_FALSE(popover->isShown());
}

} // namespace
} // namespace controls

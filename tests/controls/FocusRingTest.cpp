// Controls reached with Tab show the focus ring in the focus colour, clear of their text; once
// the focus moves on, they show none. On a large canvas the ring comes and goes along its edge,
// leaving its middle undrawn, and the window then shows exactly what its widgets paint.
#include "controls/AppearanceStyle.h"
#include "controls/ExportButton.h"
#include "controls/FlatButton.h"
#include "controls/FlatSegmented.h"
#include "controls/FocusRing.h"
#include "controls/NeutralToggles.h"
#include "controls/TouchButton.h"

#include "WidgetHarness.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace controls {
namespace {

TEST(FocusRing, EveryTabbableControlRingsItselfWhileTabHasBroughtTheFocus)
{
    // Each control is made afresh by its case, because the layout hands it to a window that lives
    // for one round of the loop.
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
    } const cases[] = {
        {"touch button", [] { return new TouchButton(QStringLiteral("Reset"), QStringLiteral("arrow.uturn.backward")); }},
        {"flat button", [] { return new FlatButton(QStringLiteral("Export"), true); }},
        {"quiet toolbar button", [] { return new ToolbarQuietButton({}, QStringLiteral("xmark")); }},
        {"switch", [] { return new NeutralSwitch(QStringLiteral("Black & White")); }},
        {"checkbox", [] { return new NeutralCheckbox(QStringLiteral("Keep metadata")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* before = new QLineEdit; // where the focus starts
        QWidget* control = c.make();
        row->addWidget(before);
        row->addWidget(control);
        window.show();
        // Qt reports a focus widget for the active window alone, so without this the focus checks
        // below would not see the control.
        QApplication::setActiveWindow(&window);
        before->setFocus(Qt::OtherFocusReason);
        // The picture without focus is the baseline twice: the ringed picture must differ from it,
        // and the one taken after the focus has left must equal it again.
        const QImage bare = control->grab().toImage();

        QTest::keyClick(before, Qt::Key_Tab);
        // An assertion, since comparing pictures would mean nothing if Tab had stopped at another
        // widget.
        ASSERT_EQ(QApplication::focusWidget(), control) << "Tab reaches the control";
        const QImage ringed = control->grab().toImage();
        EXPECT_NE(ringed, bare) << "the ring shows";
        // The focus colour, or the colour that stands out from the fill the ring lies on.
        const auto* shaped = dynamic_cast<const FocusShaped*>(control);
        // A control that is not FocusShaped gives a null pointer here, and the invalid QColor then
        // stands for no fill beneath the ring.
        const QRgb ring = focusRingColorOn(control->palette(), shaped ? shaped->focusRingFill() : QColor()).rgb();
        bool ringColour = false;
        for (int y = 0; y < ringed.height() && !ringColour; ++y) {
            // The mask drops the alpha byte, so just red, green and blue have to match. One
            // matching pixel is enough, and both loops end at it.
            for (int x = 0; x < ringed.width() && !ringColour; ++x)
                ringColour = (ringed.pixel(x, y) & 0xffffff) == (ring & 0xffffff);
        }
        EXPECT_TRUE(ringColour) << "in the ring's colour";

        // A click elsewhere takes the focus on: no ring stays behind.
        QTest::mouseClick(before, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), before);
        EXPECT_EQ(control->grab().toImage(), bare);
    }
}

TEST(FocusRing, ARingStandsOutFromWhatItLiesOnByThreeToOneOnFillsAndOffThemInBothAppearances)
{
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
    } const cases[] = {
        {"a switch turned on", [] { auto* on = new NeutralSwitch(QStringLiteral("Black & White")); on->setChecked(true); return on; }},
        {"a switch turned off", [] { return new NeutralSwitch(QStringLiteral("Black & White")); }},
        {"a ticked box", [] { auto* on = new NeutralCheckbox(QStringLiteral("Keep metadata")); on->setChecked(true); return on; }},
        {"an empty box", [] { return new NeutralCheckbox(QStringLiteral("Keep metadata")); }},
        {"a prominent button", [] { return new FlatButton(QStringLiteral("Continue"), true); }},
        {"the export button", [] { return new ExportButton(QStringLiteral("Export")); }},
    };
    // Each control is tried in both appearances, because the colours of the ring and of what it
    // lies on depend on the palette.
    for (const bool dark : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (dark ? ", dark" : ", light"));
            // Made inside the loop and before the widgets, so every combination has a clock of its
            // own from the start.
            testing::VirtualTime time;
            QWidget window;
            // Set on the window before the control joins it, so the control inherits the palette
            // through its parent.
            window.setPalette(dark ? darkPalette() : lightPalette());
            auto* row = new QHBoxLayout(&window);
            QWidget* control = c.make();
            row->addWidget(control);
            window.show();
            QApplication::setActiveWindow(&window);
            time.advance(1.0); // a toggle's fill settles
            control->setFocus(Qt::TabFocusReason);
            // Without a visible ring the contrast below would measure nothing of interest, so the
            // case stops here.
            ASSERT_TRUE(showsFocusRing(*control));
            EXPECT_GE(testing::sampledRingContrast(*control), kLeastRingContrast);
        }
    }
}

TEST(FocusRing, EveryKindOfControlRingsItselfClearOfItsText)
{
    // Cases that leave out the last field get the default, which returns the control itself. For a
    // segmented control the focus goes to one of its children, so those cases supply a function to
    // find it.
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        /// The part that takes the keys: the control, or one of its segments.
        std::function<QWidget*(QWidget&)> stop = [](QWidget& control) { return &control; };
    };
    // Binds the index now and looks the widget up later, when the control is known. It must be
    // called after the window is shown, as the segment's rectangle depends on the layout.
    const auto segment = [](int index) {
        return [index](QWidget& control) {
            // The cast is unchecked, so segment() may be paired only with a maker of
            // FlatSegmented, as the table does with appearance.
            auto& segmented = static_cast<FlatSegmented&>(control);
            return segmented.childAt(segmented.segmentRect(index).center().toPoint());
        };
    };
    const auto appearance = [] {
        return new FlatSegmented({{0, {}, QStringLiteral("System")}, {1, {}, QStringLiteral("Light")},
                                  {2, {}, QStringLiteral("Dark")}});
    };
    const Case cases[] = {
        {"touch button with a title", [] { return new TouchButton(QStringLiteral("Fit")); }},
        {"touch button with a symbol and a title",
         [] { return new TouchButton(QStringLiteral("Reset"), QStringLiteral("arrow.uturn.backward")); }},
        {"flat button", [] { return new FlatButton(QStringLiteral("Add Folder"), false); }},
        {"prominent flat button", [] { return new FlatButton(QStringLiteral("Export"), true); }},
        {"quiet toolbar button with a title",
         [] { return new ToolbarQuietButton(QStringLiteral("Sort"), QStringLiteral("arrow.up.arrow.down")); }},
        {"export button", [] { return new ExportButton(QStringLiteral("Export 2 Photos"), QStringLiteral("bolt.fill")); }},
        {"switch", [] { return new NeutralSwitch(QStringLiteral("Black & White")); }},
        {"checkbox", [] { return new NeutralCheckbox(QStringLiteral("Keep metadata")); }},
        {"first segment", appearance, segment(0)},
        {"middle segment", appearance, segment(1)},
        {"last segment", appearance, segment(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        QWidget* control = c.make();
        row->addWidget(control);
        window.show();
        QApplication::setActiveWindow(&window);
        QWidget* stop = c.stop(*control);
        // childAt() returns null when no child lies at the point, which would show that the
        // segment was not found.
        ASSERT_NE(stop, nullptr);
        // With no text found, the check for crossings would pass without having compared anything.
        ASSERT_FALSE(testing::drawnTextRects(*stop).empty()) << "the control draws its text";
        stop->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(showsFocusRing(*stop));
        // The helper answers with a string, and an empty one means no crossing; anything else
        // appears in the failure message.
        EXPECT_EQ(testing::ringCrossesText(*stop), "");
    }
}

TEST(FocusRing, OnALargeCanvasTheRingComesAndGoesAlongItsEdgeAndLeavesNoTrace)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* small = new testing::DrawnRegion(nullptr, true); // where the focus starts
    small->setFixedSize(40, 30);
    auto* large = new testing::DrawnRegion(nullptr, true);
    // Large enough that the middle, 160 points from the nearest edge, lies far outside anything a
    // ring along the edge should touch.
    large->setFixedSize(480, 320);
    row->addWidget(small);
    row->addWidget(large);
    window.show();
    QApplication::setActiveWindow(&window);
    small->setFocus(Qt::OtherFocusReason);
    // Lets the first painting of the window finish, so that it is not taken for painting caused by
    // a change of focus.
    QCoreApplication::processEvents();

    // The moves depend on their order: the first leaves the focus on the large canvas, and the
    // second starts from there and returns it to the small one.
    const struct {
        const char* name;
        std::function<void()> move;
    } moves[] = {
        {"the ring comes with Tab", [&] { QTest::keyClick(small, Qt::Key_Tab); }},
        {"the ring goes with Shift+Tab", [&] { QTest::keyClick(large, Qt::Key_Backtab, Qt::ShiftModifier); }},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        // Emptied right before the move, so the region holds just what this change of focus causes
        // to be drawn.
        large->drawn = {};
        move.move();
        const QImage shown = testing::onScreen(window);
        // Copied after the screen is up to date but before grab() below, which paints the whole
        // window again and must not count as part of the move.
        const QRegion redrawn = large->drawn;
        // An empty region would also pass the check on the middle, so this makes sure that
        // something was drawn at all.
        EXPECT_FALSE(redrawn.isEmpty()) << "the edge is drawn again";
        EXPECT_FALSE(redrawn.contains(large->rect().center())) << "its middle is left as it was";
        // Compares what partial redrawing left on screen with a complete fresh painting. A piece
        // of the ring left behind, or one not drawn, makes the two differ.
        EXPECT_EQ(shown, window.grab().toImage().convertToFormat(QImage::Format_RGB32))
            << "the window shows the ring where it is and none where it was";
    }
    EXPECT_EQ(QApplication::focusWidget(), small);
}

} // namespace
} // namespace controls

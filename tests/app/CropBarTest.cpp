// Crop mode's toolbar in the real main window: entering crop mode shows it over the canvas; its
// aspect menu reshapes the crop, the orientation toggle turns it, the straighten slider and its
// value move the straighten, Reset clears, Cancel and Escape restore the crop from before the
// session, Done and Return keep it; what the user kept is what the sidecar holds.
#include "HighlightPath.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "canvas/CanvasView.h"
#include "controls/AppearanceStyle.h"
#include "controls/ChoiceRows.h"
#include "controls/ExportButton.h"
#include "controls/FocusRing.h"
#include "controls/FlatButton.h"
#include "controls/PopoverPresenter.h"
#include "controls/QuietSlider.h"
#include "controls/WidgetHarness.h"
#include "core/CropGeometry.h"
#include "core/Sidecar.h"
#include "editor/CropOverlay.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/CropBar.h"
#include "editor_views/CropBarParts.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/EditorTools.h"
#include "editor_views/ToolIconButton.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_support::drainUntil;
using editor_views::CropBar;

// The photo's size in pixels. crop() and the tests hand it to cropRect(), so expected numbers
// follow from it: a full-height square is 4000 wide and, when centred, starts at x = (6000 − 4000)
// / 2 = 1000.
constexpr double kWidth = 6000;
constexpr double kHeight = 4000;

/// A 6000 × 4000 landscape: a sky gradient over a darker ground, with a sun and posts, so a
/// crop and a straighten show in a screenshot.
const QImage& widePhoto()
{
    // Painted on the first call only; later shells in the same process get the same image.
    static const QImage photo = [] {
        QImage image(int(kWidth), int(kHeight), QImage::Format_RGB32);
        QPainter painter(&image);
        // The gradient ends at 60 % of the height, y = 2400, exactly where the ground begins.
        QLinearGradient sky(0, 0, 0, kHeight * 0.6);
        sky.setColorAt(0, QColor(38, 92, 168));
        sky.setColorAt(1, QColor(238, 180, 120));
        painter.fillRect(QRectF(0, 0, kWidth, kHeight * 0.6), sky);
        painter.fillRect(QRectF(0, kHeight * 0.6, kWidth, kHeight * 0.4), QColor(52, 70, 44));
        painter.setBrush(QColor(255, 236, 170));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(kWidth * 0.7, kHeight * 0.42), 300, 300);
        painter.setBrush(QColor(24, 28, 30));
        // Left edges run from 600 to 600 + 5 × 900 = 5100, and each post spans y = 2000 to 3200,
        // so all six cross the horizon at 2400.
        for (int i = 0; i < 6; ++i)
            painter.drawRect(QRectF(600 + i * 900, kHeight * 0.5, 90, kHeight * 0.3));
        return image;
    }();
    return photo;
}

// Delivers the event straight to the widget and returns once it is handled. `held` is the state
// after the event: left for a press and for the moves of a drag, none for the release.
void sendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons held)
{
    // Qt's convention: no button causes a move, so the one held down is passed in `held` only.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

/// The program over one 6000 × 4000 photo, open in the editor, on virtual time.
struct CropShell {
    CropShell() : window({{"wide.jpg", widePhoto()}})
    {
        window.openInEditor(0);
        // The size stays at zero until the photo is loaded. Virtual time starts only after that
        // wait; from then on, fades and the autosave need advance().
        drainUntil([&] { return model().status().imageSize()[0] > 0; });
        time.emplace();
    }

    // Dereferenced without a null check, as is editorScreen() below, so both need the photo open
    // in the editor, which the constructor sees to.
    editor::EditorModel& model() { return *editor::LibraryEditor::modelOf(window.shell().library()); }
    editor_views::EditorScreen& screen() { return *window.root().editorScreen(); }
    CropBar& bar() { return screen().cropBar(); }
    const core::Adjustments& edit() { return model().adjust().value(); }
    // Worked out from the model's current recipe, so it also shows a crop chosen in a session that
    // is still going on, before Done or Cancel.
    core::Rect crop() { return core::cropRect(edit(), kWidth, kHeight); }
    std::filesystem::path photo() { return window.shell().library().visible().front().url; }

    /// A key as the user types it: to the focus widget, else the window.
    void press(Qt::Key key)
    {
        // With no focus widget the key goes to the window, so shortcuts such as C still arrive.
        // The drain afterwards runs work the key queued, so a caller can check the result at once.
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : &window.shell().window(), key);
        platform::mainQueue().drain();
    }

    /// The window active with the keys on the canvas, as a click on the photo leaves them.
    void keysToCanvas()
    {
        // Qt reports a focus widget only while a window of the program is active, so activation
        // has to come before the focus is set.
        window.shell().window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window.shell().window()));
        screen().canvasView().setFocus(Qt::MouseFocusReason);
        platform::mainQueue().drain();
    }

    /// Shift+Tab as the user types it.
    void backtab()
    {
        // Qt names Shift+Tab as a key of its own, Backtab. Unlike press() there is no fallback to
        // the window: something must hold the focus already.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        platform::mainQueue().drain();
    }

    /// Tab (or Shift+Tab) until `stop` holds the keys, ringed; false when it never does.
    bool tabTo(QWidget& stop, bool backwards = false)
    {
        // If `stop` already has the focus, no key is sent. The limit of 60 ends the walk when the
        // stop can't be reached, as with a disabled button.
        for (int step = 0; step < 60 && QApplication::focusWidget() != &stop; ++step)
            backwards ? backtab() : press(Qt::Key_Tab);
        return QApplication::focusWidget() == &stop && controls::showsFocusRing(stop);
    }

    void advance(double seconds) { time->advance(seconds); }

    // A failed ASSERT returns from this helper only, not from the test that called it. The same
    // holds for chooseAspect() and for the step functions of the session test.
    void enterCropMode()
    {
        press(Qt::Key_C);
        ASSERT_TRUE(model().status().cropping());
        advance(0.5); // the bar's fade-in
        ASSERT_TRUE(bar().isVisible());
    }

    // The result may be null when no menu came up, so callers assert on it before use.
    editor_views::AspectMenu* openAspectMenu()
    {
        QTest::mouseClick(&bar().aspectButton(), Qt::LeftButton);
        platform::mainQueue().drain();
        advance(0.2); // the popover's fade-in
        return bar().aspectMenu();
    }

    // `title` has to match the row's text exactly, spaces included: "16 : 9", not "16:9".
    void chooseAspect(const QString& title)
    {
        editor_views::AspectMenu* menu = openAspectMenu();
        ASSERT_NE(menu, nullptr);
        controls::TickChoice* row = menu->row(title);
        ASSERT_NE(row, nullptr) << title.toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
        advance(0.3); // the menu closes after showing the new tick
    }

    /// The photo's recipe as the sidecar on disk holds it, once the autosave wrote it.
    std::optional<core::Adjustments> storedEdit()
    {
        // The autosave waits on virtual time, so without this step nothing would be written and
        // the wait below would run out.
        advance(1.0); // the autosave
        std::optional<core::Adjustments> stored;
        drainUntil([&] {
            // Read afresh on each try, since the folder may have no sidecar yet, or none for this
            // photo. The first recipe found is taken whatever it holds; sidecarHoldsTheEdit() is
            // the one that waits for a particular edit.
            const auto folder = core::Sidecar().readFolder(window.photos());
            if (folder && folder->edits.contains(photo()))
                stored = folder->edits.at(photo());
            return stored.has_value();
        });
        return stored;
    }

    // Members are destroyed in reverse order, so virtual time ends before the window is torn down.
    // `time` is optional so that the constructor can open the photo before starting it.
    app_testing::ShellWindow window;
    std::optional<controls::testing::VirtualTime> time;
};

TEST(CropBar, AppearsInCropModeAndLeavesWithIt)
{
    CropShell s;
    EXPECT_FALSE(s.bar().isVisible());
    QTest::mouseClick(&s.screen().tools().cropButton(), Qt::LeftButton);
    s.advance(0.5);
    ASSERT_TRUE(s.model().status().cropping());
    EXPECT_TRUE(s.bar().isVisible());
    EXPECT_EQ(s.bar().aspectButton().text(), QStringLiteral("Original"));
    EXPECT_EQ(s.bar().doneButton().toolTip(), QString::fromUtf8(editor::CropOverlay::kDoneTooltip));
    EXPECT_FALSE(s.bar().resetButton().isEnabled()) << "no crop yet";
    const QRect bar = s.bar().geometry();
    // Both the rectangle's centre and the halved width are cut to whole pixels, hence the
    // tolerance of 1.
    EXPECT_NEAR(bar.center().x(), s.screen().canvasColumn().width() / 2, 1) << "centred over the canvas";
    EXPECT_EQ(bar.top(), qRound(editor_views::EditorScreen::kHeaderHeight + CropBar::kGapBelowHeader));

    // The crop button again keeps the crop and ends crop mode; the bar fades out.
    QTest::mouseClick(&s.screen().tools().cropButton(), Qt::LeftButton);
    // The bar stays visible while it fades, so the half second must pass before it counts as
    // hidden.
    s.advance(0.5);
    EXPECT_FALSE(s.model().status().cropping());
    EXPECT_FALSE(s.bar().isVisible());
}

TEST(CropBar, SquareOnASixByFourPhotoKeepsAFourThousandPixelSquare)
{
    CropShell s;
    s.enterCropMode();
    s.chooseAspect(QStringLiteral("Square"));
    EXPECT_EQ(s.bar().aspectButton().text(), QStringLiteral("Square"));
    ASSERT_NE(s.bar().aspectPopover(), nullptr);
    EXPECT_FALSE(s.bar().aspectPopover()->isPresented()) << "the menu closed after the choice";
    EXPECT_FALSE(s.bar().overlay().choosingRatio());
    EXPECT_TRUE(s.bar().resetButton().isEnabled());

    QTest::mouseClick(&s.bar().doneButton(), Qt::LeftButton);
    EXPECT_FALSE(s.model().status().cropping());
    const auto stored = s.storedEdit();
    ASSERT_TRUE(stored.has_value());
    // Computed from the recipe read back from disk, not from the model. The square keeps the full
    // height of 4000, which leaves 2000 of the width to trim, 1000 on each side.
    const core::Rect crop = core::cropRect(*stored, kWidth, kHeight);
    EXPECT_NEAR(crop.width, 4000, 1);
    EXPECT_NEAR(crop.height, 4000, 1);
    EXPECT_NEAR(crop.x, 1000, 1) << "centred where the whole-photo crop was";
    EXPECT_NEAR(crop.y, 0, 1);
}

TEST(CropBar, SixteenByNineIsKeptByReturnAndCancelOrEscapeRestoreIt)
{
    CropShell s;
    s.enterCropMode();
    s.chooseAspect(QStringLiteral("16 : 9"));
    s.press(Qt::Key_Return);
    ASSERT_FALSE(s.model().status().cropping());
    // The crop that both rounds below must come back to. At full width its height is 6000 × 9 / 16
    // = 3375.
    const core::Rect wide = s.crop();
    EXPECT_NEAR(wide.width / wide.height, 16.0 / 9.0, 0.001);
    EXPECT_NEAR(wide.width, 6000, 1);

    struct Case {
        const char* name;
        // Ends the session without keeping it. It takes the shell as an argument because the table
        // holds only the way of leaving, not a window.
        std::function<void(CropShell&)> leave;
    };
    const Case cases[] = {
        {"Cancel", [](CropShell& shell) { QTest::mouseClick(&shell.bar().cancelButton(), Qt::LeftButton); }},
        {"Escape", [](CropShell& shell) { shell.press(Qt::Key_Escape); }},
    };
    // Each round starts from the kept 16 : 9 crop, so restoring means going back to that crop and
    // not to the whole photo. The second round also shows that a new session can start after a
    // cancelled one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.enterCropMode();
        s.chooseAspect(QStringLiteral("Square"));
        // Makes sure the square has taken hold; otherwise the checks after leaving would pass with
        // nothing to restore.
        ASSERT_NEAR(s.crop().width, s.crop().height, 1);
        c.leave(s);
        EXPECT_FALSE(s.model().status().cropping());
        EXPECT_NEAR(s.crop().x, wide.x, 0.5);
        EXPECT_NEAR(s.crop().y, wide.y, 0.5);
        EXPECT_NEAR(s.crop().width, wide.width, 0.5);
        EXPECT_NEAR(s.crop().height, wide.height, 0.5);
    }
    const auto stored = s.storedEdit();
    ASSERT_TRUE(stored.has_value());
    // The height tells the two crops apart on disk: 3375 for the kept 16 : 9, 4000 for an
    // abandoned square.
    EXPECT_NEAR(core::cropRect(*stored, kWidth, kHeight).height, wide.height, 1);
}

TEST(CropBar, ResetClearsTheCropAndStraightenAndIsDisabledWithoutThem)
{
    CropShell s;
    s.enterCropMode();
    s.chooseAspect(QStringLiteral("4 : 5"));
    // The orientation toggle turns the 5 : 4 crop upright.
    QTest::mouseClick(&s.bar().orientationButton(), Qt::LeftButton);
    EXPECT_EQ(s.bar().orientationButton().toolTip(), QStringLiteral("Portrait (click for landscape)"));
    // Upright is 4 / 5 = 0.8; before the toggle the same aspect lay on its side at 5 / 4 = 1.25.
    EXPECT_NEAR(s.crop().width / s.crop().height, 0.8, 0.001);
    ASSERT_TRUE(s.bar().resetButton().isEnabled());

    QTest::mouseClick(&s.bar().resetButton(), Qt::LeftButton);
    // The four values are fractions cut from each edge, so zero in all of them is the whole photo.
    // They are compared exactly because Reset must leave no remainder.
    EXPECT_EQ(s.edit().cropLeft, 0);
    EXPECT_EQ(s.edit().cropRight, 0);
    EXPECT_EQ(s.edit().cropTop, 0);
    EXPECT_EQ(s.edit().cropBottom, 0);
    EXPECT_EQ(s.edit().straighten, 0);
    EXPECT_FALSE(s.bar().resetButton().isEnabled());
    EXPECT_EQ(s.bar().aspectButton().text(), QStringLiteral("Original"));
    EXPECT_TRUE(s.model().status().cropping()) << "Reset stays in crop mode";
}

TEST(CropBar, TheStraightenSliderMovesTheRecipeAndADoubleClickOnItsValueResetsIt)
{
    CropShell s;
    s.enterCropMode();
    controls::QuietSlider& slider = s.bar().straightenSlider();
    // Taken once, before the press: the knob moves along with the drag, so later positions are all
    // measured from where it started.
    const QPointF knob = slider.knobCenter();
    sendMouse(slider, QEvent::MouseButtonPress, knob, Qt::LeftButton);
    sendMouse(slider, QEvent::MouseMove, knob + QPointF(10, 0), Qt::LeftButton);
    sendMouse(slider, QEvent::MouseMove, knob + QPointF(20, 0), Qt::LeftButton);
    // Has to be checked between the last move and the release, as the state holds only while the
    // knob is dragged.
    EXPECT_TRUE(s.model().crop().rotating()) << "the finer grid shows while the slider moves";
    sendMouse(slider, QEvent::MouseButtonRelease, knob + QPointF(20, 0), Qt::NoButton);
    EXPECT_FALSE(s.model().crop().rotating());

    const double straighten = s.edit().straighten;
    // By the scale in dragStraightenTo(), 90° over the track, 20 pixels give 5° on a track of 360
    // pixels and 15° on one of 120. The wide range keeps the test from depending on the bar's
    // exact layout.
    EXPECT_GT(straighten, 5);
    EXPECT_LT(straighten, 15);
    // A drag ending at 9.47°, say, has to be stored as 9.5°.
    EXPECT_DOUBLE_EQ(straighten, std::round(straighten * 10) / 10) << "stored to a tenth of a degree";
    const QString text = s.bar().straightenValue().text();
    EXPECT_EQ(text, QString::asprintf("%+.1f°", straighten));
    // Checks the shape of the text apart from its value: a plus sign, digits, a point, one decimal
    // and the degree sign.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\+\\d+\\.\\d°$")).match(text).hasMatch()) << text.toStdString();
    EXPECT_GT(s.edit().cropLeft, 0) << "the crop shrinks to fit the turned photo";
    EXPECT_TRUE(s.bar().resetButton().isEnabled());

    // The double click goes to the value's label, not to the slider, so the slider's own value
    // below shows that it follows the recipe.
    QTest::mouseDClick(&s.bar().straightenValue(), Qt::LeftButton);
    EXPECT_EQ(s.edit().straighten, 0);
    EXPECT_EQ(s.bar().straightenValue().text(), QStringLiteral("+0.0°"));
    EXPECT_EQ(slider.value(), 0);
    EXPECT_EQ(s.edit().cropLeft, 0) << "untouched by hand, the crop grows back to the whole photo";
}

TEST(CropBar, AnAspectFurtherDownTheMenuGetsTheHighlightBySliding)
{
    CropShell s;
    s.enterCropMode();
    editor_views::AspectMenu* menu = s.openAspectMenu();
    ASSERT_NE(menu, nullptr);
    controls::TickChoice* from = nullptr;
    // The highlight starts from the row that is chosen when the menu opens, so that row is looked
    // up by its state and not by its title.
    for (auto* row : menu->findChildren<controls::TickChoice*>()) {
        if (row->isSelected())
            from = row;
    }
    ASSERT_NE(from, nullptr) << "the menu shows the crop's aspect chosen";
    controls::TickChoice* to = menu->row(QStringLiteral("16 : 9"));
    ASSERT_NE(to, nullptr);
    // The slide is meant to go down the menu, so the target must lie below the chosen row.
    ASSERT_LT(from->y(), to->y());
    auto* group = qobject_cast<controls::ChoiceGroup*>(to->parentWidget());
    ASSERT_NE(group, nullptr);
    // The click is passed as a function, so the helper decides when it happens, and it gets the
    // virtual time to move the slide along.
    app_testing::expectHighlightSlides(*group, *from, *to, [to] { QTest::mouseClick(to, Qt::LeftButton); }, *s.time);
}

TEST(CropBar, ItsControlsAreTheFirstTabStopsAfterTheCanvasOnlyInCropMode)
{
    CropShell s;
    QWidget& canvas = s.screen().canvasView();
    // Whether a whole round of Tab from the canvas stops in the bar.
    const auto tabStopsInTheBar = [&] {
        s.keysToCanvas();
        std::set<QWidget*> seen;
        bool inBar = false;
        // The round ends when a widget comes up a second time or nothing has the focus. The canvas
        // is not entered in `seen` at the start, so a full round runs one stop past it, to the
        // first stop again; 200 is only a bound.
        for (int step = 0; step < 200; ++step) {
            s.press(Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (!focus || !seen.insert(focus).second)
                break;
            inBar = inBar || s.bar().isAncestorOf(focus);
        }
        return inBar;
    };
    EXPECT_FALSE(tabStopsInTheBar()) << "out of crop mode";

    // The round above leaves the keys wherever it stopped. The order checked below counts from the
    // canvas, so they go back there first.
    s.keysToCanvas();
    s.enterCropMode();
    CropBar& bar = s.bar();
    ASSERT_FALSE(bar.resetButton().isEnabled()) << "nothing to reset yet: Tab passes it";
    const std::vector<QWidget*> stops{&bar.aspectButton(), &bar.orientationButton(), &bar.straightenSlider(),
                                      &bar.cancelButton(), &bar.doneButton()};
    for (QWidget* stop : stops) {
        s.press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), stop);
        EXPECT_TRUE(controls::showsFocusRing(*stop));
    }
    // Shift+Tab walks them back, and on out of the bar.
    for (auto stop = stops.rbegin() + 1; stop != stops.rend(); ++stop) {
        // The keys are on Done, the last stop, after the walk forward; the loop therefore starts
        // one before it, and the first Shift+Tab must land on Cancel.
        s.backtab();
        EXPECT_EQ(QApplication::focusWidget(), *stop);
    }
    s.backtab();
    EXPECT_FALSE(bar.isAncestorOf(QApplication::focusWidget()));
    s.press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &bar.aspectButton());

    // Return on Done keeps the crop; the keys leave the bar with crop mode, before it has faded.
    ASSERT_TRUE(s.tabTo(bar.doneButton()));
    s.press(Qt::Key_Return);
    // No time has been advanced since Return, so the checks from here on see the bar at the start
    // of its fade: still visible, yet no longer a Tab stop.
    EXPECT_FALSE(s.model().status().cropping());
    EXPECT_TRUE(bar.isVisible()) << "still fading out";
    EXPECT_EQ(QApplication::focusWidget(), &canvas);
    EXPECT_FALSE(tabStopsInTheBar()) << "while it fades out";
}

/// What a step of a crop session leaves that the user sees or keeps.
std::string cropSeen(CropShell& s)
{
    const core::Adjustments& edit = s.edit();
    // As one string, two sessions can be compared with a single check that prints every
    // difference. Four decimals of a fraction are 0.0001 × 6000 = 0.6 pixels of the width, so tiny
    // rounding differences don't count. The temporary UTF-8 text lives until the call ends, which
    // is long enough for its pointer.
    return QString::asprintf("cropping %d, crop %.4f %.4f %.4f %.4f, straighten %.1f, aspect %s, portrait %d",
                             int(s.model().status().cropping()), edit.cropLeft, edit.cropRight, edit.cropTop,
                             edit.cropBottom, edit.straighten, s.bar().aspectButton().text().toUtf8().constData(),
                             int(s.model().crop().portrait()))
        .toStdString();
}

/// Waits until the photo's sidecar on disk holds the crop and straighten the editor holds now;
/// false on a hang.
bool sidecarHoldsTheEdit(CropShell& s)
{
    s.advance(1.0); // the autosave
    // Compares exactly, so the numbers have to survive writing and reading unchanged. An older
    // recipe still on disk just means another try.
    return drainUntil([&] {
        const auto folder = core::Sidecar().readFolder(s.window.photos());
        if (!folder || !folder->edits.contains(s.photo()))
            return false;
        const core::Adjustments& stored = folder->edits.at(s.photo());
        const core::Adjustments& edit = s.edit();
        return stored.straighten == edit.straighten && stored.cropLeft == edit.cropLeft
               && stored.cropRight == edit.cropRight && stored.cropTop == edit.cropTop
               && stored.cropBottom == edit.cropBottom;
    });
}

/// Drags the straighten slider's knob from where it is to `angle`, as the pointer does.
void dragStraightenTo(CropShell& s, double angle)
{
    controls::QuietSlider& slider = s.bar().straightenSlider();
    const QPointF knob = slider.knobCenter();
    // The track covers 90°, so degrees become pixels by the share of its span. From 0 to 5° on a
    // track of 180 pixels is 10 pixels to the right; from 0 to −3° is 6 to the left.
    const QPointF to = knob + QPointF((angle - slider.value()) / 90 * slider.trackSpan(), 0);
    sendMouse(slider, QEvent::MouseButtonPress, knob, Qt::LeftButton);
    // Stops halfway first, so the slider sees a drag of several moves and not one jump.
    sendMouse(slider, QEvent::MouseMove, (knob + to) / 2, Qt::LeftButton);
    sendMouse(slider, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(slider, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// A whole crop session by the keys alone does what the same session by the pointer does, step
// by step: straighten, 16 : 9, the orientation turned, Reset, straighten again, kept.
TEST(CropBar, ASessionByTheKeysAloneEndsAsTheSameSessionByThePointer)
{
    // The angles the keys reach, for the pointer to drag to.
    std::vector<double> angles;
    // One step done in both ways. The whole keys session has to run before the pointer session,
    // because its slider steps fill `angles`, which the pointer's drags then read.
    struct Step {
        const char* name;
        std::function<void(CropShell&)> keys;
        std::function<void(CropShell&)> pointer;
    };
    const auto arrows = [&angles](Qt::Key key, int presses) {
        // `key` and `presses` are copied because they are gone once arrows() has returned;
        // `angles` is shared by reference and outlives the steps.
        return [&angles, key, presses](CropShell& s) {
            ASSERT_TRUE(s.tabTo(s.bar().straightenSlider()));
            for (int press = 0; press < presses; ++press)
                s.press(key);
            // Noted once per step, after the last press, so `angles` ends up with one entry for
            // Right and one for Left.
            angles.push_back(s.edit().straighten);
        };
    };
    // Index of the next angle to drag to. at() throws if the pointer session asks for more angles
    // than the keys session noted.
    std::size_t dragged = 0;
    const auto drag = [&angles, &dragged](CropShell& s) { dragStraightenTo(s, angles.at(dragged++)); };
    // Takes a function that finds the widget instead of the widget itself: the steps are built
    // before either shell exists, and each session has its own bar.
    const auto tabAndPress = [](QWidget& (*stop)(CropBar&), Qt::Key key) {
        return [stop, key](CropShell& s) {
            ASSERT_TRUE(s.tabTo(stop(s.bar())));
            s.press(key);
        };
    };
    const auto click = [](QWidget& (*stop)(CropBar&)) {
        return [stop](CropShell& s) { QTest::mouseClick(&stop(s.bar()), Qt::LeftButton); };
    };
    const Step steps[] = {
        {"C enters crop mode",
         [](CropShell& s) {
             s.keysToCanvas();
             s.press(Qt::Key_C);
         },
         [](CropShell& s) { QTest::mouseClick(&s.screen().tools().cropButton(), Qt::LeftButton); }},
        {"Right on the slider straightens", arrows(Qt::Key_Right, 5), drag},
        {"16 : 9 from the aspect menu",
         [](CropShell& s) {
             // Backwards, since the previous step left the keys on the slider, which comes after
             // the aspect button in the Tab order.
             ASSERT_TRUE(s.tabTo(s.bar().aspectButton(), true));
             s.press(Qt::Key_Down);
             s.advance(0.2);
             ASSERT_NE(s.bar().aspectMenu(), nullptr) << "Down opens the menu";
             for (int row = 0; row < 10; ++row) {
                 // Looked up again for every row, as Down moves the focus; each row passed on the
                 // way must show its ring too.
                 auto* focus = qobject_cast<controls::TickChoice*>(QApplication::focusWidget());
                 ASSERT_NE(focus, nullptr) << "the keys are on a row of the menu";
                 EXPECT_TRUE(controls::showsFocusRing(*focus)) << focus->title().toStdString();
                 if (focus->title() == QStringLiteral("16 : 9"))
                     break;
                 s.press(Qt::Key_Down);
             }
             s.press(Qt::Key_Return);
             s.advance(0.3);
             EXPECT_FALSE(s.bar().aspectPopover()->isPresented()) << "the menu closed after the choice";
             EXPECT_EQ(QApplication::focusWidget(), &s.bar().aspectButton()) << "the keys are back on the button";
         },
         [](CropShell& s) { s.chooseAspect(QStringLiteral("16 : 9")); }},
        {"the orientation turns", tabAndPress([](CropBar& b) -> QWidget& { return b.orientationButton(); }, Qt::Key_Space),
         click([](CropBar& b) -> QWidget& { return b.orientationButton(); })},
        {"Reset", tabAndPress([](CropBar& b) -> QWidget& { return b.resetButton(); }, Qt::Key_Return),
         click([](CropBar& b) -> QWidget& { return b.resetButton(); })},
        {"Left on the slider straightens the other way", arrows(Qt::Key_Left, 3), drag},
        {"kept by Return on the slider, by Done with the pointer",
         [](CropShell& s) {
             // This step sends no Tab and relies on the step before it having left the keys on the
             // slider, so the two must stay next to each other.
             ASSERT_EQ(QApplication::focusWidget(), &s.bar().straightenSlider());
             s.press(Qt::Key_Return);
         },
         click([](CropBar& b) -> QWidget& { return b.doneButton(); })},
    };

    std::vector<std::string> byKeys;
    {
        // Each session has its shell in a block of its own, so the first window and its virtual
        // time are gone before the second starts.
        CropShell s;
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string("by the keys: ") + step.name);
            step.keys(s);
            // An ASSERT in a step ends only that step; without this check the following steps
            // would run on from a wrong state.
            if (testing::Test::HasFatalFailure())
                return;
            s.advance(0.5);
            byKeys.push_back(cropSeen(s));
            // The first step has nothing before it to compare with. Without this check, a step
            // that did nothing in either session would still count as equal.
            if (byKeys.size() > 1) {
                EXPECT_NE(byKeys.back(), byKeys[byKeys.size() - 2]) << "the step changed something";
            }
        }
        EXPECT_TRUE(sidecarHoldsTheEdit(s));
    }
    std::vector<std::string> byPointer;
    {
        CropShell s;
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string("by the pointer: ") + step.name);
            step.pointer(s);
            s.advance(0.5);
            byPointer.push_back(cropSeen(s));
        }
        EXPECT_TRUE(sidecarHoldsTheEdit(s));
    }
    for (std::size_t step = 0; step < std::size(steps); ++step)
        EXPECT_EQ(byKeys.at(step), byPointer.at(step)) << steps[step].name;
    // Right must have moved the angle away from zero. Left starts from zero after Reset, so its
    // angle has to be negative.
    EXPECT_NE(angles.at(0), 0);
    EXPECT_LT(angles.at(1), 0);
}

// Space, Return and Down open the aspect menu with the keys on its first row; Up there stays,
// and Escape closes the menu only: the keys are back on the button, crop mode goes on.
TEST(CropBar, TheAspectMenuOpensByItsKeysAndEscapeGivesTheKeysBackToItsButton)
{
    CropShell s;
    s.keysToCanvas();
    s.enterCropMode();
    // Gives `before` a chosen aspect to lose: opening the menu, pressing Up and closing it with
    // Escape must all leave 3 : 2 in place.
    s.chooseAspect(QStringLiteral("3 : 2"));
    const std::string before = cropSeen(s);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Down}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        // The first round walks here from the canvas; in later rounds Escape has already given the
        // button the focus, so no Tab is sent.
        ASSERT_TRUE(s.tabTo(s.bar().aspectButton()));
        s.press(key);
        s.advance(0.2);
        ASSERT_NE(s.bar().aspectPopover(), nullptr);
        EXPECT_TRUE(s.bar().aspectPopover()->isPresented());
        auto* row = qobject_cast<controls::TickChoice*>(QApplication::focusWidget());
        ASSERT_NE(row, nullptr) << "the keys are in the menu";
        // The rows' titles are the aspects' raw values in the order of allAspects(), so a change
        // to either shows up here.
        const std::string_view first = editor::CropState::rawValue(editor::CropState::allAspects().front());
        EXPECT_EQ(row->title().toStdString(), first) << "on its first row";
        s.press(Qt::Key_Up);
        EXPECT_EQ(QApplication::focusWidget(), row) << "Up at the first row stays";
        // With the menu closed, Escape would abandon the crop session, so the menu has to take
        // this one for itself.
        s.press(Qt::Key_Escape);
        s.advance(0.2);
        EXPECT_FALSE(s.bar().aspectPopover()->isPresented());
        EXPECT_EQ(QApplication::focusWidget(), &s.bar().aspectButton());
        EXPECT_TRUE(s.model().status().cropping()) << "Escape in the menu leaves crop mode on";
        EXPECT_EQ(cropSeen(s), before);
    }
}

TEST(CropBar, ScreenshotsInLightAndDark)
{
    using controls::AppearanceMode;
    for (const auto mode : {AppearanceMode::light, AppearanceMode::dark}) {
        SCOPED_TRACE(mode == AppearanceMode::dark ? "dark" : "light");
        CropShell s;
        s.window.useAppearance(mode == AppearanceMode::dark);
        s.enterCropMode();
        s.chooseAspect(QStringLiteral("3 : 2"));
        // The photo shows in the crop layout: its sky is blue where the grey background was.
        QWidget& canvas = s.screen().canvasView();
        ASSERT_TRUE(drainUntil([&] {
            // Time has to move on with each try, or whatever waits on virtual time would never
            // finish while the picture is being polled.
            s.advance(0.05);
            // Grey has equal red and blue. The sky starts 168 − 38 = 130 bluer than red at the top
            // and turns redder on the way down, falling to the margin of 20 at about 44 % of its
            // height, so the point is taken a third of the way down the canvas.
            const QColor middle = canvas.grab().toImage().pixelColor(canvas.width() / 2, canvas.height() / 3);
            return middle.blue() > middle.red() + 20;
        }));
        const bool dark = mode == AppearanceMode::dark;
        EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(
            s.window.shell().window(), dark ? QStringLiteral("app-crop-bar-dark") : QStringLiteral("app-crop-bar"))));
        // The ring on each kind of control in the bar.
        s.keysToCanvas();
        const std::pair<QWidget*, const char*> stops[] = {{&s.bar().aspectButton(), "aspect"},
                                                          {&s.bar().orientationButton(), "orientation"},
                                                          {&s.bar().straightenSlider(), "straighten"},
                                                          {&s.bar().doneButton(), "done"}};
        for (const auto& [stop, name] : stops) {
            ASSERT_TRUE(s.tabTo(*stop)) << name;
            // The name is built from the stop and the appearance, for example
            // app-crop-bar-keys-aspect-dark, so no picture overwrites another.
            EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(
                s.bar(), QStringLiteral("app-crop-bar-keys-%1%2").arg(QLatin1String(name), dark ? "-dark" : ""))));
        }
        // Comes last because nothing in this round closes the menu again.
        ASSERT_NE(s.openAspectMenu(), nullptr);
        EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(
            s.window.shell().window(),
            dark ? QStringLiteral("app-crop-bar-menu-dark") : QStringLiteral("app-crop-bar-menu"))));
        s.window.useAppearance(false);
    }
}

} // namespace

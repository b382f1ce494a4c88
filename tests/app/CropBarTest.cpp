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

namespace {

using testing_support::drainUntil;
using editor_views::CropBar;

constexpr double kWidth = 6000;
constexpr double kHeight = 4000;

/// A 6000 × 4000 landscape: a sky gradient over a darker ground, with a sun and posts, so a
/// crop and a straighten show in a screenshot.
const QImage& widePhoto()
{
    static const QImage photo = [] {
        QImage image(int(kWidth), int(kHeight), QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, kHeight * 0.6);
        sky.setColorAt(0, QColor(38, 92, 168));
        sky.setColorAt(1, QColor(238, 180, 120));
        painter.fillRect(QRectF(0, 0, kWidth, kHeight * 0.6), sky);
        painter.fillRect(QRectF(0, kHeight * 0.6, kWidth, kHeight * 0.4), QColor(52, 70, 44));
        painter.setBrush(QColor(255, 236, 170));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(kWidth * 0.7, kHeight * 0.42), 300, 300);
        painter.setBrush(QColor(24, 28, 30));
        for (int i = 0; i < 6; ++i)
            painter.drawRect(QRectF(600 + i * 900, kHeight * 0.5, 90, kHeight * 0.3));
        return image;
    }();
    return photo;
}

void sendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

/// The program over one 6000 × 4000 photo, open in the editor, on virtual time.
struct CropShell {
    CropShell() : window({{"wide.jpg", widePhoto()}})
    {
        window.openInEditor(0);
        drainUntil([&] { return model().status().imageSize()[0] > 0; });
        time.emplace();
    }

    editor::EditorModel& model() { return *editor::LibraryEditor::modelOf(window.shell().library()); }
    editor_views::EditorScreen& screen() { return *window.root().editorScreen(); }
    CropBar& bar() { return screen().cropBar(); }
    const core::Adjustments& edit() { return model().adjust().value(); }
    core::Rect crop() { return core::cropRect(edit(), kWidth, kHeight); }
    std::filesystem::path photo() { return window.shell().library().visible().front().url; }

    /// A key as the user types it: to the focus widget, else the window.
    void press(Qt::Key key)
    {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : &window.shell().window(), key);
        platform::mainQueue().drain();
    }

    void advance(double seconds) { time->advance(seconds); }

    void enterCropMode()
    {
        press(Qt::Key_C);
        ASSERT_TRUE(model().status().cropping());
        advance(0.5); // the bar's fade-in
        ASSERT_TRUE(bar().isVisible());
    }

    editor_views::AspectMenu* openAspectMenu()
    {
        QTest::mouseClick(&bar().aspectButton(), Qt::LeftButton);
        platform::mainQueue().drain();
        advance(0.2); // the popover's fade-in
        return bar().aspectMenu();
    }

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
        advance(1.0); // the autosave
        std::optional<core::Adjustments> stored;
        drainUntil([&] {
            const auto folder = core::Sidecar().readFolder(window.photos());
            if (folder && folder->edits.contains(photo()))
                stored = folder->edits.at(photo());
            return stored.has_value();
        });
        return stored;
    }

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
    EXPECT_NEAR(bar.center().x(), s.screen().canvasColumn().width() / 2, 1) << "centred over the canvas";
    EXPECT_EQ(bar.top(), qRound(editor_views::EditorScreen::kHeaderHeight + CropBar::kGapBelowHeader));

    // The crop button again keeps the crop and ends crop mode; the bar fades out.
    QTest::mouseClick(&s.screen().tools().cropButton(), Qt::LeftButton);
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
    const core::Rect wide = s.crop();
    EXPECT_NEAR(wide.width / wide.height, 16.0 / 9.0, 0.001);
    EXPECT_NEAR(wide.width, 6000, 1);

    struct Case {
        const char* name;
        std::function<void(CropShell&)> leave;
    };
    const Case cases[] = {
        {"Cancel", [](CropShell& shell) { QTest::mouseClick(&shell.bar().cancelButton(), Qt::LeftButton); }},
        {"Escape", [](CropShell& shell) { shell.press(Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.enterCropMode();
        s.chooseAspect(QStringLiteral("Square"));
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
    EXPECT_NEAR(s.crop().width / s.crop().height, 0.8, 0.001);
    ASSERT_TRUE(s.bar().resetButton().isEnabled());

    QTest::mouseClick(&s.bar().resetButton(), Qt::LeftButton);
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
    const QPointF knob = slider.knobCenter();
    sendMouse(slider, QEvent::MouseButtonPress, knob, Qt::LeftButton);
    sendMouse(slider, QEvent::MouseMove, knob + QPointF(10, 0), Qt::LeftButton);
    sendMouse(slider, QEvent::MouseMove, knob + QPointF(20, 0), Qt::LeftButton);
    EXPECT_TRUE(s.model().crop().rotating()) << "the finer grid shows while the slider moves";
    sendMouse(slider, QEvent::MouseButtonRelease, knob + QPointF(20, 0), Qt::NoButton);
    EXPECT_FALSE(s.model().crop().rotating());

    const double straighten = s.edit().straighten;
    EXPECT_GT(straighten, 5);
    EXPECT_LT(straighten, 15);
    EXPECT_DOUBLE_EQ(straighten, std::round(straighten * 10) / 10) << "stored to a tenth of a degree";
    const QString text = s.bar().straightenValue().text();
    EXPECT_EQ(text, QString::asprintf("%+.1f°", straighten));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\+\\d+\\.\\d°$")).match(text).hasMatch()) << text.toStdString();
    EXPECT_GT(s.edit().cropLeft, 0) << "the crop shrinks to fit the turned photo";
    EXPECT_TRUE(s.bar().resetButton().isEnabled());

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
    for (auto* row : menu->findChildren<controls::TickChoice*>()) {
        if (row->isSelected())
            from = row;
    }
    ASSERT_NE(from, nullptr) << "the menu shows the crop's aspect chosen";
    controls::TickChoice* to = menu->row(QStringLiteral("16 : 9"));
    ASSERT_NE(to, nullptr);
    ASSERT_LT(from->y(), to->y());
    auto* group = qobject_cast<controls::ChoiceGroup*>(to->parentWidget());
    ASSERT_NE(group, nullptr);
    app_testing::expectHighlightSlides(*group, *from, *to, [to] { QTest::mouseClick(to, Qt::LeftButton); }, *s.time);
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
            s.advance(0.05);
            const QColor middle = canvas.grab().toImage().pixelColor(canvas.width() / 2, canvas.height() / 3);
            return middle.blue() > middle.red() + 20;
        }));
        const bool dark = mode == AppearanceMode::dark;
        EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(
            s.window.shell().window(), dark ? QStringLiteral("app-crop-bar-dark") : QStringLiteral("app-crop-bar"))));
        ASSERT_NE(s.openAspectMenu(), nullptr);
        EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(
            s.window.shell().window(),
            dark ? QStringLiteral("app-crop-bar-menu-dark") : QStringLiteral("app-crop-bar-menu"))));
        s.window.useAppearance(false);
    }
}

} // namespace

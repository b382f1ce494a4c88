// How three small things look and move in the real window: the sidebar's Favorites heart fills
// when its row is chosen, the editor's favourite button washes the same rounded square as the
// tool buttons beside it, and the eyedropper's loupe near the photo's top stays in view below
// the header band.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/Sidebar.h"
#include "app/SidebarRow.h"
#include "canvas/CanvasView.h"
#include "controls/AnimatedIcons.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/EditorTools.h"
#include "editor_views/ToolIconButton.h"
#include "editor_views/WhiteBalanceLoupe.h"
#include "library/LibrarySlice.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/ColumnRows.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using controls::testing::VirtualTime;

QString appearanceName(const char* name, bool dark)
{
    return QString::fromLatin1(name) + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
}

app::SidebarRow& favoritesRow(app_testing::ShellWindow& w)
{
    app::SidebarRow* row = w.root().sidebar().rows().at(2);
    EXPECT_EQ(row->title(), QStringLiteral("Favorites"));
    return *row;
}

TEST(Looks, AClickOnFavoritesFillsItsHeartWithASwellAndARingAndAnotherRowEmptiesIt)
{
    VirtualTime time;
    app_testing::ShellWindow w;
    ASSERT_TRUE(w.waitForGridPictures());
    app::SidebarRow& favorites = favoritesRow(w);
    const controls::FillingHeart* heart = favorites.heart();
    ASSERT_NE(heart, nullptr) << "the Favorites row draws a filling heart";
    EXPECT_EQ(w.root().sidebar().rows().at(0)->heart(), nullptr) << "the other rows keep their symbols";
    EXPECT_FALSE(heart->isOn());
    EXPECT_EQ(heart->fill(), 0.0);
    // Room around the symbol for the swell and the ring (1.9 times the symbol).
    EXPECT_GE(heart->width(), 1.9 * heart->iconRect().width());
    EXPECT_TRUE(QRectF(favorites.rect()).contains(heart->geometry()));

    QTest::mouseClick(&favorites, Qt::LeftButton);
    platform::mainQueue().drain();
    ASSERT_TRUE(favorites.isSelected());
    EXPECT_TRUE(heart->isOn());
    time.advance(0.12);
    EXPECT_GT(heart->fill(), 0.0);
    EXPECT_LT(heart->fill(), 1.0) << "filling from the bottom";
    EXPECT_GT(heart->popScale(), 1.0) << "swelling";
    EXPECT_GT(heart->burst(), 0.0);
    EXPECT_LT(heart->burst(), 1.0) << "the ring on its way out";
    time.advance(1.0);
    EXPECT_EQ(heart->fill(), 1.0);
    EXPECT_NEAR(heart->popScale(), 1.0, 1e-3);
    EXPECT_EQ(heart->burst(), 1.0) << "a finished ring draws nothing";
    // The empty scope's message stays quiet but readable in either appearance, switched while
    // it shows (it kept the light appearance's dark grey on the dark background).
    QLabel* message = nullptr;
    for (QLabel* label : w.shell().window().findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("No favorites yet")))
            message = label;
    ASSERT_NE(message, nullptr);
    for (const bool dark : {false, true}) {
        w.useAppearance(dark);
        time.advance(0.2);
        const int ink = message->palette().color(QPalette::WindowText).lightness();
        const int ground = message->window()->palette().color(QPalette::Window).lightness();
        EXPECT_GE(std::abs(ink - ground), 60) << (dark ? "dark" : "light") << ": text " << ink << " on " << ground;
        EXPECT_TRUE(controls::testing::hasContent(
            controls::testing::saveScreenshot(w.shell().window(), appearanceName("app-sidebar-favorites", dark))));
    }
    w.useAppearance(false);

    QTest::mouseClick(w.root().sidebar().rows().at(0), Qt::LeftButton);
    platform::mainQueue().drain();
    EXPECT_FALSE(heart->isOn());
    EXPECT_EQ(heart->burst(), 0.0) << "no ring when it empties";
    time.advance(0.1);
    EXPECT_GT(heart->fill(), 0.0);
    EXPECT_LT(heart->fill(), 1.0) << "draining";
    EXPECT_LT(heart->popScale(), 1.0) << "dipping";
    time.advance(1.0);
    EXPECT_EQ(heart->fill(), 0.0);

    // With reduce motion it fills at once, without a swell or a ring.
    w.settings().setBoolean(controls::kReduceMotionKey, true);
    QTest::mouseClick(&favorites, Qt::LeftButton);
    platform::mainQueue().drain();
    EXPECT_EQ(heart->fill(), 1.0);
    EXPECT_EQ(heart->popScale(), 1.0);
    EXPECT_EQ(heart->burst(), 0.0);
    w.settings().setBoolean(controls::kReduceMotionKey, false);
}

/// The editor of the shell's first photo, its size known, the sidebar slid away (the canvas
/// takes the window's width less the inspector's) and the photo drawn for that size.
editor_views::EditorScreen& openEditor(app_testing::ShellWindow& w, VirtualTime& time)
{
    w.openInEditor(0);
    editor::EditorModel& editor = *editor::LibraryEditor::modelOf(w.shell().library());
    EXPECT_TRUE(testing_support::drainUntil([&] { return editor.status().imageSize()[0] > 0; }));
    editor_views::EditorScreen& screen = *w.root().editorScreen();
    const int inspector = qRound(controls::points(editor_views::EditorScreen::kInspectorWidth));
    EXPECT_TRUE(testing_support::drainUntil([&] {
        time.advance(1.0 / 60);
        QCoreApplication::processEvents(); // the layouts follow the slide
        return screen.canvasColumn().width() + inspector >= w.shell().window().width();
    }));
    EXPECT_TRUE(w.waitForEditorPictures(time));
    return screen;
}

void sendEnter(QWidget& widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&widget, &enter);
}

void sendLeave(QWidget& widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
}

/// Points inside the wash along its four sides, clear of any glyph, and a corner point outside
/// its rounded corner.
struct WashProbes {
    explicit WashProbes(const QRectF& wash)
        : sides{QPointF(wash.left() + 1.5, wash.center().y()), QPointF(wash.right() - 1.5, wash.center().y()),
                QPointF(wash.center().x(), wash.top() + 1.5), QPointF(wash.center().x(), wash.bottom() - 1.5)},
          corner(wash.left() + 0.5, wash.top() + 0.5)
    {
    }
    QPointF sides[4];
    QPointF corner;
};

QColor pixelAt(const QImage& image, QPointF at)
{
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(int(at.x() * ratio), int(at.y() * ratio));
}

/// The button at rest, under the pointer and pressed (released off it, so nothing toggles).
struct WashPictures {
    QImage rest, hovered, pressed;
};

WashPictures washPictures(QAbstractButton& button, VirtualTime& time)
{
    WashPictures pictures;
    pictures.rest = button.grab().toImage();
    sendEnter(button);
    time.advance(0.3);
    pictures.hovered = button.grab().toImage();
    QTest::mousePress(&button, Qt::LeftButton);
    pictures.pressed = button.grab().toImage();
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(-40, -40));
    sendLeave(button);
    time.advance(0.3);
    return pictures;
}

TEST(Looks, TheFavouriteButtonsWashIsTheRoundedSquareOfTheToolsBesideIt)
{
    VirtualTime time;
    app_testing::ShellWindow w;
    editor_views::EditorTools& tools = openEditor(w, time).tools();
    editor_views::FavoriteButton& favorite = tools.favoriteButton();
    editor_views::ToolIconButton& crop = tools.cropButton();
    ASSERT_TRUE(crop.isEnabled());
    EXPECT_EQ(favorite.size(), crop.size());
    EXPECT_EQ(favorite.y(), crop.y());
    const QRectF wash = favorite.washRect();
    EXPECT_EQ(wash, editor_views::ToolIconButton::washRect(crop.size()));
    EXPECT_EQ(wash.size(), QSizeF(controls::points(27), controls::points(27))) << "a square, not a sliver";

    const WashPictures ours = washPictures(favorite, time);
    const WashPictures theirs = washPictures(crop, time);
    const WashProbes probes(wash);
    for (const QPointF& side : probes.sides) {
        SCOPED_TRACE(::testing::Message() << "at " << side.x() << ", " << side.y());
        EXPECT_NE(pixelAt(ours.hovered, side), pixelAt(ours.rest, side)) << "washed under the pointer";
        EXPECT_NE(pixelAt(ours.pressed, side), pixelAt(ours.hovered, side)) << "a stronger wash while pressed";
        EXPECT_EQ(pixelAt(ours.hovered, side), pixelAt(theirs.hovered, side)) << "as the crop button's";
        EXPECT_EQ(pixelAt(ours.pressed, side), pixelAt(theirs.pressed, side));
    }
    EXPECT_EQ(pixelAt(ours.hovered, probes.corner), pixelAt(ours.rest, probes.corner)) << "rounded corners";
    EXPECT_FALSE(w.shell().library().editorTools().value().isFavorite) << "a press released off it toggles nothing";

    for (const bool dark : {false, true}) {
        w.useAppearance(dark);
        sendEnter(favorite);
        time.advance(0.3);
        EXPECT_TRUE(controls::testing::hasContent(
            controls::testing::saveScreenshot(tools, appearanceName("app-favourite-wash", dark))));
        sendLeave(favorite);
    }
    w.useAppearance(false);
}

/// A portrait photo, so the fitted photo reaches from the header band to the photo bar; its
/// left half grey and its right half a warmer tone, so the loupe shows an edge.
testing_support::DngSpec portrait()
{
    testing_support::DngSpec spec{.width = 400, .height = 600};
    spec.scene = [](int x, int) {
        return x < 200 ? testing_support::SceneColour{0.18, 0.18, 0.18} : testing_support::SceneColour{0.4, 0.25, 0.12};
    };
    return spec;
}

void hover(QWidget& widget, QPointF at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

TEST(Looks, TheLoupeNearThePhotosTopEdgeStaysBelowTheHeaderBand)
{
    VirtualTime time;
    app_testing::ShellWindow w({app_testing::ShellWindow::MadeRaw{"portrait.dng", portrait()}});
    editor_views::EditorScreen& screen = openEditor(w, time);
    auto* inspector = qobject_cast<panels::Inspector*>(screen.inspector());
    ASSERT_NE(inspector, nullptr);
    QTest::mouseClick(&inspector->whitePointButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.editor().status().eyedropper());
    canvas::CanvasView& canvas = screen.canvasView();
    const auto* loupe = dynamic_cast<const editor_views::WhiteBalanceLoupe*>(canvas.loupe());
    ASSERT_NE(loupe, nullptr);
    const double band = controls::points(screen.headerBand());
    const double inset = controls::points(editor_views::WhiteBalanceLoupe::kInset);

    // From the photo's top edge (it keeps a 12 pt margin to the band) to where the disc above
    // the pointer would have met the band.
    for (const double below : {14.0, 40.0, 60.0, 85.0}) {
        SCOPED_TRACE(::testing::Message() << below << " pt below the band");
        const QPointF pointer(canvas.width() / 2.0 + 100, band + controls::points(below));
        hover(canvas, pointer);
        ASSERT_TRUE(testing_support::drainUntil([&] {
            time.advance(1.0 / 60);
            return loupe->isShown() && QRectF(loupe->geometry()).center().y() > pointer.y();
        })) << "shown over the photo, below the pointer";
        const QRectF disc = QRectF(loupe->geometry()).adjusted(inset, inset, -inset, -inset);
        EXPECT_GE(disc.top(), band) << "entirely below the header band";
        EXPECT_TRUE(QRectF(canvas.rect()).contains(disc));
        EXPECT_GT(disc.left(), pointer.x()) << "still to the right";
    }
    hover(canvas, QPointF(canvas.width() / 2.0 + 100, band + controls::points(60)));
    for (const bool dark : {false, true}) {
        w.useAppearance(dark);
        EXPECT_TRUE(w.waitForEditorPhoto(time));
        time.advance(0.4);
        EXPECT_TRUE(controls::testing::hasContent(
            controls::testing::saveScreenshot(screen.canvasColumn(), appearanceName("app-loupe-near-top", dark))));
    }
    w.useAppearance(false);

    // Far from the band it goes back above the pointer.
    const QPointF middle(canvas.width() / 2.0, canvas.height() / 2.0);
    hover(canvas, middle);
    ASSERT_TRUE(testing_support::drainUntil([&] {
        time.advance(1.0 / 60);
        return QRectF(loupe->geometry()).center().y() < middle.y();
    }));
    const QPointF offset = QRectF(loupe->geometry()).center() - middle;
    EXPECT_NEAR(offset.x(), controls::points(50), 1.0) << "the loupe's origin is whole points";
    EXPECT_NEAR(offset.y(), -controls::points(50), 1.0);
}

} // namespace

/*
 * Plays the launch intro over a small window and checks when it ends, how it fades, what becomes
 * of clicks and keys meanwhile, and what its scene paints. Tests that play the intro create a
 * VirtualTime first, then a window, then start the intro and move it on with advance, so no real
 * time is waited for. A run ends by timeout, click, key or finish(), then fades, and only after
 * the fade does the finished callback count up. The scene itself is tested without window or
 * clock, since its picture follows from a time and a size.
 */
#include "app/intro/IntroScene.h"
#include "app/intro/IntroView.h"
#include "app/intro/LaunchIntro.h"
#include "controls/ReduceMotion.h"
#include "controls/WidgetHarness.h"
#include "profile/Profile.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using controls::testing::VirtualTime;

/// A shown window with a text field holding the focus, under which the intro plays.
struct IntroWindow {
    IntroWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        // The layout belongs to the window and makes the field its child, so the window deletes
        // both.
        layout->addWidget(field = new QLineEdit);
        window.resize(640, 400);
        window.show();
        // Focus is set before the intro starts, so there is a known widget for it to return to.
        field->setFocus();
    }
    app::LaunchIntro& start()
    {
        // The callback captures this, so the IntroWindow must stay in place and alive until the
        // intro has finished.
        return app::LaunchIntro::start(window, [this] { ++finishedCalls; });
    }

    QWidget window;
    QLineEdit* field = nullptr;
    int finishedCalls = 0;
};

QImage render(double t, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill, two renders of the same time could
    // differ.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    app::intro::Scene(t, size).draw(painter);
    return image;
}

TEST(LaunchIntro, EndsByItselfFadesAndFinishesOnceGivingTheFocusBack)
{
    VirtualTime time;
    IntroWindow w;
    app::LaunchIntro& intro = w.start();
    EXPECT_EQ(app::LaunchIntro::current(), &intro);
    EXPECT_EQ(intro.view().geometry(), w.window.rect()) << "it covers the window";

    w.window.resize(700, 450);
    QCoreApplication::processEvents();
    EXPECT_EQ(intro.view().geometry(), w.window.rect()) << "and follows its size";

    // Two steps bracket the end: 7.1 s is just short of 7.2, and 7.1 + 0.2 = 7.3 s is just past
    // it.
    time.advance(7.1);
    EXPECT_FALSE(intro.clock().fadeStart.has_value());
    time.advance(0.2);
    ASSERT_TRUE(intro.clock().fadeStart.has_value()) << "ends at 7.2 s";
    QTest::mouseClick(&intro.view(), Qt::LeftButton); // a click while fading does nothing more
    time.advance(0.3);
    EXPECT_GT(intro.view().zoom(), 1.0);
    EXPECT_LT(intro.view().opacity(), 1.0);
    EXPECT_EQ(w.finishedCalls, 0) << "only after the fade";
    time.advance(0.4);
    // Exactly one call also shows that the click during the fade did not cause a second.
    EXPECT_EQ(w.finishedCalls, 1);
    EXPECT_EQ(app::LaunchIntro::current(), nullptr);
    EXPECT_EQ(w.window.focusWidget(), w.field) << "the focus goes back where it was";
}

/// Counts the paints of a widget.
struct PaintCounter : QObject {
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a paint and 0 for any other event.
        paints += event->type() == QEvent::Paint;
        // Returning false lets the event go on to the widget; true would swallow its paints.
        return false;
    }
    int paints = 0;
};

TEST(LaunchIntro, ItsFramesRepaintNothingBeneathUntilItFades)
{
    VirtualTime time;
    IntroWindow w;
    PaintCounter field, intro;
    w.field->installEventFilter(&field);
    app::LaunchIntro& launch = w.start();
    launch.view().installEventFilter(&intro);
    // Qt merges pending updates into one paint, so time moves in steps of 0.1 s with the events
    // handled after each. Summing 0.1 in doubles is inexact: frames(2) takes 20 steps, but
    // frames(1) takes 11, because ten additions give slightly less than 1.
    const auto frames = [&](double seconds) {
        for (double done = 0; done < seconds; done += 0.1) {
            time.advance(0.1);
            QCoreApplication::processEvents();
        }
    };
    // The window's first paints happen here, before the counts are taken as a baseline.
    frames(1);
    const int fieldPaints = field.paints;
    const int introPaints = intro.paints;
    frames(2);
    EXPECT_GT(intro.paints, introPaints + 10) << "a frame at every tick";
    EXPECT_EQ(field.paints, fieldPaints) << "the playing intro covers the window";

    launch.finish();
    frames(0.3);
    EXPECT_GT(field.paints, fieldPaints) << "the window shows through the fade";
    frames(0.5);
}

TEST(LaunchIntro, AKeyWhilePlayingEndsItAndReachesNoWidgetButOneWhileFadingDoes)
{
    VirtualTime time;
    IntroWindow w;
    app::LaunchIntro& intro = w.start();
    time.advance(1.0);
    // The key is sent to the field, not to the intro's view, so the empty text proves it was taken
    // on its way to another widget.
    QTest::keyClick(w.field, Qt::Key_A);
    EXPECT_TRUE(intro.clock().fadeStart.has_value());
    EXPECT_TRUE(w.field->text().isEmpty()) << "the key was the intro's";
    QTest::keyClick(w.field, Qt::Key_B);
    EXPECT_EQ(w.field->text(), QStringLiteral("b")) << "keys pass while it fades";
    time.advance(0.7);
    EXPECT_EQ(w.finishedCalls, 1);
}

TEST(LaunchIntro, AClickEndsItAndWithReduceMotionItShowsTheFinalPictureAndEndsSooner)
{
    VirtualTime time;
    {
        // The inner scope destroys the first window before a second intro starts on the same
        // virtual clock.
        IntroWindow w;
        app::LaunchIntro& intro = w.start();
        time.advance(0.5);
        QTest::mouseClick(&intro.view(), Qt::LeftButton);
        EXPECT_TRUE(intro.clock().fadeStart.has_value());
        time.advance(0.7);
        EXPECT_EQ(w.finishedCalls, 1);
    }
    // The setting outlives the window, so it is put back below for the tests that follow.
    controls::setReduceMotionSetting(true);
    IntroWindow w;
    app::LaunchIntro& intro = w.start();
    EXPECT_EQ(intro.view().introTime(), 10.0) << "the final picture from the first frame";
    time.advance(1.7);
    EXPECT_FALSE(intro.clock().fadeStart.has_value());
    time.advance(0.2);
    ASSERT_TRUE(intro.clock().fadeStart.has_value()) << "ends at 1.8 s";
    time.advance(0.3);
    EXPECT_EQ(intro.view().zoom(), 1.0) << "no zoom, only the fade";
    controls::setReduceMotionSetting(false);
    time.advance(0.5);
    EXPECT_EQ(w.finishedCalls, 1);
}

TEST(IntroScene, StartsAsTheGroundAndEndsWithTheMarkCentredAboveTheVeil)
{
    const QSize size(480, 300);
    const QImage first = render(0, size);
    const QColor ground = app::intro::kGround.color();
    for (const QPoint at : {QPoint(0, 0), QPoint(240, 150), QPoint(479, 299)})
        EXPECT_EQ(first.pixelColor(at), ground) << "only the ground at t = 0";

    const QImage last = render(10, size);
    const double mark = app::intro::Scene::markSize(size.height());
    // For a height of 300 the mark is 72, which the radius below must equal; the centre is half
    // the width and 0.4 of the height, 120.
    EXPECT_EQ(mark, 0.24 * 300);
    const auto sun = app::intro::Scene::sunPath(10, size.width(), size.height());
    EXPECT_DOUBLE_EQ(sun.x, 240);
    EXPECT_DOUBLE_EQ(sun.y, 120);
    EXPECT_DOUBLE_EQ(sun.r, mark);
    // The innermost circle sits 103.3 model units (of 824) below the mark's centre.
    const QColor core = last.pixelColor(240, qRound(120 + mark * 103.32 / 824));
    // With a mark of 72 the probed pixel is (240, 129), as 72 * 103.32 / 824 is about 9. Each
    // channel may be off by 2.
    const QColor cream = app::intro::Scene::palette()[6].color();
    EXPECT_NEAR(core.red(), cream.red(), 2);
    EXPECT_NEAR(core.green(), cream.green(), 2);
    EXPECT_NEAR(core.blue(), cream.blue(), 2);
    // Beside the mark, the veil darkens the dawn.
    const QColor sky = last.pixelColor(20, 20);
    EXPECT_LT(sky.lightness(), 90);
    EXPECT_EQ(render(10, size), last) << "the same time always gives the same picture";
}

TEST(LaunchIntro, Screenshots)
{
    VirtualTime time;
    IntroWindow w;
    w.window.resize(960, 620);
    app::LaunchIntro& intro = w.start();
    struct Moment {
        double seconds;
        const char* name;
    };
    double now = 0;
    for (const Moment m : {Moment{1.6, "night"}, Moment{3.4, "dawn"}, Moment{6.0, "mark"}}) {
        // The moments count from the start, so the clock moves by their differences: 1.6, 1.8,
        // then 2.6 s.
        time.advance(m.seconds - now);
        now = m.seconds;
        const QImage shot = controls::testing::saveScreenshot(intro.view(), QStringLiteral("app-launch-intro-") + m.name);
        EXPECT_TRUE(controls::testing::hasContent(shot));
    }
    intro.finish();
    time.advance(0.7);
}

TEST(LaunchIntro, ANamedProfileIsGreetedBelowTheTitleAndAnUnnamedOneIsNot)
{
    VirtualTime time;
    controls::setReduceMotionSetting(true); // the final picture from the first frame
    profile::Profile& owner = profile::Profile::shared();
    // The profile is shared, so its name is kept here and restored once both pictures are taken.
    const QString previous = owner.name();
    const auto finalPicture = [&](const QString& name) {
        // The name is set before the intro starts, so the first frame already knows it.
        owner.setName(name);
        IntroWindow w;
        w.window.resize(960, 620);
        app::LaunchIntro& intro = w.start();
        QImage shot = name.trimmed().isEmpty()
                          ? intro.view().grab().toImage()
                          : controls::testing::saveScreenshot(intro.view(), QStringLiteral("app-launch-intro-greeting"));
        // The fade runs out before the window is destroyed, so the next call starts with no intro
        // playing.
        intro.finish();
        time.advance(0.7);
        return shot;
    };
    const QImage unnamed = finalPicture(QStringLiteral("   "));
    const QImage named = finalPicture(QStringLiteral(" Ana "));
    owner.setName(previous);
    controls::setReduceMotionSetting(false);

    // The greeting row sits 0.55 mark sizes below the mark's lower half; the title above it.
    const double mark = app::intro::Scene::markSize(620);
    // With a mark of 0.24 * 620 = 148.8 the row is 248 + 74.4 + 81.84, rounded to 404.
    const int rowY = qRound(0.4 * 620 + 0.5 * mark + 0.55 * mark);
    int changed = 0;
    for (int x = 0; x < named.width(); ++x)
        changed += named.pixel(x, rowY) != unnamed.pixel(x, rowY);
    EXPECT_GT(changed, 20) << "a name adds the avatar and the greeting";
    // The compared part stops 0.2 mark sizes, 30 pixels, above the greeting row: the top 374 rows
    // must match exactly.
    EXPECT_EQ(named.copy(0, 0, 960, rowY - qRound(0.2 * mark)), unnamed.copy(0, 0, 960, rowY - qRound(0.2 * mark)))
        << "the scene and the title are the same with or without a name";
}

} // namespace

// Reduce Motion is the user's setting in Settings, and "System" appearance follows the desktop's
// colour scheme while the program runs.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/SettingsWindow.h"
#include "controls/FlatButton.h"
#include "controls/Palette.h"
#include "controls/ReduceMotion.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/EditorTools.h"
#include "library/LibraryStore.h"
#include "platform/DesktopColorScheme.h"
#include "platform/MainQueue.h"
#include "support/DrainUntil.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>

#include <gtest/gtest.h>

namespace {

using testing_support::drainUntil;
using app_testing::ShellWindow;
using controls::Appearance;
using platform::ColorScheme;

/// The desktop as a test sets it: a preference now and a change signal on demand.
class FakeColorScheme final : public platform::ColorSchemeSource {
public:
    // `changer` is a reference to the test's pointer, and it receives the address of m_changed
    // rather than a copy. The callback is only filled in later by watch(), and through the address
    // the test still reaches it. The pointer is good only as long as this object lives.
    explicit FakeColorScheme(ColorScheme scheme, std::function<void(ColorScheme)>*& changer) : m_scheme(scheme)
    {
        changer = &m_changed;
    }
    ColorScheme read() override { return m_scheme; }
    void watch(std::function<void(ColorScheme)> changed) override { m_changed = std::move(changed); }

private:
    ColorScheme m_scheme;
    std::function<void(ColorScheme)> m_changed;
};

/// Installs a fake desktop for the test's length; the next test sees none again.
struct FakeDesktop {
    // The shared colour scheme takes ownership of the fake, while `change` keeps pointing into it.
    // Declare the desktop before the ShellWindow, so that the window starts with the fake and is
    // gone before the fake is removed.
    explicit FakeDesktop(ColorScheme scheme)
    {
        platform::DesktopColorScheme::shared().setSource(std::make_unique<FakeColorScheme>(scheme, change));
    }
    ~FakeDesktop() { platform::DesktopColorScheme::shared().setSource(nullptr); }
    // Works only once something has called watch(), because an empty std::function throws when
    // called. Only the signal carries the new scheme: read() goes on answering the one given at
    // construction.
    void switchTo(ColorScheme scheme)
    {
        (*change)(scheme);
        // Qt passes a palette change on through posted events, so they are delivered before the
        // test looks.
        QCoreApplication::processEvents();
    }
    std::function<void(ColorScheme)>* change = nullptr;
};

/// The appearance the main window draws in, once the palette change has reached it (Qt hands
/// it on through posted events).
Appearance windowAppearance(ShellWindow& w)
{
    QCoreApplication::processEvents();
    return controls::appearanceOf(&w.shell().window());
}

TEST(DesktopAppearance, SystemFollowsTheDesktopsSchemeLiveAndAChosenAppearanceDoesNot)
{
    FakeDesktop desktop(ColorScheme::dark);
    ShellWindow w;
    EXPECT_EQ(windowAppearance(w), Appearance::dark) << "the desktop prefers dark from the start";
    controls::testing::saveScreenshot(w.shell().window(), QStringLiteral("app-system-appearance-dark"));

    desktop.switchTo(ColorScheme::light);
    EXPECT_EQ(windowAppearance(w), Appearance::light) << "a change on the desktop reaches the open window";
    desktop.switchTo(ColorScheme::dark);
    EXPECT_EQ(windowAppearance(w), Appearance::dark);

    w.useAppearance(false); // the user picks Light in Settings
    // The window is light by choice now, so a dark signal would show at once if it still got
    // through.
    desktop.switchTo(ColorScheme::dark);
    EXPECT_EQ(windowAppearance(w), Appearance::light) << "only System follows the desktop";

    w.shell().library().setAppearance(library::AppearanceMode::system);
    QCoreApplication::processEvents();
    EXPECT_EQ(windowAppearance(w), Appearance::dark) << "back to System takes the desktop's scheme now";
}

TEST(DesktopAppearance, WithoutAPreferenceSystemKeepsTheDesktopsOwnPalette)
{
    // Measures the colour to expect: a window that never had a preference. Both it and its desktop
    // are gone when the lambda returns, so the second window starts afresh in dark and must come
    // back to the same colour, with nothing of the dark palette left.
    const QColor desktopWindow = [] {
        FakeDesktop none(ColorScheme::noPreference);
        ShellWindow w;
        return QApplication::palette().color(QPalette::Window);
    }();
    FakeDesktop desktop(ColorScheme::dark);
    ShellWindow w;
    desktop.switchTo(ColorScheme::noPreference);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), desktopWindow);
}

TEST(ReduceMotionSetting, TheSettingsCheckboxStoresTheChoiceThatEveryAnimationReads)
{
    ShellWindow w;
    // The clicks below toggle, so the test only makes sense when it starts with the setting off.
    ASSERT_FALSE(controls::reduceMotion());
    w.shell().showSettings();
    app::SettingsWindow* settings = w.shell().settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->reduceMotion().text(), QStringLiteral("Reduce motion"));
    EXPECT_FALSE(settings->reduceMotion().isChecked());

    // Clicks the real checkbox and then checks both ends: the value animations ask for and the one
    // stored under the key. The second click checks the way back.
    settings->reduceMotion().click();
    EXPECT_TRUE(controls::reduceMotion());
    EXPECT_EQ(w.settings().boolean(controls::kReduceMotionKey), true);
    settings->reduceMotion().click();
    EXPECT_FALSE(controls::reduceMotion());
    EXPECT_EQ(w.settings().boolean(controls::kReduceMotionKey), false);
}

/// The "Done" button of the tools row during its entry: its offset from where it rests, and
/// whether it is still fading.
struct DoneEntry {
    // Offsets are in pixels from the resting x, positive towards the right; 0 means the button is
    // in place.
    int startOffset;
    int midOffset;
    int endOffset;
    double midOpacity;
};

// Starts masking and samples the button at once, after `midSeconds`, and half a second later.
// Masking is still on when it returns, so the caller must end it before watching another entry in
// the same window.
DoneEntry watchDoneEnter(ShellWindow& w, double midSeconds)
{
    auto& screen = *w.root().editorScreen();
    auto& tools = screen.tools();
    auto& done = tools.doneButton();
    // Must exist before masking begins, so that the entry runs on virtual time and the first
    // sample sees it with no time passed.
    controls::testing::VirtualTime time;
    screen.editor().beginMasking();
    const auto offset = [&] { return done.x() - tools.doneRestingGeometry().x(); };
    const auto opacity = [&] {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(done.graphicsEffect());
        // A button with no opacity effect, or with a disabled one, is drawn fully opaque and
        // counts as 1.0.
        return effect && effect->isEnabled() ? effect->opacity() : 1.0;
    };
    DoneEntry entry{offset(), 0, 0, 0};
    time.advance(midSeconds);
    entry.midOffset = offset();
    entry.midOpacity = opacity();
    time.advance(0.5);
    entry.endOffset = offset();
    return entry;
}

TEST(ReduceMotionSetting, DoneSlidesInFromTheTrailingEdgeAndOnlyFadesWithReduceMotion)
{
    ShellWindow w;
    w.openInEditor(0);
    auto& model = w.root().editorScreen()->editor();
    // The editor loads the photo in the background; a width above 0 shows that it has arrived.
    ASSERT_TRUE(drainUntil([&] { return model.status().imageSize()[0] > 0; }));
    auto& tools = w.root().editorScreen()->tools();

    const DoneEntry moving = watchDoneEnter(w, 0.08);
    // The button starts with its left edge on the row's right edge. In a row 400 wide with a
    // resting x of 330, the offset is 70 and x is 400.
    EXPECT_EQ(moving.startOffset, tools.width() - tools.doneRestingGeometry().x()) << "just beyond the row's edge";
    EXPECT_GT(moving.midOffset, 0);
    EXPECT_LT(moving.midOffset, moving.startOffset);
    EXPECT_EQ(moving.endOffset, 0);
    {
        controls::testing::VirtualTime time;
        ASSERT_TRUE(w.waitForEditorPictures(time)) << "the screenshot shows the photo, not the bare canvas";
    }
    controls::testing::saveScreenshot(w.shell().window(), QStringLiteral("app-editor-masking-done"));
    model.endMasking();
    {
        // Lets the exit run out, so that the second entry starts from a hidden button.
        controls::testing::VirtualTime time;
        time.advance(0.5);
    }
    EXPECT_TRUE(tools.doneButton().isHidden());

    w.settings().setBoolean(controls::kReduceMotionKey, true);
    const DoneEntry still = watchDoneEnter(w, 0.06);
    // With the setting on, the button is in place from the first sample; only its opacity may
    // still be under way at 0.06 seconds.
    EXPECT_EQ(still.startOffset, 0);
    EXPECT_EQ(still.midOffset, 0);
    EXPECT_GT(still.midOpacity, 0.0);
    EXPECT_LT(still.midOpacity, 1.0) << "it still fades";
    EXPECT_EQ(still.endOffset, 0);
    w.settings().setBoolean(controls::kReduceMotionKey, false);
}

} // namespace

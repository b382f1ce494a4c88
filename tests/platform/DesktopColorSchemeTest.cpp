/*
 * Checks how a settings number becomes a colour scheme and how the shared DesktopColorScheme
 * object reports changes from a replaceable source. A scripted source hands its change callback
 * out to the test, which can then play the desktop and call it at chosen moments, even after the
 * source was replaced. The object is process-wide, so the test expects to find no source installed
 * and takes its own out again at the end.
 */
#include "platform/DesktopColorScheme.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::ColorScheme;
using platform::DesktopColorScheme;

class ScriptedSource final : public platform::ColorSchemeSource {
public:
    // Only a reference to the caller's function object is kept, so that object must outlive the
    // source.
    ScriptedSource(ColorScheme now, std::function<void(ColorScheme)>& changer) : m_now(now), m_changer(changer) {}
    ColorScheme read() override { return m_now; }
    void watch(std::function<void(ColorScheme)> changed) override { m_changer = std::move(changed); }

private:
    ColorScheme m_now;
    std::function<void(ColorScheme)>& m_changer;
};

TEST(DesktopColorScheme, TheSettingsNumberNamesTheScheme)
{
    EXPECT_EQ(platform::colorSchemeFromSetting(0), ColorScheme::noPreference);
    EXPECT_EQ(platform::colorSchemeFromSetting(1), ColorScheme::dark);
    EXPECT_EQ(platform::colorSchemeFromSetting(2), ColorScheme::light);
    EXPECT_EQ(platform::colorSchemeFromSetting(7), ColorScheme::noPreference) << "a future value is no preference";
}

TEST(DesktopColorScheme, ReportsEachChangeOnceAndDropsAReplacedSourcesCallbacks)
{
    auto& desktop = DesktopColorScheme::shared();
    ASSERT_EQ(desktop.colorScheme(), ColorScheme::noPreference) << "nothing installed: no preference";
    std::vector<ColorScheme> reported;
    // Declared after the vector, so it is destroyed first and ends the connection before the
    // vector goes.
    QObject receiver;
    QObject::connect(&desktop, &DesktopColorScheme::colorSchemeChanged, &receiver,
                     [&](ColorScheme scheme) { reported.push_back(scheme); });

    std::function<void(ColorScheme)> first;
    desktop.setSource(std::make_unique<ScriptedSource>(ColorScheme::dark, first));
    EXPECT_EQ(desktop.colorScheme(), ColorScheme::dark);
    first(ColorScheme::dark); // the same again: nothing to tell
    first(ColorScheme::light);

    std::function<void(ColorScheme)> second;
    desktop.setSource(std::make_unique<ScriptedSource>(ColorScheme::light, second));
    first(ColorScheme::dark); // a late word from the source that was replaced
    EXPECT_EQ(desktop.colorScheme(), ColorScheme::light);

    desktop.setSource(nullptr);
    EXPECT_EQ(desktop.colorScheme(), ColorScheme::noPreference);
    // Installing the first source reports dark and its callback light; the second source already
    // reads light and adds nothing; removing it reports noPreference.
    EXPECT_EQ(reported, (std::vector<ColorScheme>{ColorScheme::dark, ColorScheme::light, ColorScheme::noPreference}));
}

} // namespace

#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace platform {

/// The desktop's colour-scheme preference, as the freedesktop appearance setting states it.
enum class ColorScheme { noPreference, dark, light };

/// The scheme of the appearance setting's number: 1 prefers dark, 2 light, anything else none.
ColorScheme colorSchemeFromSetting(unsigned value);

/// Where the preference comes from: the settings portal in the program, a fake in tests.
class ColorSchemeSource {
public:
    virtual ~ColorSchemeSource() = default;
    /// The preference now; no preference when it cannot be read.
    virtual ColorScheme read() = 0;
    /// From now on calls `changed` on the main thread with every new preference, until the source
    /// is destroyed.
    virtual void watch(std::function<void(ColorScheme)> changed) = 0;
};

/// The freedesktop settings portal on the session bus (org.freedesktop.portal.Settings, key
/// "color-scheme" of "org.freedesktop.appearance"): read once, with a short timeout so that a
/// slow or absent portal cannot hold up the start, then followed through its SettingChanged
/// signal. Without a session bus or a portal it reports no preference and never changes.
/// Main thread only.
std::unique_ptr<ColorSchemeSource> makePortalColorSchemeSource();

/// The process's one view of the desktop's preference. Until a source is installed it reports
/// no preference and never changes: tests and runs without a desktop see exactly that.
/// Main thread only.
class DesktopColorScheme final : public QObject {
    Q_OBJECT
public:
    static DesktopColorScheme& shared();

    ColorScheme colorScheme() const { return m_scheme; }
    /// Replaces the source (null: none), reads it at once and emits when the preference differs
    /// from the one reported so far.
    void setSource(std::unique_ptr<ColorSchemeSource> source);

Q_SIGNALS:
    void colorSchemeChanged(platform::ColorScheme scheme);

private:
    DesktopColorScheme() = default;
    void report(ColorScheme scheme);

    std::unique_ptr<ColorSchemeSource> m_source;
    ColorScheme m_scheme = ColorScheme::noPreference;
    /// Counts installed sources, so that a late callback of a replaced source is dropped.
    unsigned m_generation = 0;
};

} // namespace platform

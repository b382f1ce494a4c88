#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>

class QWidget;
class QPalette;

namespace controls {

/// The two appearances a colour resolves in.
enum class Appearance { light, dark };

/// A colour with one value per appearance. Palette entries are created once and shared for the
/// life of the process; their identity (address) is stable, so `&selection() == &accent()`.
/// Immutable after creation: readable from any thread.
class DynamicColor {
public:
    DynamicColor(QColor light, QColor dark) : m_light(light), m_dark(dark) {}
    static DynamicColor grey(double light, double dark);
    static DynamicColor fixed(QColor color) { return {color, color}; }

    QColor resolve(Appearance appearance) const { return appearance == Appearance::dark ? m_dark : m_light; }
    /// The value in the appearance `widget` is drawn in.
    QColor resolve(const QWidget* widget) const;

private:
    QColor m_light;
    QColor m_dark;
};

/// The palette every view draws with; no view keeps colour values of its own.
const DynamicColor& cardFill();
const DynamicColor& neutralTint();
const DynamicColor& onNeutralTint();
const DynamicColor& accent();
/// The very `accent` entry.
const DynamicColor& selection();
const DynamicColor& onAccent();
/// The favourite heart: sRGB (1.0, 0.25, 0.33) in both appearances.
const DynamicColor& favoriteRed();
const DynamicColor& knobFill();
const DynamicColor& quietIcon();
/// Hairlines and card borders: the label colour at 10 % (light) or 15 % (dark), our stand-in for
/// the platform separator colour, which Linux desktops do not publish.
const DynamicColor& separator();
const DynamicColor& canvasBackground();

/// Opaque black in light, opaque white in dark; callers apply their own opacity.
const DynamicColor& labelColor();
/// The secondary text of the controls: the label colour at 60 % in light and 50 % in dark, so
/// that small quiet text reads at least 4.5:1 on the window's grey and on cards in both.
const DynamicColor& secondaryLabelColor();

/// `dark` when `appearance` resolves to dark, else `light`.
template <typename T>
const T& pickForAppearance(Appearance appearance, const T& dark, const T& light)
{
    return appearance == Appearance::dark ? dark : light;
}

/// The appearance a widget is drawn in, read from its palette: a window colour darker than
/// mid-grey is dark. A null widget resolves to light.
Appearance appearanceOf(const QWidget* widget);
Appearance appearanceOf(const QPalette& palette);

/// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);

/// The user's appearance choice, stored under the settings key "appearance" as its raw value.
enum class AppearanceMode { system, light, dark };

QString rawValue(AppearanceMode mode);
/// The title shown in the settings window ("System", "Light", "Dark").
QString title(AppearanceMode mode);
/// The case of a raw value; anything but the three exact raw values yields none.
std::optional<AppearanceMode> appearanceModeFromRaw(QStringView raw);

} // namespace controls

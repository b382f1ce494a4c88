/*
 * Resolves the colours that the controls draw with, and turns the user's appearance choice into
 * its stored string and back. A colour is a pair of values, and resolving it for a widget reads
 * the window colour of that widget's palette to pick one of the two. The result is a plain colour
 * that does not follow later palette changes, so it has to be resolved again after one. The stored
 * choice plays no part in resolving.
 */
#include "controls/Palette.h"

#include <QPalette>
#include <QWidget>

namespace controls {

DynamicColor DynamicColor::grey(double light, double dark)
{
    return {QColor::fromRgbF(light, light, light), QColor::fromRgbF(dark, dark, dark)};
}

QColor DynamicColor::resolve(const QWidget* widget) const
{
    return resolve(appearanceOf(widget));
}

// Function-local statics: created on first read (thread-safe initialisation) and kept.
const DynamicColor& cardFill()
{
    static const DynamicColor color = DynamicColor::grey(0.965, 0.135);
    return color;
}

const DynamicColor& neutralTint()
{
    static const DynamicColor color = DynamicColor::grey(0.43, 0.64);
    return color;
}

const DynamicColor& onNeutralTint()
{
    static const DynamicColor color = DynamicColor::grey(0.98, 0.12);
    return color;
}

const DynamicColor& accent()
{
    static const DynamicColor color{QColor::fromRgbF(0.91, 0.45, 0.20), QColor::fromRgbF(0.96, 0.55, 0.29)};
    return color;
}

const DynamicColor& selection()
{
    return accent();
}

const DynamicColor& favoriteRed()
{
    static const DynamicColor color = DynamicColor::fixed(QColor::fromRgbF(1.0, 0.25, 0.33));
    return color;
}

const DynamicColor& onAccent()
{
    static const DynamicColor color = DynamicColor::grey(0.1, 0.1);
    return color;
}

const DynamicColor& knobFill()
{
    static const DynamicColor color = DynamicColor::grey(0.57, 0.65);
    return color;
}

const DynamicColor& quietIcon()
{
    static const DynamicColor color = DynamicColor::grey(0.23, 0.72);
    return color;
}

const DynamicColor& separator()
{
    static const DynamicColor color{QColor::fromRgbF(0, 0, 0, 0.10), QColor::fromRgbF(1, 1, 1, 0.15)};
    return color;
}

const DynamicColor& canvasBackground()
{
    static const DynamicColor color = DynamicColor::grey(0.42, 0.42);
    return color;
}

const DynamicColor& labelColor()
{
    static const DynamicColor color{Qt::black, Qt::white};
    return color;
}

const DynamicColor& secondaryLabelColor()
{
    // Half strength in light read 3.8:1 on the window's 0.925 grey: too faint for small text.
    static const DynamicColor color{QColor::fromRgbF(0, 0, 0, 0.6), QColor::fromRgbF(1, 1, 1, 0.5)};
    return color;
}

Appearance appearanceOf(const QPalette& palette)
{
    // Strictly below one half is dark: a window grey of 0.925 reads as light, one of 0.135 as
    // dark.
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
}

Appearance appearanceOf(const QWidget* widget)
{
    return widget ? appearanceOf(widget->palette()) : Appearance::light;
}

QColor withOpacity(QColor color, double opacity)
{
    // Scales the alpha the colour already has instead of replacing it: the light separator's 0.10
    // at opacity 0.5 becomes 0.05.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QString rawValue(AppearanceMode mode)
{
    // Without a default label the compiler can warn when a new mode is not handled here; the
    // system mode leaves the switch for the return at the end.
    switch (mode) {
    case AppearanceMode::light: return QStringLiteral("light");
    case AppearanceMode::dark: return QStringLiteral("dark");
    case AppearanceMode::system: break;
    }
    return QStringLiteral("system");
}

QString title(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::light: return QObject::tr("Light");
    case AppearanceMode::dark: return QObject::tr("Dark");
    case AppearanceMode::system: break;
    }
    return QObject::tr("System");
}

std::optional<AppearanceMode> appearanceModeFromRaw(QStringView raw)
{
    // Compared with what rawValue writes, so reading and writing share one spelling. The match is
    // exact: "dark" gives the dark mode, while "Dark" or an empty string gives none.
    for (auto mode : {AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark}) {
        if (raw == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}

} // namespace controls

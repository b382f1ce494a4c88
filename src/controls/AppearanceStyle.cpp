#include "controls/AppearanceStyle.h"

#include "controls/FocusRing.h"
#include "platform/DesktopColorScheme.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

namespace controls {
namespace {

/// Fusion without its etched disabled text: the etch is a copy of the text one pixel down and
/// right in the palette's light colour, which on a dark menu reads brighter than enabled text.
/// A disabled item is drawn only in the dimmed text colour, in either appearance.
class FlatFusionStyle final : public QProxyStyle {
public:
    FlatFusionStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_EtchDisabledText)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QPalette paletteFrom(Appearance appearance, QColor window, QColor base, QColor text)
{
    // Every role from our own colours (the bevel shades derived from the window's), none carried
    // over from whatever palette the application had before.
    QPalette palette(window, window);
    const QColor tint = neutralTint().resolve(appearance);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, cardFill().resolve(appearance));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, withOpacity(text, 0.4));
    palette.setColor(QPalette::Highlight, tint);
    palette.setColor(QPalette::HighlightedText, onNeutralTint().resolve(appearance));
    palette.setColor(QPalette::Link, accent().resolve(appearance));
    palette.setColor(QPalette::Disabled, QPalette::Text, withOpacity(text, 0.35));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(text, 0.35));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(text, 0.35));
    return palette;
}

AppearanceMode g_mode = AppearanceMode::system;

QPalette systemPalette()
{
    static const QPalette desktopPalette = QApplication::palette();
    switch (platform::DesktopColorScheme::shared().colorScheme()) {
    case platform::ColorScheme::dark: return darkPalette();
    case platform::ColorScheme::light: return lightPalette();
    case platform::ColorScheme::noPreference: break;
    }
    return desktopPalette;
}

void followDesktopOnce()
{
    static const bool following = [] {
        QObject::connect(&platform::DesktopColorScheme::shared(), &platform::DesktopColorScheme::colorSchemeChanged,
                         qApp, [] {
                             if (g_mode == AppearanceMode::system)
                                 QApplication::setPalette(systemPalette());
                         });
        return true;
    }();
    (void)following;
}

} // namespace

QPalette lightPalette()
{
    return paletteFrom(Appearance::light, QColor::fromRgbF(0.925, 0.925, 0.925), Qt::white,
                       QColor::fromRgbF(0.1, 0.1, 0.1));
}

QPalette darkPalette()
{
    return paletteFrom(Appearance::dark, QColor::fromRgbF(0.17, 0.17, 0.17),
                       QColor::fromRgbF(0.11, 0.11, 0.11), QColor::fromRgbF(0.92, 0.92, 0.92));
}

QPalette paletteFor(Appearance appearance)
{
    return appearance == Appearance::dark ? darkPalette() : lightPalette();
}

void applyAppearance(AppearanceMode mode)
{
    // Read before the first palette of ours replaces the desktop's.
    const QPalette system = systemPalette();
    followDesktopOnce();
    g_mode = mode;
    // The style once: a new style at every switch would polish every widget anew, and widgets
    // with style sheets would hear of it before the palette changed.
    if (!dynamic_cast<FlatFusionStyle*>(QApplication::style()))
        QApplication::setStyle(new FlatFusionStyle);
    installFocusRings();
    switch (mode) {
    case AppearanceMode::light: QApplication::setPalette(lightPalette()); return;
    case AppearanceMode::dark: QApplication::setPalette(darkPalette()); return;
    case AppearanceMode::system: QApplication::setPalette(system); return;
    }
}

} // namespace controls

#pragma once

#include "controls/AnimatedValue.h"
#include "controls/Palette.h"
#include "controls/TouchButton.h"

#include <QWidget>

class QPainter;

namespace profile {

/// The avatar's colours; each resolves in the appearance it is drawn in.
struct AvatarColors {
    static const controls::DynamicColor& discTop();
    static const controls::DynamicColor& discBottom();
    static const controls::DynamicColor& rimTop();
    static const controls::DynamicColor& rimBottom();
    static const controls::DynamicColor& glyph();
};

/// The rim's line width for an avatar `size` points across: 2 % of it, never under 0.75 pt.
double avatarRimWidth(double size);

/// The disc gradient (top to bottom) over `rect`, resolved in `appearance`.
void fillAvatarDisc(QPainter& painter, const QRectF& rect, controls::Appearance appearance);

/// Draws an avatar as a disc in `rect`: shaded disc with its shadow, rim, and the symbol `icon`
/// (or "camera.fill" when no symbol has that name), in `appearance`.
void paintAvatar(QPainter& painter, const QRectF& rect, const QString& icon, controls::Appearance appearance);

/// Room around an avatar of `size` points for its shadow, in points.
double avatarShadowMargin(double size);

/// An avatar of an icon at a size in points. The widget keeps room for the shadow around the
/// disc, so its size is the disc's plus `avatarShadowMargin` on every side. Main thread only.
class Avatar : public QWidget {
    Q_OBJECT
public:
    Avatar(const QString& icon, double sizePoints, QWidget* parent = nullptr);

    /// Shows `icon`. With `animated` (and reduce-motion off) the new avatar grows in from 80 %
    /// as it fades in while the old one leaves the same way (spring: 0.4 s, damping 0.6).
    void setIcon(const QString& icon, bool animated = false);
    QString icon() const { return m_icon; }
    double sizePoints() const { return m_size; }
    /// The disc's rectangle in the widget.
    QRectF discRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QString m_leaving;
    double m_size;
    controls::AnimatedValue m_swap;
};

/// An avatar as a button in the touch style (it lifts on hover and sinks when pressed), as the
/// sidebar footer and the settings window show it. Main thread only.
class AvatarButton : public controls::TouchButton {
    Q_OBJECT
public:
    AvatarButton(const QString& icon, double sizePoints, QWidget* parent = nullptr);

    void setIcon(const QString& icon);
    QString icon() const { return m_icon; }
    QSize sizeHint() const override;

protected:
    QMarginsF labelPadding() const override;
    void paintBackground(QPainter& painter, const QRectF& shape) override;
    QPainterPath ringAround(const QRectF& shape) const override;

private:
    QString m_icon;
    double m_size;
};

} // namespace profile

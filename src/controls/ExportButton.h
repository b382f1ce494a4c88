#pragma once

#include "controls/AnimatedValue.h"
#include "controls/PressDarkening.h"
#include "controls/TouchButton.h"

namespace controls {

/// The prominent confirming button (`ExportButtonStyle`): an `onAccent` label on an accent
/// capsule with a vertical gradient, a white wash and an accent glow under the pointer, a press
/// darkening, a hairline border and the shared touch feedback; 45 % when disabled, without wash
/// or glow. Main thread only.
class ExportButton : public TouchButton {
    Q_OBJECT
public:
    /// Room kept on every side of the pill for the hover glow, in points: the button is this
    /// much larger than what it draws at rest.
    static constexpr double kGlowPoints = 8;

    explicit ExportButton(const QString& title, const QString& symbol = {}, QWidget* parent = nullptr);

    double hoverWash() const { return m_hover.value() * 0.16; }
    double glowOpacity() const { return m_hover.value() * 0.45; }
    double pressOpacity() const { return m_press.opacity(); }

    QSize sizeHint() const override;

protected:
    QColor shapeFill() const override;
    QFont labelFont() const override;
    QColor labelColor() const override;
    QMarginsF labelPadding() const override;
    void paintBackground(QPainter& painter, const QRectF& shape) override;
    void paintOverlay(QPainter& painter, const QRectF& shape) override;
    void onStateChanged() override;
    double disabledOpacity() const override { return 0.45; }

private:
    AnimatedValue m_hover;
    PressDarkening m_press;
};

} // namespace controls

#pragma once

#include "controls/AnimatedValue.h"
#include "controls/PressDarkening.h"
#include "controls/TouchButton.h"

namespace controls {

/// The capsule text button (`FlatButtonStyle`): plain (a faint label-colour fill, stronger under
/// the pointer) or prominent (`neutralTint` fill, `onNeutralTint` label). Pressing darkens it;
/// disabled it is drawn at 45 %. Fill changes ease out (0.12 s hover, 0.08 s press) whatever
/// reduce-motion says; the scale and lift follow the touch springs. Main thread only.
class FlatButton : public TouchButton {
    Q_OBJECT
public:
    FlatButton(const QString& title, bool prominent, double paddingPoints = 12, QWidget* parent = nullptr);

    bool isProminent() const { return m_prominent; }
    /// The plain variant's fill opacity and the press darkening right now.
    double fillOpacity() const { return m_fill.value(); }
    double pressOpacity() const { return m_press.opacity(); }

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
    bool m_prominent;
    double m_padding;
    AnimatedValue m_fill;
    PressDarkening m_press;
};

/// The quiet button of the editor's header (`ToolbarQuietButtonStyle`): a `quietIcon` label on
/// a 5 pt rounded wash that fades in under the pointer (0.08, over 0.15 s) and is 0.14 at once
/// while pressed; it never moves or scales and is drawn at 40 % when disabled. Main thread only.
class ToolbarQuietButton : public TouchButton {
    Q_OBJECT
public:
    explicit ToolbarQuietButton(const QString& title = {}, const QString& symbol = {}, QWidget* parent = nullptr);

    double washOpacity() const;

protected:
    QColor labelColor() const override;
    QMarginsF labelPadding() const override;
    bool usesTouch() const override { return false; }
    void paintBackground(QPainter& painter, const QRectF& shape) override;
    void onStateChanged() override;
    double disabledOpacity() const override { return 0.4; }

private:
    AnimatedValue m_hoverWash;
};

} // namespace controls

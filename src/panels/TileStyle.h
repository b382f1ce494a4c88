#pragma once

#include "controls/AccessibleControl.h"
#include "controls/AnimatedValue.h"
#include "controls/ControlTouch.h"
#include "controls/FocusRing.h"
#include "controls/Palette.h"

#include <QAbstractButton>

#include <optional>

namespace panels {

/// The look of the mask panel's tiles (new mask, add and subtract shape, overlay): a rounded
/// rectangle washed and outlined in the label colour, stronger when selected, hovered or
/// pressed. Pressed wins over selected for the fill; the outline knows no press.
struct TileStyle {
    double cornerPoints = 8;
    bool selected = false;

    /// 0.16 pressed, else 0.15 selected, else 0.11 hovered, else 0.065.
    static double fillOpacity(bool pressed, bool selected, bool hover);
    /// 0.22 selected, else 0.16 hovered, else 0.06.
    static double strokeOpacity(bool selected, bool hover);
};

/// What a tile shows, in the label colour.
struct TileLabel {
    enum class Layout {
        compact, ///< a row 28 pt tall: an 11 pt symbol in a 14 pt slot, 5 pt, the title
        large,   ///< a column 60 pt tall: a 16 pt symbol in a 20 pt slot, 6 pt, the title
    };
    Layout layout = Layout::compact;
    QString symbol; ///< a symbol name; empty shows none
    QString title;  ///< 10.5 pt medium, plain text
    /// A 7 pt dot in place of the symbol (the overlay tile), 5 pt from the title.
    std::optional<controls::DynamicColor> dot;
};

/// A tile button drawn in `TileStyle`, spanning its whole frame, with the shared touch feedback.
/// Selection changes ease out over 0.14 s, hover changes over 0.1 s; a press shows at once.
/// Stretches to the width it is given; its height is the layout's.
///
/// Assistive technologies see a button (selected when on) whose press action clicks it at once
/// (Qt's own press action would hold the button down on a timer first). Main thread only.
class Tile : public QAbstractButton, public controls::AccessibleControl, public controls::FocusShaped {
    Q_OBJECT
public:
    explicit Tile(TileLabel label, TileStyle style = {}, QWidget* parent = nullptr);

    const TileLabel& label() const { return m_label; }
    void setLabel(TileLabel label);
    bool isSelected() const { return m_style.selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hover; }
    /// The fill and outline opacities as drawn now.
    double fillOpacity() const { return m_fill.value(); }
    double strokeOpacity() const { return m_stroke.value(); }
    controls::ControlTouch::Pose touchPose() const { return m_touch.pose(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void addAccessibleState(QAccessible::State& state) const override;
    QStringList accessibleActionNames() const override;
    void doAccessibleAction(const QString& name) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QPainterPath focusRingOutline() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    /// The tile's rounded shape, as drawn at rest.
    QRectF shapeRect() const;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void follow(const controls::Motion& motion);
    void paintLabel(QPainter& painter, const QRectF& shape) const;
    double heightPoints() const;

    TileLabel m_label;
    TileStyle m_style;
    bool m_hover = false;
    controls::AnimatedValue m_fill;
    controls::AnimatedValue m_stroke;
    controls::ControlTouch m_touch;
};

} // namespace panels

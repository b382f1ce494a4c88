#pragma once

#include "controls/ControlTouch.h"
#include "controls/FocusRing.h"
#include "controls/Palette.h"

#include <QAbstractButton>
#include <QPainterPath>

namespace controls {

/// The base of the application's own buttons: a symbol (by the design's name) and/or a title,
/// hover tracking, and the shared touch feedback (`ControlTouch`). Used as is, it is the
/// `TouchButtonStyle` button: the label alone, lifting on hover and sinking when pressed.
/// Subclasses paint their own backgrounds around `paintLabel`. Titles are shown as plain text.
/// Holding the keys, it is ringed by the focus service along `ringAround`. Main thread only.
class TouchButton : public QAbstractButton, public FocusShaped {
    Q_OBJECT
public:
    explicit TouchButton(const QString& title = {}, const QString& symbol = {}, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    /// The label colour, resolved when drawn; null uses the palette's text colour. The colour
    /// must outlive the button (a palette entry does).
    void setLabelColor(const DynamicColor* color);
    /// Whether the button's shape spans its whole width (the label stays centred) instead of
    /// hugging the label; for buttons that stretch to fill a row.
    void setFillsWidth(bool fills);
    bool fillsWidth() const { return m_fillsWidth; }

    bool isHovered() const { return m_hovered; }
    ControlTouch::Pose touchPose() const { return m_touch.pose(); }

    QSize sizeHint() const override;
    QPainterPath focusRingOutline() const override;
    /// The shape's fill where the ring lies on it (a button pressed against its neighbours,
    /// with no room for the ring around its shape); invalid where it lies around the shape.
    QColor focusRingFill() const override;

protected:
    /// The opaque fill of the shape, if it has one (a filled capsule); invalid by default.
    virtual QColor shapeFill() const { return {}; }
    /// Font of the label; subclasses choose size and weight.
    virtual QFont labelFont() const;
    virtual QColor labelColor() const;
    /// Room around the label, in points.
    virtual QMarginsF labelPadding() const { return {}; }
    /// Whether the touch feedback moves this button (the quiet toolbar button stays still).
    virtual bool usesTouch() const { return true; }
    /// Paints behind the label; `shape` is the padded label's rectangle.
    virtual void paintBackground(QPainter&, const QRectF&) {}
    /// Paints over the label (press darkening, borders).
    virtual void paintOverlay(QPainter&, const QRectF&) {}
    /// The focus ring's line around `shape`, the padded label's rectangle: by default the
    /// shape's rounded rectangle, widened where needed so that the ring keeps clear of the title,
    /// kept inside the button (whose size hint leaves room for it).
    virtual QPainterPath ringAround(const QRectF& shape) const;
    virtual void onStateChanged() {}

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    /// Opacity of the whole when disabled.
    virtual double disabledOpacity() const { return 1.0; }

    QSizeF labelContentSize() const;
    /// Where the label (symbol and title) is drawn.
    QRectF labelRect() const;
    /// The padded label's rectangle, where the background goes.
    QRectF shapeRect() const;
    void paintLabel(QPainter& painter, const QRectF& rect) const;
    void refresh();

private:
    QString m_symbol;
    const DynamicColor* m_labelColor = nullptr;
    bool m_fillsWidth = false;
    bool m_hovered = false;
    ControlTouch m_touch;
};

} // namespace controls

#pragma once

#include "controls/TouchButton.h"
#include "core/LocalMask.h"

#include <optional>

namespace panels {

/// The look of a shape kind and a shape mode on the mask panel's tiles.
struct KindLook {
    QString symbol;
    QString title;     ///< on the tile: "Linear"
    QString longTitle; ///< in help texts, lowercased: "Linear Gradient"
};
KindLook kindLook(core::MaskComponent::Kind kind);
/// The kinds in the order every kind-tile row shows them.
const std::vector<core::MaskComponent::Kind>& tileKinds();

/// Help texts of the tiles: "New radial gradient mask", "Subtract a brush shape", and the Add and
/// Subtract tiles' own ("Add a shape to this mask").
QString newMaskHelp(core::MaskComponent::Kind kind);
QString addShapeHelp(core::MaskComponent::Kind kind, core::MaskComponent::Mode mode);
QString modeTileHelp(core::MaskComponent::Mode mode);

/// A tile of the mask panel: a rounded, filled button that stretches to its share of a row and
/// may be shown as on (`selected`). Subclasses paint the label. Main thread only.
class MaskTile : public controls::TouchButton {
    Q_OBJECT
public:
    static constexpr double kCornerPoints = 8;

    explicit MaskTile(QWidget* parent = nullptr);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void paintTileLabel(QPainter& painter, const QRectF& rect) const = 0;

private:
    bool m_selected = false;
};

/// A tile with a symbol and a title: stacked in a 60 pt tile (`large`), or side by side in a
/// 28 pt one. The new-mask tiles, the Add and Subtract tiles and the kind tiles.
class SymbolTile : public MaskTile {
    Q_OBJECT
public:
    static constexpr double kLargeHeightPoints = 60;
    static constexpr double kCompactHeightPoints = 28;

    SymbolTile(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    bool isLarge() const { return m_large; }
    void setLarge(bool large);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintTileLabel(QPainter& painter, const QRectF& rect) const override;

private:
    bool m_large = false;
};

/// The dot and "Overlay" label of the overlay controls: an orange dot while the overlay is on,
/// a grey one while it is off.
void paintOverlayLabel(QPainter& painter, const QRectF& rect, bool on, double gapPoints, const QColor& text,
                       const QWidget* widget);
QString overlayHelp(bool allMasks, bool on);

/// The selected mask's overlay tile: on while the mask shows its orange coverage.
class OverlayTile : public MaskTile {
    Q_OBJECT
public:
    explicit OverlayTile(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintTileLabel(QPainter& painter, const QRectF& rect) const override;
};

/// The header's all-masks overlay pill: a 20 pt capsule, stronger while on.
class OverlayPill : public controls::TouchButton {
    Q_OBJECT
public:
    explicit OverlayPill(QWidget* parent = nullptr);
    bool isOn() const { return m_on; }
    void setOn(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on = false;
};

} // namespace panels

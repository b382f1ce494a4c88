#pragma once

#include "controls/TouchButton.h"
#include "core/LocalMask.h"
#include "panels/TileStyle.h"

#include <vector>

namespace panels {

/// The kinds in the order every kind-tile row shows them.
const std::vector<core::MaskComponent::Kind>& tileKinds();

/// What the mask panel's tiles show: a kind (stacked in a 60 pt tile while the photo has no
/// masks, else side by side), the Add or Subtract mode, and the overlay tile's dot, orange while
/// the overlay is on.
TileLabel kindTileLabel(core::MaskComponent::Kind kind, bool large);
TileLabel modeTileLabel(core::MaskComponent::Mode mode);
TileLabel overlayTileLabel(bool on);

/// Help texts of the tiles: "New radial gradient mask", "Subtract a brush shape", the Add and
/// Subtract tiles' own ("Add a shape to this mask"), and the overlay controls'.
QString newMaskHelp(core::MaskComponent::Kind kind);
QString addShapeHelp(core::MaskComponent::Kind kind, core::MaskComponent::Mode mode);
QString modeTileHelp(core::MaskComponent::Mode mode);
QString overlayHelp(bool allMasks, bool on);

/// The header's all-masks overlay pill: the dot and "Overlay" on a 20 pt capsule, stronger
/// while on. Main thread only.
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

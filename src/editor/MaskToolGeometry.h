#pragma once

#include "core/LocalMask.h"
#include "core/Uuid.h"

#include <QPointF>
#include <QTransform>

#include <optional>
#include <utility>
#include <vector>

namespace editor {

class EditorModel;

/// What a press in mask mode grabs. `sign` tells the two ends of a radial axis apart (+1, −1);
/// `id` names the mask of a pin or the shape of a body. Equal when kind and payload are.
struct MaskHandle {
    enum class Kind { radialX, radialY, pin, shape, linearStart, linearEnd, move, rotate, paint };
    Kind kind = Kind::move;
    double sign = 0;
    core::Uuid id;

    static MaskHandle of(Kind kind) { return {kind, 0, {}}; }
    static MaskHandle radialX(double sign) { return {Kind::radialX, sign, {}}; }
    static MaskHandle radialY(double sign) { return {Kind::radialY, sign, {}}; }
    static MaskHandle pin(core::Uuid mask) { return {Kind::pin, 0, mask}; }
    static MaskHandle shape(core::Uuid shape) { return {Kind::shape, 0, shape}; }
    friend bool operator==(const MaskHandle&, const MaskHandle&) = default;
};

/// The geometry the mask tool and the mask overlay view share: mask units (the full image
/// scaled so its longer side is 1, origin bottom-left, y up) to view points (origin bottom-
/// left, y up), the handles of a shape, the pins of the other masks and what lies under a
/// point. Pure reads of the edit, the mask state and the canvas layout. Main thread only.
namespace mask_geometry {

inline constexpr double kHandleRadius = 14; ///< a handle is hit within this many points
inline constexpr double kPinRadius = 11;    ///< a drawn pin; hit within kPinRadius + 2
inline constexpr double kRotateReach = 80;  ///< width of the rotate ring outside a radial shape

using HandleList = std::vector<std::pair<MaskHandle, QPointF>>;
using Pin = std::pair<core::Uuid, QPointF>;      ///< mask id, view point
using Anchor = std::pair<core::Uuid, QPointF>;   ///< shape id, mask units

/// Mask units to view points; nothing before the photo's size or the canvas layout is known.
std::optional<QTransform> imageToView(EditorModel& editor);
/// The shape's handles in view points, in hit order; none for a brush or without a transform.
HandleList handles(const core::MaskComponent& shape, const std::optional<QTransform>& toView);
/// Where a mask is pinned: its first gradient's centre, else the centre of its first brush
/// shape's painted (not erased) points; nothing for an empty mask.
std::optional<Anchor> anchor(const core::LocalMask& mask);
/// The pins of every mask but the selected one that has an anchor, in mask order.
std::vector<Pin> collectPins(const std::vector<core::LocalMask>& masks, const std::optional<core::Uuid>& selected,
                             const QTransform& toView);
/// The pins to draw and hit: none while a brush shape is selected or without a transform.
std::vector<Pin> pins(EditorModel& editor);
/// The body of `shape` under `q` (mask units): paint for a brush, move inside a gradient, rotate
/// in the ring round a radial shape (`pointsPerUnit` view points per mask unit).
std::optional<MaskHandle> bodyHit(QPointF q, const core::MaskComponent& shape, double pointsPerUnit);

} // namespace mask_geometry

} // namespace editor

#pragma once

#include "core/LocalMask.h"

#include <QColor>
#include <QString>

namespace panels {

/// How the mask panel names and draws shape kinds and modes, in one place for the shape rows
/// and the tiles. Pure; main thread (the texts are translated).

/// The kind's symbol name: "paintbrush.pointed", "rectangle.tophalf.inset.filled", "oval".
QString kindSymbol(core::MaskComponent::Kind kind);
/// The kind's full name: "Brush", "Linear Gradient", "Radial Gradient".
QString kindName(core::MaskComponent::Kind kind);
/// The kind's short name on a tile: "Brush", "Linear", "Radial".
QString kindTileTitle(core::MaskComponent::Kind kind);

/// The mode's raw value with a capital first letter: "Add", "Subtract", "Intersect".
QString modeTitle(core::MaskComponent::Mode mode);
/// The sign on a shape's mode badge: "+", "−" (minus sign), "∩" (intersection).
QString modeSign(core::MaskComponent::Mode mode);
/// The badge's colour: green for add, red for subtract, violet for intersect (opaque sRGB).
QColor modeColour(core::MaskComponent::Mode mode);
/// The mode after `mode` in the order add, subtract, intersect, wrapping to add.
core::MaskComponent::Mode nextMode(core::MaskComponent::Mode mode);

} // namespace panels

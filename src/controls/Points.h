#pragma once

#include <QtGlobal>

namespace controls {

/// Sizes in the design are points. Qt's device-independent pixels play the same part (a
/// logical unit that Qt multiplies by the screen's device pixel ratio), so one point is one
/// device-independent pixel; every size goes through here so that a later change is one line.
constexpr qreal kPixelsPerPoint = 1.0;

constexpr qreal points(qreal pt) { return pt * kPixelsPerPoint; }

} // namespace controls

#pragma once

#include "core/AdjustmentTable.h"

#include <QColor>
#include <QRectF>

#include <vector>

class QPainter;

namespace panels {

/// The gradient of a coloured track, leading to trailing; empty for the plain track.
std::vector<QColor> trackGradient(core::AdjustmentSpec::Track track);

/// Paints a slider's track background into `rect`: the grey capsule (the label colour at 0.16
/// under the pointer, else 0.1) and, over it, the track's gradient at `colourOpacity`.
void paintSliderTrack(QPainter& painter, const QRectF& rect, core::AdjustmentSpec::Track track, double colourOpacity,
                      bool hover, const QColor& primary);

} // namespace panels

#pragma once

#include "pipeline/raw/RawDecoder.h"

namespace pipeline {

/// The opening maths of a RAW image source: which reduction the decoder works at and what size
/// the developed image is resampled to. Pure, any thread.

/// The requested scale as used: clamped to 0.01 … 1 (non-finite → 1).
double clampedRawScale(double scale);

/// The decoder's scale factor for a source opened at `scale` with `targetLongEdge` pixels on
/// the long side, the photo being `fileSize` (upright): the smallest power of two f not below
/// the target's share of the long edge, or the scale itself when that is larger.
float rawScaleFactorFor(double scale, double targetLongEdge, PixelSize fileSize);

/// The developed image's size at `scale` < 1: each side scaled and rounded half away from zero,
/// at least 1. At scale 1 the decoder's output size stands.
PixelSize rawExtentSizeFor(double scale, PixelSize fileSize);

} // namespace pipeline

#pragma once

#include <optional>

namespace pipeline {

/// The display scale asked for when nothing better is known (no canvas or photo size yet).
inline constexpr double kUnknownDisplayScale = 0.5;

/// The scale at which a photo of `photoWidth` × `photoHeight` pixels fits a canvas of
/// `canvasWidth` × `canvasHeight` pixels, at most 1. Unknown (nothing) when any side is zero,
/// negative or not finite: a zero scale would let every cached session pass the size test.
std::optional<double> fittedDisplayScale(double canvasWidth, double canvasHeight, double photoWidth,
                                         double photoHeight);

/// `scale` when it is finite and positive, otherwise `kUnknownDisplayScale`.
double knownDisplayScale(double scale);

} // namespace pipeline

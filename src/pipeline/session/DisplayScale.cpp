/*
 * Derives a display scale from canvas and photo sizes, with one test deciding which numbers are
 * usable.
 */
#include "pipeline/session/DisplayScale.h"

#include <algorithm>
#include <cmath>

namespace pipeline {
namespace {

bool isUsableSide(double side)
{
    return std::isfinite(side) && side > 0;
}

} // namespace

std::optional<double> fittedDisplayScale(double canvasWidth, double canvasHeight, double photoWidth,
                                         double photoHeight)
{
    if (!isUsableSide(canvasWidth) || !isUsableSide(canvasHeight) || !isUsableSide(photoWidth)
        || !isUsableSide(photoHeight)) {
        return std::nullopt;
    }
    // The tighter side decides: a 1000 × 800 canvas and a 4000 × 2000 photo give min(0.25, 0.4, 1)
    // = 0.25.
    return std::min({canvasWidth / photoWidth, canvasHeight / photoHeight, 1.0});
}

double knownDisplayScale(double scale)
{
    return isUsableSide(scale) ? scale : kUnknownDisplayScale;
}

} // namespace pipeline

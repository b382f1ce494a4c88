#pragma once

#include "pipeline/engine/Texture.h"

#include <cstddef>

namespace pipeline::detail {

// Conversions between the working storage format (half float) and float arithmetic. They run
// on every pixel read from or written to a texture, so they use the CPU's F16C instructions
// where it has them (chosen once at run time; the binary still runs on CPUs without them).
// Both paths round to nearest even and agree bit for bit.

void halfToFloat(const Half* source, float* destination, std::size_t count);
void floatToHalf(const float* source, Half* destination, std::size_t count);

/// `count` pixels given as planes of red, green and blue, into RGBA halves with alpha 1: what
/// `floatToHalf` gives for the interleaved pixels. Row loops write planes, which vectorise
/// where interleaved stores fall apart into single values.
void planesToHalf(const float* red, const float* green, const float* blue, Half* rgba, std::size_t count);

/// True when the F16C path is in use (reported by the benchmarks).
bool usesHardwareHalfConversion();

} // namespace pipeline::detail

#pragma once

#include <array>

namespace pipeline {

class Image;
class RenderContext;

/// The black and white scene endpoints of `image` in stops from a luminance of 0.18: about the
/// 1st and 99th percentiles of log2 luminance over the pixels of positive finite luminance,
/// clamped to −10 … −2.5 and 0.5 … 5. Renders the image's integral extent with `context` as the
/// working values are. Never fails: an empty or unbounded image, a render that cannot be
/// started, or fewer than 17 usable pixels give the default (−6, 2.5). Pure; any thread.
std::array<float, 2> estimateEndpoints(const Image& image, const RenderContext& context);

} // namespace pipeline

#pragma once

#include "core/Adjustments.h"
#include "pipeline/engine/Image.h"
#include "pipeline/graph/ToneMaps.h"

#include <array>
#include <optional>

namespace pipeline {

// The scene-tone stages that the filter graph and the RAW tone filter share. Slider arguments
// are in slider units (-100 … 100); they are divided by 100 where they enter a kernel. Each
// returns the image unchanged when its controls are zero. Stateless, any thread.

/// Black point, white point (stops from middle grey), black band and white band.
using SceneEndpoints = std::array<float, 4>;

/// The endpoints scenes are toned between when no analysis is known: −6 and +2.5 stops.
constexpr std::array<float, 2> kDefaultSceneEndpoints{-6.0f, 2.5f};

/// The gain in stops that the shadows and highlights gain gives a base `d` stops from middle
/// grey (the detail term left out).
float rawGainStops(float d, double shadows, double highlights);

/// Tone endpoints that move with an exposure shift and with the shadows and highlights gain,
/// kept at least a black band plus a white band apart.
SceneEndpoints sceneEndpoints(const std::optional<std::array<float, 2>>& endpoints, float shift, double shadows,
                              double highlights);

/// Dehaze against `hazeMap` (placed onto the image) and the airlight.
Image applySceneHaze(const Image& image, const Image& hazeMap, double dehaze, const std::array<float, 3>& airlight);

/// Shadows and highlights against a guided base. Without a guide one is computed from the
/// image itself, and the shift is then 0.
Image applyRawGain(const Image& image, const Image& guide, double shadows, double highlights, float guideShift);

/// Contrast, white and black on the scene curve between `endpoints`.
Image applySceneTone(const Image& image, double contrast, double white, double black, const SceneEndpoints& endpoints);

/// `applyRawGain` then `applySceneTone`, with the same results, in one pass over the pixels.
Image applySceneGainAndTone(const Image& image, const Image& guide, double shadows, double highlights,
                            float guideShift, double contrast, double white, double black,
                            const SceneEndpoints& endpoints);

/// The bitmap road of the tone controls: into scene values, gain, tone, and back, in one pass.
Image applyBitmapSceneTone(const Image& image, const core::Adjustments& adjustments,
                           const std::optional<ToneMaps>& toneMaps);

} // namespace pipeline

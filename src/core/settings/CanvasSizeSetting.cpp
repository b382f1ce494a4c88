/*
 * Keeps a width and height pair as two separate numbers in a settings store, applying the same
 * test to both sides on the way in and on the way out.
 */
#include "core/settings/CanvasSizeSetting.h"

#include "core/settings/SettingsStore.h"

#include <cmath>

namespace core {

namespace {

constexpr const char* kWidthKey = "canvasWidth";
constexpr const char* kHeightKey = "canvasHeight";

bool isUsableSide(double side) { return std::isfinite(side) && side > 0; }

} // namespace

std::optional<std::array<double, 2>> storedCanvasSize(const SettingsStore& settings)
{
    const auto width = settings.number(kWidthKey);
    const auto height = settings.number(kHeightKey);
    // Half a pair counts as nothing: a stored width of 800 with no height gives no size.
    if (!width || !height || !isUsableSide(*width) || !isUsableSide(*height))
        return std::nullopt;
    return std::array{*width, *height};
}

void storeCanvasSize(SettingsStore& settings, double width, double height)
{
    if (!isUsableSide(width) || !isUsableSide(height))
        return;
    settings.setNumber(kWidthKey, width);
    settings.setNumber(kHeightKey, height);
}

} // namespace core

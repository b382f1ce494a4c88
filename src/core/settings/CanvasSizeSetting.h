#pragma once

#include <array>
#include <optional>

namespace core {

class SettingsStore;

/// The canvas size in drawable pixels that the editor remembers between runs under
/// "canvasWidth" and "canvasHeight". Sessions opened before the canvas has a size use it to
/// choose their display scale.
///
/// Stored values come from a file the user may have edited: a size counts only when both sides
/// are finite numbers above 0; anything else (absent, text, 0, negative, infinite, NaN) reads as
/// no size. Any thread, as the store itself.
std::optional<std::array<double, 2>> storedCanvasSize(const SettingsStore& settings);
/// Stores a size; one that would not read back (see above) is not written.
void storeCanvasSize(SettingsStore& settings, double width, double height);

} // namespace core

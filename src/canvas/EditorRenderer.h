#pragma once

#include "editor/CanvasRenderer.h"

#include <memory>

namespace canvas {

class Canvas;

/// The editor model owns its renderer outright, while the canvas is shared with its view and
/// its queued work: this hands the editor a renderer that forwards every call to `canvas` and
/// keeps it alive for as long as the editor holds it.
std::unique_ptr<editor::CanvasRenderer> makeEditorRenderer(std::shared_ptr<Canvas> canvas);

} // namespace canvas

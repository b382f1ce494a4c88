#pragma once

#include "core/Uuid.h"

#include <variant>

namespace editor {

/// Which coverage the canvas tints: one mask's, or every mask's. No value means no overlay.
struct MaskOverlay {
    struct All {
        friend bool operator==(const All&, const All&) = default;
    };
    std::variant<core::Uuid, All> target;

    static MaskOverlay all() { return {All{}}; }
    static MaskOverlay mask(core::Uuid id) { return {id}; }
    friend bool operator==(const MaskOverlay&, const MaskOverlay&) = default;
};

} // namespace editor

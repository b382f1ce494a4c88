#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace pipeline {

class CommandQueue;
class ImageSource;
class RawLinearCache;
class RenderContext;

/// The quick RAW preview: the photo at half the display scale or less, with a render context of
/// its own that caches intermediates. The canvas's background preparation makes and warms it,
/// and the photo session keeps it as its `draft`.
///
/// Thread contract: immutable once made; its source develops on one queue at a time (the
/// preparation's, then the canvas's). Edges: a file that cannot be opened gives no preview.
class RawPreview {
public:
    using StillWanted = std::function<bool()>;

    /// A preview of `photo` (`width` × `height` pixels) at scale min(`scale`, 0.5), decoding
    /// at least a quarter of the photo's long side, with a context on `queue`.
    static std::shared_ptr<RawPreview> make(const core::Photo& photo, std::shared_ptr<CommandQueue> queue,
                                            double scale, double width, double height);

    /// Develops the recipe and three nudged copies of it, each switching on a RAW control the
    /// recipe leaves at 0, and waits for each render on `queue`. False when `stillWanted` says
    /// no at any step or a development or render fails; otherwise `stillWanted` at the end.
    bool warmControls(const core::Adjustments& adjustments, CommandQueue& queue, const StillWanted& stillWanted) const;

    /// The four recipes `warmControls` renders, in order (exposed for tests).
    static std::array<core::Adjustments, 4> warmRecipes(const core::Adjustments& adjustments);

    const std::shared_ptr<ImageSource>& source() const { return m_source; }
    const std::shared_ptr<RenderContext>& context() const { return m_context; }

private:
    RawPreview(std::shared_ptr<ImageSource> source, std::shared_ptr<RenderContext> context);

    std::shared_ptr<ImageSource> m_source;
    std::shared_ptr<RenderContext> m_context;
};

/// What the canvas's background preparation hands over: a source of the photo at the
/// preparation's scale with its context and linear cache, and the warmed quick preview.
struct PreparedControls {
    struct Native {
        std::shared_ptr<ImageSource> source;
        std::shared_ptr<RenderContext> context;
        std::shared_ptr<RawLinearCache> linear;
    };
    std::optional<Native> native;
    std::shared_ptr<RawPreview> preview;
};

} // namespace pipeline

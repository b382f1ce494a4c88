#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"
#include "pipeline/thumbnails/Thumb.h"

#include <functional>
#include <memory>
#include <optional>

namespace pipeline {

class RenderWork;

/// What makes a thumbnail that no tier holds. The loader owns its scheduling and caching and
/// asks this for the pixels; tests hand in a stand-in that counts and holds its calls.
/// Implementations are called from many worker threads at once.
class ThumbnailMaker {
public:
    virtual ~ThumbnailMaker() = default;

    /// An unedited photo reduced to at most `largestSize`; nothing when it cannot be decoded.
    virtual std::optional<Thumb> decodeUnedited(const core::Photo& photo, int largestSize) = 0;
    /// An edited photo rendered through the pipeline under `gate`; nothing when abandoned or failed.
    virtual std::optional<Thumb> renderEdited(const core::Photo& photo, const core::Adjustments& edit,
                                              RenderWork& gate, const std::function<bool()>& isAbandoned,
                                              int largestSize) = 0;

    /// The maker of the application: embedded previews and reduced decodes, the filter graph.
    static std::shared_ptr<ThumbnailMaker> pipelineMaker();
};

} // namespace pipeline

/*
 * Forwards the loader's requests for pixels to the free functions that decode or render them,
 * which return nothing on failure and catch standard exceptions themselves.
 */
#include "pipeline/thumbnails/ThumbnailMaker.h"

#include "pipeline/thumbnails/ThumbnailRendering.h"

namespace pipeline {
namespace {

// Has no fields, so concurrent calls from the workers share nothing through it.
class PipelineThumbnailMaker final : public ThumbnailMaker {
public:
    std::optional<Thumb> decodeUnedited(const core::Photo& photo, int largestSize) override
    {
        return decodeUneditedThumbnail(photo, largestSize);
    }

    std::optional<Thumb> renderEdited(const core::Photo& photo, const core::Adjustments& edit, RenderWork& gate,
                                      const std::function<bool()>& isAbandoned, int largestSize) override
    {
        return renderEditedThumbnail(photo, edit, gate, isAbandoned, largestSize);
    }
};

} // namespace

std::shared_ptr<ThumbnailMaker> ThumbnailMaker::pipelineMaker()
{
    // A new instance per call, owned by whoever holds the pointer.
    return std::make_shared<PipelineThumbnailMaker>();
}

} // namespace pipeline

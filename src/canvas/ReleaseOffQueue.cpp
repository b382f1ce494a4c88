#include "canvas/ReleaseOffQueue.h"

#include "platform/SerialQueue.h"

#include <utility>

namespace canvas {

void releaseOffQueue(std::shared_ptr<const void> object)
{
    // Never destroyed: releases may be asked for until the very end of the process.
    static auto* const releaser = new std::shared_ptr<platform::SerialQueue>(
        platform::SerialQueue::make("vellomarine.canvas-release", platform::QualityOfService::utility));
    if (object)
        (*releaser)->async([object = std::move(object)] {});
}

} // namespace canvas

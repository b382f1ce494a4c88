#pragma once

#include "platform/GlobalQueues.h"

#include <memory>
#include <utility>

namespace canvas {

/// Lets `object`'s reference go on a utility worker straight away. Work that runs on a serial
/// queue may hold the last reference to the queue (or to an owner of it), and a queue cannot
/// end on its own thread. Unlike a deferred release this does not wait on the clock, so nothing
/// is left pending when the process ends. Any thread.
inline void releaseOffQueue(std::shared_ptr<const void> object)
{
    if (object)
        platform::globalQueue(platform::QualityOfService::utility).async([object = std::move(object)] {});
}

} // namespace canvas

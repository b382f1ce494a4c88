#include "core/DeferRelease.h"

#include "platform/GlobalQueues.h"

namespace core {

void deferRelease(std::shared_ptr<const void> object)
{
    constexpr double kDelaySeconds = 0.1;
    // The item is not kept here: its last reference, and the object's, ends on the queue.
    platform::globalQueue(platform::QualityOfService::utility)
        .after(kDelaySeconds, platform::WorkItem::make([object = std::move(object)] {}));
}

} // namespace core

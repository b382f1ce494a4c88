#pragma once

#include "platform/DispatchQueue.h"
#include "platform/QualityOfService.h"

namespace platform {

/// The process-wide concurrent queue of one quality of service. Work runs on a pool of as many
/// threads as the machine has cores, at least eight (items may block waiting for others),
/// started on first use, first in first out; nothing orders two items against each other. The
/// queues live for the whole process.
///
/// Pixel loops do not belong here: they use oneTBB inside the render context.
DispatchQueue& globalQueue(QualityOfService qos);

} // namespace platform

#pragma once

#include <memory>

namespace core {

/// Keeps `object` alive for 0.1 s more and lets its last reference go on a utility-priority
/// global queue, so that freeing large buffers never stalls the caller's thread. Any thread.
void deferRelease(std::shared_ptr<const void> object);

} // namespace core

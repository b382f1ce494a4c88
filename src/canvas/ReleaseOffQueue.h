#pragma once

#include <memory>

namespace canvas {

/// Lets `object`'s reference go on a thread of its own straight away. Work that runs on a
/// serial queue may hold the last reference to the queue (or to an owner of it), and a queue
/// cannot end on its own thread. Unlike a deferred release this does not wait on the clock, and
/// the releasing thread lives until the process ends, so a release asked for during exit never
/// meets a queue that is being torn down. Any thread.
void releaseOffQueue(std::shared_ptr<const void> object);

} // namespace canvas

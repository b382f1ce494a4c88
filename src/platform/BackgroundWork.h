#pragma once

#include <chrono>

namespace platform {

/// The process's one point where work off the main thread ends. Every item given to a worker
/// thread (serial queues, the global queues, the engine's command queues, a memory-pressure
/// change) is counted from the moment it is posted until it has run and what it captured is gone.
///
/// `finishBackgroundWork` drops the delayed work not yet due, lets what is queued or running
/// finish (and the work that work posts), then refuses every later post: an `async` is dropped
/// on the poster's thread, a serial queue's `sync` runs on the caller. From then on no worker
/// thread of the layer runs code, so static objects can be destroyed safely. The program calls
/// it when its window has gone, before `main` returns; the tests' harness after the last test.
///
/// Main thread, once, after everything that posts background work as part of its own teardown
/// (owners of serial queues let their queued work finish as they go) has been destroyed.
/// Returns false when work was still running after `bound`: the caller must then end the
/// process without static teardown (`endAfterBackgroundWork` does).
[[nodiscard]] bool finishBackgroundWork(std::chrono::milliseconds bound);

/// Finishes the background work and returns `status` for `main` to return; when the work did
/// not finish within `bound`, flushes the standard streams and ends the process with `status`
/// at once, skipping the static teardown that would pull data from under the workers.
int endAfterBackgroundWork(int status, std::chrono::milliseconds bound);

/// Waits until no background work is queued or running (delayed work counts once it is due),
/// without closing anything: for a harness that must see that work which should not
/// happen did not, rather than give it time. Returns false when work was still there after
/// `bound`. Any thread but a worker's.
[[nodiscard]] bool waitForBackgroundIdle(std::chrono::milliseconds bound);

namespace detail {

/// Counts one item of background work; false once the work has finished, when the caller must
/// drop the item instead of queuing it. Every true is matched by one `backgroundWorkDone`, after
/// the item ran and was destroyed.
[[nodiscard]] bool admitBackgroundWork();
void backgroundWorkDone();

} // namespace detail

} // namespace platform

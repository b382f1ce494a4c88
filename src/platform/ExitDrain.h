#pragma once

#include <functional>

namespace platform {

/// Runs `drain` once when the process ends, before Qt's global objects are torn down: while the
/// application object is being destroyed if one goes away, else from `exit`. For owners of
/// background work that may still call into Qt (image conversion starts jobs on Qt's global
/// thread pool): the drain stops that work and waits for it, since a job still running while
/// the pool or the application goes would crash the exit.
///
/// Drains run in the reverse order of registration, on the thread that ends the process, and
/// never twice. At exit they run before the teardown of anything made before they were
/// registered. One registered after the application object was destroyed runs at exit. Any
/// thread.
void drainBeforeTeardown(std::function<void()> drain);

} // namespace platform

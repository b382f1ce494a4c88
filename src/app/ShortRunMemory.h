#pragma once

#include <optional>
#include <string>

namespace app {

// The command-line render allocates image-sized buffers over and over in a short-lived
// process. On virtual machines first touching fresh memory costs more than the rendering that
// fills it (a fault per 4 KiB page: measured 130 ms for 36 MiB, against 2 ms with huge pages),
// so the render mode tunes the C library's allocator. The application restarts with huge pages
// too (its start-up builds a large library's records in fresh memory); it does not keep freed
// memory, since a long-running process must give memory back.

/// Restarts this program once, with the same arguments, with the allocator asking the kernel
/// for transparent huge pages: a setting the C library only reads at process start. Returns
/// only when it did not restart (the setting is already there, or the restart failed); the
/// caller then goes on as it would have.
void restartWithHugePageHeap(char* argv[]);

/// The allocator settings to restart with, given the current ones (none when unset): the
/// current ones with huge pages added, or nothing when they already decide about huge pages.
std::optional<std::string> tunablesWithHugePages(const char* current);

/// Keeps freed memory in the process for the next buffer instead of giving it back to the
/// kernel: the render engine's allocator set-up, with heaps that are not trimmed.
void keepFreedMemoryForReuse();

} // namespace app

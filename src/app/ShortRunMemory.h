#pragma once

namespace app {

// The command-line render allocates image-sized buffers over and over in a short-lived
// process. On virtual machines first touching fresh memory costs more than the rendering that
// fills it (a fault per 4 KiB page: measured 130 ms for 36 MiB, against 2 ms with huge pages),
// so the render mode tunes the C library's allocator. Not for the long-running application,
// which must give memory back.

/// Whether the allocator settings in `tunables` (the C library's GLIBC_TUNABLES, none when
/// unset) already decide about huge pages: then they are the user's choice and stand.
bool tunablesDecideHugePages(const char* tunables);

/// Backs the heap with transparent huge pages: every block comes from the one main heap, grown
/// once to the render's working size and advised for huge pages before anything touches it.
/// What the C library's own huge-page setting does, without it: that setting is read only at
/// process start, and restarting the process for it cost a second load of every shared
/// library. Call first thing, on the main thread, before any other thread allocates. Does
/// nothing when the tunables decide about huge pages.
void backHeapWithHugePages();

/// Keeps freed memory in the process for the next buffer instead of giving it back to the
/// kernel: the render engine's allocator set-up, with heaps that are not trimmed.
void keepFreedMemoryForReuse();

} // namespace app

#pragma once

#include <cstddef>

namespace platform {

/// The bytes of pixel memory (`allocatePixelMemory`) allocated and not yet released,
/// process-wide: what the textures alive at this moment hold. Any thread; a reading, not a fence.
std::size_t livePixelBytes();

} // namespace platform

#pragma once

#include "pipeline/raw/RawError.h"
#include "platform/PixelMemory.h"

#include <expected>
#include <filesystem>

class LibRaw;

namespace pipeline {

/// The photosites of an uncompressed 16-bit Bayer DNG read on all cores, straight from the
/// file into memory of our own. LibRaw unpacks such a file a row at a time on one thread,
/// through a pass per photosite: for a 24 MP file that took longer than the rest of the
/// development.
///
/// Handled: what LibRaw would unpack with its plain DNG reader: one run of rows from the data
/// offset (not tiled), 16 bits per sample, one sample per photosite, little-endian, no
/// linearisation table and no masked border areas (LibRaw measures black levels from those
/// while it unpacks). Anything else is left to LibRaw, which gives the same photosites.
bool readsUncompressedPhotosites(LibRaw& raw);

/// `raw` has identified `file` (opened, not unpacked) and `readsUncompressedPhotosites` holds.
/// The photosites come row after row, `raw_width` to a row, `raw_height` rows, as LibRaw lays
/// out its own raw image. Fails as "corrupt" when the data end early or cannot be read, and
/// throws std::bad_alloc when no memory is left for them.
std::expected<platform::PixelMemory, RawError> readUncompressedPhotosites(LibRaw& raw,
                                                                          const std::filesystem::path& file);

} // namespace pipeline

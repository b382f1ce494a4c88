#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pipeline::io {

/// What the markers before a JPEG's first scan say: the frame size, the EXIF block and the ICC
/// profile (reassembled from its APP2 chunks). Reading it touches no entropy-coded data.
struct JpegHeader {
    bool hasFrame = false;    ///< a start-of-frame marker was found
    bool reachedScan = false; ///< the walk got to the first scan (the header is complete)
    /// When the walk ran out of bytes before the first scan: how many leading bytes of the file
    /// it needs to go on (at least one more marker). 0 when it reached the scan or the end of
    /// the image, or stopped at damage.
    std::size_t bytesWanted = 0;
    int width = 0;
    int height = 0;
    int components = 0;
    /// The TIFF-structured block of the first "Exif" APP1 segment (empty when none).
    std::span<const std::uint8_t> exif;
    /// The embedded ICC profile, empty when absent or when its chunks are incomplete.
    std::vector<std::uint8_t> iccProfile;
};

/// Walks the markers of `bytes` (a whole file or a prefix of one). Malformed or truncated input
/// gives a header without a frame; nothing is read past `bytes`. A longer prefix of the same
/// file gives the same header as far as the shorter one reached.
JpegHeader readJpegHeader(std::span<const std::uint8_t> bytes);

} // namespace pipeline::io

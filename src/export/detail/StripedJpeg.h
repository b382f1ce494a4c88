#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace exporting::detail {

/// A baseline JPEG of 8-bit RGB `rgb` (`width` × `height`, rows packed, top first) at TurboJPEG
/// `quality` 1…100 with TurboJPEG `subsampling`, accurate DCT. TurboJPEG codes on one thread, a
/// 1600-pixel export's longest serial step; here horizontal strips, each a whole number of
/// MCU rows, are coded on all cores and joined by restart markers. Each block's coefficients are
/// those of a single pass (a restart only resets the DC prediction), so the decoded pixels are
/// the same to the bit. An image of a single strip, or a TurboJPEG set up through its
/// environment to optimise its tables or to code progressively, is coded in one pass as it was.
std::expected<std::vector<std::uint8_t>, std::string> compressJpeg(const std::uint8_t* rgb, int width, int height,
                                                                   int subsampling, int quality);

/// The same in one pass, for comparison.
std::expected<std::vector<std::uint8_t>, std::string> compressJpegInOnePass(const std::uint8_t* rgb, int width,
                                                                            int height, int subsampling, int quality);

} // namespace exporting::detail

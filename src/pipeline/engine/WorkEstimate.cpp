#include "pipeline/engine/WorkEstimate.h"

#include <algorithm>
#include <cmath>

namespace pipeline {

namespace {

constexpr std::int64_t kUnknownSizeBytes = 1'152'000'000;
constexpr double kEstimatedBytesPerPixel = 48;
constexpr double kCap = 2305843009213693952.0; // 2^61

} // namespace

std::int64_t estimatedWorkBytes(const std::optional<io::PixelSize>& size)
{
    if (!size) {
        return kUnknownSizeBytes;
    }
    // Written as comparisons so that a NaN side counts as 1 rather than poisoning the product.
    const double width = size->width > 1 ? size->width : 1;
    const double height = size->height > 1 ? size->height : 1;
    const double bytes = std::min(width * height * kEstimatedBytesPerPixel, kCap);
    return static_cast<std::int64_t>(bytes);
}

} // namespace pipeline

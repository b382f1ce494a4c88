/*
 * Reduces 16-bit pixels to packed 8-bit RGB, wraps IPTC records as a Photoshop resource and writes
 * finished bytes to a descriptor; the functions share no state and do not call each other.
 */
#include "export/detail/Encoders.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cerrno>
#include <unistd.h>

namespace exporting::detail {

std::expected<void, std::error_code> writeAll(int descriptor, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0) {
            // A signal arrived before anything was written, so pointer and size still hold and the
            // same write is repeated.
            if (errno == EINTR)
                continue;
            return std::unexpected(std::error_code(errno, std::generic_category()));
        }
        bytes += written;
        size -= std::size_t(written);
    }
    return {};
}

std::vector<std::uint8_t> eightBitRgb(const RenderedPhoto& photo)
{
    const int width = photo.width();
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(photo.height()) * 3);
    tbb::parallel_for(tbb::blocked_range<int>(0, photo.height()), [&](const tbb::blocked_range<int>& range) {
        for (int y = range.begin(); y != range.end(); ++y) {
            const auto source = photo.row(y);
            std::uint8_t* target = &rgb[std::size_t(y) * std::size_t(width) * 3];
            for (int x = 0; x < width; ++x) {
                // Adding 32767, half the divisor, rounds to nearest: 128 gives 0, 129 gives 1,
                // 65535 gives 255. The largest sum, 16744192, fits in 32 bits.
                for (int c = 0; c < 3; ++c)
                    target[3 * x + c] = std::uint8_t((source[4 * x + c] * 255u + 32767u) / 65535u);
            }
        }
    });
    return rgb;
}

std::vector<std::uint8_t> photoshopIptcResource(const std::vector<std::uint8_t>& iptc)
{
    if (iptc.empty())
        return {};
    // Signature, resource id 0x0404, an empty name padded to two bytes, the big-endian size.
    std::vector<std::uint8_t> resource = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0};
    const auto size = static_cast<std::uint32_t>(iptc.size());
    resource.insert(resource.end(), {std::uint8_t(size >> 24), std::uint8_t(size >> 16), std::uint8_t(size >> 8), std::uint8_t(size)});
    resource.insert(resource.end(), iptc.begin(), iptc.end());
    // The pad byte is not counted in the size field: 5 bytes of IPTC make 17 with the 12 before
    // them, padded to 18, and the field still says 5.
    if (resource.size() % 2 != 0)
        resource.push_back(0);
    return resource;
}

} // namespace exporting::detail

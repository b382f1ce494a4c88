#include "pipeline/io/RegularFile.h"
#include "pipeline/io/detail/FormatDecoders.h"

#include <libraw/libraw.h>

#include <climits>
#include <memory>

namespace pipeline::io::detail {

std::optional<RawProbe> probeRaw(const std::filesystem::path& file, RawProbeKinds kinds)
{
    // LibRaw opens by path and would wait forever on a pipe.
    if (!checkRegularFile(file))
        return std::nullopt;
    // open_file reads the headers only; nothing is unpacked. The object is large: on the heap.
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    if (raw->open_file(file.c_str()) != LIBRAW_SUCCESS)
        return std::nullopt;
    const auto& identity = raw->imgdata.idata;
    if (kinds == RawProbeKinds::mosaicOrDng && identity.dng_version == 0 && identity.filters == 0)
        return std::nullopt;
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    if (sizes.width == 0 || sizes.height == 0)
        return std::nullopt;
    return RawProbe{ImageProbe{ImageFormat::Raw, sizes.width, sizes.height, orientationOfLibRawFlip(sizes.flip)},
                    identity.dng_version != 0};
}

} // namespace pipeline::io::detail

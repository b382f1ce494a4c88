/*
 * Cuts an RGB image into horizontal strips, codes each as a JPEG of its own in parallel and
 * splices them into one file. compressJpeg picks the strip height, compressOnce codes each strip,
 * layoutOf finds the byte ranges in the results, and joined puts the coded data of them all behind
 * the first strip's headers. The splice holds only if the strips have identical tables, so a
 * result that layoutOf or sameHeaders turns down sends the whole image through compressOnce
 * instead.
 */
#include "export/detail/StripedJpeg.h"

#include <turbojpeg.h>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>

namespace exporting::detail {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Enough strips per core that one slow strip does not hold the rest up.
constexpr int kStripsPerCore = 3;
// A restart interval is a 16-bit count of MCUs.
constexpr int kMaxRestartInterval = 65535;

std::expected<Bytes, std::string> compressOnce(const std::uint8_t* rgb, int width, int height, int subsampling,
                                               int quality)
{
    // Each call has a compressor of its own, so strips coded at the same time do not share a
    // handle.
    const std::unique_ptr<void, int (*)(tjhandle)> compressor(tjInitCompress(), tjDestroy);
    if (!compressor)
        return std::unexpected(std::string("TurboJPEG: ") + tjGetErrorStr2(nullptr));
    // With a null buffer TurboJPEG allocates the output itself, so it has to be released with
    // tjFree.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(compressor.get(), rgb, width, 0, height, TJPF_RGB, &jpeg, &size, subsampling, quality,
                    TJFLAG_ACCURATEDCT)
        != 0) {
        tjFree(jpeg);
        return std::unexpected(std::string("TurboJPEG: ") + tjGetErrorStr2(compressor.get()));
    }
    // Frees the buffer after the copy, and also if allocating the copy throws.
    const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
    return Bytes(jpeg, jpeg + size);
}

/// Where one strip's parts lie: its tables and frame header, its scan header, its coded data.
struct StripLayout {
    std::size_t scanHeader = 0; ///< the SOS marker
    std::size_t data = 0;       ///< the first byte after the scan header
    std::size_t end = 0;        ///< the EOI marker
    std::size_t height = 0;     ///< the frame header's line count (two bytes)
};

/// The layout of a baseline JPEG with one scan and no restart markers; none for anything else.
std::optional<StripLayout> layoutOf(const Bytes& jpeg)
{
    const std::size_t size = jpeg.size();
    // The file must end in EOI, because `end` is taken as size - 2 without searching the coded
    // data.
    if (size < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[size - 2] != 0xFF || jpeg[size - 1] != 0xD9)
        return std::nullopt;
    std::optional<std::size_t> height;
    std::size_t at = 2;
    while (at + 4 <= size && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        const std::size_t length = (std::size_t(jpeg[at + 2]) << 8) | jpeg[at + 3];
        // The line count follows the marker (2 bytes), the segment length (2) and the sample
        // precision (1), hence at + 5.
        if (marker == 0xC0 || marker == 0xC1)
            height = at + 5;
        else if ((marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                 || marker == 0xDD)
            return std::nullopt; // progressive, lossless, arithmetic or already restarting
        if (marker == 0xDA) {
            if (!height || at + 2 + length > size - 2)
                return std::nullopt;
            return StripLayout{at, at + 2 + length, size - 2, *height};
        }
        // A segment's length counts its own two bytes but not the two of the marker.
        at += 2 + length;
    }
    return std::nullopt;
}

/// Whether two strips share every table and header byte but the line count.
bool sameHeaders(const Bytes& a, const StripLayout& la, const Bytes& b, const StripLayout& lb)
{
    if (la.data != lb.data || la.height != lb.height)
        return false;
    for (std::size_t i = 0; i < la.data; ++i) {
        if (i == la.height || i == la.height + 1)
            continue;
        if (a[i] != b[i])
            return false;
    }
    return true;
}

Bytes joined(const std::vector<Bytes>& strips, const std::vector<StripLayout>& layouts, int height,
             int restartInterval)
{
    // An upper bound for one allocation: the 16 covers the restart interval segment (6 bytes) and
    // EOI (2), and each strip adds 2 for a marker.
    std::size_t total = 16;
    for (std::size_t i = 0; i < strips.size(); ++i)
        total += layouts[i].end - layouts[i].data + 2;
    Bytes out;
    out.reserve(layouts[0].data + total);
    const Bytes& first = strips[0];
    out.insert(out.end(), first.begin(), first.begin() + static_cast<std::ptrdiff_t>(layouts[0].scanHeader));
    // The copied header has the first strip's line count; the full height replaces it, high byte
    // first, so 1200 becomes 0x04 0xB0.
    out[layouts[0].height] = std::uint8_t(height >> 8);
    out[layouts[0].height + 1] = std::uint8_t(height & 0xFF);
    // The DRI segment has to stand before the scan header to apply to the scan. An interval of 400
    // MCUs is written as 0x01 0x90.
    out.insert(out.end(), {0xFF, 0xDD, 0x00, 0x04, std::uint8_t(restartInterval >> 8), std::uint8_t(restartInterval & 0xFF)});
    out.insert(out.end(), first.begin() + static_cast<std::ptrdiff_t>(layouts[0].scanHeader),
               first.begin() + static_cast<std::ptrdiff_t>(layouts[0].end));
    for (std::size_t i = 1; i < strips.size(); ++i) {
        // Restart markers cycle through RST0 to RST7: strip 1 follows 0xD0, strip 8 follows 0xD7
        // and strip 9 follows 0xD0 again.
        out.insert(out.end(), {0xFF, std::uint8_t(0xD0 + ((i - 1) & 7))});
        out.insert(out.end(), strips[i].begin() + static_cast<std::ptrdiff_t>(layouts[i].data),
                   strips[i].begin() + static_cast<std::ptrdiff_t>(layouts[i].end));
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

} // namespace

std::expected<Bytes, std::string> compressJpegInOnePass(const std::uint8_t* rgb, int width, int height,
                                                        int subsampling, int quality)
{
    return compressOnce(rgb, width, height, subsampling, quality);
}

std::expected<Bytes, std::string> compressJpeg(const std::uint8_t* rgb, int width, int height, int subsampling,
                                               int quality)
{
    // Must come before the table lookups below, which index by `subsampling`; compressOnce leaves
    // it to TurboJPEG to report the bad argument.
    if (subsampling < 0 || subsampling >= TJ_NUMSAMP || width < 1 || height < 1)
        return compressOnce(rgb, width, height, subsampling, quality);
    const int mcuWidth = tjMCUWidth[subsampling];
    const int mcuHeight = tjMCUHeight[subsampling];
    const int mcusPerRow = (width + mcuWidth - 1) / mcuWidth;
    const int mcuRows = (height + mcuHeight - 1) / mcuHeight;
    const int wanted = kStripsPerCore * std::max(1, tbb::this_task_arena::max_concurrency());
    // One strip is one restart interval, so its MCU count must fit 16 bits. For 1600 × 1200 with
    // 16 × 16 MCUs there are 100 per row and 75 rows; 8 threads want 24 strips, giving 4 MCU rows
    // each, 19 strips and an interval of 400.
    const int stripMcuRows = std::min((mcuRows + wanted - 1) / wanted, std::max(1, kMaxRestartInterval / mcusPerRow));
    const int strips = (mcuRows + stripMcuRows - 1) / stripMcuRows;
    if (strips < 2 || mcusPerRow > kMaxRestartInterval)
        return compressOnce(rgb, width, height, subsampling, quality);

    const int stripRows = stripMcuRows * mcuHeight;
    const std::size_t rowBytes = std::size_t(width) * 3;
    std::vector<std::expected<Bytes, std::string>> coded(static_cast<std::size_t>(strips));
    tbb::parallel_for(0, strips, [&](int index) {
        const int top = index * stripRows;
        // Each task writes only its own element, so no lock is needed. Only the last strip may be
        // shorter: in the example above it starts at row 1152 and has 48 rows instead of 64.
        coded[static_cast<std::size_t>(index)] =
            compressOnce(rgb + rowBytes * std::size_t(top), width, std::min(stripRows, height - top), subsampling, quality);
    });

    std::vector<Bytes> parts;
    std::vector<StripLayout> layouts;
    parts.reserve(coded.size());
    layouts.reserve(coded.size());
    for (auto& strip : coded) {
        if (!strip)
            return std::unexpected(strip.error());
        const auto layout = layoutOf(*strip);
        // Every strip is compared with the first, as only the first one's tables reach the joined
        // file.
        if (!layout || (!layouts.empty() && !sameHeaders(parts[0], layouts[0], *strip, *layout)))
            return compressOnce(rgb, width, height, subsampling, quality);
        parts.push_back(std::move(*strip));
        layouts.push_back(*layout);
    }
    return joined(parts, layouts, height, stripMcuRows * mcusPerRow);
}

} // namespace exporting::detail

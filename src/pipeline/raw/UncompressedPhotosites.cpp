/*
 * Decides whether a DNG's samples lie in the file just as LibRaw would unpack them, and copies
 * them into memory in parallel bands. The check has to pass first, because the copy takes only the
 * raw size and data offset from LibRaw and converts nothing. The bands share one descriptor and
 * one failure flag, and each fills its own rows.
 */
#include "pipeline/raw/UncompressedPhotosites.h"

#include <libraw/libraw.h>

#include <fcntl.h>
#include <unistd.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace pipeline {
namespace {

// LibRaw's byte-order mark for little-endian data ("II").
constexpr short kLittleEndian = 0x4949;
// Rows a task reads at once: about a megabyte of a 24 MP file, enough per call to outweigh the
// call and few enough per task that eight cores share the file evenly.
constexpr int kBandRows = 96;

bool isIdentity(const unsigned short* curve)
{
    // Covers each value a 16-bit sample can take, as a single entry that differs would change the
    // photosites.
    for (int i = 0; i < 0x10000; ++i) {
        if (curve[i] != i)
            return false;
    }
    return true;
}

bool hasMaskedAreas(const libraw_image_sizes_t& sizes)
{
    for (const auto& area : sizes.mask) {
        for (const int edge : area) {
            if (edge != 0)
                return true;
        }
    }
    return false;
}

/// Reads `bytes` at `offset`, however many calls the kernel splits them into; false when the
/// file ends first or a read fails.
bool readFully(int fd, std::byte* into, std::size_t bytes, off_t offset)
{
    while (bytes > 0) {
        // `pread` takes its own offset and leaves the descriptor's position alone, which lets
        // several bands read through one descriptor at once.
        const ssize_t got = ::pread(fd, into, bytes, offset);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended while bytes were still wanted, so it fails just as an error
        // does.
        if (got <= 0)
            return false;
        into += got;
        bytes -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

class FileHandle {
public:
    explicit FileHandle(const std::filesystem::path& file) : m_fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

RawError endsEarly(const std::filesystem::path& file)
{
    return RawError{RawError::Kind::corrupt, file.string() + ": raw data is damaged or ends early"};
}

} // namespace

bool readsUncompressedPhotosites(LibRaw& raw)
{
    const auto& unpacker = raw.get_internal_data_pointer()->unpacker_data;
    const auto& sizes = raw.imgdata.sizes;
    const char* decoder = raw.unpack_function_name();
    // The name is tested for null before `strcmp` reads it, and the walk through the whole curve
    // comes last, so most mismatches are settled without it. The size tests require the visible
    // area and its margins to fit within the raw frame.
    return decoder && std::strcmp(decoder, "packed_dng_load_raw()") == 0 && unpacker.tile_length >= INT_MAX
           && unpacker.tiff_bps == 16 && unpacker.tiff_samples == 1 && unpacker.order == kLittleEndian
           && unpacker.data_offset > 0 && sizes.raw_width >= sizes.width + sizes.left_margin
           && sizes.raw_height >= sizes.height + sizes.top_margin && !hasMaskedAreas(sizes)
           && isIdentity(raw.imgdata.color.curve);
}

std::expected<platform::PixelMemory, RawError> readUncompressedPhotosites(LibRaw& raw,
                                                                          const std::filesystem::path& file)
{
    static_assert(std::endian::native == std::endian::little, "the photosites are copied as stored");
    const int width = raw.imgdata.sizes.raw_width;
    const int height = raw.imgdata.sizes.raw_height;
    const off_t dataOffset = raw.get_internal_data_pointer()->unpacker_data.data_offset;
    // Widened before multiplying, so sizes and offsets are not computed in `int`. A width of 6000
    // gives 12,000 bytes a row, and a band starting at row 96 then skips 1,152,000 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint16_t);

    const FileHandle handle(file);
    if (handle.fd() < 0)
        return std::unexpected(RawError{RawError::Kind::unreadable, file.string() + ": " + std::strerror(errno)});
    platform::PixelMemory memory = platform::allocatePixelMemory(rowBytes * static_cast<std::size_t>(height));
    std::atomic<bool> failed{false};
    // `kBandRows` is the grain size: ranges above 96 rows may be split, smaller ones are not. Band
    // lengths therefore vary, and each offset is worked out from the band itself.
    tbb::parallel_for(tbb::blocked_range<int>(0, height, kBandRows), [&](const tbb::blocked_range<int>& band) {
        // Spares the remaining bands their reads once one has failed. Relaxed order is enough,
        // since the flag guards no other data and `parallel_for` returns only after its tasks have
        // finished.
        if (failed.load(std::memory_order_relaxed))
            return;
        const std::size_t skipped = rowBytes * static_cast<std::size_t>(band.begin());
        if (!readFully(handle.fd(), memory.get() + skipped, rowBytes * static_cast<std::size_t>(band.size()),
                       dataOffset + static_cast<off_t>(skipped)))
            failed.store(true, std::memory_order_relaxed);
    });
    if (failed.load())
        return std::unexpected(endsEarly(file));
    return memory;
}

} // namespace pipeline

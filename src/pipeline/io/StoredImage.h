#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace pipeline::io {

enum class SampleType { UInt8, UInt16, Float16, Float32 };

inline std::size_t bytesPerSample(SampleType type)
{
    switch (type) {
    case SampleType::UInt8: return 1;
    case SampleType::UInt16:
    case SampleType::Float16: return 2;
    case SampleType::Float32: break;
    }
    return 4;
}

/// How to read the colour samples when the file embeds no usable ICC profile.
struct ColorEncoding {
    enum class Primaries { Srgb, DisplayP3, Bt2020 };
    enum class Transfer { Srgb, Linear, Bt709, Gamma };

    Primaries primaries = Primaries::Srgb;
    Transfer transfer = Transfer::Srgb;
    /// The exponent that decodes a sample to linear light when transfer is Gamma (e.g. 2.2).
    double decodingGamma = 1.0;

    bool isStandardSrgb() const { return primaries == Primaries::Srgb && transfer == Transfer::Srgb; }
};

/// Decoded samples as the file stores them, before colour conversion and orientation: rows top
/// to bottom, samples interleaved, native byte order, straight (unassociated) alpha. A decoder
/// hands this to `writeTexture`; the buffer may belong to a library object kept alive by `owner`.
struct StoredImage {
    int width = 0;
    int height = 0;
    SampleType sampleType = SampleType::UInt8;
    int samplesPerPixel = 3;
    int colorChannels = 3;   ///< 1 (grey) or 3 (RGB): the first samples of each pixel
    int alphaIndex = -1;     ///< sample index of straight alpha, or -1 for opaque
    const std::uint8_t* pixels = nullptr;
    std::size_t rowBytes = 0;
    /// One plane per sample instead of `pixels`, each with its own row length; empty for
    /// interleaved images. A decoder that has planes hands them over as they are rather than
    /// holding an interleaved copy of the whole image beside them.
    struct Plane {
        const std::uint8_t* pixels = nullptr;
        std::size_t rowBytes = 0;
    };
    std::vector<Plane> planes;
    std::shared_ptr<const void> owner;

    std::vector<std::uint8_t> iccProfile; ///< preferred over `encoding` when usable
    ColorEncoding encoding;
    int orientation = 1;     ///< EXIF orientation still to apply (1 when the library applied it)

    const std::uint8_t* row(int y) const { return pixels + static_cast<std::size_t>(y) * rowBytes; }

    /// Row y's samples interleaved: the stored row itself, or for a planar image `scratch`
    /// (room for width × samplesPerPixel samples) filled from the planes.
    const std::uint8_t* interleavedRow(int y, std::uint8_t* scratch) const
    {
        if (planes.empty())
            return row(y);
        for (int x = 0; x < width; ++x)
            copyPixel(x, y, scratch + static_cast<std::size_t>(x) * samplesPerPixel * bytesPerSample(sampleType));
        return scratch;
    }

    /// Copies the samples of pixel (x, y), interleaved, to `out`.
    void copyPixel(int x, int y, std::uint8_t* out) const
    {
        const std::size_t sampleBytes = bytesPerSample(sampleType);
        if (planes.empty()) {
            std::memcpy(out, row(y) + static_cast<std::size_t>(x) * samplesPerPixel * sampleBytes,
                        samplesPerPixel * sampleBytes);
            return;
        }
        for (int c = 0; c < samplesPerPixel; ++c, out += sampleBytes) {
            const std::uint8_t* from = planes[c].pixels + static_cast<std::size_t>(y) * planes[c].rowBytes
                + static_cast<std::size_t>(x) * sampleBytes;
            if (sampleBytes == 1)
                *out = *from; // the usual case, a byte: no call per sample
            else
                std::memcpy(out, from, sampleBytes);
        }
    }
};

/// Gives `image` a tightly packed buffer of its own (uninitialised: the decoder fills every row)
/// and answers it for writing. Throws std::bad_alloc like any allocation.
inline std::uint8_t* allocatePixels(StoredImage& image)
{
    image.rowBytes = static_cast<std::size_t>(image.width) * image.samplesPerPixel
        * bytesPerSample(image.sampleType);
    std::shared_ptr<std::uint8_t[]> buffer(new std::uint8_t[image.rowBytes * image.height]);
    image.pixels = buffer.get();
    image.owner = buffer;
    return buffer.get();
}

} // namespace pipeline::io

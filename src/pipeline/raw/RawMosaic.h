#pragma once

#include "pipeline/raw/CameraColour.h"
#include "pipeline/raw/RawError.h"
#include "platform/PixelMemory.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class LibRaw;

namespace pipeline {

/// The unpacked Bayer mosaic of one RAW file and what developing it needs: the colour of each
/// cell of the 2 × 2 filter pattern, black and white levels, the camera's as-shot neutral, its
/// colour matrices, orientation and baseline exposure.
///
/// Owner: shared by the decoders of the file (`std::shared_ptr<const RawMosaic>`). Thread
/// contract: the LibRaw handle is touched only inside `open`, before the mosaic is published;
/// afterwards it merely owns the raw buffer, which is read-only, so every method is safe from
/// any thread. Edges: a file LibRaw cannot open, a layout other than a 2 × 2 Bayer pattern
/// with red, two greens and blue (X-Trans, Foveon, linear DNG, Fuji's rotated sensors), sizes
/// beyond the caps and data that ends early all fail `open`; nothing throws.
class RawMosaic {
public:
    /// Caps checked before LibRaw allocates the mosaic (our choice): 65535 per side, as the
    /// other decoders, and 2^28 photosites (268 MP), a 512 MiB mosaic.
    static constexpr int kMaxSide = 65535;
    static constexpr std::int64_t kMaxPhotosites = std::int64_t(1) << 28;

    static std::expected<std::shared_ptr<const RawMosaic>, RawError> open(const std::filesystem::path& file);

    /// One row of photosites that replaces row `y` of another mosaic.
    struct ReplacedRow {
        int y = 0;
        std::vector<std::uint16_t> values; ///< `width()` values
    };
    /// `base` with some rows replaced and `peak` as its highest level: everything else (layout,
    /// levels, colour) is base's, whose data it keeps alive. Rows of a wrong length are ignored.
    static std::shared_ptr<const RawMosaic> withReplacedRows(std::shared_ptr<const RawMosaic> base,
                                                            std::vector<ReplacedRow> rows, float peak);

    ~RawMosaic();
    RawMosaic(const RawMosaic&) = delete;
    RawMosaic& operator=(const RawMosaic&) = delete;

    /// The developed area in stored (unturned) orientation, in photosites.
    int width() const { return m_width; }
    int height() const { return m_height; }

    /// Row `y` of the developed area, counted from the stored image's top; `width()` values.
    const std::uint16_t* row(int y) const { return m_rows[static_cast<std::size_t>(y)]; }

    /// 0 red, 1 green, 2 blue for the photosite at (x, y) of the developed area.
    int colourAt(int x, int y) const { return m_pattern[y & 1][x & 1]; }

    /// Black level of the photosite's pattern cell, in raw units.
    float blackAt(int x, int y) const { return m_black[y & 1][x & 1]; }
    /// The level the data saturate at: LibRaw's nominal maximum, or the lower level where the
    /// photo's blown areas actually sit.
    float whiteLevel() const { return m_white; }
    /// The level the photosites of one colour (0 red, 1 green, 2 blue) saturate at: many sensors
    /// clip each channel at its own level, at or below `whiteLevel`.
    float saturationLevel(int colour) const { return m_saturation[static_cast<std::size_t>(colour)]; }
    /// The highest level a photosite may hold: the white level, or above it where blown
    /// highlights were reconstructed (`withReplacedRows`).
    float peakLevel() const { return m_peak; }

    /// The raw response to grey under the light of the shot, green = 1: the camera's recorded
    /// balance, its automatic balance (estimated from the photo when the camera left none) or
    /// daylight (see AsShotBalance).
    CameraRgb asShotNeutral() const { return m_asShotNeutral; }
    const CameraColour& colour() const { return *m_colour; }

    /// How the stored image turns upright, as an EXIF orientation code (1 … 8).
    int orientation() const { return m_orientation; }
    /// The DNG baseline exposure in EV, when the file has one.
    std::optional<double> baselineExposure() const { return m_baselineExposure; }

private:
    RawMosaic() = default;
    std::expected<void, RawError> readLayout(const std::filesystem::path& file);
    void readColour();

    std::unique_ptr<LibRaw> m_libRaw;
    platform::PixelMemory m_photosites; ///< when read without LibRaw's unpacking; else LibRaw holds them
    std::shared_ptr<const RawMosaic> m_base; ///< keeps the data of replaced-row mosaics alive
    std::vector<std::vector<std::uint16_t>> m_replaced;
    std::vector<const std::uint16_t*> m_rows;
    int m_width = 0;
    int m_height = 0;
    int m_pattern[2][2] = {};
    float m_black[2][2] = {};
    float m_white = 1;
    std::array<float, 3> m_saturation{1, 1, 1};
    float m_peak = 1;
    CameraRgb m_asShotNeutral;
    std::optional<CameraColour> m_colour;
    int m_orientation = 1;
    std::optional<double> m_baselineExposure;
};

} // namespace pipeline

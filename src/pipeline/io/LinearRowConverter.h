#pragma once

#include "pipeline/io/StoredImage.h"
#include "pipeline/io/detail/LcmsProfiles.h"

#include <optional>
#include <string>
#include <vector>

namespace pipeline::io {

/// Turns one stored row into premultiplied RGBA floats in extended linear sRGB.
///
/// Built once per image from its samples' description: 8/16-bit sRGB goes through a shared
/// lookup table; a matrix-shaper ICC profile (the usual case: sRGB, Display P3, Adobe RGB)
/// through per-channel tables of its curves plus one 3×3 matrix; anything else (LUT-based or
/// float profiles) through an lcms2 float transform. An unusable profile falls back to sRGB and
/// says so in `note()`. Immutable after construction; `convert` may run on many threads at once.
class LinearRowConverter {
public:
    explicit LinearRowConverter(const StoredImage& image);

    /// Writes `count` pixels (4 floats each) to `rgba`; `count` defaults to the image's width.
    void convert(const std::uint8_t* storedPixels, float* rgba, int count = -1) const;

    /// Why an embedded profile was not used; empty when it was (or there was none).
    const std::string& note() const { return m_note; }

private:
    enum class Path { Tables, LinearFloat, Lcms };

    void buildTables(const StoredImage& image, cmsHPROFILE profile);
    void colourByTables(const std::uint8_t* row, float* rgba, int count) const;
    void colourLinearFloat(const std::uint8_t* row, float* rgba, int count) const;
    void applyAlpha(const std::uint8_t* row, float* rgba, int count) const;

    int m_width = 0;
    SampleType m_type = SampleType::UInt8;
    int m_samplesPerPixel = 3;
    int m_colorChannels = 3;
    int m_alphaIndex = -1;
    Path m_path = Path::Tables;
    /// Decoding tables per colour channel, indexed by the integer sample (256 or 65536 entries).
    std::vector<const float*> m_tables;
    std::vector<std::vector<float>> m_ownTables;
    std::optional<detail::Matrix3> m_matrix;
    detail::TransformPtr m_transform;
    std::string m_note;
};

} // namespace pipeline::io

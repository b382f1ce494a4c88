/*
 * Opens a RAW file through LibRaw and turns it into a mosaic that is read through row pointers, a
 * 2 × 2 pattern and levels. `open` runs `readLayout`, which refuses unsuitable files and sets up
 * size, pattern and rows, and then `readColour`, which derives levels, neutral and matrices partly
 * by measuring those rows, so the order is fixed. Failures inside either step, exceptions
 * included, leave `open` as a `RawError`. `withReplacedRows` needs no file: it copies the derived
 * values of a finished mosaic and points most rows at that mosaic's own data.
 */
#include "pipeline/raw/RawMosaic.h"

#include "pipeline/io/Orientation.h"
#include "pipeline/io/RegularFile.h"
#include "pipeline/raw/AsShotBalance.h"
#include "pipeline/raw/MosaicStatistics.h"
#include "pipeline/raw/UncompressedPhotosites.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace pipeline {

namespace {

RawError failure(RawError::Kind kind, const std::filesystem::path& file, const std::string& what)
{
    return RawError{kind, file.string() + ": " + what};
}

// LibRaw reports data that ends early or fails to decode through this callback instead of an
// error code; we count it and refuse the file.
void countDataError(void* data, const char*, const int)
{
    ++*static_cast<int*>(data);
}

/// The sRGB primaries in XYZ (D65 white), used to turn the camera matrix into one to sRGB.
constexpr Matrix3 kXyzFromSrgb{{{0.412453, 0.357580, 0.180423},
                                {0.212671, 0.715160, 0.072169},
                                {0.019334, 0.119193, 0.950227}}};

Matrix3 product(const Matrix3& a, const Matrix3& b)
{
    // Must start at zero, since the loop adds into it.
    Matrix3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                out[i][j] += a[i][k] * b[k][j];
    return out;
}

/// The matrix from white-balanced camera RGB to linear sRGB: the camera's response to the sRGB
/// primaries, each camera row scaled so that sRGB white gives camera (1, 1, 1), inverted.
std::optional<Matrix3> srgbFromCamera(const Matrix3& cameraFromXyz)
{
    // The right-hand matrix acts first: linear sRGB to XYZ, then XYZ to camera.
    Matrix3 cameraFromSrgb = product(cameraFromXyz, kXyzFromSrgb);
    for (auto& row : cameraFromSrgb) {
        const double sum = row[0] + row[1] + row[2];
        // Written as a negation so that a NaN sum is refused too. A row (0.4, 0.9, 0.7) sums to 2
        // and becomes (0.2, 0.45, 0.35); a sum near zero could not be scaled to 1.
        if (!(std::abs(sum) > 1e-9))
            return std::nullopt;
        for (double& value : row)
            value /= sum;
    }
    return inverted(cameraFromSrgb);
}

// Refuses NaN, infinity and a zero diagonal, as in a matrix left unfilled. It does not test
// whether the matrix can be inverted; `readColour` finds that out through `srgbFromCamera`.
bool isUsableMatrix(const Matrix3& m)
{
    for (const auto& row : m)
        for (double value : row)
            if (!std::isfinite(value))
                return false;
    return std::abs(m[0][0]) + std::abs(m[1][1]) + std::abs(m[2][2]) > 0;
}

constexpr unsigned short kIlluminantD65 = 21;
constexpr unsigned short kIlluminantD50 = 23;

// A diagonal with a zero, negative or NaN entry counts as absent and gives the identity, which
// leaves the product in `dngCameraMatrix` unchanged. Without `wholeMatrix` the off-diagonal values
// are dropped.
Matrix3 diagonalOrIdentity(const float (&m)[4][4], bool wholeMatrix)
{
    Matrix3 out{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    if (!(m[0][0] > 0 && m[1][1] > 0 && m[2][2] > 0))
        return out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = wholeMatrix || i == j ? m[i][j] : 0.0;
    return out;
}

/// The DNG's own XYZ → camera matrix (analog balance · calibration · colour matrix), from the
/// colour matrix calibrated for daylight when the file has two.
std::optional<Matrix3> dngCameraMatrix(const LibRaw& raw)
{
    const libraw_colordata_t& c = raw.imgdata.color;
    const libraw_dng_color_t* chosen = nullptr;
    for (const libraw_dng_color_t& candidate : c.dng_color) {
        if (!(std::abs(candidate.colormatrix[0][0]) + std::abs(candidate.colormatrix[1][1]) > 0))
            continue;
        // The first filled matrix is the fallback and a daylight one replaces it: illuminants 17
        // then 21 choose the second, 21 then 17 keep the first. Of two daylight matrices the later
        // wins.
        const bool daylight = candidate.illuminant == kIlluminantD65 || candidate.illuminant == kIlluminantD50;
        if (!chosen || daylight)
            chosen = &candidate;
    }
    if (!chosen)
        return std::nullopt;
    Matrix3 colourMatrix{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            colourMatrix[i][j] = chosen->colormatrix[i][j];
    float balance[4][4] = {};
    for (int i = 0; i < 3; ++i)
        balance[i][i] = c.dng_levels.analogbalance[i];
    // Applied from right to left: colour matrix, calibration, then analog balance on each camera
    // channel.
    return product(diagonalOrIdentity(balance, false),
                   product(diagonalOrIdentity(chosen->calibration, true), colourMatrix));
}

/// LibRaw's XYZ → camera matrix: its table's for most cameras, the file's own for DNG.
Matrix3 cameraMatrixOf(const LibRaw& raw)
{
    // Three rows are enough, because `readLayout` has refused files that do not have three
    // colours.
    Matrix3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = raw.imgdata.color.cam_xyz[i][j];
    if (isUsableMatrix(m))
        return m;
    // With no DNG matrix either, the unusable one is returned as it is; `readColour` checks again
    // and substitutes sRGB.
    return dngCameraMatrix(raw).value_or(m);
}

// A template because LibRaw stores some factors as float and the `WB_Coeffs` as int.
template <typename T>
ChannelFactors factorsOf(const T (&values)[4])
{
    return {static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2]),
            static_cast<float>(values[3])};
}

} // namespace

// Defined here, where `LibRaw` is a complete type; the header only declares it, and
// `std::unique_ptr` needs the full type to delete it.
RawMosaic::~RawMosaic() = default;

std::expected<std::shared_ptr<const RawMosaic>, RawError> RawMosaic::open(const std::filesystem::path& file)
{
    // The constructor is private, so `std::make_shared` cannot reach it.
    std::shared_ptr<RawMosaic> mosaic(new RawMosaic());
    try {
        if (auto laidOut = mosaic->readLayout(file); !laidOut)
            return std::unexpected(laidOut.error());
        mosaic->readColour();
    } catch (const std::bad_alloc&) {
        // Caught ahead of `std::exception`, its base class, which would otherwise report a lack of
        // memory as a corrupt file.
        return std::unexpected(failure(RawError::Kind::tooLarge, file, "out of memory while unpacking"));
    } catch (const std::exception& e) {
        return std::unexpected(failure(RawError::Kind::corrupt, file, e.what()));
    } catch (...) {
        return std::unexpected(failure(RawError::Kind::corrupt, file, "unknown LibRaw failure"));
    }
    return mosaic;
}

std::shared_ptr<const RawMosaic> RawMosaic::withReplacedRows(std::shared_ptr<const RawMosaic> base,
                                                             std::vector<ReplacedRow> rows, float peak)
{
    std::shared_ptr<RawMosaic> mosaic(new RawMosaic());
    const RawMosaic& b = *base;
    mosaic->m_width = b.m_width;
    mosaic->m_height = b.m_height;
    std::copy(&b.m_pattern[0][0], &b.m_pattern[0][0] + 4, &mosaic->m_pattern[0][0]);
    std::copy(&b.m_black[0][0], &b.m_black[0][0] + 4, &mosaic->m_black[0][0]);
    mosaic->m_white = b.m_white;
    mosaic->m_saturation = b.m_saturation;
    // The peak can rise but never drop below the base's, so rows that were not replaced still fit
    // under it.
    mosaic->m_peak = std::max(peak, b.m_peak);
    mosaic->m_asShotNeutral = b.m_asShotNeutral;
    mosaic->m_colour = b.m_colour;
    mosaic->m_orientation = b.m_orientation;
    mosaic->m_baselineExposure = b.m_baselineExposure;
    // Copies pointers only: these rows still lie in memory that `base` keeps alive.
    mosaic->m_rows = b.m_rows;
    mosaic->m_replaced.reserve(rows.size());
    for (ReplacedRow& row : rows) {
        // A row outside the image or of the wrong length is skipped, and the base's row stays in
        // place.
        if (row.y < 0 || row.y >= b.m_height || static_cast<int>(row.values.size()) != b.m_width)
            continue;
        // Moving a vector keeps its heap buffer, so the pointer taken here stays valid even if
        // `m_replaced` were to grow. When two entries name the same row, the later one is used.
        mosaic->m_replaced.push_back(std::move(row.values));
        mosaic->m_rows[static_cast<std::size_t>(row.y)] = mosaic->m_replaced.back().data();
    }
    // Without this reference the shared rows would dangle once the caller let go of `base`. If
    // `base` has replaced rows itself, it holds its own base in turn.
    mosaic->m_base = std::move(base);
    return mosaic;
}

std::expected<void, RawError> RawMosaic::readLayout(const std::filesystem::path& file)
{
    m_libRaw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    LibRaw& raw = *m_libRaw;
    int dataErrors = 0;
    raw.set_dataerror_handler(countDataError, &dataErrors);
    raw.imgdata.params.max_raw_memory_mb = 1024;

    // LibRaw opens by path and would wait forever on a pipe.
    if (auto regular = io::checkRegularFile(file); !regular)
        return std::unexpected(RawError{RawError::Kind::unreadable, regular.error().detail});
    if (const int rc = raw.open_file(file.c_str()); rc != LIBRAW_SUCCESS)
        return std::unexpected(failure(RawError::Kind::unreadable, file, LibRaw::strerror(rc)));

    const libraw_image_sizes_t& sizes = raw.imgdata.sizes;
    // Multiplied in 64 bits, since 65535 × 65535 does not fit in an int. The check comes before
    // any photosites are read or unpacked.
    const std::int64_t photosites = std::int64_t(sizes.raw_width) * sizes.raw_height;
    if (sizes.width < 2 || sizes.height < 2 || sizes.raw_width > kMaxSide || sizes.raw_height > kMaxSide
        || photosites > kMaxPhotosites)
        return std::unexpected(failure(RawError::Kind::tooLarge, file,
            "sensor " + std::to_string(sizes.raw_width) + "x" + std::to_string(sizes.raw_height)
                + " outside 2 … 65535 per side or beyond 2^28 photosites"));

    // Only 2 × 2 Bayer patterns (LibRaw numbers the second green 3) are developed here.
    const auto& idata = raw.imgdata.idata;
    // LibRaw keeps small `filters` values for other layouts, such as 0 for no mosaic and 9 for
    // X-Trans; a Bayer layout is a large bit mask.
    if (idata.filters < 1000 || idata.colors != 3 || raw.get_internal_data_pointer()->internal_output_params.fuji_width)
        return std::unexpected(failure(RawError::Kind::unsupported, file, "not a 2x2 Bayer mosaic"));
    // The mask can describe a pattern eight rows tall, so an 8 × 8 area is compared with its
    // top-left 2 × 2 cell. Only that cell is stored and counted.
    int counts[3] = {};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int colour = raw.COLOR(y, x) == 3 ? 1 : raw.COLOR(y, x);
            if (colour < 0 || colour > 2 || colour != (raw.COLOR(y & 1, x & 1) == 3 ? 1 : raw.COLOR(y & 1, x & 1)))
                return std::unexpected(failure(RawError::Kind::unsupported, file, "filter pattern is not 2x2"));
            if (y < 2 && x < 2) {
                m_pattern[y][x] = colour;
                ++counts[colour];
            }
        }
    }
    if (counts[0] != 1 || counts[1] != 2 || counts[2] != 1)
        return std::unexpected(failure(RawError::Kind::unsupported, file, "filter pattern is not RGGB-like"));

    // Both branches leave a pointer to the first sensor photosite and a stride in photosites.
    // LibRaw gives its pitch in bytes, so 12000 becomes a stride of 6000.
    const std::uint16_t* rawImage = nullptr;
    std::ptrdiff_t stride = 0;
    if (readsUncompressedPhotosites(raw)) {
        auto read = readUncompressedPhotosites(raw, file);
        if (!read)
            return std::unexpected(read.error());
        m_photosites = std::move(*read);
        rawImage = reinterpret_cast<const std::uint16_t*>(m_photosites.get());
        stride = sizes.raw_width;
    } else {
        if (const int rc = raw.unpack(); rc != LIBRAW_SUCCESS)
            return std::unexpected(failure(RawError::Kind::corrupt, file, LibRaw::strerror(rc)));
        rawImage = raw.imgdata.rawdata.raw_image;
        stride = sizes.raw_pitch / sizeof(std::uint16_t);
    }
    // Checked after either branch, because `unpack` may return success although the callback was
    // called.
    if (dataErrors > 0)
        return std::unexpected(failure(RawError::Kind::corrupt, file, "raw data is damaged or ends early"));
    // LibRaw leaves this pointer null when it decodes to several channels per pixel.
    if (!rawImage)
        return std::unexpected(failure(RawError::Kind::unsupported, file, "no single-channel raw data"));

    m_width = sizes.width;
    m_height = sizes.height;
    // Keeps each row pointer built below, over its full width, inside the sensor data.
    if (stride < sizes.left_margin + m_width || sizes.top_margin + m_height > sizes.raw_height)
        return std::unexpected(failure(RawError::Kind::corrupt, file, "visible area outside the sensor"));
    // Skips the masked margins: with stride 6000, top margin 20 and left margin 100, row 0 starts
    // at photosite 120100 and row 1 at 126100.
    const std::uint16_t* first = rawImage + sizes.top_margin * stride + sizes.left_margin;
    m_rows.resize(static_cast<std::size_t>(m_height));
    for (int y = 0; y < m_height; ++y)
        m_rows[static_cast<std::size_t>(y)] = first + y * stride;
    m_orientation = io::orientationOfLibRawFlip(sizes.flip);
    return {};
}

void RawMosaic::readColour()
{
    const libraw_colordata_t& c = m_libRaw->imgdata.color;
    // Black: the overall level, the per-channel offsets and a repeating pattern when it has one.
    // Patterns larger than 2 × 2 are averaged per filter cell.
    const unsigned patternRows = c.cblack[4];
    // The pattern's values follow its two dimensions, from index 6 on. In a 4 × 4 pattern, cell (y
    // 0, x 1) averages indices 7, 9, 15 and 17. The remainder in the loop starts lets a pattern of
    // a single row or column serve both cells.
    const unsigned patternColumns = c.cblack[5];
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            double pattern = 0;
            int samples = 0;
            if (patternRows > 0 && patternColumns > 0 && patternRows * patternColumns <= 4096 - 6) {
                for (unsigned py = y % patternRows; py < patternRows; py += 2)
                    for (unsigned px = x % patternColumns; px < patternColumns; px += 2, ++samples)
                        pattern += c.cblack[6 + py * patternColumns + px];
            }
            // The second green keeps LibRaw's number 3 here, unlike in `m_pattern`, so that it
            // gets its own black offset.
            const int rawColour = m_libRaw->COLOR(y, x);
            m_black[y][x] = static_cast<float>(c.black + c.cblack[rawColour] + (samples ? pattern / samples : 0));
        }
    }
    // Holds the highest of the four black levels. White is kept at least 1 above it, so white
    // minus black is positive in every cell.
    const float darkest = std::max({m_black[0][0], m_black[0][1], m_black[1][0], m_black[1][1]});
    // Many sensors saturate below the nominal maximum; white there keeps blown areas white.
    const float nominalWhite = static_cast<float>(c.maximum);
    // The measurement is handed this unfinished mosaic, so rows, pattern and black levels have to
    // be set by now.
    const SaturationLevels measured = measuredSaturationLevels(*this, nominalWhite);
    m_white = std::max(measured.overall.value_or(nominalWhite), darkest + 1.0f);
    for (int colour = 0; colour < 3; ++colour) {
        const auto own = measured.channel[static_cast<std::size_t>(colour)];
        // The clamp needs its lower bound at or below the upper one, which the line setting
        // `m_white` ensures. A colour without a measured level takes the overall white.
        m_saturation[static_cast<std::size_t>(colour)] = std::clamp(own.value_or(m_white), darkest + 1.0f, m_white);
    }
    m_peak = m_white;

    const AsShotBalance balance = decideAsShotBalance(factorsOf(c.cam_mul), factorsOf(c.WB_Coeffs[LIBRAW_WBI_Auto]),
                                                      factorsOf(c.pre_mul));
    // The photo is measured only if the balance decision falls back to grey world; otherwise this
    // stays empty and the decided neutral is used unchanged.
    const std::optional<CameraRgb> measuredNeutral =
        balance.source == AsShotBalance::Source::greyWorld ? greyWorldNeutral(*this) : std::nullopt;
    m_asShotNeutral = measuredNeutral.value_or(balance.neutral);

    // The substitute is the inverse of the sRGB to XYZ matrix, so the camera to sRGB matrix comes
    // out as the identity, up to rounding.
    Matrix3 cameraFromXyz = cameraMatrixOf(*m_libRaw);
    // A camera LibRaw has no matrix for is treated as one that sees sRGB.
    if (!isUsableMatrix(cameraFromXyz) || !srgbFromCamera(cameraFromXyz))
        cameraFromXyz = *inverted(kXyzFromSrgb);
    if (auto toSrgb = srgbFromCamera(cameraFromXyz))
        m_colour = CameraColour::make(cameraFromXyz, *toSrgb);
    // Last resort with the identity written out, as `colour()` dereferences `m_colour` without
    // checking it.
    if (!m_colour)
        m_colour = CameraColour::make(*inverted(kXyzFromSrgb), Matrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    // Has to wait for `m_colour`: the measured neutral is converted to a light, adjusted there and
    // converted back through the camera's matrices.
    if (measuredNeutral)
        m_asShotNeutral = m_colour->neutralOfLight(withLightCharacter(m_colour->lightOfNeutral(m_asShotNeutral)));

    const auto& dng = c.dng_levels;
    // LibRaw marks a missing baseline exposure with −999.
    if (m_libRaw->imgdata.idata.dng_version && std::isfinite(dng.baseline_exposure)
        && std::abs(dng.baseline_exposure) < 16)
        m_baselineExposure = dng.baseline_exposure;
}

} // namespace pipeline

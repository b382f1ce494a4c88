/*
 * Converts stored pixel rows to linear RGBA floats along a path chosen once per image. The
 * constructor settles which colour profile applies, then picks lookup tables, a plain float copy
 * or an lcms2 transform, and prepares what that path needs. For each row, `convert` lets the
 * chosen path write the three colour values, and `applyAlpha` then fills the fourth and
 * premultiplies. Converting changes no member, so rows can be handled in any order.
 */
#include "pipeline/io/LinearRowConverter.h"

#include <cmath>

namespace pipeline::io {
namespace {

using detail::Matrix3;

float srgbToLinear(float encoded)
{
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

// The sRGB decoding curve for every 8-bit and 16-bit value: a table, built once, because the
// curve's power function would cost more than the rest of the conversion together.
const float* srgbTable(SampleType type)
{
    // Both tables are built on the first call, whichever type is asked for. Initialisation of
    // local statics is thread-safe, and the tables are never resized, so converters can keep the
    // returned pointers.
    static const std::vector<float> table8 = [] {
        std::vector<float> table(256);
        for (int i = 0; i < 256; ++i)
            table[i] = srgbToLinear(i / 255.0f);
        return table;
    }();
    static const std::vector<float> table16 = [] {
        std::vector<float> table(65536);
        for (int i = 0; i < 65536; ++i)
            table[i] = srgbToLinear(i / 65535.0f);
        return table;
    }();
    return type == SampleType::UInt8 ? table8.data() : table16.data();
}

bool isInteger(SampleType type) { return type == SampleType::UInt8 || type == SampleType::UInt16; }

bool profileMatchesSamples(cmsHPROFILE profile, int colorChannels)
{
    // The signature is the profile's 32-bit tag as stored, often none of the enumerators: held
    // in the enum type it would be a value outside the enum's range.
    const auto space = static_cast<std::uint32_t>(cmsGetColorSpace(profile));
    return (colorChannels == 3 && space == cmsSigRgbData) || (colorChannels == 1 && space == cmsSigGrayData);
}

cmsUInt32Number lcmsFormat(const StoredImage& image)
{
    // Samples beyond the colour channels are declared as extra, which makes lcms2 step over them:
    // RGBA is 3 channels plus 1 extra. A float format of 2 bytes means half floats.
    const bool isFloat = !isInteger(image.sampleType);
    return COLORSPACE_SH(image.colorChannels == 1 ? PT_GRAY : PT_RGB) | CHANNELS_SH(image.colorChannels)
        | EXTRA_SH(image.samplesPerPixel - image.colorChannels)
        | BYTES_SH(bytesPerSample(image.sampleType)) | FLOAT_SH(isFloat ? 1 : 0);
}

bool isIdentity(const Matrix3& m)
{
    // Entries 0, 4 and 8 form the diagonal. The tolerance absorbs the rounding of numbers stored
    // in a profile.
    for (int i = 0; i < 9; ++i)
        if (std::abs(m[i] - (i % 4 == 0 ? 1.0f : 0.0f)) > 2e-4f)
            return false;
    return true;
}

template <typename Sample>
float sampleAsFloat(const std::uint8_t* pixel, int index)
{
    Sample value;
    // Copying the bytes avoids the alignment and aliasing rules that a pointer cast would have to
    // meet. `index` counts samples, not bytes.
    __builtin_memcpy(&value, pixel + index * sizeof(Sample), sizeof(Sample));
    return static_cast<float>(value);
}

} // namespace

LinearRowConverter::LinearRowConverter(const StoredImage& image)
    : m_width(image.width)
    , m_type(image.sampleType)
    , m_samplesPerPixel(image.samplesPerPixel)
    , m_colorChannels(image.colorChannels)
    , m_alphaIndex(image.alphaIndex)
{
    detail::ProfilePtr profile = detail::openIccProfile(image.iccProfile);
    if (!image.iccProfile.empty() && !profile)
        m_note = "embedded ICC profile cannot be parsed; read as sRGB";
    else if (profile && !profileMatchesSamples(profile.get(), image.colorChannels)) {
        m_note = "embedded ICC profile does not match the samples' colour model; read as sRGB";
        // Dropping the profile here lets the steps below treat the image as one that came without
        // a profile.
        profile.reset();
    }
    if (!profile && !image.encoding.isStandardSrgb())
        profile = detail::makeEncodingProfile(image.encoding, image.colorChannels == 1);

    // Such samples are already linear light, so they need only be widened to 32-bit floats, with
    // no curve or matrix.
    const bool linearFloat = !isInteger(image.sampleType) && !profile
        && image.encoding.transfer == ColorEncoding::Transfer::Linear;
    if (linearFloat) {
        m_path = Path::LinearFloat;
        return;
    }
    // Only integer samples can index a table, and only a matrix-shaper profile can be split into
    // one curve per channel and a matrix. No profile at this point means the sRGB curve.
    if (isInteger(image.sampleType) && (!profile || cmsIsMatrixShaper(profile.get()))) {
        buildTables(image, profile.get());
        return;
    }
    // Float samples in a non-linear space, or a LUT-based profile: lcms2 does the whole job.
    if (!profile)
        profile = detail::makeEncodingProfile(image.encoding, image.colorChannels == 1);
    // The profiles are needed only to build the transform and may close when the constructor
    // returns.
    detail::ProfilePtr working = detail::makeLinearSrgbProfile();
    // No 1-pixel cache, so that one transform serves rows on several threads at once.
    void* transform = cmsCreateTransform(profile.get(), lcmsFormat(image), working.get(), TYPE_RGBA_FLT,
                                         INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    if (transform) {
        m_transform = detail::TransformPtr(transform, detail::TransformCloser());
        m_path = Path::Lcms;
        return;
    }
    m_note = "colour transform cannot be built; read as sRGB";
    if (isInteger(image.sampleType))
        buildTables(image, nullptr);
    else
        m_path = Path::LinearFloat;
}

void LinearRowConverter::buildTables(const StoredImage& image, cmsHPROFILE profile)
{
    m_path = Path::Tables;
    if (!profile || !isInteger(image.sampleType)) {
        // All channels share the one sRGB curve, so each entry points to the same static table and
        // nothing is allocated.
        m_tables.assign(image.colorChannels, srgbTable(isInteger(image.sampleType) ? image.sampleType
                                                                                     : SampleType::UInt16));
        return;
    }
    const int entries = image.sampleType == SampleType::UInt8 ? 256 : 65536;
    const cmsTagSignature rgbCurves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int channel = 0; channel < image.colorChannels; ++channel) {
        // The curve belongs to the profile and must not be freed here.
        const auto* curve = static_cast<const cmsToneCurve*>(
            cmsReadTag(profile, image.colorChannels == 1 ? cmsSigGrayTRCTag : rgbCurves[channel]));
        std::vector<float> table(entries);
        // Dividing by the last index maps the highest sample to exactly 1: 255 of 255 for 8 bits.
        // A channel without a curve is taken as linear.
        for (int i = 0; i < entries; ++i)
            table[i] = curve ? cmsEvalToneCurveFloat(curve, float(i) / float(entries - 1)) : float(i) / (entries - 1);
        // The pointer taken next stays valid when `m_ownTables` grows, because moving the inner
        // vectors leaves their buffers in place.
        m_ownTables.push_back(std::move(table));
        m_tables.push_back(m_ownTables.back().data());
    }
    if (image.colorChannels == 3) {
        const Matrix3 toSrgb = detail::multiply(detail::xyzD50ToLinearSrgb(), detail::colorantMatrix(profile));
        // Leaving the matrix unset for a profile that amounts to sRGB spares every pixel the
        // multiplication.
        if (!isIdentity(toSrgb))
            m_matrix = toSrgb;
    }
}

void LinearRowConverter::convert(const std::uint8_t* row, float* rgba, int count) const
{
    if (count < 0)
        count = m_width;
    switch (m_path) {
    case Path::Tables: colourByTables(row, rgba, count); break;
    case Path::LinearFloat: colourLinearFloat(row, rgba, count); break;
    case Path::Lcms: cmsDoTransform(m_transform.get(), row, rgba, static_cast<cmsUInt32Number>(count)); break;
    }
    // This has to follow the colour step, since it multiplies the values just written. It is also
    // what sets alpha on the lcms2 path, where the transform leaves the fourth float alone.
    applyAlpha(row, rgba, count);
}

void LinearRowConverter::colourByTables(const std::uint8_t* row, float* rgba, int count) const
{
    const int step = m_samplesPerPixel;
    // One body serves both integer types: the pointer's type sets the sample size, so `step`
    // counts samples. `samples` and `rgba` advance in the loop header, which keeps the early
    // `continue`s correct.
    const auto decode = [&](auto* samples) {
        for (int x = 0; x < count; ++x, samples += step, rgba += 4) {
            const float r = m_tables[0][samples[0]];
            if (m_colorChannels == 1) {
                rgba[0] = rgba[1] = rgba[2] = r;
                continue;
            }
            const float g = m_tables[1][samples[1]];
            const float b = m_tables[2][samples[2]];
            if (!m_matrix) {
                rgba[0] = r, rgba[1] = g, rgba[2] = b;
                continue;
            }
            const Matrix3& m = *m_matrix;
            // Results are not clamped: pure Display P3 red comes out near 1.22, -0.04, -0.02,
            // which extended sRGB keeps.
            rgba[0] = m[0] * r + m[1] * g + m[2] * b;
            rgba[1] = m[3] * r + m[4] * g + m[5] * b;
            rgba[2] = m[6] * r + m[7] * g + m[8] * b;
        }
    };
    if (m_type == SampleType::UInt8)
        decode(row);
    else
        decode(reinterpret_cast<const std::uint16_t*>(row));
}

void LinearRowConverter::colourLinearFloat(const std::uint8_t* row, float* rgba, int count) const
{
    // `row` is a byte pointer here, so the stride is in bytes: four half floats make 8.
    const std::size_t pixelBytes = m_samplesPerPixel * bytesPerSample(m_type);
    for (int x = 0; x < count; ++x, row += pixelBytes, rgba += 4) {
        for (int c = 0; c < 3; ++c) {
            const int index = m_colorChannels == 1 ? 0 : c;
            rgba[c] = m_type == SampleType::Float32 ? sampleAsFloat<float>(row, index)
                                                    : sampleAsFloat<_Float16>(row, index);
        }
    }
}

void LinearRowConverter::applyAlpha(const std::uint8_t* row, float* rgba, int count) const
{
    // Opaque pixels need no multiplication, as their premultiplied colours equal the plain ones.
    if (m_alphaIndex < 0) {
        for (int x = 0; x < count; ++x)
            rgba[4 * x + 3] = 1.0f;
        return;
    }
    const std::size_t pixelBytes = m_samplesPerPixel * bytesPerSample(m_type);
    for (int x = 0; x < count; ++x, row += pixelBytes, rgba += 4) {
        float alpha = 0;
        switch (m_type) {
        case SampleType::UInt8: alpha = row[m_alphaIndex] / 255.0f; break;
        case SampleType::UInt16: alpha = sampleAsFloat<std::uint16_t>(row, m_alphaIndex) / 65535.0f; break;
        case SampleType::Float16: alpha = sampleAsFloat<_Float16>(row, m_alphaIndex); break;
        case SampleType::Float32: alpha = sampleAsFloat<float>(row, m_alphaIndex); break;
        }
        // NaN needs its own test because std::max and std::min, called in this order, would pass
        // it through.
        alpha = std::isnan(alpha) ? 0.0f : std::min(std::max(alpha, 0.0f), 1.0f);
        // The colours are linear by now, so a linear 0.8 under an 8-bit alpha of 128 (0.502)
        // becomes about 0.40.
        rgba[0] *= alpha, rgba[1] *= alpha, rgba[2] *= alpha;
        rgba[3] = alpha;
    }
}

} // namespace pipeline::io

#pragma once

#include "pipeline/engine/Image.h"
#include "pipeline/raw/BaseRendering.h"
#include "pipeline/raw/PixelSize.h"
#include "pipeline/raw/RawError.h"
#include "pipeline/raw/RawMosaic.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace pipeline {

class RenderContext;
class Texture;
struct HighlightMap;

/// Develops one RAW file: our stand-in for the platform's RAW filter. It holds the unpacked
/// mosaic (read once at opening; no control ever re-reads the file) and a set of controls, and
/// makes an output image from them on request:
///
///   blown highlights rebuilt on the mosaic (for the white balance in effect) → black and
///   white levels → white balance (from the neutral temperature and tint) → demosaic (full
///   size) or reduced development → camera → linear sRGB → exposure gain → the linear-space
///   filter → sharpening → DNG baseline exposure → the RAW display tone → turned upright.
///
/// The linear-space filter sees the scene-linear image in the stored (unturned) frame with
/// origin (0, 0); the output image is upright. Temperature and tint follow the DNG convention
/// (see CameraColour); the as-shot values come from the camera's multipliers.
///
/// Thread contract: one thread at a time (its owner serialises developments, as the design
/// requires of image sources); the shared mosaic is immutable. Edges: every file that cannot be
/// read fails `open`; a development that runs out of memory or whose filter throws gives an
/// error, never an exception.
class RawDecoder {
public:
    /// Sharpening the decoder applies unless told otherwise, and whether it sharpens at all:
    /// the platform decoder's defaults have no source here, so these are our choice (a gentle
    /// sharpening of the luminance high-pass at half strength).
    static constexpr float kDefaultSharpnessAmount = 0.5f;
    static constexpr bool kSharpnessSupported = true;

    /// Runs on the scene-linear image and returns the image development continues from; a null
    /// result leaves the linear image as it was. Must keep the frame (extent from (0, 0) at the
    /// linear image's size).
    using LinearSpaceFilter = std::function<Image(const Image& linear)>;

    /// Where the linear-space filter's image comes from. `decoder`: the decoder develops its
    /// linear image and hands it over. `filter`: the filter brings its own (a cached linear
    /// image), so the decoder skips its development and calls the filter with a null image; the
    /// result must start at (0, 0) and may have any size, which the output then follows.
    enum class LinearSource { decoder, filter };

    static std::expected<std::unique_ptr<RawDecoder>, RawError> open(const std::filesystem::path& file);
    explicit RawDecoder(std::shared_ptr<const RawMosaic> mosaic);
    ~RawDecoder();

    /// Reduction of the development, (0, 1]. Values at or below 1/2 bin photosites at the largest
    /// power-of-two reduction that still reaches the factor (0.25 → 1/4, 0.3 → 1/2); above 1/2
    /// the development is full size. The output size tells the factor in effect.
    float scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(float factor);
    /// The reduction in effect: 1, 2, 4, 8 …
    int reduction() const;

    /// Draft mode: bilinear demosaic at full size (faster, softer).
    bool draftMode() const { return m_draftMode; }
    void setDraftMode(bool draft);

    /// Exposure in EV, applied as `rawExposureGain` in linear space.
    float exposure() const { return m_exposure; }
    void setExposure(float ev);

    /// The light the image is balanced for: neutral temperature (kelvin) and tint.
    float neutralTemperature() const { return m_neutralTemperature; }
    float neutralTint() const { return m_neutralTint; }
    void setNeutralTemperature(float kelvin);
    void setNeutralTint(float tint);
    /// Balances for the grey at `point` of the output image (upright, origin lower left, output
    /// pixels): sets neutral temperature and tint and returns true. A point outside, or one too
    /// dark or clipped to measure, leaves them as they were and returns false.
    [[nodiscard]] bool setNeutralLocation(Vec2 point);

    float sharpnessAmount() const { return m_sharpnessAmount; }
    void setSharpnessAmount(float amount);
    bool isSharpnessSupported() const { return kSharpnessSupported; }

    /// The upright size of a full-size development.
    PixelSize nativeSize() const;
    /// The upright size of the development at the current scale factor.
    PixelSize outputSize() const;
    /// EXIF orientation code of the stored image (1 … 8).
    int orientation() const { return m_mosaic->orientation(); }

    /// Replaces any supplied linear texture (below).
    void setLinearSpaceFilter(LinearSpaceFilter filter, LinearSource source = LinearSource::decoder);
    const LinearSpaceFilter& linearSpaceFilter() const { return m_linearSpaceFilter; }
    /// Develops from `linear` times `gain` (> 0) instead of the decoder's own linear image and
    /// without a filter: the texture (stored frame, any size, which the output follows) is read
    /// as it is and the gain is folded into the base rendering, so no pass over the linear image
    /// is spent on an exposure change. Held until the next `setLinearSpaceFilter` or
    /// `setSuppliedLinear`; a null texture or a gain that is not positive and finite returns to
    /// the decoder's own development.
    void setSuppliedLinear(std::shared_ptr<const Texture> linear, float gain);
    /// Keeps the planes of the supplied texture at the current sharpening now, rendering no
    /// output, so that every output from it, whatever its gain, only applies gain and tone: the
    /// first frame of an exposure drag then costs what the later ones do. True when the planes
    /// are kept (already, or now); false without a supplied texture, for one too large to keep
    /// planes of, or when the memory cannot be had.
    bool keepCleanedPlanes();
    /// Renders the next output into `target` when it has that output's size, instead of into a
    /// texture of the decoder's own, so that a caller showing the output (a display slot) copies
    /// nothing; `outputTexture` then hands out `target`. The caller keeps it unread until that
    /// output is rendered. For one output only: it is let go at the next control change and
    /// never reused for a later output.
    void setOutputTarget(std::shared_ptr<Texture> target);

    /// The scene-linear development before the filter: stored frame, row 0 at the bottom.
    std::expected<std::shared_ptr<const Texture>, RawError> linearTexture();
    /// The developed, upright output; kept and handed out again until a control changes.
    std::expected<std::shared_ptr<const Texture>, RawError> outputTexture();
    /// `outputTexture` as an engine image, extent (0, 0, outputSize).
    std::expected<Image, RawError> outputImage();

    const RawMosaic& mosaic() const { return *m_mosaic; }
    /// How many times the mosaic was developed into a linear image (tests and diagnostics).
    std::uint64_t mosaicDevelopments() const { return m_mosaicDevelopments; }
    /// How many outputs were rendered from the kept cleaned planes of a supplied linear texture
    /// instead of from the texture (tests and diagnostics).
    std::uint64_t cleanedRenders() const { return m_cleanedRenders; }

private:
    std::shared_ptr<Texture> developLinearImage();
    std::shared_ptr<const Texture> applyLinearSpaceFilter(std::shared_ptr<const Texture> linear);
    std::shared_ptr<const Texture> renderSuppliedLinear();
    std::shared_ptr<const Texture> renderFiltered(const Image& filtered, int width, int height);
    void invalidate();
    void renderSuppliedBase(const BaseRenderSettings& settings, Texture& output);
    /// The sharpening a rendering applies.
    float renderedSharpness() const { return kSharpnessSupported ? m_sharpnessAmount : 0.0f; }
    /// Forgets the kept planes (their memory stays for the next texture of the same size).
    void forgetCleaned()
    {
        m_cleanedFrom = nullptr;
        m_lastSupplied = nullptr;
    }

    /// The mosaic with its highlights rebuilt for `multipliers`, made once per white balance.
    const RawMosaic& reconstructedMosaic(CameraRgb multipliers);

    std::shared_ptr<const RawMosaic> m_mosaic;
    std::shared_ptr<const HighlightMap> m_highlights; ///< none when nothing clips
    bool m_highlightsMapped = false;
    std::shared_ptr<const RawMosaic> m_reconstructed;
    CameraRgb m_reconstructedFor{0, 0, 0};
    float m_scaleFactor = 1;
    bool m_draftMode = false;
    float m_exposure = 0;
    float m_neutralTemperature = 6500;
    float m_neutralTint = 0;
    float m_sharpnessAmount = kDefaultSharpnessAmount;
    LinearSpaceFilter m_linearSpaceFilter;
    LinearSource m_linearSource = LinearSource::decoder;
    std::shared_ptr<const Texture> m_suppliedLinear;
    float m_suppliedGain = 1;
    std::shared_ptr<RenderContext> m_filterContext; ///< made on the first filter that needs a render
    std::shared_ptr<Texture> m_output;               ///< the last output, until a control changes
    std::shared_ptr<Texture> m_outputTarget;         ///< the caller's texture for the next output
    bool m_outputIsTarget = false;                   ///< `m_output` is a caller's, not to reuse
    // Large textures are reused when nobody else holds them any more: a 24 MP development
    // would otherwise spend more time faulting in fresh pages than computing.
    std::shared_ptr<Texture> m_spareLinear;
    std::shared_ptr<Texture> m_spareOutput;
    std::shared_ptr<Texture> m_spareFiltered; ///< the linear-space filter's last render
    std::uint64_t m_mosaicDevelopments = 0;
    // An exposure drag supplies one texture at a new gain each frame: the base rendering before
    // its gain is kept for it. `m_cleanedFrom` is the supplied texture the planes belong to (its
    // pixels cannot change while `m_suppliedLinear` holds it) and `m_cleanedSharpness` their
    // sharpening; `m_lastSupplied` the texture of the last output, so that planes are only
    // kept once a texture is rendered twice (a drag of white balance never pays for them).
    CleanedLinear m_cleaned;
    const Texture* m_cleanedFrom = nullptr;
    float m_cleanedSharpness = 0;
    const Texture* m_lastSupplied = nullptr;
    float m_lastSuppliedSharpness = 0;
    std::uint64_t m_cleanedRenders = 0;
};

} // namespace pipeline

#pragma once

#include "core/Adjustments.h"
#include "pipeline/analysis/RawToneAnalysis.h"
#include "pipeline/engine/Image.h"
#include "pipeline/graph/ToneMaps.h"
#include "pipeline/raw/RawControls.h"
#include "pipeline/raw/RawDecoder.h"
#include "pipeline/raw/RawLinearCache.h"
#include "pipeline/source/NativeReductions.h"

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace pipeline {

class PhotoAnalysis;

/// One photo file opened for development at a chosen scale. A RAW file develops through our RAW
/// decoder, whose linear space runs the RAW tone filter; any other file is decoded upright once
/// and scaled at opening. `stage` develops a recipe's RAW-level controls into a scene-referred
/// image in the working space; `renderForExport` and `renderEdited` add the filter graph and the
/// crop. RAW tone controls take their maps from the file's RAW tone analysis; a caller may hand
/// in a RAW linear cache, whose stored linear image then stands in for the decoder's own.
///
/// Thread contract: no lock. Every development changes the decoder's controls and the source's
/// reference image, so the owner runs them one at a time; the returned images are immutable.
/// Edges: a file that cannot be opened gives no source; failures of development are absent
/// results (null images), never exceptions.
class ImageSource {
public:
    static constexpr double kLargestLongEdge = std::numeric_limits<double>::max();

    struct OpenOptions {
        bool isRaw = false;
        bool draftMode = false;
        /// An exact output size (RAW refinement only); otherwise the scaled file size.
        std::optional<std::array<double, 2>> outputSize;
        double scale = 1;
        double targetLongEdge = kLargestLongEdge;
        /// When set, replaces `scale` (and `targetLongEdge`): called once with the file's upright
        /// full size (width, height) and its decoder's native reductions when the opening has
        /// learnt them, it gives the scale to open at. Lets a caller pick a reduction from what
        /// only the file and its decoder know.
        std::function<double(double width, double height, NativeReductions steps)> scaleForSize;
    };

    /// The source, or null when the file cannot be opened.
    static std::unique_ptr<ImageSource> open(const std::filesystem::path& url, const OpenOptions& options);
    /// The source, or why the file cannot be opened, in a few words for the user that follow
    /// the file's name ("no such file", "unsupported RAW layout: not a 2 × 2 colour mosaic").
    static std::expected<std::unique_ptr<ImageSource>, std::string> openExplained(const std::filesystem::path& url,
                                                                                  const OpenOptions& options);
    ~ImageSource();

    const std::filesystem::path& url() const { return m_url; }
    bool isRaw() const { return m_raw != nullptr; }
    /// The rectangle of developed images, origin (0, 0).
    const Rect& extent() const { return m_extent; }
    /// Size of the developed image relative to the file's full pixel size.
    double pixelScale() const { return m_pixelScale; }
    float asShotTemperature() const { return m_asShot.temperature; }
    float asShotTint() const { return m_asShot.tint; }
    float defaultSharpness() const { return m_asShot.defaultSharpness; }
    bool supportsSharpness() const { return m_asShot.supportsSharpness; }
    /// Factor from the decoder's output size to the extent's size; (1, 1) for bitmaps.
    const std::array<double, 2>& rawOutputScale() const { return m_rawOutputScale; }
    /// Whether the last RAW development was a settled reduced fit from a linear cache.
    bool lastStageIsSettledFit() const { return m_lastStageIsSettledFit; }
    /// How many times the decoder was asked for a development (tests and diagnostics).
    std::uint64_t rawDevelopmentCount() const { return m_rawDevelopments; }
    /// How many developments rendered from the decoder's kept planes; 0 for bitmaps (tests and
    /// diagnostics).
    std::uint64_t cleanedRenderCount() const { return m_raw ? m_raw->cleanedRenders() : 0; }
    /// How many times the decoder developed the RAW mosaic itself; 0 for bitmaps (tests and
    /// diagnostics).
    std::uint64_t mosaicDevelopmentCount() const { return m_raw ? m_raw->mosaicDevelopments() : 0; }

    /// The recipe's development: exposure and white balance (and for RAW files sharpness and
    /// the RAW tone controls). Null when development fails. With `scaleToOutput` false a RAW
    /// development keeps the decoder's output size.
    Image stage(const core::Adjustments& edit, bool scaleToOutput = true, bool preview = false,
                bool captureLinear = false);
    /// `stage` through `linearCache` (may be null), which the caller owns and uses from one
    /// thread at a time. A preview reuses the cached linear image across exposures and accepts
    /// tone maps made for another white balance; a preview or capture of a scaled source uses a
    /// reduced copy at the extent's size.
    Image stage(const core::Adjustments& edit, bool scaleToOutput, RawLinearCache* linearCache, bool preview,
                bool captureLinear);
    /// Lets the next `stage` of a RAW file develop straight into `target` when its result is the
    /// decoder's output as it stands (no resampling to the extent, no lifted shadows), so that a
    /// caller showing it copies nothing; `lastStageFilledTarget` then answers true and the result
    /// reads `target`. The caller keeps `target` unread until that stage returns. Applies to
    /// the next stage only.
    void setStageTarget(std::shared_ptr<Texture> target) { m_stageTarget = std::move(target); }
    /// Whether the last stage's result was developed into the target given for it.
    bool lastStageFilledTarget() const { return m_lastStageFilledTarget; }
    /// Develops through a temporary linear cache and returns once its renders have finished;
    /// off the main thread only.
    Image stageCaptured(const core::Adjustments& edit);

    /// Whether `cache` holds a linear image usable for `edit` without touching the decoder.
    bool linearCacheMatches(const core::Adjustments& edit, const RawLinearCache& cache) const;
    /// Readies the decoder for previews of `edit` at other exposures through `linearCache`, the
    /// developments of an exposure drag: when they read the cache's linear image as it is, the
    /// decoder keeps its base rendering before the gain now (capturing that image first where
    /// the drag's first frame would), so that the drag's first frame costs what the later ones
    /// do. Whether it is ready; false for bitmaps, RAW tone controls,
    /// a cache that does not serve the edit, or planes that cannot be kept.
    bool prepareExposureChanges(const core::Adjustments& edit, RawLinearCache& linearCache);
    /// Makes the cache's reduced copy for `edit` from its stored linear image; whether one is ready.
    bool prepareReducedLinear(RawLinearCache& cache, const core::Adjustments& edit);
    /// `image` (the decoder's full linear image) resampled to the extent's size in the decoder's
    /// unturned frame, origin (0, 0).
    Image fitLinearImage(const Image& image) const;

    /// Sets the decoder's controls for `edit` and asks the RAW tone analysis for maps of the
    /// edit's own white balance, so that the next development finds the exact analysis ready.
    /// Does nothing for bitmaps.
    void prepareExactToneAnalysis(const core::Adjustments& edit);
    /// Lets go of the decoder's linear-space filter and the reference development, which hold
    /// the full linear image; a kept source stays small. The next development rebuilds them.
    void releaseReference();

    /// The RAW tone maps `edit` (sanitised) needs at the decoder's current controls; none when
    /// it needs none or the analysis cannot make them. A preview accepts maps made for another
    /// white balance.
    std::optional<RawToneAnalysis::Maps> rawToneMaps(const core::Adjustments& edit, bool preview);

    /// Developed, edited, straightened and cropped, for thumbnails and quick previews.
    Image renderEdited(const core::Adjustments& edit);
    /// Developed, edited, straightened and cropped, for exports.
    Image renderForExport(const core::Adjustments& edit);

    /// The photo's analysis, made on first use.
    PhotoAnalysis& analysis();

    /// The (temperature shift, tint offset) that balances for the grey at `point` of the
    /// developed image; none for bitmaps and where nothing can be measured (outside the image,
    /// or a patch too dark or clipped), which leaves the decoder's white balance as it was.
    std::optional<std::array<double, 2>> pickWhiteBalance(Vec2 point);

private:
    ImageSource() = default;
    std::expected<void, std::string> openRaw(const OpenOptions& options);
    std::expected<void, std::string> openBitmap(const OpenOptions& options);
    Image stageBitmap(const core::Adjustments& edit) const;
    Image stageRaw(const core::Adjustments& edit, bool scaleToOutput, RawLinearCache* linearCache, bool preview,
                   bool captureLinear);
    std::optional<RawLinearCache::LinearImage> cachedLinear(const core::Adjustments& edit, const RawKey& key,
                                                            RawLinearCache* linearCache, bool reduced, bool preview,
                                                            bool captureLinear);
    Image developRaw(const core::Adjustments& edit, const Image& linear,
                     const std::shared_ptr<const Texture>& linearTexture,
                     const std::optional<RawToneAnalysis::Maps>& maps, float gain,
                     std::shared_ptr<Texture> target = nullptr);
    Image finishEdit(const Image& developed, const core::Adjustments& edit);

    std::filesystem::path m_url;
    std::unique_ptr<PhotoAnalysis> m_analysis;
    std::shared_ptr<RawToneAnalysis> m_rawToneAnalysis;
    std::unique_ptr<RawDecoder> m_raw;
    Image m_bitmap;
    std::array<double, 2> m_rawOutputScale{1, 1};
    std::optional<std::array<float, 10>> m_referenceKey;
    Image m_referenceImage;
    bool m_referenceUsesLinearCache = false;
    bool m_lastStageIsSettledFit = false;
    std::shared_ptr<Texture> m_stageTarget;
    bool m_lastStageFilledTarget = false;
    std::uint64_t m_rawDevelopments = 0;
    Rect m_extent;
    double m_pixelScale = 1;
    RawAsShot m_asShot{6500, 0, 0, false};
};

/// The `rawColour` kernel over the image's extent: keeps the reference's colour in shadows
/// that a later stage lifted.
Image applyRawColour(const Image& image, const Image& reference);

} // namespace pipeline

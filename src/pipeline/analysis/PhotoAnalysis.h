#pragma once

#include "core/Adjustments.h"
#include "core/ExportError.h"
#include "pipeline/analysis/AnalysisCache.h"
#include "pipeline/analysis/AnalysisMap.h"
#include "pipeline/analysis/HazeEstimation.h"
#include "pipeline/engine/Rect.h"
#include "pipeline/graph/ToneMaps.h"
#include "pipeline/source/ImageSource.h"

#include <array>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pipeline {

class RenderContext;

/// What the memory tier of the analysis cache holds under a photo's canonical key.
struct PhotoAnalysisSnapshot final : AnalysisEntry {
    AnalysisMap small;
    std::optional<AnalysisMap> guide;
    std::optional<HazeModel> haze;
    std::optional<AnalysisMap> sceneGuide;
    std::optional<std::array<float, 2>> endpoints;
};

/// The tone analysis of one photo file: a small canonical development of the photo (256 pixels
/// on the long side, developed with the recipe's RAW-stage controls only) and the maps derived
/// from it that clarity, masks, dehaze and the bitmap tone controls need: a guide, a haze model,
/// a scene-space guide and scene endpoints. Maps are made only when a recipe needs them, kept on
/// the object, shared with other objects through the memory tier of the analysis cache and with
/// later runs through its disk tier, and returned placed onto the caller's image rectangle.
///
/// For a bitmap the key holds only exposure, temperature and tint (all its development depends
/// on), so moving any other control never recomputes the small image or the guide; missing maps
/// are added to the same key's record when a recipe first needs them.
///
/// Thread contract: no lock. One thread at a time per object (its owner serialises the calls);
/// the development, the renders and the estimators run on the calling thread, the disk write on
/// the cache's queue. Edges: a recipe that needs no analysis returns none and touches nothing;
/// every failure is `ExportError::renderFailed` and stores nothing; a file whose size cannot be
/// read gives no source, and the same object never looks again.
class PhotoAnalysis {
public:
    /// Opens the analysis source; replaceable so that tests can count or refuse openings.
    using SourceOpener =
        std::function<std::unique_ptr<ImageSource>(const std::filesystem::path&, const ImageSource::OpenOptions&)>;

    /// Maps at most this many pixels on the long side are made from the source.
    static constexpr double kSourceLongEdge = 1024;
    static constexpr float kHazeAirlightFloor = 0.05f;

    PhotoAnalysis(std::filesystem::path url, bool isRaw, AnalysisCache& cache = AnalysisCache::shared(),
                  SourceOpener opener = {});
    ~PhotoAnalysis();
    PhotoAnalysis(const PhotoAnalysis&) = delete;
    PhotoAnalysis& operator=(const PhotoAnalysis&) = delete;

    const std::filesystem::path& url() const { return m_url; }
    bool isRaw() const { return m_isRaw; }
    /// The file identity, read once when the object was made.
    const std::string& identity() const { return m_identity; }

    /// The analysis source, opened on first use at min(1024 / long side, 1) and kept, absent
    /// ones included.
    ImageSource* source();

    /// The tone maps `adjustments` needs, placed onto `extent` (the developed image the filter
    /// graph will process); none when the recipe needs no analysis. Renders with `context`.
    /// Runs to the end once started.
    std::expected<std::optional<ToneMaps>, core::ExportError>
    canonicalAnalysis(const core::Adjustments& adjustments, const RenderContext& context, const Rect& extent);

    /// The RAW-stage controls the held maps belong to; none before the first success.
    const std::optional<core::RawParams>& params() const { return m_params; }

private:
    // Develops the source once per call and shares the image among the maps that need it.
    class Development;

    core::RawParams canonicalParams(const core::Adjustments& adjustments) const;
    bool adoptFromCache(const std::string& key);
    void adopt(const PhotoAnalysisSnapshot& snapshot);
    bool computeSmall(Development& development, const RenderContext& context);
    std::expected<bool, core::ExportError> completeMaps(const core::Adjustments& adjustments, Development& development,
                                                        const RenderContext& context);
    void storeSnapshot(const std::string& key);
    ToneMaps toneMaps(const core::Adjustments& adjustments, const Rect& extent) const;

    std::filesystem::path m_url;
    bool m_isRaw;
    std::string m_identity;
    AnalysisCache& m_cache;
    SourceOpener m_opener;
    bool m_sourceMade = false;
    std::unique_ptr<ImageSource> m_source;
    std::optional<core::RawParams> m_params;
    std::optional<AnalysisMap> m_small;
    std::optional<AnalysisMap> m_guide;
    std::optional<HazeModel> m_haze;
    std::optional<AnalysisMap> m_sceneGuide;
    std::optional<std::array<float, 2>> m_endpoints;
};

} // namespace pipeline

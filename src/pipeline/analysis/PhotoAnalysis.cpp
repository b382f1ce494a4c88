/*
 * Turns one photo file into the tone maps a recipe asks for and keeps the work for later calls.
 * canonicalAnalysis drives the path: it builds a key from the development controls, takes the
 * small image from memory, disk or a fresh development, adds the maps still missing, then places
 * the result on the caller's rectangle. The held maps belong to m_params and are replaced together
 * when those controls change. A Development object lives for one such call and lets the maps share
 * one developed image.
 */
#include "pipeline/analysis/PhotoAnalysis.h"

#include "core/Perf.h"
#include "pipeline/analysis/AnalysisKeys.h"
#include "pipeline/analysis/SceneEndpointEstimation.h"
#include "pipeline/engine/ColorKernel.h"
#include "pipeline/graph/AnalysisMaps.h"
#include "pipeline/io/ImageProbe.h"
#include "pipeline/kernels/SceneShoulder.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pipeline {
namespace {

// The record layout that snapshotFromRecord and storeSnapshot must agree on: the maps are small,
// guide, haze and scene guide; values 0 to 2 are the airlight, 3 and 4 the endpoints. A record
// with other counts is read as absent.
constexpr std::size_t kRecordMaps = 4;
constexpr std::size_t kRecordValues = 5;
// Marks an absent value in a record, whose floats have no optional form. Test it with isnan,
// because NaN is not equal even to itself.
constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();

// The photo's upright size from its header (for a RAW photo, the RAW decoder's size).
std::optional<double> longSide(const std::filesystem::path& url)
{
    if (const auto size = io::filePixelSize(url))
        return std::max(size->width, size->height);
    return std::nullopt;
}

Image toScene(const Image& image)
{
    return applyColorKernel(kernels::bitmapToScene{}, image.extent(), std::array{image});
}

// A snapshot from a disk record: exactly four maps and five values, the small image present.
std::optional<PhotoAnalysisSnapshot> snapshotFromRecord(const AnalysisRecord& record)
{
    if (record.maps.size() != kRecordMaps || record.values.size() != kRecordValues || !record.maps[0])
        return std::nullopt;
    const auto& v = record.values;
    PhotoAnalysisSnapshot snapshot;
    snapshot.small = *record.maps[0];
    snapshot.guide = record.maps[1];
    // A haze model needs both its map and its airlight. Testing the first value is enough, since
    // storeSnapshot writes the three together.
    if (record.maps[2] && !std::isnan(v[0]))
        snapshot.haze = HazeModel{{v[0], v[1], v[2]}, *record.maps[2]};
    snapshot.sceneGuide = record.maps[3];
    if (!std::isnan(v[3]))
        snapshot.endpoints = std::array<float, 2>{v[3], v[4]};
    return snapshot;
}

std::optional<AnalysisMap> hazeMapOf(const std::optional<HazeModel>& haze)
{
    return haze ? std::optional<AnalysisMap>(haze->hazeMap) : std::nullopt;
}

} // namespace

class PhotoAnalysis::Development {
public:
    Development(PhotoAnalysis& owner, const core::Adjustments& adjustments, const RenderContext& context)
        : m_owner(owner)
        , m_adjustments(adjustments)
        , m_context(context)
    {
    }

    /// The plain development at the source's scale; null when there is no source or it fails.
    /// When several maps need it, it is rendered once: the development itself is a lazy chain
    /// (decode reduction, Lanczos to the source's size, white balance) that each map's own
    /// reduction would otherwise run again.
    Image image(bool usedAgain)
    {
        // m_developed is set even when the result is null, so a missing source or a failed stage
        // is tried once per Development.
        if (!m_developed) {
            ImageSource* source = m_owner.source();
            m_image = source ? source->stage(m_adjustments, true, false, false) : Image{};
            m_developed = true;
        }
        // Puts rendered pixels in place of the lazy chain before a second use. If the render
        // fails, the lazy image stays in use and m_rendered prevents another attempt.
        if (usedAgain && !m_rendered && !m_image.isNull()) {
            if (auto rendered = renderAnalysisMap(m_image, m_context, false))
                m_image = rendered->image;
            m_rendered = true;
        }
        return m_image;
    }

    /// Whether the bitmap maps that come after the small image will develop the photo too.
    bool feedsLaterMaps() const
    {
        // White and black are left out because their endpoints are measured on the small image,
        // not on the development.
        const core::Adjustments& a = m_adjustments;
        return !m_owner.m_isRaw && (a.dehaze != 0 || a.shadows != 0 || a.highlights != 0);
    }

private:
    PhotoAnalysis& m_owner;
    const core::Adjustments& m_adjustments;
    const RenderContext& m_context;
    bool m_developed = false;
    bool m_rendered = false;
    Image m_image;
};

PhotoAnalysis::PhotoAnalysis(std::filesystem::path url, bool isRaw, AnalysisCache& cache, SourceOpener opener)
    : m_url(std::move(url))
    , m_isRaw(isRaw)
    , m_identity(fileIdentity(m_url))
    , m_cache(cache)
    , m_opener(opener ? std::move(opener) : SourceOpener(&ImageSource::open))
{
}

PhotoAnalysis::~PhotoAnalysis() = default;

ImageSource* PhotoAnalysis::source()
{
    if (m_sourceMade)
        return m_source.get();
    // Set before the early return, so a size that cannot be read also counts as the one attempt.
    m_sourceMade = true;
    const auto longEdge = longSide(m_url);
    if (!longEdge || !(*longEdge > 0))
        return nullptr;
    ImageSource::OpenOptions options;
    options.isRaw = m_isRaw;
    // A long side of 4096 gives 1024 / 4096 = 0.25; one of 800 gives 1.28, cut to 1, so a small
    // photo is not enlarged.
    options.scale = std::min(kSourceLongEdge / *longEdge, 1.0);
    options.targetLongEdge = kSourceLongEdge;
    m_source = m_opener(m_url, options);
    return m_source.get();
}

std::expected<std::optional<ToneMaps>, core::ExportError>
PhotoAnalysis::canonicalAnalysis(const core::Adjustments& adjustments, const RenderContext& context, const Rect& extent)
{
    if (!adjustments.needsAnalysis(m_isRaw))
        return std::nullopt;
    const core::RawParams params = canonicalParams(adjustments);
    const std::string key = canonicalAnalysisKey(m_identity, m_isRaw, params);
    Development development(*this, adjustments, context);
    // Held maps are reused only for equal controls. Otherwise the cache is asked first and
    // computeSmall runs on a miss; either one replaces the whole held set. m_params changes only
    // after success, so after a failure it still describes the maps that are held.
    if (!(m_params && *m_params == params)) {
        if (!adoptFromCache(key) && !computeSmall(development, context))
            return std::unexpected(core::ExportError::renderFailed);
        m_params = params;
    }
    if (!m_small)
        return std::unexpected(core::ExportError::renderFailed);
    const auto made = completeMaps(adjustments, development, context);
    if (!made)
        return std::unexpected(made.error());
    // A call answered entirely from held or cached maps adds nothing and so causes no write.
    if (*made)
        storeSnapshot(key);
    return toneMaps(adjustments, extent);
}

core::RawParams PhotoAnalysis::canonicalParams(const core::Adjustments& adjustments) const
{
    if (m_isRaw)
        return adjustments.rawParams();
    // A bitmap's development depends on these three alone.
    core::RawParams params;
    params.exposure = adjustments.exposure;
    params.temperature = adjustments.temperature;
    params.tint = adjustments.tint;
    return params;
}

// Looks in memory, then on disk, and puts a disk hit into memory for other objects with the same
// key. On false the held maps are untouched.
bool PhotoAnalysis::adoptFromCache(const std::string& key)
{
    if (const auto held = AnalysisEntry::as<PhotoAnalysisSnapshot>(m_cache.memory().object(key))) {
        adopt(*held);
        return true;
    }
    const auto record = m_cache.load(key);
    const auto snapshot = record ? snapshotFromRecord(*record) : std::nullopt;
    if (!snapshot)
        return false;
    auto shared = std::make_shared<const PhotoAnalysisSnapshot>(*snapshot);
    m_cache.memory().setObject(key, shared, mapsCost(record->maps));
    adopt(*shared);
    return true;
}

// Copies absent fields too, so no map of the previous key survives beside the new small image.
void PhotoAnalysis::adopt(const PhotoAnalysisSnapshot& snapshot)
{
    m_small = snapshot.small;
    m_guide = snapshot.guide;
    m_haze = snapshot.haze;
    m_sceneGuide = snapshot.sceneGuide;
    m_endpoints = snapshot.endpoints;
}

// Makes the small image and drops the maps that belonged to the previous one. Members change only
// after the render succeeds, so a failure leaves the old set whole.
bool PhotoAnalysis::computeSmall(Development& development, const RenderContext& context)
{
    const double start = platform::processClock().now();
    std::optional<AnalysisMap> small;
    if (const Image developed = development.image(development.feedsLaterMaps()); !developed.isNull())
        small = renderAnalysisMap(analysisDownscale(developed).image, context, false);
    core::Perf::shared().note("Canonical RAW analysis", platform::processClock().now() - start);
    if (!small)
        return false;
    m_small = std::move(small);
    m_guide.reset();
    m_haze.reset();
    m_sceneGuide.reset();
    m_endpoints.reset();
    return true;
}

// Adds the maps this recipe needs and the object lacks; the result tells whether any was added. A
// failure part way keeps the maps already made for a later call, but canonicalAnalysis then
// returns before storing.
std::expected<bool, core::ExportError> PhotoAnalysis::completeMaps(const core::Adjustments& a,
                                                                   Development& development,
                                                                   const RenderContext& context)
{
    const auto failed = std::unexpected(core::ExportError::renderFailed);
    bool made = false;
    if (!m_guide) {
        m_guide = renderAnalysisMap(bitmapGuide(m_small->image), context, true);
        if (!m_guide)
            return failed;
        made = true;
    }
    // The RAW stage applies dehaze and the scene tone controls itself.
    if (m_isRaw)
        return made;
    // These read the recipe, not the key: for a bitmap they are not part of it.
    const bool needsSceneGuide = (a.shadows != 0 || a.highlights != 0) && !m_sceneGuide;
    if (a.dehaze != 0 && !m_haze) {
        // A rendered image pays off only if the scene guide reads it after the haze estimate.
        const Image developed = development.image(needsSceneGuide);
        m_haze = developed.isNull() ? std::nullopt : estimateHaze(developed, context, kHazeAirlightFloor);
        if (!m_haze)
            return failed;
        made = true;
    }
    if (needsSceneGuide) {
        const Image developed = development.image(false);
        if (developed.isNull())
            return failed;
        m_sceneGuide = renderAnalysisMap(computeRawGuide(toScene(developed)), context, true);
        if (!m_sceneGuide)
            return failed;
        made = true;
    }
    if ((a.white != 0 || a.black != 0) && !m_endpoints) {
        m_endpoints = estimateEndpoints(toScene(m_small->image), context);
        made = true;
    }
    return made;
}

// Writes the full held set, not just the new maps, so the snapshot under this key keeps those made
// earlier. m_small must be present.
void PhotoAnalysis::storeSnapshot(const std::string& key)
{
    auto snapshot = std::make_shared<PhotoAnalysisSnapshot>();
    snapshot->small = *m_small;
    snapshot->guide = m_guide;
    snapshot->haze = m_haze;
    snapshot->sceneGuide = m_sceneGuide;
    snapshot->endpoints = m_endpoints;
    std::vector<std::optional<AnalysisMap>> maps{m_small, m_guide, hazeMapOf(m_haze), m_sceneGuide};
    const std::size_t cost = mapsCost(maps);
    m_cache.memory().setObject(key, std::move(snapshot), cost);

    std::vector<float> values(kRecordValues, kMissing);
    if (m_haze)
        std::copy(m_haze->airlight.begin(), m_haze->airlight.end(), values.begin());
    if (m_endpoints) {
        values[3] = (*m_endpoints)[0];
        values[4] = (*m_endpoints)[1];
    }
    m_cache.store(maps, std::move(values), key);
}

// Needs m_guide, which a successful completeMaps guarantees. The held set can exceed what this
// recipe asked for: the haze map is passed on only when dehaze is in use, while the airlight and,
// for a bitmap, the scene guide and endpoints go out whenever they are held.
ToneMaps PhotoAnalysis::toneMaps(const core::Adjustments& a, const Rect& extent) const
{
    ToneMaps maps;
    maps.guide = placeAnalysisMap(m_guide->image, extent);
    if (!m_isRaw && a.dehaze != 0 && m_haze)
        maps.haze = placeAnalysisMap(m_haze->hazeMap.image, extent);
    maps.airlight = m_haze ? m_haze->airlight : std::array<float, 3>{1, 1, 1};
    if (!m_isRaw) {
        maps.sceneGuide = m_sceneGuide ? m_sceneGuide->image : Image{};
        maps.endpoints = m_endpoints;
    }
    return maps;
}

} // namespace pipeline

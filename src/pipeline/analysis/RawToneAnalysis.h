#pragma once

#include "pipeline/analysis/AnalysisCache.h"
#include "pipeline/analysis/AnalysisMap.h"
#include "pipeline/analysis/HazeEstimation.h"
#include "pipeline/engine/Image.h"
#include "pipeline/raw/PixelSize.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pipeline {

class RawDecoder;
class RenderContext;

/// A neutral temperature (kelvin) and neutral tint: the white balance RAW tone maps are made for.
using WhiteBalanceKey = std::array<float, 2>;

/// One finished RAW tone analysis: what the memory tier of the analysis cache holds under its
/// key, and what the analysis object keeps for its most recent white balances.
struct RawToneSnapshot final : AnalysisEntry {
    WhiteBalanceKey key{};
    AnalysisMap guide;
    std::optional<AnalysisMap> small;
    std::optional<HazeModel> haze;
    std::optional<std::array<float, 2>> endpoints;

    bool hasHaze() const { return haze.has_value(); }
    bool hasEndpoints() const { return endpoints.has_value(); }
};

/// The key of a RAW tone analysis in the analysis cache: identity + "|tone|" + temperature + "|"
/// + tint, each float as the shortest text that reads back as the same 32-bit float, with ".0"
/// after whole numbers ("…|tone|5000.0|-3.5").
std::string rawToneAnalysisKey(const std::string& identity, float temperature, float tint);

/// The maps the RAW tone controls (shadows, highlights, dehaze, white, black) need on the
/// scene-linear image inside the RAW decoder, for one RAW file: a guide of its log luminance, a
/// haze model and the black and white scene endpoints. They are made from the decoder's own
/// linear image at exposure 0, decoded at the smallest power-of-two reduction that keeps 2048
/// pixels or more on the long side, for one white balance at a time.
///
/// Before computing, it answers from its two most recent results, the memory tier and the disk
/// tier of the analysis cache; a computation stores into all three. One object exists per file
/// version while someone holds it (`shared`); image sources hold theirs.
///
/// Thread contract: `produce` may be called from any thread, by several at once. A computation
/// holds the object's lock for its whole length (the decoder and the map fields belong to it);
/// the snapshot list has a lock of its own, taken inside the other when both are, so a caller
/// that finds a usable snapshot never waits for a running computation. Edges: a file the
/// decoder cannot open gives no maps on every call that needs a computation; a failed render or
/// estimate gives none and stores nothing; damaged cache entries are misses.
class RawToneAnalysis {
public:
    /// The decode keeps at least this many pixels on the long side.
    static constexpr int kDecodeLongEdge = 2048;
    static constexpr double kSmallLongEdge = 256;
    /// The guide and the haze model reduce the linear image to this size first; the small map
    /// is made from the same reduced copy.
    static constexpr double kReducedLongEdge = 512;
    static constexpr std::size_t kMaxSnapshots = 2;
    /// Airlight channels handed out are never below this.
    static constexpr float kMinAirlight = 0.05f;

    /// What callers receive: maps at exposure 0, and the exposure their decoder applies.
    struct Maps {
        /// Made for exactly the requested white balance.
        bool matchesWhiteBalance = true;
        Image guide;
        /// The caller's exposure in EV.
        float guideShift = 0;
        /// Null without a haze model (or when none was asked for).
        Image haze;
        /// The haze colour at the caller's exposure; (1, 1, 1) without haze.
        std::array<float, 3> airlight{1, 1, 1};
        std::optional<std::array<float, 2>> endpoints;
    };

    struct Request {
        bool needHaze = false;
        bool needEndpoints = false;
        /// A result made for another white balance will do (previews); its maps then say so.
        bool acceptOtherWhiteBalance = false;
        /// The caller's decoder: exposure (EV), neutral temperature (kelvin) and neutral tint.
        float exposure = 0;
        float temperature = 5000;
        float tint = 0;
    };

    /// The analysis of the file's current version: the one that is alive, or a new one over the
    /// shared analysis cache. Never fails.
    static std::shared_ptr<RawToneAnalysis> shared(const std::filesystem::path& url);

    /// The decoder's scale factor for a photo of this native size: 2^⌈log2(min(2048 / L, 1))⌉,
    /// L the long side.
    static float decodeScaleFactor(PixelSize nativeSize);

    /// An analysis of its own over `cache` (tests and benchmarks; others use `shared`).
    RawToneAnalysis(std::filesystem::path url, AnalysisCache& cache);
    ~RawToneAnalysis();
    RawToneAnalysis(const RawToneAnalysis&) = delete;
    RawToneAnalysis& operator=(const RawToneAnalysis&) = delete;

    /// The maps for `request`, or none when they cannot be made. May decode the file and render
    /// several maps on the calling thread.
    std::optional<Maps> produce(const Request& request);

    const std::filesystem::path& url() const { return m_url; }
    const std::string& identity() const { return m_identity; }
    /// The white balances of the kept results, oldest first.
    std::vector<WhiteBalanceKey> snapshotKeys() const;
    /// How many times `produce` had to compute (for tests and diagnostics).
    std::uint64_t computationCount() const { return m_computations.load(); }

private:
    using SnapshotPointer = std::shared_ptr<const RawToneSnapshot>;

    SnapshotPointer findSnapshot(const WhiteBalanceKey& key, const Request& request) const;
    void storeSnapshot(SnapshotPointer snapshot);
    static Maps makeMaps(const RawToneSnapshot& snapshot, const Request& request);
    std::optional<Maps> answerFromSnapshots(const WhiteBalanceKey& key, const Request& request) const;
    SnapshotPointer cachedResult(const std::string& text);
    std::optional<Maps> compute(const WhiteBalanceKey& key, const Request& request, const std::string& text);
    bool computeBaseMaps(const WhiteBalanceKey& key, const RenderContext& context);
    RawDecoder* decoder();
    Image smallMap(const RenderContext& context);
    bool hazeModel(const RenderContext& context);
    void releaseReducedWhenDone();
    void storeInCache(const SnapshotPointer& snapshot, const std::string& text);

    const std::filesystem::path m_url;
    const std::string m_identity;
    AnalysisCache& m_cache;
    std::atomic<std::uint64_t> m_computations{0};

    std::mutex m_lock; // serialises computations; guards every member below up to m_snapshotLock
    bool m_decoderMade = false;
    std::unique_ptr<RawDecoder> m_decoder;
    std::optional<WhiteBalanceKey> m_key;
    std::optional<AnalysisMap> m_guide;
    // The linear image at kReducedLongEdge, rendered once and kept until the small map and the
    // haze model exist: resampling the full image again for each map would cost more than the
    // decode.
    std::optional<AnalysisMap> m_reducedLinear;
    std::optional<AnalysisMap> m_small;
    std::optional<HazeModel> m_haze;
    std::optional<std::array<float, 2>> m_endpoints;

    mutable std::mutex m_snapshotLock; // guards m_snapshots
    std::vector<SnapshotPointer> m_snapshots;
};

} // namespace pipeline

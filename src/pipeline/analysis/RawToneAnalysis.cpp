/*
 * Produces the tone maps of a RAW photo for a white balance and shares them between callers.
 * produce looks through recent snapshots, takes m_lock and looks again, then asks the analysis
 * cache, and computes only if all of these fall short. m_snapshotLock guards just the list of
 * finished snapshots, while m_lock is held through cache reads and computation and protects the
 * decoder and the working maps. Those working maps belong to m_key; a finished set is published as
 * a snapshot and a cache entry. Maps are made at exposure 0 and adapted to each request in
 * makeMaps.
 */
#include "pipeline/analysis/RawToneAnalysis.h"

#include "core/Perf.h"
#include "pipeline/analysis/AnalysisKeys.h"
#include "pipeline/analysis/SceneEndpointEstimation.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/graph/AnalysisMaps.h"
#include "pipeline/raw/RawDecoder.h"
#include "platform/Clock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace pipeline {
namespace {

// The record layout: maps are guide, small and haze; values 0 and 1 are the white balance, 2 to 4
// the airlight, 5 and 6 the endpoints, with NaN for absent ones. toneSnapshotFromRecord,
// recordMaps and recordValues must keep the same order.
constexpr std::size_t kToneRecordMaps = 3;
constexpr std::size_t kToneRecordValues = 7;
constexpr float kMissingTone = std::numeric_limits<float>::quiet_NaN();
// Magnitudes outside these are written in exponent form, as the shortest float texts are.
constexpr float kSmallestPlainFloat = 0.0001f;
constexpr float kLargestPlainFloat = 16777216.0f; // 2^24

// Writes a float for use in cache keys, in the shortest digits that read back as the same value,
// so different settings get different keys: 5500 gives 5500.0 and 0.00005 gives 5e-05. With
// another format, records stored under the earlier texts would no longer be found.
std::string floatText(float value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    const float magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= kSmallestPlainFloat && magnitude < kLargestPlainFloat);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    if (plain && text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

// A snapshot from a disk record: exactly three maps and seven values, the guide present.
std::shared_ptr<RawToneSnapshot> toneSnapshotFromRecord(const AnalysisRecord& record)
{
    if (record.maps.size() != kToneRecordMaps || record.values.size() != kToneRecordValues || !record.maps[0])
        return nullptr;
    const auto& v = record.values;
    auto snapshot = std::make_shared<RawToneSnapshot>();
    snapshot->key = {v[0], v[1]};
    snapshot->guide = *record.maps[0];
    snapshot->small = record.maps[1];
    if (record.maps[2] && !std::isnan(v[2]))
        snapshot->haze = HazeModel{{v[2], v[3], v[4]}, *record.maps[2]};
    if (!std::isnan(v[5]))
        snapshot->endpoints = std::array<float, 2>{v[5], v[6]};
    return snapshot;
}

std::vector<std::optional<AnalysisMap>> recordMaps(const RawToneSnapshot& s)
{
    return {s.guide, s.small, s.haze ? std::optional<AnalysisMap>(s.haze->hazeMap) : std::nullopt};
}

std::vector<float> recordValues(const RawToneSnapshot& s)
{
    std::vector<float> values(kToneRecordValues, kMissingTone);
    values[0] = s.key[0];
    values[1] = s.key[1];
    if (s.haze)
        std::copy(s.haze->airlight.begin(), s.haze->airlight.end(), values.begin() + 2);
    if (s.endpoints) {
        values[5] = (*s.endpoints)[0];
        values[6] = (*s.endpoints)[1];
    }
    return values;
}

bool hasWhatIsNeeded(const RawToneSnapshot& s, const RawToneAnalysis::Request& request)
{
    return (!request.needHaze || s.hasHaze()) && (!request.needEndpoints || s.hasEndpoints());
}

// The toneRegistry of live analyses by file identity. It holds them weakly: an analysis lives as
// long as the image sources that use it.
struct ToneRegistry {
    std::mutex lock; // guards entries
    std::unordered_map<std::string, std::weak_ptr<RawToneAnalysis>> entries;
};

ToneRegistry& toneRegistry()
{
    // Never deleted, so the registry stays valid for calls made while static objects are being
    // destroyed at exit.
    static ToneRegistry* const instance = new ToneRegistry;
    return *instance;
}

} // namespace

std::string rawToneAnalysisKey(const std::string& identity, float temperature, float tint)
{
    return identity + "|tone|" + floatText(temperature) + "|" + floatText(tint);
}

// Gives callers with the same file identity the same live analysis. Lookup and insertion happen
// under one lock, so two threads cannot each create one for the same identity.
std::shared_ptr<RawToneAnalysis> RawToneAnalysis::shared(const std::filesystem::path& url)
{
    const std::string identity = fileIdentity(url);
    ToneRegistry& r = toneRegistry();
    std::lock_guard guard(r.lock);
    if (const auto found = r.entries.find(identity); found != r.entries.end()) {
        if (auto alive = found->second.lock())
            return alive;
    }
    // Expired entries are swept only here, when a new analysis is made.
    std::erase_if(r.entries, [](const auto& entry) { return entry.second.expired(); });
    auto made = std::make_shared<RawToneAnalysis>(url, AnalysisCache::shared());
    r.entries[identity] = made;
    return made;
}

// Rounds the needed scale up to a power of two, so the decoded long side does not fall short of
// kDecodeLongEdge unless the photo itself does. A share of 0.3 has a log2 of about -1.74, rounded
// up to -1, which gives 0.5; a photo already small enough gives 1.
float RawToneAnalysis::decodeScaleFactor(PixelSize nativeSize)
{
    const double longSide = std::max({nativeSize.width, nativeSize.height, 1});
    const double share = std::min(kDecodeLongEdge / longSide, 1.0);
    return static_cast<float>(std::exp2(std::ceil(std::log2(share))));
}

RawToneAnalysis::RawToneAnalysis(std::filesystem::path url, AnalysisCache& cache)
    : m_url(std::move(url))
    , m_identity(fileIdentity(m_url))
    , m_cache(cache)
{
}

RawToneAnalysis::~RawToneAnalysis() = default;

std::optional<RawToneAnalysis::Maps> RawToneAnalysis::produce(const Request& request)
{
    const WhiteBalanceKey key{request.temperature, request.tint};
    // This first look takes only the snapshot lock, so a request that can be answered does not
    // wait for another thread's computation.
    if (auto maps = answerFromSnapshots(key, request))
        return maps;

    const double waitStart = platform::processClock().now();
    std::lock_guard guard(m_lock);
    core::Perf::shared().note("analysis producer wait", platform::processClock().now() - waitStart);
    // Another thread may have finished the same work while this one waited.
    if (auto maps = answerFromSnapshots(key, request))
        return maps;

    const std::string text = rawToneAnalysisKey(m_identity, request.temperature, request.tint);
    // A cached snapshot may lack the haze or endpoints needed now, in which case compute runs. A
    // hit goes into the snapshot list only; m_key and the working maps stay as they were.
    if (const SnapshotPointer hit = cachedResult(text); hit && hasWhatIsNeeded(*hit, request)) {
        storeSnapshot(hit);
        return makeMaps(*hit, request);
    }
    return compute(key, request, text);
}

std::optional<RawToneAnalysis::Maps> RawToneAnalysis::answerFromSnapshots(const WhiteBalanceKey& key,
                                                                          const Request& request) const
{
    const SnapshotPointer found = findSnapshot(key, request);
    if (!found)
        return std::nullopt;
    Maps maps = makeMaps(*found, request);
    maps.matchesWhiteBalance = found->key == key;
    return maps;
}

RawToneAnalysis::SnapshotPointer RawToneAnalysis::findSnapshot(const WhiteBalanceKey& key,
                                                               const Request& request) const
{
    std::lock_guard guard(m_snapshotLock);
    SnapshotPointer newestCandidate;
    // Goes from newest to oldest, and an exact key wins over a newer candidate. With A, B and C
    // stored in that order, and all complete enough, a request for A gets A; one for D gets C if
    // another white balance is acceptable, otherwise null.
    for (auto it = m_snapshots.rbegin(); it != m_snapshots.rend(); ++it) {
        if (!hasWhatIsNeeded(**it, request))
            continue;
        if ((*it)->key == key)
            return *it;
        if (!newestCandidate)
            newestCandidate = *it;
    }
    return request.acceptOtherWhiteBalance ? newestCandidate : nullptr;
}

void RawToneAnalysis::storeSnapshot(SnapshotPointer snapshot)
{
    std::lock_guard guard(m_snapshotLock);
    // Removing the old entry first keeps one snapshot per key and makes this one the newest, so
    // the front is the one stored longest ago. Whoever still holds a dropped snapshot keeps it
    // alive through the shared pointer.
    std::erase_if(m_snapshots, [&](const SnapshotPointer& s) { return s->key == snapshot->key; });
    m_snapshots.push_back(std::move(snapshot));
    if (m_snapshots.size() > kMaxSnapshots)
        m_snapshots.erase(m_snapshots.begin());
}

std::vector<WhiteBalanceKey> RawToneAnalysis::snapshotKeys() const
{
    std::lock_guard guard(m_snapshotLock);
    std::vector<WhiteBalanceKey> keys;
    for (const auto& s : m_snapshots)
        keys.push_back(s->key);
    return keys;
}

RawToneAnalysis::Maps RawToneAnalysis::makeMaps(const RawToneSnapshot& snapshot, const Request& request)
{
    Maps maps;
    maps.guide = snapshot.guide.image;
    maps.guideShift = request.exposure;
    if (request.needHaze && snapshot.haze) {
        maps.haze = snapshot.haze->hazeMap.image;
        // The maps were made at exposure 0; the haze colour follows the caller's exposure.
        const float gain = std::exp2(request.exposure);
        // One stop doubles the light: exposure 1 turns 0.4 into 0.8, and -1 turns it into 0.2. The
        // floor is applied after the gain, so a strongly negative exposure cannot push a channel
        // below kMinAirlight.
        for (std::size_t c = 0; c < 3; ++c)
            maps.airlight[c] = std::max(snapshot.haze->airlight[c] * gain, kMinAirlight);
    }
    if (request.needEndpoints)
        maps.endpoints = snapshot.endpoints;
    return maps;
}

// Returns what memory or disk holds under this key, even if it lacks parts the request needs; the
// caller must check. A disk hit is also put into memory.
RawToneAnalysis::SnapshotPointer RawToneAnalysis::cachedResult(const std::string& text)
{
    if (auto held = AnalysisEntry::as<RawToneSnapshot>(m_cache.memory().object(text)))
        return held;
    const auto record = m_cache.load(text);
    auto snapshot = record ? toneSnapshotFromRecord(*record) : nullptr;
    if (!snapshot)
        return nullptr;
    m_cache.memory().setObject(text, snapshot, mapsCost(record->maps));
    return snapshot;
}

// Must run under m_lock, which produce holds, because it changes the decoder and the working maps.
// It makes only the parts that are needed and not yet there, so asking for haze after endpoints at
// the same key decodes nothing again. A failure publishes no snapshot, but parts already finished
// stay for the next try.
std::optional<RawToneAnalysis::Maps> RawToneAnalysis::compute(const WhiteBalanceKey& key, const Request& request,
                                                              const std::string& text)
{
    ++m_computations;
    // Lives only for this computation, so that no renders of it linger afterwards.
    const auto context =
        RenderContext::make({.name = "RAW analysis", .cacheIntermediates = true, .lowPriority = true});
    if (m_key != key && !computeBaseMaps(key, *context))
        return std::nullopt;
    if (!m_guide)
        return std::nullopt;
    if (request.needEndpoints && !m_endpoints) {
        const Image small = smallMap(*context);
        if (small.isNull())
            return std::nullopt;
        m_endpoints = estimateEndpoints(small, *context);
    }
    if (request.needHaze && !m_haze && !hazeModel(*context))
        return std::nullopt;

    // Later calls go on changing the working maps, so readers on other threads get a separate
    // object that they can use without m_lock.
    auto snapshot = std::make_shared<RawToneSnapshot>();
    snapshot->key = key;
    snapshot->guide = *m_guide;
    snapshot->small = m_small;
    snapshot->haze = m_haze;
    snapshot->endpoints = m_endpoints;
    storeSnapshot(snapshot);
    storeInCache(snapshot, text);
    return makeMaps(*snapshot, request);
}

// Decodes at the given white balance and starts a new working set. Both renders must succeed
// before the maps or m_key change, so after a failure the old maps still match the old key.
bool RawToneAnalysis::computeBaseMaps(const WhiteBalanceKey& key, const RenderContext& context)
{
    RawDecoder* d = decoder();
    if (d == nullptr)
        return false;
    d->setNeutralTemperature(key[0]);
    d->setNeutralTint(key[1]);
    // The linear image before any filter: what the decoder's linear-space hook would be handed.
    const auto linear = d->linearTexture();
    if (!linear || !*linear || (*linear)->isEmpty())
        return false;
    // The full linear image is not needed past this reduction; its texture stays the decoder's.
    const Image captured = Image::fromTexture(*linear);
    auto reduced = renderAnalysisMap(downscaleToLongEdge(captured, kReducedLongEdge), context, false);
    auto guide = reduced ? renderAnalysisMap(computeRawGuide(reduced->image), context, true) : std::nullopt;
    if (!guide)
        return false;
    m_guide = std::move(guide);
    m_reducedLinear = std::move(reduced);
    m_small.reset();
    m_haze.reset();
    m_endpoints.reset();
    m_key = key;
    return true;
}

RawDecoder* RawToneAnalysis::decoder()
{
    if (m_decoderMade)
        return m_decoder.get();
    // Set before opening, so a file that fails to open is not tried again by this object.
    m_decoderMade = true;
    auto opened = RawDecoder::open(m_url);
    if (!opened)
        return nullptr;
    m_decoder = std::move(*opened);
    m_decoder->setScaleFactor(decodeScaleFactor(m_decoder->nativeSize()));
    // Keeping exposure out of the decode lets one set of maps serve requests at different
    // exposures.
    m_decoder->setExposure(0);
    return m_decoder.get();
}

Image RawToneAnalysis::smallMap(const RenderContext& context)
{
    if (!m_small && m_reducedLinear)
        m_small = renderAnalysisMap(downscaleToLongEdge(m_reducedLinear->image, kSmallLongEdge), context, false);
    releaseReducedWhenDone();
    return m_small ? m_small->image : Image{};
}

bool RawToneAnalysis::hazeModel(const RenderContext& context)
{
    if (!m_haze && m_reducedLinear) {
        m_haze = estimateHaze(m_reducedLinear->image, context, 0.0f);
        releaseReducedWhenDone();
    }
    return m_haze.has_value();
}

// Called after each step that may be the last to read the reduced image. The small image and the
// haze model can be asked for in either order, and dropping their input after the first would
// leave nothing to make the second from.
void RawToneAnalysis::releaseReducedWhenDone()
{
    // Everything derived from the linear image exists: it is not needed again for this key.
    if (m_small && m_haze)
        m_reducedLinear.reset();
}

// Memory and disk get the same maps under the same key text, so a later lookup through
// cachedResult can be answered by either.
void RawToneAnalysis::storeInCache(const SnapshotPointer& snapshot, const std::string& text)
{
    auto maps = recordMaps(*snapshot);
    m_cache.memory().setObject(text, snapshot, mapsCost(maps));
    m_cache.store(maps, recordValues(*snapshot), text);
}

} // namespace pipeline

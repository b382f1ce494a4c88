#pragma once

#include "pipeline/engine/Image.h"
#include "pipeline/engine/Rect.h"
#include "pipeline/raw/RawControls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pipeline {

class CommandQueue;
class RawDecoder;
class RenderContext;
class Texture;

/// The factor that brings a linear image captured at `capturedEv` to the exposure `currentEv`:
/// `rawExposureGain` (current) / `rawExposureGain` (captured).
float linearExposureGain(float currentEv, float capturedEv);

/// Keeps the scene-linear image of one decoder setting (the RAW key: neutral temperature, tint
/// and sharpness), so that developments whose key has not changed take the stored image times an
/// exposure gain instead of demosaicing again. It holds two forms: the full linear image as the
/// decoder made it (`texture`, `snapshot`: the decoder's own texture, which the decoder leaves
/// alone while it is held here) and a reduced copy fitted to an image source's output size
/// (`reduced`), which can travel between caches as a `ReducedSnapshot`.
///
/// A capture for another key first clears the key, snapshot and reduced copy and hands the
/// texture back, so that the decoder develops into it again when nobody else holds it. Linear
/// images that are empty, unbounded, not at (0, 0) or wider or taller than 16384 pixels are not
/// cached.
///
/// Thread contract: no lock. One owner uses it from one thread or serial queue at a time. Its
/// renders go to its own queue; the reduced copy is waited for before it is handed out, because
/// the decoder renders what follows on the caller's thread, not on this queue. Edges: every
/// failure returns nothing and the caller develops from the decoder.
class RawLinearCache {
public:
    /// An image with its exposure gain: the caller multiplies the image by `gain`. `texture`
    /// holds the image's pixels as they are (the image is the whole texture from (0, 0)).
    struct LinearImage {
        Image image;
        float gain = 1;
        std::shared_ptr<const Texture> texture;
    };

    /// The reduced copy: the extent it was made for, its texture and an image over it, and the
    /// decoder's reduction it was fitted from (a reduced linear image is softer than a demosaiced
    /// one, so a copy serves only developments at the same reduction).
    struct Reduced {
        Rect extent;
        std::shared_ptr<const Texture> texture;
        Image image;
        int reduction = 1;
    };

    /// A cache's key, captured exposure and reduced copy taken together.
    struct ReducedSnapshot {
        RawKey key{};
        float exposure = 0;
        Reduced reduced;
    };

    /// Turns the full linear image into the reduced one (an image source's `fitLinearImage`).
    using Fit = std::function<Image(const Image& full)>;

    RawLinearCache(std::shared_ptr<CommandQueue> queue, bool lowPriority, bool cacheIntermediates);
    ~RawLinearCache();
    RawLinearCache(const RawLinearCache&) = delete;
    RawLinearCache& operator=(const RawLinearCache&) = delete;

    /// The full linear image for `decoder` (its RAW controls already applied; `key` is what
    /// applying them returned). Reused when the key matches and, with `requireSameExposure`, the
    /// decoder's exposure is the captured one; otherwise captured anew (gain 1).
    std::optional<LinearImage> linearImage(RawDecoder& decoder, const RawKey& key, bool requireSameExposure);

    /// The reduced copy for `extent`: reused when the key, extent and the decoder's reduction
    /// match, otherwise made by
    /// `fit` from the full linear image (captured only when the key changed or none is stored).
    std::optional<LinearImage> reducedImage(RawDecoder& decoder, const RawKey& key, const Fit& fit,
                                            const Rect& extent);

    /// Present when both a key and a reduced copy are.
    std::optional<ReducedSnapshot> reducedSnapshot() const;
    /// Holds only `snapshot`'s reduced copy from now on; the first full capture replaces it.
    void seed(const ReducedSnapshot& snapshot);
    /// Drops the full linear image when a reduced copy exists, keeping only the reduced copy.
    void dropFullImage();

    const std::shared_ptr<CommandQueue>& queue() const { return m_queue; }
    const std::shared_ptr<RenderContext>& context() const { return m_context; }
    const std::optional<RawKey>& key() const { return m_key; }
    float capturedExposure() const { return m_capturedExposure; }
    const std::shared_ptr<const Texture>& texture() const { return m_texture; }
    const Image& snapshot() const { return m_snapshot; }
    const std::optional<Reduced>& reduced() const { return m_reduced; }
    /// How many times the decoder's linear image was captured (for tests and diagnostics).
    std::uint64_t captureCount() const { return m_captures; }

private:
    void clear();
    std::optional<Reduced> renderReduced(const Image& fitted);

    std::shared_ptr<CommandQueue> m_queue;
    std::shared_ptr<RenderContext> m_context;
    std::optional<RawKey> m_key;
    float m_capturedExposure = 0;
    std::shared_ptr<const Texture> m_texture;
    Image m_snapshot;
    std::optional<Reduced> m_reduced;
    std::uint64_t m_captures = 0;
};

} // namespace pipeline

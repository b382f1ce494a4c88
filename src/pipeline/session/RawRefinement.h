#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"
#include "pipeline/engine/Image.h"
#include "pipeline/engine/Rect.h"
#include "pipeline/raw/RawLinearCache.h"
#include "platform/NotificationCenter.h"

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class SerialQueue;
}

namespace pipeline {

class CommandQueue;
class ImageSource;
class RenderContext;
class Texture;

/// Develops a RAW photo once more at full decoder quality and exactly the size at which it
/// fits the canvas, once the RAW controls have come to rest. The renderer (source, queue,
/// contexts, linear cache) is kept between requests for the same photo, scale and extent and
/// dropped on a photo switch or under memory pressure.
///
/// Thread contract: `refine` runs on `worker()` only, one request at a time, and blocks it until
/// its work is done; `reset` may be called from any thread and queues the drop on `worker()`, so
/// it never overlaps a development. Made and destroyed on the main thread (the memory-pressure
/// observer lives there). Edges: every failure, a bitmap photo included, is an absent result.
class RawRefinement {
public:
    using StillWanted = std::function<bool()>;

    struct Result {
        core::RawParams params;
        std::shared_ptr<Texture> texture;
        Image image;
        std::optional<RawLinearCache::ReducedSnapshot> linear;
    };

    class Renderer;

    RawRefinement();
    ~RawRefinement();
    RawRefinement(const RawRefinement&) = delete;
    RawRefinement& operator=(const RawRefinement&) = delete;

    const std::shared_ptr<platform::SerialQueue>& worker() const { return m_worker; }

    /// Drops the renderer on the worker, after any request already queued there.
    void reset();

    /// The development of `adjustments` at `scale`, output exactly `extent`'s size, seeded with
    /// the session's reduced linear copy when it still matches. Nothing when `stillWanted` says
    /// no at a step or anything fails. On `worker()` only.
    std::optional<Result> refine(const StillWanted& stillWanted, const core::Photo& photo,
                                 const core::Adjustments& adjustments,
                                 const std::optional<RawLinearCache::ReducedSnapshot>& seed, double scale,
                                 const Rect& extent);

    /// Whether a renderer is kept (worker only; for tests and diagnostics).
    bool hasRenderer() const;
    /// How many renderers were made so far (worker only; for tests and diagnostics).
    int renderersMade() const;

private:
    struct WorkerState;

    std::shared_ptr<platform::SerialQueue> m_worker;
    // Owned by the worker's jobs as much as by this object, so a queued reset outlives it.
    std::shared_ptr<WorkerState> m_state;
    platform::NotificationCenter::Token m_pressureObserver;
};

/// One photo at one scale and extent, developed on a command queue of its own.
class RawRefinement::Renderer {
public:
    /// Nothing for a bitmap photo or when the source cannot be opened.
    static std::unique_ptr<Renderer> make(const core::Photo& photo, double scale, const Rect& extent);
    ~Renderer();

    std::optional<Result> develop(const core::Adjustments& adjustments,
                                  const std::optional<RawLinearCache::ReducedSnapshot>& seed,
                                  const StillWanted& stillWanted);

    const core::Photo& photo() const { return m_photo; }
    double scale() const { return m_scale; }
    const Rect& extent() const { return m_extent; }

private:
    Renderer() = default;
    Image intermediate(const Image& image, bool banded);

    core::Photo m_photo;
    double m_scale = 1;
    Rect m_extent;
    std::shared_ptr<ImageSource> m_source;
    std::shared_ptr<CommandQueue> m_queue;
    std::shared_ptr<RenderContext> m_context;
    std::unique_ptr<RawLinearCache> m_linear;
    std::shared_ptr<Texture> m_developed;
};

} // namespace pipeline

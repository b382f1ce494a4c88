#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"
#include "pipeline/engine/Rect.h"
#include "pipeline/session/RawRefinement.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class WorkItem;
}

namespace pipeline {

/// Starts a RAW refinement once the RAW controls have rested for `kRestSeconds`: every change
/// postpones it (a change while one runs makes that one unwanted at its next step), and only
/// the result of the latest change is delivered, on the main queue, to replace the quick base.
///
/// Thread contract: main thread only; the refinement itself runs on the worker. Owned by the
/// canvas's frame driver; results still in flight when it goes are dropped.
class RefinementSchedule {
public:
    static constexpr double kRestSeconds = 0.45;

    struct Request {
        core::Photo photo;
        core::Adjustments adjustments;
        std::optional<RawLinearCache::ReducedSnapshot> seed;
        double scale = 1;
        Rect extent;
    };
    using Deliver = std::function<void(RawRefinement::Result)>;

    RefinementSchedule(std::shared_ptr<RawRefinement> refinement, Deliver deliver);
    ~RefinementSchedule();

    /// Postpones the refinement to `kRestSeconds` from now, for `request`.
    void controlsChanged(Request request);
    /// Drops the scheduled refinement and any result not yet delivered.
    void cancel();

private:
    std::shared_ptr<RawRefinement> m_refinement;
    std::shared_ptr<const Deliver> m_deliver;
    std::shared_ptr<std::atomic<std::uint64_t>> m_generation;
    std::shared_ptr<platform::WorkItem> m_scheduled;
};

} // namespace pipeline

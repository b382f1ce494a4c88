#pragma once

#include "core/Adjustments.h"
#include "core/Cancellation.h"
#include "core/ExportError.h"
#include "core/Photo.h"
#include "pipeline/engine/Image.h"
#include "pipeline/graph/ToneMaps.h"
#include "pipeline/source/FullStage.h"

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace pipeline {

class CommandBuffer;
class CommandQueue;
class Event;
class ImageSource;
class PhotoAnalysis;
class RawLinearCache;
class RawPreview;
class RenderContext;
class Texture;

/// One photo opened for rendering in the editor: the decoded source at display scale, a command
/// queue and an event of its own, two render contexts on that queue, the double-buffered
/// developed bases the canvas draws from, the RAW guide of the current base and, on demand, the
/// full-resolution source and stage. The session store opens sessions and keeps recent ones;
/// the canvas installs the shown photo's session and changes its display state.
///
/// Invariants: `slots[current]` is always present; a new base goes into the current slot only
/// while `baseShown` is false, afterwards into the other one, so a base that may be on screen is
/// never overwritten. `eventValue` never decreases; work on another queue that reads a texture
/// written by a session job waits on `event` for that job's value.
///
/// Thread contract: no lock. `open` runs wholly on its caller's thread and nobody sees the
/// session before it returns; afterwards its users (the canvas's queues, the store's loads)
/// order their own access. `photo`, `queue` and `context` do not change after the open.
/// Edges: an open that fails or is cancelled leaves nothing behind.
class PhotoSession {
public:
    /// A developed base. A RAW base is rendered into `baseTexture` (reused by later stages);
    /// a bitmap's base is its development itself, computed by whoever renders it, and has no
    /// texture.
    struct Slot {
        std::shared_ptr<Texture> baseTexture;
        Image base;
    };

    struct Full {
        std::shared_ptr<ImageSource> source;
        std::optional<FullStage> stage;
    };

    struct Guide {
        std::int64_t revision = 0;
        Image image;
    };

    struct NativeBase {
        Slot slot;
        core::RawParams params;
    };

    struct HistogramBase {
        std::shared_ptr<Texture> texture;
        Image image;
        std::int64_t revision = 0;
    };

    /// Answers true once the open or load is no longer wanted.
    using IsCancelled = std::function<bool()>;
    /// A ready session, or the reason there is none; a null session means cancelled.
    using OpenResult = std::expected<std::shared_ptr<PhotoSession>, core::ExportError>;

    PhotoSession();
    ~PhotoSession();
    PhotoSession(const PhotoSession&) = delete;
    PhotoSession& operator=(const PhotoSession&) = delete;

    /// Opens `photo` at display scale `requestedScale` (held to 0.05 … 1) and develops its first
    /// base with `edit`, waiting for the work to finish. `unreadable` when the file gives no
    /// source; `renderFailed` when the base cannot be developed; a null session when
    /// `isCancelled` answered yes at one of the checkpoints.
    static OpenResult open(const core::Photo& photo, const core::Adjustments& edit, bool lowPriority,
                           const IsCancelled& isCancelled, double requestedScale);

    /// The tone maps the filter graph needs for `edit` over `targetExtent`; none when the edit
    /// needs none. RAW sessions render the guide of the current base once per base revision,
    /// signalled on `event` and not waited for. Fails with `renderFailed` when the guide cannot
    /// be rendered; analysis failures are passed on.
    std::expected<std::optional<ToneMaps>, core::ExportError> toneMaps(const core::Adjustments& edit,
                                                                       const Rect& targetExtent);

    /// Decodes the photo at full resolution and develops `edit` into a texture, waiting for the
    /// work. Writes no field: the caller stores the result. Nothing when cancelled or when the
    /// source or a command buffer cannot be had; no stage when the development did not finish.
    std::optional<Full> loadFull(const core::Adjustments& edit, const IsCancelled& isCancelled) const;

    bool isRaw() const;
    /// The slot holding the current base.
    const Slot& currentSlot() const { return *slots[static_cast<std::size_t>(current)]; }

    core::Photo photo;
    std::array<double, 2> size{0, 0};
    double displayScale = 1;
    std::optional<double> asShotKelvin;
    std::shared_ptr<CommandQueue> queue;
    std::shared_ptr<RenderContext> context;
    std::shared_ptr<RenderContext> scratchContext;
    std::shared_ptr<Event> event;
    std::uint64_t eventValue = 0;
    /// The `eventValue` the last stage's buffer signals: once `event` reaches it, every job
    /// queued on `queue` before that stage has run.
    std::uint64_t stagedEventValue = 0;
    /// The `eventValue` a reader of the current base waits for: that of the last job that wrote
    /// the base or its guide. A base developed straight into its slot needs no job at all, so a
    /// frame drawing it never waits behind a histogram or thumbnail queued before its stage.
    std::uint64_t baseEventValue = 0;
    std::shared_ptr<ImageSource> display;
    std::shared_ptr<PhotoAnalysis> analysis;
    std::optional<Guide> baseGuide;
    bool analysisWarmupRequested = false;
    bool rawControlsPreparationRequested = false;
    bool dragPreparationRequested = false;
    std::uint64_t rawControlsPreparationGeneration = 0;
    std::shared_ptr<core::Cancellation> previewPreparationCancellation;
    std::shared_ptr<ImageSource> full;
    bool fullRequested = false;
    std::optional<FullStage> fullStage;
    double rawParamsChangedAt = 0;
    bool fullStageStale = false;
    std::array<std::optional<Slot>, 2> slots;
    int current = 0;
    bool baseShown = false;
    std::shared_ptr<Texture> zoomTexture;
    std::optional<core::RawParams> baseParams;
    bool baseExact = true;
    std::shared_ptr<RawLinearCache> linearCache;
    std::optional<NativeBase> nativeBase;
    std::int64_t baseRevision = 0;
    std::optional<HistogramBase> histogramBase;
    std::shared_ptr<RawPreview> draft;
};

/// Develops the session's base for `edit` on a new command buffer of its queue and commits it.
/// Nothing to do (no buffer) when the base already holds these RAW parameters and is exact, or
/// when `allowQuickPreview` lets a RAW base stand in. With `allowQuickPreview` a RAW base is a
/// draft: through the linear cache when it serves the edit's white balance (exact when the
/// source reports a settled fit), else from the quick preview `draft` (made on first use,
/// never exact). A draft leaves `baseExact` false, so the next exact request stages again; the
/// first base is always exact. When `displayEventValue` is present and not
/// 0, the buffer first waits for the display event to reach that value minus 1. The new base
/// goes to the slot the session's invariant allows; `baseRevision` and `eventValue` move on and
/// the buffer signals `event`; `baseEventValue` becomes that value when the buffer renders the
/// base. Fails with `renderFailed` when development yields nothing or no command buffer is
/// available. Runs where the session's display source may develop.
std::expected<std::shared_ptr<CommandBuffer>, core::ExportError>
stageRaw(PhotoSession& session, const core::Adjustments& edit, std::optional<std::uint64_t> displayEventValue,
         bool allowQuickPreview);

/// Readies a RAW session for a drag of exposure from `edit`, whose draft bases develop from the
/// linear cache: the display source keeps the base rendering before the gain (see
/// `ImageSource::prepareExposureChanges`), and the slot the drag's first base goes to is made,
/// its memory touched. Fresh memory costs more than a drag frame's rendering: without this the
/// drag's first two frames pay for both. False, and nothing made, for bitmaps or when the drag
/// would not develop that way (no linear cache serving `edit`, RAW tone controls). Runs where
/// the session's display source may develop; the slot is made only where none is.
bool prepareExposureDrag(PhotoSession& session, const core::Adjustments& edit);

} // namespace pipeline

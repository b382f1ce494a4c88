#pragma once

#include "canvas/CanvasLayout.h"
#include "core/Adjustments.h"
#include "core/Perf.h"
#include "editor/MaskOverlay.h"
#include "pipeline/engine/Image.h"
#include "pipeline/engine/Rgba.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace pipeline {
class PhotoSession;
}

namespace canvas {

/// An image standing in for the session, with its pixels per displayed-image pixel (the edited
/// thumbnail) or per full-image pixel (the quick preview).
struct ScaledImage {
    pipeline::Image image;
    double scale = 1;
};

/// The one record every frame of the canvas is drawn from. It lives in a `core::Locked` box
/// shared by the canvas (main thread setters) and its frame driver (render queue); every read
/// and write happens under that lock, and nothing is requested, posted or called back while it
/// is held. Times are process-clock seconds.
///
/// Invariants kept by the writers: `preview` and `standIn` are absent while `session` is
/// present; `layout.shown` is `adjustments`, or the neutral edit while `showOriginal` is on.
struct CanvasInputs {
    core::Adjustments adjustments;
    bool showOriginal = false;
    std::uint64_t rawEditGeneration = 0; ///< moves when the RAW-level values or the compare mode change
    CanvasLayout layout;
    bool sidebarResizing = false;
    /// Canvas colour around the photo, linear working space (sRGB 0.93 grey).
    pipeline::Rgba background{0.8519f, 0.8519f, 0.8519f, 1.0f};
    bool showClipping = false;
    /// Which mask coverage the frame tints orange (none: no tint), and whether the mask tool
    /// is on, which makes frames report when the photo moves under the mask marks.
    std::optional<editor::MaskOverlay> maskOverlay;
    bool maskEditing = false;

    bool active = false;
    std::optional<std::filesystem::path> photoURL;
    std::shared_ptr<pipeline::PhotoSession> session;
    std::optional<ScaledImage> preview;
    std::optional<ScaledImage> standIn;
    std::uint64_t previewGeneration = 0;
    bool pendingEnter = false;
    std::optional<double> pendingSlide;

    bool busy = false;  ///< a render pass is queued or running
    bool dirty = false; ///< a frame was requested while busy

    double requestedAt = 0;          ///< last input that changed the picture
    std::optional<core::Perf::Input> inputToken; ///< that input in the timing log (none while it is off)
    double adjustmentsChangedAt = 0; ///< last edit
    double zoomChangedAt = 0;
    double switchedAt = 0;
    bool controlsIntent = false; ///< the pointer is over the adjustment controls
    double controlsMovedAt = 0;  ///< when it last came onto them

    bool viewAttached = false;                 ///< a view shows the frames
    std::uint64_t presentationGeneration = 0;  ///< moves when presentation starts over
    bool presentedCurrentPhoto = false;
    bool renderedCurrentPhoto = false;
    std::optional<double> firstImageAt;

    /// Stores the mask display; true when the overlay or the flag changed.
    bool setMaskOverlay(std::optional<editor::MaskOverlay> overlay, bool editing)
    {
        const bool changed = maskOverlay != overlay || maskEditing != editing;
        maskOverlay = std::move(overlay);
        maskEditing = editing;
        return changed;
    }

    /// Whether a quick preview started under `generation` is still wanted: the canvas is active,
    /// shows `photo`, has no session yet and has not switched since.
    bool previewWanted(const std::filesystem::path& photo, std::uint64_t generation) const
    {
        return active && photoURL == photo && !session && previewGeneration == generation;
    }

    /// Whether work started for `shown` under presentation `generation` still counts: the canvas
    /// is active and shows that session, and presentation has not started over since.
    bool showsSession(const std::shared_ptr<pipeline::PhotoSession>& shown, std::uint64_t generation) const
    {
        return active && session == shown && presentationGeneration == generation;
    }
};

} // namespace canvas

#pragma once

#include "core/AdjustmentTable.h"
#include "core/Adjustments.h"
#include "core/Photo.h"
#include "core/Uuid.h"
#include "core/Rect.h"
#include "editor/AdjustmentsModel.h"
#include "editor/CropState.h"
#include "editor/EditorStatus.h"
#include "editor/HistogramModel.h"
#include "editor/MaskState.h"
#include "editor/SessionScale.h"
#include "editor/ViewportModel.h"
#include "pipeline/session/PhotoSession.h"

#include <QImage>
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {
class SettingsStore;
}
namespace platform {
class FileWatch;
class WorkItem;
}

namespace editor {

class CanvasRenderer;
class CropTool;
class MaskTool;
class EditorLibrary;
class EditorSessions;

/// The editor session: which photo the editor shows, its edit with per-photo undo and redo,
/// the autosave 0.8 s after the last change, the neighbours' sessions opened ahead, and the
/// answers to the canvas. Quick stepping through photos (shows closer than 0.35 s) switches the
/// canvas at once but opens a session only where the user stops, 0.15 s later.
///
/// Results of slow work (session opens, cached thumbnails, full-resolution loads) come back on
/// the main queue and are used only while the generation they were started under still holds
/// and the same photo is open; later work makes earlier results stale. An edit is never lost:
/// showing another photo, leaving the editor and quitting save it first.
///
/// Main thread only. Time comes from the process clock and delayed work goes through the main
/// queue, so tests run it on virtual time. Owned by the library; it holds the library weakly,
/// borrows the session store and owns its renderer and value models. Delayed work holds the
/// model weakly and does nothing once it is gone.
class EditorModel final : public QObject {
    Q_OBJECT
public:
    using Url = std::filesystem::path;

    static constexpr double kBurstInterval = 0.35;
    static constexpr double kBurstDwell = 0.15;
    static constexpr double kSaveDelay = 0.8;
    static constexpr double kPreloadDelay = 0.3;
    static constexpr std::size_t kUndoLimit = 300;

    /// What the model is built on.
    struct Services {
        std::weak_ptr<EditorLibrary> library;
        EditorSessions* sessions = nullptr; ///< required; outlives the model
        std::unique_ptr<CanvasRenderer> renderer; ///< required
        /// "colourAssessment", "canvasWidth" and "canvasHeight"; null keeps them in memory.
        std::shared_ptr<core::SettingsStore> settings;
        /// The best cached thumbnail of a photo with an edit, or a null image; runs off the main
        /// thread. The application passes `sharedCachedThumbnailLookup()`; empty looks up nothing.
        std::function<QImage(const core::Photo&, const core::Adjustments&)> cachedThumbnail;
        /// The canvas size guessed from the window before the canvas has one.
        std::function<std::optional<PixelDimensions>()> estimatedCanvas;
    };

    explicit EditorModel(Services services, QObject* parent = nullptr);
    ~EditorModel() override;

    // ---- State -----------------------------------------------------------------------------
    const std::optional<core::Photo>& photo() const { return m_photo; }
    AdjustmentsModel& adjust() { return m_adjust; }
    EditorStatus& status() { return m_status; }
    ViewportModel& viewport() { return m_viewport; }
    HistogramModel& histogram() { return m_histogram; }
    MaskState& masks() { return m_masks; }
    CropState& crop() { return m_crop; }
    /// The crop and mask tools, each made on first use and kept.
    CropTool& cropTool();
    MaskTool& maskTool();
    CanvasRenderer& renderer() { return *m_renderer; }
    int lastStep() const { return m_lastStep; }
    std::uint64_t loadGeneration() const { return m_loadGeneration; }
    std::uint64_t showGeneration() const { return m_showGeneration; }
    const std::vector<core::Adjustments>& undoStack(const Url& photo) const;
    const std::vector<core::Adjustments>& redoStack(const Url& photo) const;
    const std::optional<core::Adjustments>& cropSnapshot() const { return m_cropSnapshot; }
    void setOnMaskDisplayChange(std::function<void()> callback) { m_onMaskDisplayChange = std::move(callback); }

    // ---- Photo switching -------------------------------------------------------------------
    void showPhoto(const core::Photo& photo);
    /// Opens the photo's session urgently; a newer load makes this one stale.
    void loadSession(const core::Photo& photo);
    void applySessionInfo(const pipeline::PhotoSession& session);
    /// The editor closes: pending work goes stale, the edit is saved, the canvas lets go.
    void leaveEditor();
    /// The open photo's file is gone: its pending save is dropped and no photo is open.
    void forgetPhoto();
    std::optional<PixelDimensions> metaSize(const core::Photo& photo) const;
    /// The session scale for a photo of `photoSize` on this canvas.
    double sessionScale(std::optional<PixelDimensions> photoSize) const;

    // ---- History ---------------------------------------------------------------------------
    /// Records the current edit as one undo step of the open photo and empties its redo list.
    void recordUndo();
    /// One step back; in crop mode, cancels crop mode instead.
    void undo();
    void redo();
    /// Counts the moves of the history that no recording made: an undo or redo that stepped,
    /// a cancelled crop session, another photo or none. A press in progress ends at each
    /// (`EditGesture`).
    std::uint64_t historyMoves() const { return m_historyMoves; }
    void replaceAdjustments(const core::Adjustments& edit);
    void resetGroup(core::AdjustmentSpec::Group group);
    /// Shows the edit without `group` (nothing: the edit itself) without changing it.
    void peekWithout(std::optional<core::AdjustmentSpec::Group> group);
    void endMasking();
    /// Enters mask mode on an open photo of known size: ends crop mode keeping the crop, puts
    /// the eyedropper and hold-to-compare away, keeps a selection that still names a mask or
    /// else selects the last mask (none without masks). Records no undo step. Nothing while
    /// already masking.
    void beginMasking();

    // ---- Crop session ----------------------------------------------------------------------
    /// Enters crop mode on an open photo of known size: leaves mask mode, remembers the edit
    /// and the history, derives the automatic flag, orientation and aspect from the crop.
    void beginCropping();
    /// Stores `rect` (image pixels) and `straighten` (clamped to ±45°) when they change the edit.
    void setCrop(const core::Rect& rect, double straighten);
    /// Crop mode's reset: no crop, no straightening, the original aspect; records nothing.
    void resetCrop();
    /// Leaves crop mode. Keeping makes the edit from before crop mode one undo step; cancelling
    /// returns the crop to what it was then and the history to what it was then, so no step of
    /// the cancelled session can be undone back into the edit.
    void endCropping(bool keep);

    // ---- White point -----------------------------------------------------------------------
    /// Picks the white balance at full-image pixel (x, y) and applies it when the pick comes
    /// back for the same photo and load.
    void pickWhitePoint(double x, double y);
    /// Sets temperature (a mired shift, clamped to ±150) and tint (clamped to ±100) as one undo
    /// step and disarms the eyedropper. Nothing when `photo` or `loadGeneration` is no longer
    /// the open one. A failed pick keeps the eyedropper armed; on a RAW photo (the patch was too
    /// dark or too bright to measure) the library's notice says so.
    void applyWhitePoint(double temperatureShift, double tintShift, bool failed, const std::optional<core::Photo>& photo,
                         std::uint64_t loadGeneration);

    // ---- Mask editing ----------------------------------------------------------------------
    /// The selected shape of the selected mask; nothing without both.
    std::optional<core::MaskComponent> selectedComponent() const;
    /// Whether the selection's overlay is wanted: the selected mask's own switch, else "all".
    bool overlayWanted() const;
    void setOverlayPaused(bool paused);
    void toggleMaskOverlay();
    /// Applies `change` to a copy of the mask (nothing: the selected one), cleans it and stores
    /// it when it differs, recording an undo step first when asked. Returns whether it stored.
    bool modifySelectedMask(std::optional<core::Uuid> mask, bool recordUndo,
                            const std::function<void(core::LocalMask&)>& change);
    /// `modifySelectedMask` of the selected mask, changing its selected shape.
    bool modifySelectedComponent(bool recordUndo, const std::function<void(core::MaskComponent&)>& change);
    void setMaskValue(std::optional<core::Uuid> mask, bool recordUndo, const core::LocalMask::Spec& row, double value);
    void renameMask(std::optional<core::Uuid> mask, bool recordUndo, const std::string& name);
    /// Every mask slider of the mask (nothing: the selected one) back to 0 and its amount to
    /// 100, as one undo step when that changes anything.
    void resetMaskAdjustments(std::optional<core::Uuid> mask);
    /// Sets the mask's amount without an undo step (a drag records one when it starts).
    void setMaskAmount(std::optional<core::Uuid> mask, double amount);
    /// Switches a mask's adjustments off or on (nothing: the selected mask). Returns whether it stored.
    bool toggleMaskEnabled(std::optional<core::Uuid> mask, bool recordUndo);
    /// Inverts a mask's finished coverage (nothing: the selected mask). Returns whether it stored.
    bool toggleMaskInvert(std::optional<core::Uuid> mask, bool recordUndo);
    /// Removes the mask as one undo step, cross-fading first. When it was the selected mask, the
    /// mask that moves into its place (or the new last mask) becomes selected, else nothing; any
    /// other selection stays. An id no mask has changes nothing and records nothing.
    void deleteMask(const core::Uuid& mask);
    /// Inserts a copy of the mask right after it as one undo step and selects it: every field
    /// copied, " Copy" appended to the name, new ids for the mask and each of its shapes. An id
    /// no mask has changes nothing.
    void duplicateMask(const core::Uuid& mask);
    /// Removes shape `shape` from the selected mask as one undo step, cross-fading first; a mask
    /// with fewer than two shapes is deleted instead (`deleteMask`). When `shape` was the
    /// selected shape, the mask's last remaining shape becomes selected. Nothing without a
    /// selected mask in the edit; no step when the mask has no such shape.
    void removeSelectedComponent(const core::Uuid& shape);
    /// Recomputes the canvas's mask overlay and tells the views.
    void updateMaskOverlay();
    bool onMaskDisplayChangeSet() const { return static_cast<bool>(m_onMaskDisplayChange); }
    void notifyMaskDisplayChange()
    {
        if (m_onMaskDisplayChange)
            m_onMaskDisplayChange();
    }

    // ---- Saving and preloading -------------------------------------------------------------
    /// Hands the open photo's edit to the library now, cancelling the pending autosave. The
    /// photo's file is asked first: one replaced under its name is shown anew (the edit, kept
    /// by name, goes with it), so that a saved edit is always one made on the picture shown.
    void saveEdit();
    void scheduleSave();
    void schedulePreload();
    void preloadNeighbours();
    void selectMask(std::optional<core::Uuid> mask, std::optional<core::Uuid> shape);

    // ---- Canvas answers --------------------------------------------------------------------
    void renderingFailed(const std::optional<Url>& photo, const std::string& message);
    void photoRendered(const Url& photo);
    void needsFullResolution(const std::shared_ptr<pipeline::PhotoSession>& session);
    void needsLargerSession(const std::shared_ptr<pipeline::PhotoSession>& session);

Q_SIGNALS:
    void photoChanged();

private:
    std::shared_ptr<EditorLibrary> library() const { return m_library.lock(); }
    void subscribeToStatus();
    void installRendererCallbacks();
    std::optional<PixelDimensions> storedCanvasSize() const;
    CanvasSizeSources canvasSizes() const;

    bool isBurst(double now) const;
    std::optional<double> slideTo(const core::Photo& photo);
    void keepSessionsAround(const core::Photo& photo);
    void sessionLoaded(std::shared_ptr<pipeline::PhotoSession> session, std::uint64_t generation,
                       const core::Photo& photo);
    void burstLoadFired(std::uint64_t generation, const core::Photo& photo);
    void loadCachedThumbnail(const core::Photo& photo, const core::Adjustments& edit, PixelDimensions size,
                             std::uint64_t previewGeneration);
    void applyCachedThumbnail(const QImage& image, const core::Photo& photo, std::uint64_t showGeneration,
                              PixelDimensions size, std::uint64_t previewGeneration);
    bool isStale(std::uint64_t generation, const core::Photo& photo) const;

    void adjustmentsChanged(const core::Adjustments& edit);
    /// `saveEdit` without asking the file: the editor is leaving the photo anyway.
    void storeEdit();
    /// The open photo's file or folder stirred: the library is asked whether it changed.
    void fileStirred();
    void validateMaskSelection();

    std::optional<core::Photo> m_photo;
    AdjustmentsModel m_adjust;
    EditorStatus m_status;
    ViewportModel m_viewport;
    HistogramModel m_histogram;
    MaskState m_masks;
    std::function<void()> m_onMaskDisplayChange;
    std::optional<core::Adjustments> m_cropSnapshot;
    /// Steps the crop session appended to the open photo's undo list, and the oldest steps the
    /// cap pushed out meanwhile (oldest first): cancelling takes the first off the end and puts
    /// the second back at the front, whatever the list's length.
    std::size_t m_cropSessionSteps = 0;
    std::vector<core::Adjustments> m_cropDroppedSteps;
    std::vector<core::Adjustments> m_cropRedo; ///< the redo list when the crop session began
    CropState m_crop;
    std::unique_ptr<CropTool> m_cropTool;
    std::unique_ptr<MaskTool> m_maskTool;
    std::unique_ptr<CanvasRenderer> m_renderer;
    EditorSessions& m_sessions;
    std::weak_ptr<EditorLibrary> m_library;
    std::shared_ptr<core::SettingsStore> m_settings;
    std::function<QImage(const core::Photo&, const core::Adjustments&)> m_cachedThumbnail;
    std::function<std::optional<PixelDimensions>()> m_estimatedCanvas;
    std::optional<PixelDimensions> m_storedCanvas;
    std::map<Url, std::vector<core::Adjustments>> m_undoStacks;
    std::map<Url, std::vector<core::Adjustments>> m_redoStacks;
    /// Watches the open photo's file, so that one replaced under its name is shown while the
    /// window keeps the focus.
    std::unique_ptr<platform::FileWatch> m_fileWatch;
    std::shared_ptr<platform::WorkItem> m_saveItem;
    std::shared_ptr<platform::WorkItem> m_preloadItem;
    std::shared_ptr<platform::WorkItem> m_burstLoad;
    int m_lastStep = 1;
    std::uint64_t m_loadGeneration = 0;
    std::uint64_t m_showGeneration = 0;
    std::uint64_t m_historyMoves = 0;
    double m_lastShowAt = 0;
};

} // namespace editor

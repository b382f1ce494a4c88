#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"
#include "editor/MaskOverlay.h"
#include "pipeline/session/PhotoSession.h"

#include <QImage>
#include <QTransform>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class DispatchQueue;
}

namespace editor {

/// What the editor model needs of the canvas that draws the open photo. The editor model owns
/// one; the canvas implements this interface (it sits above the editor model, which therefore
/// only knows it through this class).
///
/// Thread contract: every method is called on the main thread, and every callback is delivered
/// there. Methods that touch the canvas's shared inputs take the canvas's own lock; none of them
/// blocks on rendering.
class CanvasRenderer {
public:
    using Url = std::filesystem::path;
    using Size = std::array<double, 2>; ///< width, height in pixels

    /// The canvas's reports to its owner.
    struct Callbacks {
        std::function<void(std::optional<Url> photo, const std::string& message)> onFailure;
        std::function<void(const Url& photo)> onPhotoRendered;
        std::function<void(std::optional<double> zoom, double fitScale)> onViewportChange;
        std::function<void(std::vector<float> bins, std::array<float, 3> clipped)> onHistogram;
        std::function<void(std::shared_ptr<pipeline::PhotoSession>)> onNeedsFullResolution;
        std::function<void(std::shared_ptr<pipeline::PhotoSession>)> onNeedsLargerSession;
    };

    /// Where the crop layout puts full-image pixels: view point = origin + scale · pixel, in the
    /// canvas view's points with the origin at its bottom-left.
    struct CropFrame {
        double originX = 0;
        double originY = 0;
        double scale = 0;
    };

    /// Answers a white-point pick: the temperature shift in mired and the tint offset, both
    /// from as-shot, or failed when nothing was measured (a photo that is not RAW, or a patch
    /// too dark or too bright).
    using WhitePointCompletion = std::function<void(double temperatureShift, double tintShift, bool failed)>;

    virtual ~CanvasRenderer() = default;

    virtual void setCallbacks(Callbacks callbacks) = 0;

    /// Draws `edit` (the neutral one while the original is shown) and asks for a frame.
    virtual void setAdjustments(const core::Adjustments& edit) = 0;
    virtual void setShowOriginal(bool shown) = 0;
    /// Marks clipped pixels and asks for a frame.
    virtual void setShowClipping(bool shown) = 0;
    virtual void setAssessment(bool on) = 0;
    virtual void setCropEditing(bool on) = 0;

    /// Zooms to `scale` around the view's centre; nothing is fit. The canvas clamps to its range
    /// and keeps fit while the crop layout is on.
    virtual void setZoom(std::optional<double> scale) = 0;
    /// The zoom the canvas holds now (nothing: fit).
    virtual std::optional<double> zoom() const = 0;

    /// The drawable's size in pixels; zero sides while the view has none.
    virtual Size drawableSize() const = 0;
    /// The layout's fit scale capped at 1 once the photo's size is known, else 0.
    virtual double fitSessionScale() const = 0;
    /// Drawable pixels across and down that a fitted photo leaves free (insets and margins):
    /// a session opened to fit what remains is drawn without resampling.
    virtual Size fitReserve() const = 0;

    /// Switches the canvas to `photo` and returns the new preview generation. Without a session
    /// the canvas shows the photo's quick preview: at once for a neutral edit, after its grace
    /// time otherwise.
    virtual std::uint64_t showPhoto(const core::Photo& photo, const core::Adjustments& edit,
                                    std::shared_ptr<pipeline::PhotoSession> session, std::optional<double> slide) = 0;
    /// Forgets `photo` when the canvas shows it, and asks for a frame.
    virtual void updateInputs(const Url& photo) = 0;
    /// Installs `session` when it belongs to the shown photo.
    virtual void updateLayoutInput(std::shared_ptr<pipeline::PhotoSession> session) = 0;
    /// Shows `image` as the interim image of `photo` while `previewGeneration` still holds.
    virtual void setLayoutInputs(const QImage& image, const core::Photo& photo, std::uint64_t previewGeneration,
                                 const Size& photoSize) = 0;
    /// The editor closed: stops animations and drops the photo; the last image lingers briefly.
    virtual void deactivate() = 0;
    /// The serial render queue.
    virtual std::shared_ptr<platform::DispatchQueue> queue() const = 0;
    /// Ends `session`'s pending full-resolution request; installs `full` when the canvas still
    /// shows that session.
    virtual void installFullResolution(std::optional<pipeline::PhotoSession::Full> full,
                                       std::shared_ptr<pipeline::PhotoSession> session) = 0;
    /// Stores the next finished frame of `edit` as `photo`'s thumbnail, when the canvas shows it.
    virtual void requestEditedThumbnail(const core::Photo& photo, const core::Adjustments& edit) = 0;

    // The crop and mask tools' view of the layout. A canvas that does not place the photo yet
    // answers nothing, and the tools then ignore the pointer.

    /// The fitted crop frame, read under the inputs lock; nothing before the canvas knows the
    /// photo's size and its drawable.
    virtual std::optional<CropFrame> fittedCropFrame() const = 0;
    /// Full-image pixels to view points (origin bottom-left, y up) as the photo is placed now;
    /// nothing without an image size or a drawable wider than one pixel.
    virtual std::optional<QTransform> pixelToViewTransform() const = 0;
    /// Stores which coverage to tint and the masking flag; a change asks for a frame.
    virtual void setMaskOverlay(std::optional<MaskOverlay> overlay, bool masking) = 0;
    /// Dissolves (0.2 s) from the image on screen to the frames that follow; nothing before a
    /// first image. Asks for no frame: the change that follows does.
    virtual void crossFade() = 0;
    /// The pointer moves over the editor's controls (true) or has left them (false). Movement
    /// after a photo switch, or after a pause, lets the canvas prepare the shown photo early.
    virtual void setControlsIntent(bool moving) = 0;
    /// Samples the RAW white balance at full-image pixel (x, y) off the main thread; `completion`
    /// runs on the main thread only while the canvas still shows the same session and
    /// presentation, else never.
    virtual void pickWhitePoint(double x, double y, WhitePointCompletion completion) = 0;
};

} // namespace editor

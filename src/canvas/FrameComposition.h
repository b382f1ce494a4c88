#pragma once

#include "canvas/CanvasInputs.h"
#include "pipeline/engine/AffineTransform.h"
#include "pipeline/engine/CropGeometry.h"
#include "pipeline/engine/Image.h"
#include "pipeline/graph/Pipeline.h"

#include <cstdint>
#include <vector>

namespace pipeline {
class PhotoSession;
}

namespace canvas {

/// The text of a render failure that carries no description of its own.
inline constexpr const char* kRenderFailed = "Rendering failed.";

/// Where a frame puts the photo: displayed pixels per image pixel, the displayed-image point at
/// the viewport's middle, that middle in drawable pixels, the crop rectangle in full-image pixels
/// and the straighten angle. Frames with equal placements show the photo in the same place.
struct FramePlacement {
    double scale = 0;
    Point center;
    Point mid;
    core::Rect rect;
    double angle = 0;
    friend bool operator==(const FramePlacement&, const FramePlacement&) = default;
};

/// The geometry and image building of one frame of `state`, `width` × `height` drawable pixels:
/// where the photo goes (scale s, then the placement translation), which picture of it is drawn
/// and the finished output (background, assessment mat, sRGB output gamut, clipping marks).
/// Builds lazy images only; the render queue renders them. Stateless apart from its inputs.
class FrameComposition {
public:
    FrameComposition(const CanvasInputs& state, int width, int height);

    /// The edit the frame shows: the neutral one while the original is compared.
    const core::Adjustments& adjustments() const { return m_adjustments; }
    double scale() const { return m_scale; }
    FramePlacement framePlacement() const;
    /// T0: moves the scaled displayed image so that the centre lands mid-viewport.
    const pipeline::AffineTransform& placement() const { return m_placement; }
    pipeline::CropGeometry cropGeometry() const;

    /// `image` (at `sourceScale` pixels per displayed-image pixel) scaled to the frame and placed;
    /// `lobes` for the Lanczos filter of a reduction.
    pipeline::Image placed(const pipeline::Image& image, double sourceScale,
                           pipeline::LanczosLobes lobes = pipeline::LanczosLobes::three) const;
    /// The unedited quick preview with the edit's exposure and white balance, through its filter
    /// graph, cropped and placed.
    pipeline::Image previewImage(const ScaledImage& preview) const;
    /// True when the zoom shows more detail than the session's base holds.
    bool wantsDetail(const pipeline::PhotoSession& session) const;
    /// G: uncropped full-image pixels to drawable pixels (straighten, crop offset, zoom, placement).
    pipeline::AffineTransform fullGeometry() const;
    /// `image` (a placed frame image) tinted orange where `masks` cover the photo; `image`
    /// itself without masks or image size.
    pipeline::Image maskTinted(const pipeline::Image& image, const std::vector<core::LocalMask>& masks) const;
    /// The visible part at full resolution (`pipeline::renderViewport`), cropped to the photo's
    /// crop when it has one; null when the session cannot show it yet. Throws
    /// `std::runtime_error` with the user's text on failure.
    pipeline::Image viewportImage(pipeline::PhotoSession& session, std::uint64_t displayValue, bool interactive) const;
    /// Stages the session's base again when the RAW-level edit changed, and waits for it; what
    /// `sessionImage` does first. A `draft` may stage from the quick preview. A stage that fails
    /// puts the previous base back and throws `std::runtime_error` with the user's text.
    void stageBase(pipeline::PhotoSession& session, std::uint64_t displayValue, bool draft) const;
    /// The session's base, staged as by `stageBase`, through the filter graph, cropped and
    /// placed. A frame drawn while a control is `moving` is reduced to the canvas with a shorter
    /// filter. Throws `std::runtime_error` with the user's text on failure.
    pipeline::Image sessionImage(pipeline::PhotoSession& session, std::uint64_t displayValue, bool draft,
                                 bool moving) const;
    /// The frame as shown: `shown` over the background, with the assessment mat when `mat`
    /// allows and the layout asks for it, clipping marks when `clipping`, its colours mapped
    /// into the screen's gamut to `precision`; never null.
    pipeline::Image finished(const pipeline::Image& shown, bool mat, bool clipping,
                             pipeline::OutputPrecision precision = pipeline::OutputPrecision::eightBit) const;

private:
    pipeline::Image developed(pipeline::PhotoSession& session, const pipeline::Image& base, double baseScale,
                              pipeline::LanczosLobes lobes) const;

    const CanvasInputs& m_state;
    int m_width;
    int m_height;
    core::Adjustments m_adjustments;
    double m_scale;
    pipeline::AffineTransform m_placement;
};

} // namespace canvas

#pragma once

#include "core/Adjustments.h"
#include "core/Rect.h"

#include <optional>

namespace canvas {

struct Point {
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

/// The canvas geometry, and the operations every placement of the photo goes through so that
/// the frame, the tools and the overlays agree.
///
/// Coordinates: drawable pixels, origin bottom-left, y up; points are drawable pixels divided by
/// `pointScale`; full-image pixels are those of the decoded photo; displayed-image pixels those
/// after crop and straighten, in which `center` and `zoom` are expressed (a zoom of 2 draws two
/// drawable pixels per displayed-image pixel).
///
/// Invariant kept by the writers: `zoom` and `center` are absent together or present together.
/// Pure value; the operations allocate nothing and never round.
struct CanvasLayout {
    static constexpr double maxZoom = 4.0;

    Size drawable;
    std::optional<double> zoom;    ///< none: fitted and centred
    std::optional<Point> center;   ///< displayed-image point at the viewport centre
    double bottomInset = 0;        ///< drawable pixels covered at the bottom (the photo bar)
    double top = 0;                ///< drawable pixels covered at the top (the editor header)
    double right = 0;
    double toolTop = 0;            ///< extra room at the top while crop editing
    bool assess = false;           ///< colour assessment: a wide neutral margin
    double pointScale = 2.0;
    Size imageSize;                ///< full-image pixels; 0 × 0 until known
    core::Adjustments shown;       ///< the edit whose crop and straighten place the photo
    bool cropEditing = false;      ///< whole photo instead of the crop rectangle; no zoom

    double freeWidth() const;
    double freeHeight() const;
    /// The free area's middle, in drawable pixels.
    Point viewportCenter() const;
    /// Straighten angle of `shown`, in radians as the crop geometry wants it.
    double angle() const;
    /// The crop rectangle in full-image pixels (the whole image while crop editing), fitted
    /// into the straightened image when it does not fit.
    core::Rect cropRect() const;
    /// Size of the photo after crop and straighten; zero without an image size.
    Size displayedSize() const;

    /// Gap kept around the fitted photo: wide in assessment mode, else 12 points.
    double margin() const;
    /// Drawable pixels across and down that a photo fitted at the usual 12-point margin leaves
    /// free: the insets and twice the margin. Assessment's wide margin and crop editing's extra
    /// room come and go with their modes, so they are left out.
    Size fitReserve() const;
    /// Zoom at which the displayed image fits the free area minus twice the margin; 1 without
    /// an image.
    double fitScale() const;
    double effectiveZoom() const { return zoom.value_or(fitScale()); }
    Point effectiveCenter() const;

    /// Snaps back to fitted at or below fit × 1.0001 (or while crop editing) and keeps the
    /// visible part of the photo inside the viewport.
    void clampCenter();

    struct ZoomResult {
        double zoom;
        Point center;
    };
    /// Zoom (held to fit … maxZoom) and centre that keep the displayed-image point under
    /// `anchor` (drawable pixels; the viewport centre when absent) where it is. Callers store it
    /// and clamp.
    ZoomResult zoomAround(double target, std::optional<Point> anchor = std::nullopt) const;

    struct FittedFrame {
        double originX;
        double originY;
        double scale; ///< points per displayed-image pixel
    };
    /// Where the displayed image sits at fit, in points from the drawable's bottom-left.
    std::optional<FittedFrame> fittedCropFrame() const;

    /// The full-image pixel under a drawable-pixel point, none when off the photo.
    std::optional<Point> imagePoint(Point drawablePoint) const;

    friend bool operator==(const CanvasLayout&, const CanvasLayout&) = default;
};

} // namespace canvas

#pragma once

#include "pipeline/engine/AffineTransform.h"
#include "pipeline/engine/Rect.h"
#include "pipeline/engine/Rgba.h"

#include <memory>
#include <vector>

namespace pipeline {

class ImageNode;
class Texture;

/// The reach of a Lanczos filter, in input pixels at 1:1 (its a). `finalReduction`: five lobes
/// cut a little below the output's Nyquist frequency and lifted slightly through the detail they
/// pass, for the last reduction of a picture that is looked at closely (an export): no beat bands
/// from detail finer than its pixels, crisp detail it can hold, about twice the taps of three.
enum class LanczosLobes { two, three, finalReduction };

/// An immutable, cheap-to-copy description of pixels: an extent (origin at the lower left, y up)
/// and the node that can render any region of it. Nothing is computed until a `RenderContext`
/// renders it. Pixels outside the extent are transparent black.
///
/// A default-constructed image is null: the engine's "no image". Operations on a null image, and
/// operations given invalid arguments (a non-finite or non-positive scale, a negative radius, a
/// singular transform), return a null image, so that a failed step shows up as an absent result.
/// Identities collapse: a zero radius or an identity transform returns the same image.
///
/// Thread safety: images and their nodes are immutable and may be shared and rendered from any
/// thread. An image over a texture reads the texture when it is rendered, not when it is made.
class Image {
public:
    Image() = default;
    explicit Image(std::shared_ptr<const ImageNode> node);

    /// An image over the texture's pixels, extent (0, 0, width, height).
    static Image fromTexture(std::shared_ptr<const Texture> texture);
    /// An image over 32-bit float RGBA pixels, row 0 at the bottom, extent (0, 0, width, height).
    /// Null when the buffer holds fewer than width × height pixels.
    static Image fromPixels(std::shared_ptr<const std::vector<Rgba>> pixels, int width, int height);
    /// One colour everywhere (an infinite extent).
    static Image constant(Rgba colour);

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return !isNull(); }
    /// The extent; empty for a null image.
    Rect extent() const;
    const std::shared_ptr<const ImageNode>& node() const { return m_node; }

    /// Only the part inside `rect` (intersected with the extent); pixels outside become
    /// transparent. Pixels the rectangle only partly covers are kept whole.
    Image cropped(const Rect& rect) const;
    /// The edge pixels repeated outwards forever; the extent becomes infinite.
    Image clampedToExtent() const;
    /// Moved through `transform` and resampled bilinearly between pixel centres. Whole-pixel
    /// shifts are exact copies.
    Image transformed(const AffineTransform& transform) const;
    Image translated(double dx, double dy) const { return transformed(AffineTransform::translation(dx, dy)); }
    /// Resampled with a Lanczos filter: width × scale × aspectRatio, height × scale. Three lobes
    /// (a = 3) unless told: sharp, with little ringing; two take about a third fewer taps, for
    /// pictures that are soon replaced. Downscaling widens the filter so that it also smooths
    /// (no aliasing). Every output is held, channel by channel, at or above the darkest input
    /// under the kernel's main lobe and at most a tenth of that range above the brightest, so
    /// that ringing beside a light leaves no dark rim. Null for factors below 1/4096 or not
    /// finite; factors of 1 return the image itself.
    Image lanczosScaled(double scale, double aspectRatio = 1.0, LanczosLobes lobes = LanczosLobes::three) const;
    /// Each pixel the mean of the (2n + 1) × (2n + 1) square around it, n = radius rounded to the
    /// nearest whole number (halves up); see BoxBlurNode.h.
    Image boxBlurred(double radius) const;

private:
    std::shared_ptr<const ImageNode> m_node;
};

} // namespace pipeline

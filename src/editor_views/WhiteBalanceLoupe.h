#pragma once

#include "canvas/LoupeDisplay.h"
#include "controls/AnimatedValue.h"

#include <QRectF>

#include <cstdint>
#include <optional>

namespace editor_views {

/// The eyedropper's magnifier: a round 72 pt disc that follows the pointer over the photo,
/// showing the 9 × 9 pixels of the presented frame around it, each an 8 × 8 pt block without
/// smoothing, with the middle pixel (the one under the pointer) framed white inside black. A
/// light rim with a dark hairline and a soft shadow set it off the photo.
///
/// The view is 104 × 104 pt, the disc inset 16 pt on every side so the shadow has room. It sits
/// up and to the right of the pointer, its centre 50 pt away on each axis, and crosses to the
/// other side near the right edge of its parent or the top edge of what shows of it, below the
/// band that covers the parent's top (the left and bottom edges are not tested: the loupe
/// crosses there already).
///
/// Showing grows it from 0.86 while it fades in (0.22 s, ease-out); hiding shrinks it back while
/// it fades out (0.16 s, ease-in). An interrupted change continues from what is on screen; with
/// reduce motion both are immediate. A click plays a short press (1 → 0.92 → 1 over 0.24 s) even
/// with reduce motion. Takes no mouse events. Main thread only; owned by the canvas view.
class WhiteBalanceLoupe final : public canvas::LoupeDisplay {
public:
    static constexpr double kPointsPerPixel = 8;
    static constexpr int kSamplePixels = 9;
    static constexpr double kDiameter = kPointsPerPixel * kSamplePixels; ///< 72 pt
    static constexpr double kInset = 16;
    static constexpr double kSide = kDiameter + 2 * kInset; ///< 104 pt
    static constexpr double kOffset = kDiameter / 2 + 14;  ///< 50 pt
    static constexpr double kShowSeconds = 0.22;
    static constexpr double kHideSeconds = 0.16;
    static constexpr double kHiddenScale = 0.86;
    static constexpr double kPressScale = 0.92;
    static constexpr double kPressSeconds = 0.24;

    explicit WhiteBalanceLoupe(QWidget* parent = nullptr);
    ~WhiteBalanceLoupe() override;

    /// Where the disc's centre goes for the pointer at `pointer` inside `bounds` (both with y up;
    /// an unbounded rectangle when there is no parent): 50 pt right and up, or left and down
    /// where the disc would pass the right or the top edge.
    static QPointF centreFor(QPointF pointer, const QRectF& bounds);

    /// The height of the band over the top of the parent, in points: the loupe keeps its disc
    /// below it. 0 at first.
    void setTopInset(double band);

    void setSample(const QImage& sample) override;
    using canvas::LoupeDisplay::move; // QWidget's own, for placing the view itself
    void move(QPointF pointer) override;
    void setShown(bool shown, bool animated) override;
    void press() override;
    QCursor eyedropperCursor() const override;

    const QImage& sample() const { return m_sample; }
    /// The state last asked of `setShown`.
    bool isShown() const { return m_shown; }
    /// The disc's opacity and scale on screen.
    double bodyOpacity() const { return m_opacity.value(); }
    double bodyScale() const;
    bool isPressing() const { return m_pressStart.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onBodyChanged();
    bool stepPress();
    void paintSample(QPainter& painter, const QRectF& disc) const;
    void paintTarget(QPainter& painter, const QRectF& disc) const;
    void paintRing(QPainter& painter, const QRectF& disc) const;

    QImage m_sample;
    double m_topInset = 0;
    bool m_shown = false;
    controls::AnimatedValue m_opacity;
    controls::AnimatedValue m_scale;
    std::optional<double> m_pressStart; ///< process clock; a press is playing
    std::uint64_t m_pressId;
};

/// The pointer over the photo while the eyedropper is on: a 10 pt white ring (1.5 pt) on a dark
/// halo (3.5 pt, black at 55 %) in a 19 × 19 pt image whose middle is the hot spot. Created once;
/// needs a `QGuiApplication`.
const QCursor& eyedropperCursor();

} // namespace editor_views

#pragma once

#include "canvas/CanvasLayout.h"
#include "pipeline/engine/Image.h"

#include <optional>

namespace pipeline {
class RenderContext;
}

namespace canvas {

/// The part of `image` inside `rect`, rendered now into a working texture of its own so that
/// later frames read pixels instead of running the image's graph again. Null when the part is
/// empty, wider or taller than a texture may be, or cannot be rendered.
pipeline::Image freezeImage(const pipeline::Rect& rect, const pipeline::Image& image,
                            const pipeline::RenderContext& context);

/// The canvas's time-based transitions between pictures: the 0.2 s cross-fade (linear), the
/// 0.32 s photo slide and the 0.22 s appear of a newly entered photo (both eased by
/// 1 − (1 − t)³). Outgoing pictures are frozen once and reused by every later frame.
///
/// Contract: `apply` returns the picture to show and whether another frame is wanted on the
/// next display tick; a transition ends on its first frame at or after its end. A slide or an
/// appear waits for a frame that is not held and has a picture; a slide that interrupts another
/// starts from the other's incoming picture. Thread contract: one owner (the render queue).
class FrameTransitions {
public:
    static constexpr double kFadeDuration = 0.2;
    static constexpr double kSlideDuration = 0.32;
    static constexpr double kAppearDuration = 0.22;
    static constexpr double kSlideGap = 48;

    void startFade(const pipeline::Image& from, double now);
    /// A photo switch sliding in from the side `direction` points to (its sign), away from
    /// `lastShown` or from the incoming picture of a slide still running.
    void startSlide(double direction, const pipeline::Image& lastShown);
    /// A newly entered photo appears with the first real picture.
    void armAppear() { m_appearArmed = true; }

    bool fading() const { return m_fade.has_value(); }
    bool sliding() const { return m_slide.has_value(); }
    bool appearing() const { return m_appearStart.has_value(); }
    /// A transition runs or waits to start.
    bool moving() const { return fading() || sliding() || appearing() || m_appearArmed; }
    /// The slide's outgoing picture, shown while nothing new is ready.
    const pipeline::Image* slideOutgoing() const { return m_slide ? &m_slide->from : nullptr; }

    /// Renders each outgoing picture into a texture over the width × height frame, once.
    void freezeSources(int width, int height, const pipeline::RenderContext& context);

    struct Shown {
        pipeline::Image image;
        bool wantsTick = false;
    };
    /// `image` with the running transitions at time `now` for a frame `width` wide whose
    /// free area is centred on `anchor` (drawable pixels).
    Shown apply(pipeline::Image image, bool held, double now, int width, Point anchor);
    /// Drops the frozen copies once nothing moves.
    void dropFrozenWhenStill();
    void reset();

private:
    struct Fade {
        pipeline::Image from;
        double start = 0;
    };
    struct Slide {
        pipeline::Image from;
        double direction = 0;
        std::optional<double> start;
    };

    std::optional<Fade> m_fade;
    std::optional<Slide> m_slide;
    pipeline::Image m_slideFront;
    bool m_appearArmed = false;
    std::optional<double> m_appearStart;
    pipeline::Image m_frozenSlide;
    pipeline::Image m_frozenFade;
};

} // namespace canvas

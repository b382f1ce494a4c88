/*
 * Blends a new frame's picture with earlier ones through a cross-fade, a slide and an appear
 * effect that zooms and fades in. The start calls only record a source picture; `freezeSources`
 * then swaps it for a rendered copy, so that later frames need not evaluate its graph again.
 * `apply` layers the effects in a fixed order, fade, slide, appear, each working on the result of
 * the one before, and reports whether another tick is needed.
 */
#include "canvas/FrameTransitions.h"

#include "pipeline/engine/AffineTransform.h"
#include "pipeline/engine/Compositing.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/Texture.h"
#include "platform/Clock.h"

#include <algorithm>
#include <exception>
#include <new>

namespace canvas {
namespace {

// Cubic ease-out for t in 0..1, fast first and slow at the end: 0.5 gives 1 - 0.125 = 0.875.
double eased(double t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

// Compares graph nodes, not pixels.
bool sameImage(const pipeline::Image& a, const pipeline::Image& b) { return a.node() == b.node(); }

/// `source` frozen over the frame unless `frozen` already is that copy; the copy on success.
void freezeOnce(pipeline::Image& source, pipeline::Image& frozen, const pipeline::Rect& frame,
                const pipeline::RenderContext& context)
{
    if (source.isNull() || sameImage(source, frozen))
        return;
    const pipeline::Image copy = freezeImage(frame, source, context);
    // A failed copy leaves the live source in place, so the next call tries again.
    if (copy.isNull())
        return;
    // Both must hold the same copy: the node comparison above then skips later frames, while a
    // newly started transition brings another node and is frozen afresh.
    source = copy;
    frozen = copy;
}

} // namespace

pipeline::Image freezeImage(const pipeline::Rect& rect, const pipeline::Image& image,
                            const pipeline::RenderContext& context)
{
    if (image.isNull())
        return {};
    // Limiting to `rect` comes first, as an image's extent may be far larger than the frame.
    const pipeline::Rect part = image.extent().intersected(rect);
    const pipeline::IntRect r = part.integral();
    if (part.isEmpty() || r.isEmpty() || r.width > pipeline::kMaxTextureSide || r.height > pipeline::kMaxTextureSide)
        return {};
    try {
        const auto texture = pipeline::Texture::makeUninitialized(r.width, r.height);
        context.render(image, r, *texture, 0, 0);
        // The texture starts at 0,0, so it is moved back to where `r` lay.
        return pipeline::Image::fromTexture(texture).translated(r.x, r.y).cropped(part);
    } catch (const std::exception&) {
        // A transition without its frozen copy still runs, from the live picture.
        return {};
    }
}

void FrameTransitions::startFade(const pipeline::Image& from, double now)
{
    if (!from.isNull())
        m_fade = Fade{from, now};
}

void FrameTransitions::startSlide(double direction, const pipeline::Image& lastShown)
{
    // A slide that interrupts another sets out from the incoming picture at its current offset.
    const pipeline::Image from = m_slideFront.isNull() ? lastShown : m_slideFront;
    if (from.isNull())
        return;
    // The start stays empty until `apply` first draws the slide, so held frames use up none of its
    // time.
    m_slide = Slide{from, direction, std::nullopt};
    m_slideFront = {};
}

void FrameTransitions::freezeSources(int width, int height, const pipeline::RenderContext& context)
{
    const pipeline::Rect frame{0, 0, static_cast<double>(width), static_cast<double>(height)};
    if (m_slide)
        freezeOnce(m_slide->from, m_frozenSlide, frame, context);
    if (m_fade)
        freezeOnce(m_fade->from, m_frozenFade, frame, context);
}

FrameTransitions::Shown FrameTransitions::apply(pipeline::Image image, bool held, double now, int width, Point anchor)
{
    bool tick = false;
    if (m_fade && !image.isNull()) {
        const double t = platform::progressOf(m_fade->start, kFadeDuration, now);
        if (t >= 1) {
            m_fade.reset();
        } else {
            image = pipeline::dissolved(m_fade->from, image, static_cast<float>(std::max(t, 0.0)));
            tick = true;
        }
    }
    if (m_slide && !image.isNull() && !held) {
        if (!m_slide->start)
            m_slide->start = now;
        const double t = platform::progressOf(*m_slide->start, kSlideDuration, now);
        if (t >= 1) {
            m_slide.reset();
            m_slideFront = {};
        } else {
            const double e = eased(std::max(t, 0.0));
            // Both pictures stay `d` apart: at e = 0.875 the new one is at 0.125 d and the old one
            // at -0.875 d.
            const double d = (width + kSlideGap) * m_slide->direction;
            m_slideFront = image.translated(d * (1 - e), 0);
            image = pipeline::sourceOver(m_slideFront, m_slide->from.translated(-d * e, 0));
            tick = true;
        }
    }
    // Waits for a slide to end; one that ended just above lets it begin in this same frame.
    if (m_appearArmed && !image.isNull() && !held && !m_slide) {
        m_appearArmed = false;
        m_appearStart = now;
    }
    if (m_appearStart && !image.isNull()) {
        const double t = platform::progressOf(*m_appearStart, kAppearDuration, now);
        if (t >= 1) {
            m_appearStart.reset();
        } else {
            const double e = eased(std::max(t, 0.0));
            const double k = 0.98 + 0.02 * e;
            const auto about = pipeline::AffineTransform::translation(-anchor.x, -anchor.y)
                                   .then(pipeline::AffineTransform::scale(k, k))
                                   .then(pipeline::AffineTransform::translation(anchor.x, anchor.y));
            image = pipeline::faded(image.transformed(about), static_cast<float>(e));
            tick = true;
        }
    }
    return {image, tick};
}

void FrameTransitions::dropFrozenWhenStill()
{
    // Dropping a copy during a transition would make `freezeOnce` render it again.
    if (moving())
        return;
    m_frozenSlide = {};
    m_frozenFade = {};
}

void FrameTransitions::reset()
{
    *this = FrameTransitions{};
}

} // namespace canvas

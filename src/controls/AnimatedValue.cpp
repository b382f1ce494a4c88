/*
 * Moves one number towards a target, by spring or timed curve, on frames from the shared
 * scheduler. animateTo records the motion and registers step, which advances the value by the
 * clock, calls the owner back and returns whether it needs another frame. set and the destructor
 * end the registration.
 */
#include "controls/AnimatedValue.h"

#include "controls/FrameScheduler.h"

#include "platform/Clock.h"

#include <cmath>

namespace controls {
namespace {

constexpr double kSettleEpsilon = 0.0005;

} // namespace

AnimatedValue::AnimatedValue(double initial, std::function<void()> onChange)
    : m_id(FrameScheduler::makeId()), m_onChange(std::move(onChange))
{
    m_spring = {initial, initial, 0};
}

AnimatedValue::~AnimatedValue()
{
    stop();
}

void AnimatedValue::animateTo(double target, const Motion& motion)
{
    if (motion.kind == Motion::Kind::immediate) {
        set(target);
        return;
    }
    // Repeating a request under way must not restart it, or a curve's clock would begin again with
    // every call.
    if (target == m_spring.target && m_running && motion.kind == m_motion.kind)
        return;
    if (target == m_spring.value && !m_running)
        return;
    m_motion = motion;
    m_spring.target = target;
    m_curveFrom = m_spring.value;
    // Curves ignore velocity; clearing it keeps a later spring from starting with a stale one.
    if (motion.kind == Motion::Kind::curve)
        m_spring.velocity = 0;
    start();
}

void AnimatedValue::set(double value)
{
    const bool changed = value != m_spring.value;
    stop();
    m_spring = {value, value, 0};
    if (changed && m_onChange)
        m_onChange();
}

void AnimatedValue::start()
{
    const double now = platform::processClock().now();
    m_startTime = now;
    m_lastTick = now;
    if (m_running)
        return;
    m_running = true;
    FrameScheduler::shared().request(m_id, [this] { return step(); });
}

void AnimatedValue::stop()
{
    if (!m_running)
        return;
    m_running = false;
    FrameScheduler::shared().remove(m_id);
}

bool AnimatedValue::step()
{
    const double now = platform::processClock().now();
    bool moving;
    if (m_motion.kind == Motion::Kind::spring) {
        // The settle tolerance grows with the distance: a travel of 180 settles within 0.09, and
        // travels of 1 or less within 0.0005.
        const double scale = std::max(std::abs(m_spring.target - m_curveFrom), 1.0);
        moving = m_spring.step(now - m_lastTick, m_motion.springParameters.response,
                               m_motion.springParameters.damping, kSettleEpsilon * scale);
    } else {
        const double fraction = platform::progressOf(m_startTime, m_motion.durationSeconds, now);
        const double progress = m_motion.easeCurve.progress(fraction);
        m_spring.value = m_curveFrom + (m_spring.target - m_curveFrom) * progress;
        moving = fraction < 1;
        if (!moving)
            m_spring.value = m_spring.target;
    }
    m_lastTick = now;
    // Stored before the callback, because a callback that calls animateTo or set changes this
    // flag, and the return value must reflect that.
    m_running = moving;
    if (m_onChange)
        m_onChange();
    // The owner may have retargeted during `onChange`, which restarted the animation.
    return m_running;
}

} // namespace controls

#pragma once

#include "controls/EaseCurve.h"
#include "controls/Spring.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace controls {

/// How a value moves to a new target: a spring from the current value and velocity, a timed
/// curve from the current value, or at once.
struct Motion {
    static Motion spring(double response, double damping) { return {Kind::spring, {response, damping}, linearCurve, 0}; }
    static Motion curve(EaseCurve curve, double durationSeconds) { return {Kind::curve, {}, curve, durationSeconds}; }
    static Motion immediate() { return {Kind::immediate, {}, linearCurve, 0}; }

    enum class Kind { spring, curve, immediate };
    Kind kind;
    SpringParameters springParameters;
    EaseCurve easeCurve;
    double durationSeconds;
};

/// One animated number of a widget, stepped by the shared frame scheduler while it moves and
/// calling `onChange` after every step (the owner calls `update()` there). Reduce-motion is the
/// caller's decision: it passes `Motion::immediate()`. Main thread only; owned by its widget and
/// unregistered when destroyed.
class AnimatedValue {
public:
    explicit AnimatedValue(double initial = 0, std::function<void()> onChange = {});
    ~AnimatedValue();
    AnimatedValue(const AnimatedValue&) = delete;
    AnimatedValue& operator=(const AnimatedValue&) = delete;

    double value() const { return m_spring.value; }
    double target() const { return m_spring.target; }
    bool isMoving() const { return m_running; }

    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }
    void animateTo(double target, const Motion& motion);
    /// Jumps to `value` without animation and stops.
    void set(double value);

private:
    bool step();
    void start();
    void stop();

    Spring m_spring;
    Motion m_motion = Motion::immediate();
    double m_curveFrom = 0;
    double m_startTime = 0;
    double m_lastTick = 0;
    bool m_running = false;
    std::uint64_t m_id;
    std::function<void()> m_onChange;
};

} // namespace controls

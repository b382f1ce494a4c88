#pragma once

namespace controls {

/// A cubic Bézier timing curve through (0, 0), two control points and (1, 1): maps elapsed
/// fraction to progress. Immutable; any thread.
class EaseCurve {
public:
    constexpr EaseCurve(double x1, double y1, double x2, double y2) : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {}

    /// Progress at `fraction` of the duration; `fraction` is clamped to 0…1.
    double progress(double fraction) const;

private:
    double m_x1, m_y1, m_x2, m_y2;
};

/// The application's ease-out: control points (0.215, 0.61) and (0.355, 1.0).
inline constexpr EaseCurve easeOutTiming{0.215, 0.61, 0.355, 1.0};
/// `easeOutTiming` with the duration most view changes use.
struct TimedCurve {
    EaseCurve curve;
    double durationSeconds;
};
inline constexpr TimedCurve easeOut{easeOutTiming, 0.32};

/// The view framework's standard curves, for the short state fades.
inline constexpr EaseCurve standardEaseOut{0.0, 0.0, 0.58, 1.0};
inline constexpr EaseCurve standardEaseIn{0.42, 0.0, 1.0, 1.0};
inline constexpr EaseCurve linearCurve{0.0, 0.0, 1.0, 1.0};

} // namespace controls

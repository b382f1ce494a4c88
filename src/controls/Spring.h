#pragma once

namespace controls {

/// A damped spring pulling `value` towards `target`. A plain value; main thread by convention.
struct Spring {
    double value = 0;
    double target = 0;
    double velocity = 0;

    /// Advances by `dt` seconds (at most 0.05 s per call) with undamped period `response` and
    /// damping ratio `damping`, in semi-implicit Euler sub-steps of at most 1/240 s. Returns
    /// false once settled (within `epsilon` of the target and slower than 10 × `epsilon`), which
    /// also snaps it onto the target.
    bool step(double dt, double response, double damping, double epsilon);
};

/// The parameters of a spring animation: response (seconds) and damping fraction.
struct SpringParameters {
    double response;
    double damping;
};

} // namespace controls

#pragma once

namespace platform {

/// How urgently the user waits for a queue's work, most urgent first. Threads of the two lower
/// classes run at a lower scheduling priority, so that they never slow down what the user sees.
enum class QualityOfService {
    userInteractive, ///< the frame being drawn, a control being dragged
    userInitiated,   ///< something the user asked for and is waiting on (opening a photo)
    utility,         ///< long work the user knows of (export, cache writes)
    background,      ///< housekeeping nobody waits for (trims, prunes)
};

/// The nice value given to threads that serve `qos`.
int niceValue(QualityOfService qos);

/// Names the calling thread after the last dotted segment of `label` ("vellomarine.render" gives
/// "render"), cut to the 15 bytes Linux keeps, and applies the nice value of `qos`.
void configureCurrentThread(const char* label, QualityOfService qos);

} // namespace platform

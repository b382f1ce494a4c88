#pragma once

#include "controls/AnimatedValue.h"
#include "controls/ReduceMotion.h"

namespace panels {

/// The one spring of the inspector: value resets and value changes outside a drag.
inline constexpr controls::SpringParameters kPanelSpring{0.62, 0.74};

/// `kPanelSpring`, or at once when the user reduces motion.
inline controls::Motion panelSpring()
{
    return controls::reduceMotion() ? controls::Motion::immediate()
                                    : controls::Motion::spring(kPanelSpring.response, kPanelSpring.damping);
}

} // namespace panels

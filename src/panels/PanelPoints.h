#pragma once

#include "controls/Points.h"

namespace panels {

/// `controls::points(value)` cut to the whole pixels Qt's layouts and widget sizes take.
inline int pt(double value)
{
    return static_cast<int>(controls::points(value));
}

} // namespace panels

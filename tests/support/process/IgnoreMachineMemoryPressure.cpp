// Compiled into every test program: the shared render gate never watches the machine's own
// memory pressure, which a loaded machine reports at any moment and which would drop renderers,
// empty caches and lower job limits under a test. Tests of pressure deliver it themselves.
#include "platform/MemoryPressure.h"

namespace {

[[maybe_unused]] const bool ignored = (platform::ignoreMachineMemoryPressure(), true);

} // namespace

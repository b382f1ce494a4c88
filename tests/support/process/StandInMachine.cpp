// Compiled into every test program: the tests run on a machine of their own, 8 GiB whose memory
// is never pressed, so that budgets, caches and job limits do not follow the machine (or the
// other programs) running the suite. Tests of pressure give their own source.
#include "platform/MemoryPressure.h"

namespace {

[[maybe_unused]] const bool standsIn = [] {
    platform::standInForMachineMemory(8ull << 30);
    return true;
}();

} // namespace

#pragma once

#include <functional>

namespace testing_support {

/// Runs main-queue work until `done` holds; background work finishes meanwhile. Fails the
/// current test after 20 s of real time (a hang, not a speed check) and then returns false.
bool drainUntil(const std::function<bool()>& done);

} // namespace testing_support

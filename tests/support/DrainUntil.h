#pragma once

#include <functional>

namespace testing_support {

/// Runs main-queue work until `done` holds; background work finishes meanwhile. Fails the
/// current test after `limitSeconds` of real time (a hang, not a speed check) and then returns
/// false. Work that takes seconds even on an idle machine needs a limit of its own: a loaded one
/// can stretch it many times over.
bool drainUntil(const std::function<bool()>& done, double limitSeconds = 20);

} // namespace testing_support

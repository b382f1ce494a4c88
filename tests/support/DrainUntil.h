#pragma once

#include "support/HangLimit.h"

#include <functional>

namespace testing_support {

/// Runs main-queue work until `done` holds; background work finishes meanwhile. Fails the
/// current test after `limitSeconds` of real time (a hang, not a speed check) and then returns
/// false.
bool drainUntil(const std::function<bool()>& done, double limitSeconds = kHangLimitSeconds);

/// As `drainUntil`, but tests `done` after every single item of main-queue work, for a state
/// that the next item may already end (a cell seen empty before its picture's answer runs):
/// however fast other threads answer, the test sees the state in between.
bool stepUntil(const std::function<bool()>& done, double limitSeconds = kHangLimitSeconds);

} // namespace testing_support

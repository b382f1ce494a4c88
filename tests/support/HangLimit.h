#pragma once

#include <chrono>

namespace testing_support {

/// How long a wait for work on other threads goes on before the harness calls it a hang. Not a
/// speed check: far beyond what work that takes seconds on an idle machine takes in the
/// sanitizer build on a machine loaded many times over, and within the test runner's timeout
/// of 600 s for one test.
inline constexpr double kHangLimitSeconds = 240;

/// `kHangLimitSeconds` as a duration, for `wait_for` on futures and condition variables.
inline constexpr std::chrono::duration<double> kHangLimit{kHangLimitSeconds};

/// `kHangLimitSeconds` in milliseconds, for Qt's timers and `QTest::qWaitFor`.
inline constexpr int kHangLimitMilliseconds = static_cast<int>(kHangLimitSeconds * 1000);

} // namespace testing_support

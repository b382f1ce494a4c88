#pragma once
// The environment a test gives a real run of the program: every folder the program writes to
// (configuration, caches, data, its one-copy runtime folder, the sandbox) lies under the test's
// own temporary folder, so runs of the suite side by side never meet.
#include <QProcessEnvironment>

#include <filesystem>

namespace testing_support {

/// The system's environment with the program's folders under `temp` (whose "run" subfolder
/// the caller creates, private to the user), `sandbox` as the test sandbox and `testFolder`
/// (possibly empty) as the sandbox's initial folder list. No scripted run is asked for.
QProcessEnvironment programEnvironment(const std::filesystem::path& temp, const std::filesystem::path& sandbox,
                                       const std::filesystem::path& testFolder);

} // namespace testing_support

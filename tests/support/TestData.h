#pragma once

#include <filesystem>

namespace testing_support {

// The shared test photos, by relative path: tests run from the project root.
inline const std::filesystem::path kTestData = "../shared/testdata";

} // namespace testing_support

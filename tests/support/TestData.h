#pragma once

#include <algorithm>
#include <filesystem>
#include <vector>

namespace testing_support {

// The shared test photos, by relative path: tests run from the project root.
inline const std::filesystem::path kTestData = "../shared/testdata";

/// Every photo of the shared test data (the listing aside), in path order.
inline std::vector<std::filesystem::path> sharedPhotos()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kTestData)) {
        if (entry.is_regular_file() && entry.path().extension() != ".md")
            files.push_back(entry.path());
    }
    std::ranges::sort(files);
    return files;
}

} // namespace testing_support

#include "fuzz/bodies/FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace fuzzing {

// Test names and failures show the target's name rather than its bytes.
void PrintTo(const FuzzTarget& target, std::ostream* out)
{
    *out << target.name;
}

} // namespace fuzzing

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Feeds every file in `folder` (when it exists) through the target's body.
void replayFolder(const fuzzing::FuzzTarget& target, const fs::path& folder)
{
    if (!fs::is_directory(folder))
        return;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        const auto bytes = readBytes(entry.path());
        EXPECT_EQ(target.body(bytes.data(), bytes.size()), 0);
    }
}

class FuzzRegressions : public ::testing::TestWithParam<fuzzing::FuzzTarget> {};

// Inputs that once crashed a reader, hung it or made a sanitizer report (tests/fuzz/regressions,
// one folder per target), and the committed seeds (fuzz/seeds): each must now run clean.
// Sanitizer findings show as failures in the sanitised build (scripts/test --sanitize).
TEST_P(FuzzRegressions, StoredInputsRunClean)
{
    const fuzzing::FuzzTarget& target = GetParam();
    replayFolder(target, fs::path("tests/fuzz/regressions") / target.name);
    replayFolder(target, fs::path("fuzz/seeds") / target.name);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions,
                         ::testing::ValuesIn(fuzzing::fuzzTargets().begin(), fuzzing::fuzzTargets().end()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The fuzz targets: one body per reader of outside input. A body takes any bytes, hands them to
// the reader the way the program would meet them (as text, or as a file on disk), and returns 0.
// A fault shows as a crash, a sanitizer report, or an abort from `fuzzCheck` when a promise of
// the reader is broken (a decoded recipe that cannot be written back, say).
//
// Bodies are not reentrant: the file-based ones reuse one scratch file per process. They never
// throw.
namespace fuzzing {

int fuzzRecipeJson(const std::uint8_t* data, std::size_t size);
int fuzzSidecarFolder(const std::uint8_t* data, std::size_t size);
int fuzzSettingsFile(const std::uint8_t* data, std::size_t size);
int fuzzAnalysisFile(const std::uint8_t* data, std::size_t size);
int fuzzJpeg(const std::uint8_t* data, std::size_t size);
int fuzzPng(const std::uint8_t* data, std::size_t size);
int fuzzTiff(const std::uint8_t* data, std::size_t size);
int fuzzHeif(const std::uint8_t* data, std::size_t size);
int fuzzRawDng(const std::uint8_t* data, std::size_t size);
int fuzzExportMetadata(const std::uint8_t* data, std::size_t size);
int fuzzPhotoInfo(const std::uint8_t* data, std::size_t size);

using FuzzBody = int (*)(const std::uint8_t* data, std::size_t size);

struct FuzzTarget {
    std::string_view name; ///< as in the fuzz build's programs (fuzz_<name>) and the corpus folders
    FuzzBody body;
};

/// Every target, in a fixed order.
std::span<const FuzzTarget> fuzzTargets();

/// The target called `name`, or null.
const FuzzTarget* findFuzzTarget(std::string_view name);

/// Aborts with `what` on standard error when `holds` is false: a broken promise is a finding.
void fuzzCheck(bool holds, const char* what);

} // namespace fuzzing

#pragma once

// Photo folders for the library at scale, made on the fly under the temporary folder (never in
// the repository) from the test photos in ../shared/testdata/jpeg: one 1280x960 JPEG per test
// photo, carrying that photo's whole EXIF block (makernotes, thumbnail), is a template.
//   linkedFolder    `count` hard links to the templates: a large folder that costs no disk;
//   distinctFolder  `count` real copies, each with its own capture date (the date texts patched
//                   in place), for reads that must come from the disk rather than the page cache.
// Run from the project root, where ../shared/testdata resolves.

#include <filesystem>
#include <string>
#include <vector>

namespace scale_fixture {

const std::filesystem::path& root();

/// The templates, made once.
const std::vector<std::filesystem::path>& templates();

/// IMG_00000.jpg … hard links to the templates in turn; made once per count.
std::filesystem::path linkedFolder(int count);

/// IMG_00000.jpg … real copies with distinct capture dates, written through to the disk.
std::filesystem::path distinctFolder(int count);

/// The photo files of a folder made here, in name order.
std::vector<std::filesystem::path> photoFiles(const std::filesystem::path& folder, int count);

/// Drops the files' pages from the page cache (they are clean: the fixture is synced), so that
/// the next read comes from the disk.
void evictFromPageCache(const std::vector<std::filesystem::path>& files);

/// "8 cores, load 3.1 2.8 2.2" for the benchmark context.
std::string machineLine();

} // namespace scale_fixture

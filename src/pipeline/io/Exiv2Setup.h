#pragma once

#include <filesystem>
#include <memory>

namespace Exiv2 {
class Image;
}

namespace pipeline::io {

/// Makes exiv2 ready for use from any thread: the XMP toolkit's global state behind one lock
/// (one for the whole process: the toolkit takes the first lock it is given), BMFF (HEIC, CR3)
/// parsing on, and its log lines routed to our log instead of stderr. Runs once; every exiv2
/// reader and writer calls it first.
void prepareExiv2();

/// `file` opened with exiv2 (prepared first) and its metadata read; nothing when the file
/// cannot be read or parsed. Every exiv2 exception is caught and logged here. Values exiv2 makes
/// up rather than reads are dropped (see `dropSynthesizedCiffValues`).
std::unique_ptr<Exiv2::Image> openExiv2Metadata(const std::filesystem::path& file);

} // namespace pipeline::io

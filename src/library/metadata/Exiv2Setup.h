#pragma once

namespace library {

/// Makes exiv2 ready for reads from any thread: the XMP toolkit's global state behind a lock,
/// BMFF (HEIC, CR3) parsing on, and its log lines routed to the library's debug log. Runs once;
/// every exiv2 reader of the library calls it first.
void prepareExiv2();

} // namespace library

#pragma once

namespace pipeline::io {

/// Makes exiv2 ready for use from any thread: the XMP toolkit's global state behind one lock
/// (one for the whole process: the toolkit takes the first lock it is given), BMFF (HEIC, CR3)
/// parsing on, and its log lines routed to our log instead of stderr. Runs once; every exiv2
/// reader and writer calls it first.
void prepareExiv2();

} // namespace pipeline::io

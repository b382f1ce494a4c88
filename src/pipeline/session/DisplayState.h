#pragma once

namespace pipeline {

class PhotoSession;

/// Lets go of everything the canvas built while `session`'s photo was shown: the quick RAW
/// preview, the native base, the developed and histogram textures, the slot that is not
/// current, the linear cache and the display source's reference development, the
/// full-resolution source, stage and zoom texture. Cancels a quick-preview preparation and makes
/// a RAW-controls preparation under way stale; a later showing readies its drag again;
/// `baseRevision` moves on. The current base, its RAW values and quality, the display source and
/// the analysis stay: the session still draws at once and stages again on demand. The GPU
/// objects' last references end on the utility queue.
/// Render queue only, as every display operation of the session; doing it twice is harmless.
void releaseDisplayState(PhotoSession& session);

} // namespace pipeline

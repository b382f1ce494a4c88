#pragma once

#include <QKeySequence>

namespace editor {
class EditorStatus;
}

namespace editor_views {

/// The keys that, typed at the canvas now, do what a click on a header button whose key in the
/// plain editor is `plainKey` does: first the key that leaves the mode the editor is in (crop
/// mode ends by Return, keeping the crop as a click elsewhere does; mask mode by M; an armed
/// eyedropper takes Escape), then `plainKey`, unless leaving the mode is all the click does.
/// A tooltip names these, so the keys it names act as the click wherever the editor stands.
QKeySequence keysFromTheCanvas(const editor::EditorStatus& status, Qt::Key plainKey);

} // namespace editor_views

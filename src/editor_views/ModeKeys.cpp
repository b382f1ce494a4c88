/*
 * Turns the editor's current mode into the one- or two-key sequence for a header button, testing
 * crop first, then mask, then the eyedropper.
 */
#include "editor_views/ModeKeys.h"

#include "editor/EditorStatus.h"

namespace editor_views {

QKeySequence keysFromTheCanvas(const editor::EditorStatus& status, Qt::Key plainKey)
{
    const auto leaving = [plainKey](Qt::Key leave, Qt::Key toggles) {
        // While cropping, C gives Return alone, but M gives Return, M.
        return plainKey == toggles ? QKeySequence(leave) : QKeySequence(leave, plainKey);
    };
    if (status.cropping())
        return leaving(Qt::Key_Return, Qt::Key_C);
    if (status.masking())
        return leaving(Qt::Key_M, Qt::Key_M);
    if (status.eyedropper() && plainKey == Qt::Key_Escape)
        return QKeySequence(Qt::Key_Escape, Qt::Key_Escape);
    return QKeySequence(plainKey);
}

} // namespace editor_views

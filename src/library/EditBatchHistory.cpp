/*
 * Holds one library command's changes as a step that moves between an undo and a redo slot, so at
 * most one of them is filled.
 */
#include "library/EditBatchHistory.h"

#include <utility>

namespace library {

void EditBatchHistory::recorded(Step step)
{
    // Collected before the move below takes the changes; undo and redo cover the same photos, so
    // taking a step leaves the set alone.
    m_photos.clear();
    for (const Change& change : step.changes)
        m_photos.insert(change.photo);
    m_undo = std::move(step);
    m_redo.reset();
}

void EditBatchHistory::clear()
{
    m_undo.reset();
    m_redo.reset();
    m_photos.clear();
}

// Call it only while undoStep() holds a step: the optional is dereferenced unchecked.
EditBatchHistory::Step EditBatchHistory::takeUndo()
{
    Step step = std::move(*m_undo);
    m_undo.reset();
    m_redo = step;
    return step;
}

EditBatchHistory::Step EditBatchHistory::takeRedo()
{
    Step step = std::move(*m_redo);
    m_redo.reset();
    m_undo = step;
    return step;
}

QString EditBatchHistory::title(Command command)
{
    return command == Command::revert ? QStringLiteral("Revert to Original") : QStringLiteral("Paste Adjustments");
}

} // namespace library

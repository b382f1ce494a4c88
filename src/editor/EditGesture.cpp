/*
 * Compares the history counter saved at a press with its current value.
 */
#include "editor/EditGesture.h"

#include "editor/EditorModel.h"

namespace editor {

void EditGesture::begin()
{
    m_mark = m_editor.historyMoves();
}

bool EditGesture::holds() const
{
    return m_mark && *m_mark == m_editor.historyMoves();
}

} // namespace editor

#include "app/EditorMenuCommands.h"

#include "editor/LibraryEditor.h"
#include "library/LibraryStore.h"

namespace app {

void EditorMenuCommands::undo()
{
    if (auto* model = editor::LibraryEditor::modelOf(m_library))
        model->undo();
}

void EditorMenuCommands::redo()
{
    if (auto* model = editor::LibraryEditor::modelOf(m_library))
        model->redo();
}

void EditorMenuCommands::toggleClipping()
{
    if (auto* model = editor::LibraryEditor::modelOf(m_library))
        model->status().setShowClipping(!model->status().showClipping());
}

void EditorMenuCommands::toggleAssessment()
{
    if (auto* model = editor::LibraryEditor::modelOf(m_library))
        model->status().setAssessment(!model->status().assessment());
}

} // namespace app

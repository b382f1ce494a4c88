/*
 * Passes the menus' editor commands on to the library's editor model. Each method asks for the
 * model anew instead of keeping it in a member, and its null check covers the time when there is
 * none. The two view toggles hold no state here: they read the flag from the model's status and
 * write back its opposite.
 */
#include "app/EditorMenuCommands.h"

#include "controls/PopoverPresenter.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorInfo.h"
#include "library/HandOff.h"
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

void EditorMenuCommands::showPhotoInfo()
{
    auto* model = editor::LibraryEditor::modelOf(m_library);
    if (!model || !model->photo())
        return;
    // Calling an empty std::function throws, so an unset anchor is passed on as null.
    controls::ToolbarPopover::info().toggleAt(m_infoAnchor ? m_infoAnchor() : nullptr,
                                              [this, model] {
                                                  auto* info = new editor_views::EditorInfo(*model);
                                                  info->setWarn(library::warningsIn(m_library.notice()));
                                                  return info;
                                              });
}

} // namespace app

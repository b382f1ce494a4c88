/*
 * Builds an EditorModel on top of a library store and carries the library's editor commands over
 * to it. The constructor adds its own store link and session link to the given services before it
 * makes the model, and the factory set by install does the same for the store that calls it, with
 * fresh services each time.
 */
#include "editor/LibraryEditor.h"

#include "editor/CanvasRenderer.h"
#include "library/LibraryStore.h"

namespace editor {

LibraryEditor::LibraryEditor(library::LibraryStore& store, EditorModel::Services services)
    : m_library(std::make_shared<LibraryStoreLink>(store)), m_sessions(store.sessions())
{
    // These overwrite whatever the caller put in the two fields. The model gets a plain pointer to
    // m_sessions, so that member has to outlive it.
    services.library = m_library;
    services.sessions = &m_sessions;
    m_model = std::make_unique<EditorModel>(std::move(services));
}

LibraryEditor::~LibraryEditor() = default;

void LibraryEditor::install(library::LibraryStore& store, ServicesMaker makeServices)
{
    store.setEditorFactory([makeServices = std::move(makeServices)](library::LibraryStore& owner) {
        return std::make_unique<LibraryEditor>(owner, makeServices());
    });
}

EditorModel* LibraryEditor::modelOf(const library::LibraryStore& store)
{
    auto* editor = dynamic_cast<LibraryEditor*>(store.editor());
    return editor ? &editor->model() : nullptr;
}

void LibraryEditor::applyAdjustments(const core::Adjustments& recipe)
{
    // The undo step is recorded first, while the model still holds the edit from before the
    // recipe.
    m_model->recordUndo();
    m_model->adjust().setValue(recipe);
}

void LibraryEditor::beginCropping()
{
    m_model->beginCropping();
}

void LibraryEditor::toggleMaskOverlay()
{
    m_model->toggleMaskOverlay();
}

void LibraryEditor::removeSelectedComponent()
{
    if (const auto shape = m_model->masks().component())
        m_model->removeSelectedComponent(*shape);
}

double LibraryEditor::brushSize() const
{
    return m_model->masks().brushSize();
}

void LibraryEditor::setBrushSize(double size)
{
    m_model->masks().setBrushSize(size);
}

void LibraryEditor::toggleErasing()
{
    m_model->masks().setErasing(!m_model->masks().erasing());
}

void LibraryEditor::beginMasking()
{
    m_model->beginMasking();
}

} // namespace editor

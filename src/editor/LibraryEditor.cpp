#include "editor/LibraryEditor.h"

#include "editor/CanvasRenderer.h"
#include "library/LibraryStore.h"

namespace editor {

namespace {

/// The diameter the brush keys start from while the model keeps no brush of its own.
constexpr double kDefaultBrushSize = 50;

} // namespace

LibraryEditor::LibraryEditor(library::LibraryStore& store, EditorModel::Services services)
    : m_library(std::make_shared<LibraryStoreLink>(store)), m_sessions(store.sessions())
{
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
    m_model->recordUndo();
    m_model->adjust().setValue(recipe);
}

// Crop entry, the shape list and the brush belong to the crop and mask tools; until the model
// carries them, their keys reach nothing here.
void LibraryEditor::beginCropping() {}
void LibraryEditor::toggleMaskOverlay() {}
void LibraryEditor::removeSelectedComponent() {}
double LibraryEditor::brushSize() const { return kDefaultBrushSize; }
void LibraryEditor::setBrushSize(double) {}
void LibraryEditor::toggleErasing() {}

void LibraryEditor::beginMasking()
{
    if (!m_model->photo() || m_model->status().masking())
        return;
    m_model->endCropping(true);
    m_model->status().setMasking(true);
    m_model->updateMaskOverlay();
}

} // namespace editor

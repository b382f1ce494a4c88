#pragma once

#include "editor/EditorModel.h"
#include "editor/LibraryStoreLink.h"
#include "editor/SessionStoreLink.h"
#include "library/EditorAccess.h"

#include <functional>
#include <memory>

namespace library {
class LibraryStore;
}

namespace editor {

/// The library's editor session: an `EditorModel` over the library that made it and that
/// library's session store. The library makes it at the first opening (through the factory
/// `install` sets) and keeps it for its own life, so the store and its sessions outlive it.
///
/// Main thread only.
class LibraryEditor final : public library::EditorAccess {
public:
    /// The model's own parts: the renderer (required), settings, thumbnail lookup and canvas
    /// estimate. The library link and the session store are filled in here.
    using ServicesMaker = std::function<EditorModel::Services()>;

    LibraryEditor(library::LibraryStore& store, EditorModel::Services services);
    ~LibraryEditor() override;

    /// Makes `store` create its editor through this class, with parts from `makeServices`.
    static void install(library::LibraryStore& store, ServicesMaker makeServices);
    /// The editor model `store` made; null before its first opening or with another editor.
    static EditorModel* modelOf(const library::LibraryStore& store);

    EditorModel& model() { return *m_model; }

    std::optional<core::Photo> shownPhoto() const override { return m_model->photo(); }
    void showPhoto(const core::Photo& photo) override { m_model->showPhoto(photo); }
    void leaveEditor() override { m_model->leaveEditor(); }
    void forgetShownPhoto() override { m_model->forgetPhoto(); }
    core::Adjustments liveAdjustments() const override { return m_model->adjust().value(); }
    void applyAdjustments(const core::Adjustments& recipe) override;
    void saveEdit() override { m_model->saveEdit(); }

    bool isCropping() const override { return m_model->status().cropping(); }
    bool isMasking() const override { return m_model->status().masking(); }
    bool isEyedropperArmed() const override { return m_model->status().eyedropper(); }
    void disarmEyedropper() override { m_model->status().setEyedropper(false); }
    bool showsOriginal() const override { return m_model->status().showOriginal(); }
    void setShowsOriginal(bool shown) override { m_model->status().setShowOriginal(shown); }
    void beginCropping() override;
    void endCropping(bool keep) override { m_model->endCropping(keep); }
    void beginMasking() override;
    void endMasking() override { m_model->endMasking(); }
    void toggleMaskOverlay() override;
    void removeSelectedComponent() override;
    double brushSize() const override;
    void setBrushSize(double diameter) override;
    void toggleErasing() override;
    void maskDisplayChanged() override { m_model->updateMaskOverlay(); }

private:
    // Declared before the model, so the model goes first.
    std::shared_ptr<LibraryStoreLink> m_library;
    SessionStoreLink m_sessions;
    std::unique_ptr<EditorModel> m_model;
};

} // namespace editor

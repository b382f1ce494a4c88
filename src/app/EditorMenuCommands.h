#pragma once

#include "app/MenuCommands.h"

namespace library {
class LibraryStore;
}

namespace app {

/// The menus' editor commands over the library's editor model, looked up at each call: before
/// the first photo opens there is no model and the commands do nothing. Photo information has
/// no popover yet, so Get Info in the editor does nothing.
///
/// Main thread only; the store outlives it.
class EditorMenuCommands final : public EditorCommands {
public:
    explicit EditorMenuCommands(library::LibraryStore& library) : m_library(library) {}

    void undo() override;
    void redo() override;
    void toggleClipping() override;
    void toggleAssessment() override;
    void showPhotoInfo() override {}

private:
    library::LibraryStore& m_library;
};

} // namespace app

#pragma once

#include "app/MenuCommands.h"

#include <functional>

class QWidget;

namespace library {
class LibraryStore;
}

namespace app {

/// The menus' editor commands over the library's editor model, looked up at each call: before
/// the first photo opens there is no model and the commands do nothing. Get Info toggles the
/// photo information popover of the open photo below the editor's info button (`infoAnchor`);
/// with no photo open, or no such button on screen, it does nothing.
///
/// Main thread only; the store outlives it.
class EditorMenuCommands final : public EditorCommands {
public:
    explicit EditorMenuCommands(library::LibraryStore& library, std::function<QWidget*()> infoAnchor = {})
        : m_library(library), m_infoAnchor(std::move(infoAnchor))
    {
    }

    void undo() override;
    void redo() override;
    void toggleClipping() override;
    void toggleAssessment() override;
    void showPhotoInfo() override;

private:
    library::LibraryStore& m_library;
    std::function<QWidget*()> m_infoAnchor;
};

} // namespace app

// The single-key shortcuts of the grid and the editor.

#include "library/LibraryStore.h"

#include "core/settings/SettingsStore.h"

#include <algorithm>

namespace library {

namespace {

constexpr double kBrushStep = 5;
constexpr double kMinBrushSize = 1;
constexpr double kMaxBrushSize = 100;

bool isArrow(int key) { return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down; }
bool isDelete(int key) { return key == Qt::Key_Backspace || key == Qt::Key_Delete; }
bool isReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

/// Ctrl (the other platform's Command), Alt (its Option) and Meta leave keys to the menus;
/// Shift does not matter.
bool hasCommandModifier(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

} // namespace

bool LibraryStore::handleKeyDown(const KeyPress& key)
{
    if (m_exportRequest || key.inModalWindow || (m_keysHeldElsewhere && m_keysHeldElsewhere()))
        return false;
    if (key.focus == KeyFocus::text || (key.focus == KeyFocus::slider && isArrow(key.key)))
        return false;
    if (hasCommandModifier(key.modifiers))
        return false;
    if (key.text == QStringLiteral(".")) {
        std::vector<Path> urls;
        for (const core::Photo& photo : targetPhotos())
            urls.push_back(photo.url);
        toggleFavorites(urls);
        return true;
    }
    if (hasEditor())
        return handleEditorKey(key);
    if (key.focus != KeyFocus::photoGrid || m_selection.empty())
        return false;
    if (key.key == Qt::Key_Space) {
        openQuickPreview();
        return true;
    }
    if (isDelete(key.key)) {
        confirmTrash(targetPhotos());
        return true;
    }
    return false;
}

bool LibraryStore::handleKeyUp(const KeyPress& key)
{
    // X11 reports a held key as release/press pairs marked as repeats: only the real release
    // ends the hold.
    if (key.key != Qt::Key_Backslash || key.isAutoRepeat || !hasEditor() || !m_editor->showsOriginal())
        return false;
    m_editor->setShowsOriginal(false);
    return true;
}

bool LibraryStore::handleEditorKey(const KeyPress& key)
{
    if (key.key == Qt::Key_Backslash) {
        if (!key.isAutoRepeat && !m_editor->isCropping())
            m_editor->setShowsOriginal(true);
        return true;
    }
    if (m_editor->isCropping()) {
        if (isReturn(key.key) || key.key == Qt::Key_Escape) {
            m_editor->endCropping(key.key != Qt::Key_Escape);
            return true;
        }
        return false;
    }
    if (m_editor->isMasking())
        return handleMaskKey(key);
    switch (key.key) {
    case Qt::Key_M:
        m_editor->beginMasking();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (const auto shown = m_editor->shownPhoto())
            confirmTrash({*shown});
        return true;
    case Qt::Key_Escape:
        if (m_editor->isEyedropperArmed())
            m_editor->disarmEyedropper();
        else
            closeEditor();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        closeEditor();
        return true;
    case Qt::Key_C:
        m_editor->beginCropping();
        return true;
    case Qt::Key_Right:
        step(1);
        return true;
    case Qt::Key_Left:
        step(-1);
        return true;
    default:
        return false;
    }
}

bool LibraryStore::handleMaskKey(const KeyPress& key)
{
    switch (key.key) {
    case Qt::Key_BracketRight:
    case Qt::Key_BracketLeft: {
        const double change = key.key == Qt::Key_BracketRight ? kBrushStep : -kBrushStep;
        const double size = std::clamp(m_editor->brushSize() + change, kMinBrushSize, kMaxBrushSize);
        m_editor->setBrushSize(size);
        m_settings.setNumber("brushSize", size);
        break;
    }
    case Qt::Key_O:
        m_editor->toggleMaskOverlay();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_M:
    case Qt::Key_Escape:
        m_editor->endMasking();
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        m_editor->removeSelectedComponent();
        break;
    case Qt::Key_E:
        m_editor->toggleErasing();
        break;
    default:
        return false;
    }
    m_editor->maskDisplayChanged();
    return true;
}

} // namespace library

// The single-key shortcuts of the grid and the editor.

#include "library/LibraryStore.h"

#include "core/StepGrid.h"
#include "core/settings/SettingsStore.h"

#include <utility>

namespace library {

namespace {

// ] and [ take five steps of the brush size slider, on its grid.
constexpr long long kBrushSteps = 5;
constexpr double kBrushSizeStep = 1;
constexpr double kMinBrushSize = 1;
constexpr double kMaxBrushSize = 100;

bool isDelete(int key) { return key == Qt::Key_Backspace || key == Qt::Key_Delete; }
bool isReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

/// Whether the keys are where the photos show them: the grid, or the editor's canvas. Keys that
/// act on photos (the favourite key, the erase keys) act only there: typed on any other control,
/// whose ring says the keys are the control's, they are that control's or nothing.
bool isAtHome(KeyFocus focus) { return focus == KeyFocus::photoGrid || focus == KeyFocus::home; }

/// Ctrl (the other platform's Command), Alt (its Option) and Meta leave keys to the menus;
/// Shift does not matter.
bool hasCommandModifier(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

} // namespace

SliderKey sliderKeyOf(int key, Qt::KeyboardModifiers modifiers)
{
    if (hasCommandModifier(modifiers))
        return SliderKey::none;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Down: return SliderKey::stepDown;
    case Qt::Key_Right:
    case Qt::Key_Up: return SliderKey::stepUp;
    case Qt::Key_PageDown: return SliderKey::pageDown;
    case Qt::Key_PageUp: return SliderKey::pageUp;
    case Qt::Key_Home: return SliderKey::lowest;
    case Qt::Key_End: return SliderKey::highest;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: return SliderKey::reset;
    case Qt::Key_F2: return SliderKey::typeValue;
    default: return SliderKey::none;
    }
}

bool LibraryStore::handleKeyDown(const KeyPress& key)
{
    const KeyAction action = keyDownAction(key);
    if (!action)
        return false;
    action();
    return true;
}

bool LibraryStore::claimsKeyDown(const KeyPress& key) { return static_cast<bool>(keyDownAction(key)); }

LibraryStore::KeyAction LibraryStore::keyDownAction(const KeyPress& key)
{
    if (m_exportRequest || (m_keysHeldElsewhere && m_keysHeldElsewhere()))
        return {};
    if (key.focus == KeyFocus::text
        || (key.focus == KeyFocus::slider && sliderKeyOf(key.key, key.modifiers) != SliderKey::none))
        return {};
    // The focused control wins over the window's keys: Return clicks the button the ring shows,
    // it does not close the editor or end crop or mask mode behind it.
    if (key.focus == KeyFocus::control && (key.key == Qt::Key_Space || isReturn(key.key)))
        return {};
    if (hasCommandModifier(key.modifiers))
        return {};
    if (key.text == QStringLiteral(".")) {
        if (!isAtHome(key.focus))
            return {};
        return [this] {
            std::vector<Path> urls;
            for (const core::Photo& photo : targetPhotos())
                urls.push_back(photo.url);
            toggleFavorites(urls);
        };
    }
    if (hasEditor())
        return editorKeyAction(key);
    if (key.focus != KeyFocus::photoGrid || m_selection.empty())
        return {};
    if (key.key == Qt::Key_Space)
        return [this] { openQuickPreview(); };
    if (isDelete(key.key))
        return [this] { confirmTrash(targetPhotos()); };
    return {};
}

bool LibraryStore::handleKeyUp(const KeyPress& key)
{
    // X11 reports a held key as release/press pairs marked as repeats: only the real release
    // ends the hold.
    if (key.key != Qt::Key_Backslash || key.isAutoRepeat || !hasEditor() || !m_editor->showsOriginal())
        return false;
    m_compareKeyHeld = false;
    m_editor->setShowsOriginal(false);
    return true;
}

void LibraryStore::endKeyHolds()
{
    if (!std::exchange(m_compareKeyHeld, false))
        return;
    if (hasEditor() && m_editor->showsOriginal())
        m_editor->setShowsOriginal(false);
}

LibraryStore::KeyAction LibraryStore::editorKeyAction(const KeyPress& key)
{
    if (key.key == Qt::Key_Backslash) {
        // Repeats and crop mode swallow the key too.
        return [this, repeat = key.isAutoRepeat] {
            if (!repeat && !m_editor->isCropping()) {
                m_compareKeyHeld = true;
                m_editor->setShowsOriginal(true);
            }
        };
    }
    if (m_editor->isCropping()) {
        if (isReturn(key.key) || key.key == Qt::Key_Escape)
            return [this, keep = key.key != Qt::Key_Escape] { m_editor->endCropping(keep); };
        return {};
    }
    // Away from the canvas the erase keys are the focused control's: a slider's BackSpace neither
    // removes a shape nor asks to trash the photo.
    if (isDelete(key.key) && !isAtHome(key.focus))
        return {};
    if (m_editor->isMasking()) {
        KeyAction action = maskKeyAction(key);
        if (!action)
            return {};
        return [this, action = std::move(action)] {
            action();
            m_editor->maskDisplayChanged();
        };
    }
    switch (key.key) {
    case Qt::Key_M: return [this] { m_editor->beginMasking(); };
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return [this] {
            if (const auto shown = m_editor->shownPhoto())
                confirmTrash({*shown});
        };
    case Qt::Key_Escape:
        return [this] {
            if (m_editor->isEyedropperArmed())
                m_editor->disarmEyedropper();
            else
                closeEditor();
        };
    case Qt::Key_Return:
    case Qt::Key_Enter: return [this] { closeEditor(); };
    case Qt::Key_C: return [this] { m_editor->beginCropping(); };
    case Qt::Key_Right: return [this] { step(1); };
    case Qt::Key_Left: return [this] { step(-1); };
    default: return {};
    }
}

LibraryStore::KeyAction LibraryStore::maskKeyAction(const KeyPress& key)
{
    switch (key.key) {
    case Qt::Key_BracketRight:
    case Qt::Key_BracketLeft:
        return [this, steps = key.key == Qt::Key_BracketRight ? kBrushSteps : -kBrushSteps] {
            const double size =
                core::steppedValue(m_editor->brushSize(), steps, kBrushSizeStep, kMinBrushSize, kMaxBrushSize);
            m_editor->setBrushSize(size);
            m_settings.setNumber("brushSize", size);
        };
    case Qt::Key_O: return [this] { m_editor->toggleMaskOverlay(); };
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_M:
    case Qt::Key_Escape: return [this] { m_editor->endMasking(); };
    // With no shape selected the key still stays here: it never reaches the Trash.
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return [this] { m_editor->removeSelectedComponent(); };
    case Qt::Key_E: return [this] { m_editor->toggleErasing(); };
    default: return {};
    }
}

} // namespace library

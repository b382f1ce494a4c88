#pragma once

#include <cstdint>
#include <optional>

namespace editor {

class EditorModel;

/// One press of a continuous control (a slider, a shape's handle or body, a brush stroke) whose
/// changes to the edit make one undo step.
///
/// An undo or redo while the button is still held, or another photo, moves the history under
/// the press: the step the press recorded is gone (or belongs to another photo). Whatever the
/// press did after that would land on an edit with no step of its own beneath it, and the redo
/// list would keep a state the press has since overwritten. So once the history has moved, the
/// press is over: `holds` stays false until the next `begin`, and the control changes nothing
/// more until the button is released.
///
/// A control keeps one gesture and calls `begin` at each press, before it records its step.
/// Main thread only; the editor model outlives the gesture.
class EditGesture {
public:
    explicit EditGesture(const EditorModel& editor) : m_editor(editor) {}

    /// A press begins under the history as it stands now.
    void begin();
    /// Whether the press may still change the edit: it began, and the history has not moved
    /// since. A value set after the release of the same press (a click's jump) still counts.
    bool holds() const;

private:
    const EditorModel& m_editor;
    std::optional<std::uint64_t> m_mark;
};

} // namespace editor

#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"

#include <optional>

namespace library {

/// What the library needs of the editor session: the editor model implements it, tests use a
/// fake. The library creates one through its editor factory at the first opening and keeps it.
/// Main thread only.
class EditorAccess {
public:
    virtual ~EditorAccess() = default;

    /// The photo the editor shows, if any.
    virtual std::optional<core::Photo> shownPhoto() const = 0;
    /// Switches the editor to `photo`.
    virtual void showPhoto(const core::Photo& photo) = 0;
    /// Ends crop and mask mode, saves and stops the canvas.
    virtual void leaveEditor() = 0;
    /// Drops the pending save of the shown photo and shows none (its file went to the Trash).
    virtual void forgetShownPhoto() = 0;

    /// The live recipe of the shown photo, including changes not saved yet.
    virtual core::Adjustments liveAdjustments() const = 0;
    /// Records one undo step, then sets the shown photo's recipe (not silently).
    virtual void applyAdjustments(const core::Adjustments& recipe) = 0;
    /// Stores the shown photo's edit now.
    virtual void saveEdit() = 0;

    // Modes and the tools the keys reach.
    virtual bool isCropping() const = 0;
    virtual bool isMasking() const = 0;
    virtual bool isEyedropperArmed() const = 0;
    virtual void disarmEyedropper() = 0;
    virtual bool showsOriginal() const = 0;
    virtual void setShowsOriginal(bool shown) = 0;
    virtual void beginCropping() = 0;
    virtual void endCropping(bool keep) = 0;
    virtual void beginMasking() = 0;
    virtual void endMasking() = 0;
    virtual void toggleMaskOverlay() = 0;
    /// Removes the selected shape of the selected mask; nothing when none is selected.
    virtual void removeSelectedComponent() = 0;
    virtual double brushSize() const = 0;
    virtual void setBrushSize(double diameter) = 0;
    virtual void toggleErasing() = 0;
    /// Tells the canvas that what the mask overlay shows may have changed.
    virtual void maskDisplayChanged() = 0;
};

} // namespace library

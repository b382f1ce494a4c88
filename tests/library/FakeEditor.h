/*
 * Takes the editor's place in library tests without editing or saving anything. State lives in
 * public members that a test can set beforehand and read afterwards, while requests such as saving
 * or leaving are noted as short texts in a log that keeps their order. Starting to crop or mask,
 * showing a photo and arming or disarming the eyedropper leave no log entry and show in the
 * members alone.
 */
#pragma once

#include "library/EditorAccess.h"

#include <string>
#include <vector>

namespace library_testing {

/// An editor session that records what the library asks of it.
class FakeEditor final : public library::EditorAccess {
public:
    std::optional<core::Photo> shownPhoto() const override { return shown; }
    void showPhoto(const core::Photo& photo) override { shown = photo; }
    void leaveEditor() override { calls.push_back("leave"); }
    void forgetShownPhoto() override { shown.reset(); }
    core::Adjustments liveAdjustments() const override { return live; }
    void applyAdjustments(const core::Adjustments& recipe) override { live = recipe; }
    // Writes nothing and leaves the live adjustments alone; the log entry is the sole trace.
    void saveEdit() override { calls.push_back("save"); }
    bool isCropping() const override { return cropping; }
    bool isMasking() const override { return masking; }
    bool isEyedropperArmed() const override { return eyedropper; }
    void disarmEyedropper() override { eyedropper = false; }
    bool showsOriginal() const override { return original; }
    void setShowsOriginal(bool shownOriginal) override
    {
        original = shownOriginal;
        // Logged even when the value stays the same, so turning it on twice gives two entries.
        calls.push_back(shownOriginal ? "original on" : "original off");
    }
    void beginCropping() override { cropping = true; }
    void endCropping(bool keep) override
    {
        cropping = false;
        // Keeping and reverting differ only in this entry, since no crop is stored here.
        calls.push_back(keep ? "keep crop" : "revert crop");
    }
    void beginMasking() override { masking = true; }
    void endMasking() override { masking = false; }
    void toggleMaskOverlay() override { calls.push_back("overlay"); }
    void removeSelectedComponent() override { calls.push_back("remove shape"); }
    double brushSize() const override { return brush; }
    void setBrushSize(double diameter) override { brush = diameter; }
    void toggleErasing() override { erasing = !erasing; }
    // Does nothing and is not logged, so a test cannot tell whether it was called.
    void maskDisplayChanged() override {}

    std::optional<core::Photo> shown;
    core::Adjustments live;
    bool cropping = false;
    bool masking = false;
    bool eyedropper = false;
    bool original = false;
    bool erasing = false;
    double brush = 50;
    std::vector<std::string> calls;
};

} // namespace library_testing

#pragma once

#include "core/Adjustments.h"
#include "core/Date.h"
#include "library/PathKeys.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace library {

/// The way back from the last library command that replaced the edits of photos outside the
/// editor (Revert to Original, Paste Adjustments): every changed photo's recipe and edit date
/// before and after it, masks and crop included. One step back and, once taken, one forward
/// again; a new command replaces both. Whether a step may still be taken (none of its photos
/// changed since) is the store's to decide: it drops the history at such a change.
///
/// Plain value; main thread (owned by the library store).
class EditBatchHistory {
public:
    enum class Command { revert, paste };
    struct Edit {
        core::Adjustments recipe;
        std::optional<core::Date> date;
    };
    struct Change {
        std::filesystem::path photo;
        Edit before;
        Edit after;
    };
    struct Step {
        Command command;
        std::vector<Change> changes;
    };

    /// A command ran: its step is the one to undo; nothing is left to redo.
    void recorded(Step step);
    void clear();
    const std::optional<Step>& undoStep() const { return m_undo; }
    const std::optional<Step>& redoStep() const { return m_redo; }
    /// The step to undo, handed over; it becomes the step to redo.
    Step takeUndo();
    /// The step to redo, handed over; it becomes the step to undo.
    Step takeRedo();
    /// Whether either step changes `photo`.
    bool touches(const std::filesystem::path& photo) const { return m_photos.contains(photo); }

    /// The command's name as the Edit menu shows it after "Undo " or "Redo ".
    static QString title(Command command);

private:
    std::optional<Step> m_undo;
    std::optional<Step> m_redo;
    PathSet m_photos;
};

} // namespace library

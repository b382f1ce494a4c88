// The grid's undo and redo of the last command that replaced the edits of photos outside the
// editor: Revert to Original and Paste Adjustments never lose work without a way back.

#include "library/LibraryStore.h"

namespace library {

namespace {

// Gives an owned copy of the value, so a photo without an entry (nullopt) stays distinct from one
// whose entry holds a default value.
template <typename Value>
std::optional<Value> entryOf(const PathMap<Value>& map, const Path& photo)
{
    const auto found = map.find(photo);
    return found == map.end() ? std::nullopt : std::optional<Value>(found->second);
}

} // namespace

// Call this after the command has changed the store: the state before comes from the two maps
// passed in, the state after from `m_edits` and `m_editDates` as they stand now. The recipes in
// `changes` are not read, only its photos.
void LibraryStore::recordEditBatch(EditBatchHistory::Command command,
                                   const std::vector<std::pair<Path, core::Adjustments>>& changes,
                                   const PathMap<core::Adjustments>& beforeEdits,
                                   const PathMap<core::Date>& beforeDates)
{
    EditBatchHistory::Step step{command, {}};
    PathSet seen;
    for (const auto& [photo, recipe] : changes) {
        if (!seen.insert(photo).second)
            continue; // a photo named twice: its first recipe before, its last after
        // A missing recipe counts as the default edit, while a missing date stays missing. A photo
        // first edited by a paste therefore gets a default `before`, and undo takes it back to
        // that.
        EditBatchHistory::Change change{photo,
                                        {entryOf(beforeEdits, photo).value_or(core::Adjustments{}),
                                         entryOf(beforeDates, photo)},
                                        {entryOf(m_edits, photo).value_or(core::Adjustments{}),
                                         entryOf(m_editDates, photo)}};
        // Only recipes are compared, so a photo whose date alone moved is left out of the step.
        if (change.before.recipe != change.after.recipe)
            step.changes.push_back(std::move(change));
    }
    // A command that changed nothing leaves the way back from the one before it.
    if (step.changes.empty())
        return;
    m_editBatches.recorded(std::move(step));
    publish();
}

// One differing photo withholds the whole step: if 5 photos were pasted and one was edited since,
// undo is not offered for the other 4 either. Once that photo has its recipe from the step again,
// the check passes again.
bool LibraryStore::editBatchHolds(const EditBatchHistory::Step& step, bool forward) const
{
    return std::ranges::all_of(step.changes, [&](const EditBatchHistory::Change& change) {
        const EditBatchHistory::Edit& left = forward ? change.before : change.after;
        return currentAdjustments(change.photo) == left.recipe;
    });
}

void LibraryStore::replayEditBatch(const EditBatchHistory::Step& step, bool forward)
{
    std::vector<std::pair<Path, core::Adjustments>> changes;
    PathMap<core::Date> dates;
    for (const EditBatchHistory::Change& change : step.changes) {
        const EditBatchHistory::Edit& wanted = forward ? change.after : change.before;
        changes.emplace_back(change.photo, wanted.recipe);
        // A photo that had no date on the wanted side gets no entry here, so `commitEdit` receives
        // its recipe without one.
        if (wanted.date)
            dates.insert_or_assign(change.photo, *wanted.date);
    }
    // Raised only around `commitEdit`, so that code reached from that call can tell a replay from
    // a new command; it must be down again before the next command.
    m_replayingEditBatch = true;
    commitEdit(changes, dates);
    m_replayingEditBatch = false;
    publish();
}

void LibraryStore::undoEditBatch()
{
    // The title doubles as the guard: it is empty when there is no step or when a photo has moved
    // on, so `takeUndo` is reached only with a step that can be replayed.
    if (hasEditor() || !editBatchUndoTitle())
        return;
    replayEditBatch(m_editBatches.takeUndo(), false);
}

void LibraryStore::redoEditBatch()
{
    if (hasEditor() || !editBatchRedoTitle())
        return;
    replayEditBatch(m_editBatches.takeRedo(), true);
}

std::optional<QString> LibraryStore::editBatchUndoTitle() const
{
    const auto& step = m_editBatches.undoStep();
    if (!step || !editBatchHolds(*step, false))
        return std::nullopt;
    return EditBatchHistory::title(step->command);
}

std::optional<QString> LibraryStore::editBatchRedoTitle() const
{
    const auto& step = m_editBatches.redoStep();
    if (!step || !editBatchHolds(*step, true))
        return std::nullopt;
    return EditBatchHistory::title(step->command);
}

} // namespace library

// Selection, entering and leaving the editor, stepping, and asking before the Trash.

#include "library/LibraryStore.h"

#include "core/CountPhrase.h"
#include "core/settings/CanvasSizeSetting.h"
#include "core/settings/SettingsStore.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/session/SessionStore.h"
#include "pipeline/thumbnails/ThumbnailLoader.h"
#include "platform/MainQueue.h"
#include "platform/WorkItem.h"

#include <QPointer>

#include <algorithm>

namespace library {

namespace {

// A single selection must stand this long before its photo is prewarmed.
constexpr double kPrewarmDelaySeconds = 0.4;
// Used when the photo's pixel size or the canvas size is not known.
constexpr double kUnknownPrewarmScale = 0.5;

/// The canvas size the editor last stored, read once per process.
std::optional<std::array<double, 2>> storedCanvasPixelSize(core::SettingsStore& settings)
{
    // The first call fixes the result, an empty one included: a size stored later in the run is
    // not seen here, and `settings` is not read again.
    static const std::optional<std::array<double, 2>> size = core::storedCanvasSize(settings);
    return size;
}

} // namespace

void LibraryStore::select(PathSet urls, std::optional<Path> anchor)
{
    setSelection(std::move(urls));
    if (anchor) {
        m_anchor = std::move(anchor);
        return;
    }
    // Without a given anchor the old one stays while it is still selected; otherwise it moves to
    // the first path in the set's order. With anchor B, selecting {C, D} makes C the anchor, and
    // an empty selection clears it. An unset anchor stays unset.
    if (m_anchor && !m_selection.contains(*m_anchor))
        m_anchor = m_selection.empty() ? std::nullopt : std::optional<Path>(*m_selection.begin());
}

void LibraryStore::selectAll()
{
    PathSet all;
    for (const core::Photo& photo : visible())
        all.insert(photo.url);
    setSelection(std::move(all));
}

void LibraryStore::openInEditor(const core::Photo& chosen)
{
    // `chosen` may live in `visible`, which the steps below may replace. A file replaced under
    // its name is shown as it is now, never from what was read of the former one.
    const core::Photo photo = currentFile(chosen);
    setSelection({photo.url});
    // A prewarm still waiting is pointless once the editor opens the photo itself.
    cancelPrewarm();
    m_anchor = photo.url;
    // Built at the first opening and then reused: `closeEditor` leaves the object in place.
    if (!m_editor && m_editorFactory) {
        m_editor = m_editorFactory(*this);
        publish();
    }
    setEditing(true);
    if (m_editor)
        m_editor->showPhoto(photo);
}

void LibraryStore::closeEditor()
{
    if (!hasEditor())
        return;
    // Read before leaving, so that the scroll target below does not depend on what `leaveEditor`
    // does to the shown photo.
    const auto shown = m_editor->shownPhoto();
    m_editor->leaveEditor();
    setEditing(false);
    // What was done in the editor can change which photos belong in these views, such as a
    // favourite mark removed with the "." key.
    if (m_scope.kind == Scope::Kind::edited || m_scope.kind == Scope::Kind::favorites
        || !m_query.isEmpty())
        rebuildVisible();
    m_scrollTarget = shown ? std::optional<Path>(shown->url) : std::nullopt;
    // `setEditing` published before the scroll target was set, so it takes a second call to
    // announce it.
    publish();
}

// Closes the editor only if `leaves` says that the shown photo goes; an editor showing no photo
// stays open.
void LibraryStore::closeEditorLosing(const std::function<bool(const Path& shown)>& leaves)
{
    if (!hasEditor())
        return;
    const auto shown = m_editor->shownPhoto();
    if (shown && leaves(shown->url))
        closeEditor();
}

void LibraryStore::setEditing(bool editing)
{
    const bool previous = std::exchange(m_isEditing, editing);
    publish();
    // Stepping between photos calls this with true again and again: each call publishes, but only
    // a real change reaches the throttles.
    if (previous == editing)
        return;
    // When set, this hook takes the place of both shared objects below.
    if (m_throttleForEditing) {
        m_throttleForEditing(editing);
        return;
    }
    pipeline::RenderWork::shared().setEditing(editing);
    pipeline::ThumbnailLoader::shared().setEditing(editing);
}

pipeline::SessionStore& LibraryStore::sessions()
{
    if (!m_sessions)
        m_sessions = m_makeSessions ? m_makeSessions(m_sessionBudgetBytes) : pipeline::SessionStore::make(m_sessionBudgetBytes);
    return *m_sessions;
}

void LibraryStore::selectionChanged(const PathSet& previous)
{
    if (m_selection == previous || hasEditor())
        return;
    cancelPrewarm();
    const bool single = m_selection.size() == 1;
    // Only a lone selected photo is wanted; an empty or multiple selection withdraws the earlier
    // wish.
    sessions().setWanted(single ? std::set<Path>{*m_selection.begin()} : std::set<Path>{}, false);
    if (!single)
        return;
    if (const auto position = visibleIndex().find(*m_selection.begin()))
        schedulePrewarm(visible()[*position]);
}

void LibraryStore::cancelPrewarm()
{
    if (m_selectionPrewarm)
        m_selectionPrewarm->cancel();
    m_selectionPrewarm.reset();
}

void LibraryStore::schedulePrewarm(const core::Photo& photo)
{
    // Fast clicking through the grid opens nothing: each new selection cancels this.
    m_selectionPrewarm =
        platform::mainQueue().after(kPrewarmDelaySeconds, [self = QPointer<LibraryStore>(this), photo] {
            if (self)
                self->prewarm(photo);
        });
}

void LibraryStore::prewarm(const core::Photo& photo)
{
    // Checked again because the editor, the selection or the visible list may have changed during
    // the delay.
    if (hasEditor() || m_selection != PathSet{photo.url} || !visibleIndex().contains(photo.url))
        return;
    std::optional<pipeline::SessionStore::PixelSize> pixels;
    if (const auto record = m_meta.find(photo.url); record != m_meta.end())
        pixels = pipeline::SessionStore::PixelSize{double(record->second.width), double(record->second.height)};
    // Before the editor has ever stored its canvas size, the window tells what it would be.
    auto canvas = storedCanvasPixelSize(m_settings);
    if (!canvas && m_estimatedCanvas) {
        if (const auto estimate = m_estimatedCanvas())
            canvas = std::array{double(estimate->width), double(estimate->height)};
    }
    double scale = kUnknownPrewarmScale;
    // The smaller ratio makes the whole photo fit: 6000 x 4000 on a 1500 x 1200 canvas gives
    // min(0.25, 0.3, 1) = 0.25. The 1.0 keeps small photos from being enlarged.
    if (pixels && (*pixels)[0] > 0 && (*pixels)[1] > 0 && canvas && (*canvas)[0] > 1)
        scale = std::min({(*canvas)[0] / (*pixels)[0], (*canvas)[1] / (*pixels)[1], 1.0});
    sessions().obtain(photo, currentAdjustments(photo.url), false, pixels, scale, [](auto) {});
}

void LibraryStore::step(int delta)
{
    if (!hasEditor())
        return;
    const auto shown = m_editor->shownPhoto();
    if (!shown)
        return;
    const auto position = visibleIndex().find(shown->url);
    if (!position)
        return;
    // Signed, so that stepping back from position 0 gives -1 and stops below; the ends do not wrap
    // round.
    const auto target = static_cast<std::ptrdiff_t>(*position) + delta;
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(visible().size()))
        return;
    openInEditor(visible()[static_cast<std::size_t>(target)]);
}

std::vector<core::Photo> LibraryStore::neighbours(const Path& photo, int delta) const
{
    const auto position = visibleIndex().find(photo);
    if (!position)
        return {};
    const auto i = static_cast<std::ptrdiff_t>(*position);
    const std::ptrdiff_t direction = delta < 0 ? -1 : 1;
    std::vector<core::Photo> result;
    // The photo in the direction of travel comes first, then the one behind. Only the sign of
    // `delta` counts, with zero as forward: from position 5, -1 gives 4, then 6. At an end of the
    // list only one is left.
    for (const std::ptrdiff_t j : {i + direction, i - direction}) {
        if (j >= 0 && j < static_cast<std::ptrdiff_t>(visible().size()))
            result.push_back(visible()[static_cast<std::size_t>(j)]);
    }
    return result;
}

void LibraryStore::confirmTrash(const std::vector<core::Photo>& photos)
{
    if (photos.empty())
        return;
    // Saved before asking, since the question promises that the edits are kept.
    if (hasEditor())
        m_editor->saveEdit();
    TrashQuestion question;
    question.photos = photos;
    if (photos.size() == 1) {
        question.message = QStringLiteral("Move “%1” to the Trash?")
                               .arg(QString::fromStdString(photos.front().url.filename().string()));
        question.informativeText = QStringLiteral("You can put it back from the Trash. Its edits are kept and return with it.");
    } else {
        question.message = QStringLiteral("Move ") + core::countPhrase(std::int64_t(photos.size()), u"photo", u"photos")
                           + QStringLiteral(" to the Trash?");
        question.informativeText =
            QStringLiteral("You can put them back from the Trash. Their edits are kept and return with them.");
    }
    // Nothing is moved here: the signal only carries the question, with its own copy of the
    // photos.
    Q_EMIT trashConfirmationRequested(question);
}

} // namespace library

#pragma once

#include "browser/preview/PreviewCache.h"
#include "browser/preview/PreviewRenderer.h"
#include "core/Adjustments.h"
#include "core/Cancellation.h"
#include "core/Photo.h"
#include "library/PathKeys.h"
#include "platform/NotificationCenter.h"

#include <QImage>
#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class SerialQueue;
}

namespace browser {

/// The state of one open quick preview: which of its photos is shown, and what of it — a
/// finished rendering (`isSharp`), a thumbnail from the thumbnail loader's memory tier standing in
/// until it arrives, nothing yet (the view turns a spinner), or the failure. Renderings are made
/// one at a time on the preview's own render queue at user-initiated priority, kept in a
/// `PreviewCache`, and the two neighbours of the shown photo are rendered ahead.
///
/// Generations: every load (a step, a new photo) and `close` raise the generation and cancel the
/// queued renderings; a rendering running then is told through its cancellation and its result is
/// dropped, so a slow photo stepped away from is never shown. Memory pressure empties the cache
/// (the photo on screen stays).
///
/// Main thread only; owned by the preview's view. Renderings hold only the cache, the render
/// function and their own copies; the queue is let go off the main thread when the model goes.
class PreviewModel final : public QObject {
    Q_OBJECT
public:
    static constexpr int kLargestMaxPixel = 3200;
    /// The thumbnail sizes a placeholder is looked up at, in order.
    static constexpr std::array<int, 4> kPlaceholderSizes{640, 480, 320, 192};

    /// A thumbnail already in memory for the photo and edit at `size`; a null image when none.
    using PlaceholderLookup = std::function<QImage(const core::Photo& photo,
                                                   const std::optional<core::Adjustments>& edit, int size)>;
    using Edits = library::PathMap<core::Adjustments>;

    /// `index` is clamped into the photos; `maxPixel` is capped at `kLargestMaxPixel`. Empty
    /// `render` and `placeholder` take the application's (`renderPreview`, the thumbnail loader).
    PreviewModel(std::vector<core::Photo> photos, int index, Edits edits, int maxPixel, PreviewRender render = {},
                 PlaceholderLookup placeholder = {}, QObject* parent = nullptr);
    ~PreviewModel() override;

    const std::vector<core::Photo>& photos() const { return m_photos; }
    const Edits& edits() const { return m_edits; }
    std::optional<core::Adjustments> editOf(const core::Photo& photo) const;
    int maxPixel() const { return m_maxPixel; }
    int index() const { return m_index; }
    /// The photo at `index`; null without photos.
    const core::Photo* shownPhoto() const;
    const QImage& image() const { return m_image; }
    bool isSharp() const { return m_sharp; }
    bool hasFailed() const { return m_failed; }
    std::uint64_t generation() const { return m_generation; }
    PreviewCache& cache() { return *m_cache; }

    /// Told about every step to another photo (the library's selection follows).
    void setOnChange(std::function<void(const core::Photo&)> onChange) { m_onChange = std::move(onChange); }

    /// Moves by `delta` photos; beyond either end nothing happens (no wrapping).
    void step(int delta);
    /// Shows the photo at `index`: from the cache, else a placeholder while it renders; then
    /// renders the neighbours ahead.
    void load();
    /// The preview closes: nothing started so far is shown any more.
    void close();

Q_SIGNALS:
    /// `index`, `image`, `isSharp` or `hasFailed` changed.
    void shownChanged();

private:
    void enqueue(const core::Photo& photo, std::function<void(const QImage&)> completion);
    void cancelRenderings();
    void show(const QImage& image, bool sharp, bool failed);
    QImage placeholderFor(const core::Photo& photo) const;
    void onMemoryPressure();

    const std::vector<core::Photo> m_photos;
    const Edits m_edits;
    const int m_maxPixel;
    int m_index = 0;
    QImage m_image;
    bool m_sharp = false;
    bool m_failed = false;
    std::uint64_t m_generation = 0;
    std::function<void(const core::Photo&)> m_onChange;
    PreviewRender m_render;
    PlaceholderLookup m_placeholder;
    std::shared_ptr<PreviewCache> m_cache;
    std::shared_ptr<platform::SerialQueue> m_queue;
    std::vector<std::shared_ptr<core::Cancellation>> m_renderings; ///< not yet known to be over
    platform::NotificationCenter::Token m_pressureObserver;
};

} // namespace browser

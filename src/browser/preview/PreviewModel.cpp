/*
 * Drives a quick preview: it picks the shown photo, displays the best picture at hand and renders
 * the sharp one on a serial queue. load() is the centre; step() changes the index and calls it.
 * Queued work goes through enqueue(), which fills the cache and, for the shown photo, reports back
 * on the main queue. Results are dropped if their cancellation is set or the generation has moved
 * on, and show() is where the displayed state changes.
 */
#include "browser/preview/PreviewModel.h"

#include "pipeline/admission/RenderWork.h"
#include "pipeline/thumbnails/ThumbnailLoader.h"
#include "platform/GlobalQueues.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <QPointer>

#include <algorithm>

namespace browser {
namespace {

QImage loaderThumbnail(const core::Photo& photo, const std::optional<core::Adjustments>& edit, int size)
{
    auto& loader = pipeline::ThumbnailLoader::shared();
    const auto thumb = loader.cachedThumb(loader.memoryKey(photo, edit, size));
    return thumb ? thumb->image : QImage();
}

} // namespace

// Members initialise in declaration order, so m_photos is filled before the index is clamped
// against it: index 9 of 3 photos becomes 2, and an empty list gives 0. Nothing is shown until
// load() is called.
PreviewModel::PreviewModel(std::vector<core::Photo> photos, int index, Edits edits, int maxPixel,
                           PreviewRender render, PlaceholderLookup placeholder, QObject* parent)
    : QObject(parent)
    , m_photos(std::move(photos))
    , m_edits(std::move(edits))
    , m_maxPixel(std::min(maxPixel, kLargestMaxPixel))
    , m_index(m_photos.empty() ? 0 : std::clamp(index, 0, int(m_photos.size()) - 1))
    , m_render(render ? std::move(render) : PreviewRender(renderPreview))
    , m_placeholder(placeholder ? std::move(placeholder) : PlaceholderLookup(loaderThumbnail))
    , m_cache(std::make_shared<PreviewCache>())
    , m_queue(platform::SerialQueue::make("vellomarine.quick-preview", platform::QualityOfService::userInitiated))
{
    m_pressureObserver = platform::NotificationCenter::defaultCenter().addObserver(
        pipeline::kRenderMemoryPressureNotification, [self = QPointer<PreviewModel>(this)] {
            if (self)
                self->onMemoryPressure();
        });
}

PreviewModel::~PreviewModel()
{
    // Cancelled first, so that renderings still queued return at their first check instead of
    // doing their work.
    cancelRenderings();
    // A rendering may still run on the queue; its end is waited for on a worker, never here.
    platform::globalQueue(platform::QualityOfService::utility).async([queue = std::move(m_queue)] {});
}

std::optional<core::Adjustments> PreviewModel::editOf(const core::Photo& photo) const
{
    const auto found = m_edits.find(photo.url);
    if (found == m_edits.end())
        return std::nullopt;
    return found->second;
}

const core::Photo* PreviewModel::shownPhoto() const
{
    if (m_index < 0 || m_index >= int(m_photos.size()))
        return nullptr;
    return &m_photos[static_cast<std::size_t>(m_index)];
}

void PreviewModel::step(int delta)
{
    const int next = m_index + delta;
    if (next < 0 || next >= int(m_photos.size()) || next == m_index)
        return;
    m_index = next;
    // Listeners see the new index with the previous image here; load() then replaces the picture
    // and signals again if it differs.
    Q_EMIT shownChanged();
    if (m_onChange)
        m_onChange(m_photos[static_cast<std::size_t>(next)]);
    load();
}

void PreviewModel::load()
{
    // The callback below compares this token with m_generation, so a result from an earlier load
    // is not shown.
    const std::uint64_t token = ++m_generation;
    cancelRenderings();
    const core::Photo* photo = shownPhoto();
    if (!photo) {
        show({}, false, false);
        return;
    }
    if (QImage cached = m_cache->image(photo->url); !cached.isNull()) {
        show(cached, true, false);
    } else {
        show(placeholderFor(*photo), false, false);
        enqueue(*photo, [self = QPointer<PreviewModel>(this), token](const QImage& image) {
            if (!self || self->m_generation != token)
                return;
            // A failure clears the placeholder too: a thumbnail of a file that is gone (or will
            // not decode) must not pass for the photo.
            if (image.isNull())
                self->show({}, false, true);
            else
                self->show(image, true, false);
        });
    }
    // Queued after the shown photo, so on the serial queue they do not delay it. The following
    // photo comes before the previous one, and the missing completion means they merely fill the
    // cache. At index 0 of 3, photo 1 is queued and -1 is skipped.
    for (const int neighbour : {m_index + 1, m_index - 1}) {
        if (neighbour < 0 || neighbour >= int(m_photos.size()))
            continue;
        const core::Photo& next = m_photos[static_cast<std::size_t>(neighbour)];
        if (!m_cache->contains(next.url))
            enqueue(next, {});
    }
}

void PreviewModel::close()
{
    // Callbacks already on their way fail the token check; the cache and the current image stay as
    // they are.
    ++m_generation;
    cancelRenderings();
}

// The edit is looked up here, on the main thread, and copied into the block with everything else
// it needs. The block does not touch the model, so it can outlive it.
void PreviewModel::enqueue(const core::Photo& photo, std::function<void(const QImage&)> completion)
{
    auto cancellation = core::Cancellation::make();
    m_renderings.push_back(cancellation);
    m_queue->async([cancellation, cache = m_cache, render = m_render, photo, edit = editOf(photo),
                    maxPixel = m_maxPixel, completion = std::move(completion)] {
        if (cancellation->isCancelled())
            return;
        // Looked up again on the queue, because an earlier job may have rendered this photo since
        // it was enqueued.
        QImage image = cache->image(photo.url);
        if (image.isNull()) {
            image = render(photo, edit, maxPixel, [&cancellation] { return cancellation->isCancelled(); });
            // Stored before the cancellation check, so a rendering that finished despite being
            // cancelled can still serve a later visit. The cache ignores a null image, so a failed
            // photo is tried again.
            cache->insert(photo.url, image);
        }
        if (cancellation->isCancelled() || !completion)
            return;
        // Checked once more on the main queue, since a step or close may cancel between posting
        // and running.
        platform::mainQueue().async([cancellation, completion, image] {
            if (!cancellation->isCancelled())
                completion(image);
        });
    });
}

void PreviewModel::cancelRenderings()
{
    for (const auto& rendering : m_renderings)
        rendering->cancel();
    m_renderings.clear();
}

void PreviewModel::show(const QImage& image, bool sharp, bool failed)
{
    // Images compare by identity here: a new rendering of the same pixels is still news.
    if (image.cacheKey() == m_image.cacheKey() && sharp == m_sharp && failed == m_failed)
        return;
    m_image = image;
    m_sharp = sharp;
    m_failed = failed;
    Q_EMIT shownChanged();
}

QImage PreviewModel::placeholderFor(const core::Photo& photo) const
{
    const auto edit = editOf(photo);
    // The sizes run from largest to smallest, so the first hit is the sharpest thumbnail in
    // memory.
    for (const int size : kPlaceholderSizes) {
        if (QImage thumb = m_placeholder(photo, edit, size); !thumb.isNull())
            return thumb;
    }
    return {};
}

void PreviewModel::onMemoryPressure()
{
    // The notification alone does not say that pressure stands, so the current state is asked
    // before the cache is dropped.
    if (!pipeline::RenderWork::shared().isUnderPressure())
        return;
    // The block shares ownership of the cache, so it may run after the model is gone. m_image
    // holds its own reference to the pixels, which keeps the photo on screen.
    platform::globalQueue(platform::QualityOfService::utility).async([cache = m_cache] { cache->removeAll(); });
}

} // namespace browser

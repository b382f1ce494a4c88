/*
 * Serves thumbnails to the browser by passing lookups, requests and prefetch lists on to a
 * thumbnail loader. An answer goes from the loader's callback to the main queue and reaches `done`
 * there only if the request's handle still exists. Handle and callback share one atomic flag for
 * this, which the handle's destructor clears.
 */
#include "browser/ThumbnailSource.h"

#include "pipeline/thumbnails/ThumbnailLoader.h"
#include "platform/MainQueue.h"

#include <atomic>

namespace browser {

namespace {

class LoaderHandle final : public ThumbnailSource::Handle {
public:
    LoaderHandle(pipeline::ThumbnailLoader::Load load, std::shared_ptr<std::atomic_bool> alive)
        : m_load(std::move(load)), m_alive(std::move(alive)) {}
    ~LoaderHandle() override
    {
        // The flag goes first because cancelling cannot take back an answer already queued on the
        // main queue; that one finds the flag false and is dropped.
        m_alive->store(false);
        m_load.cancel();
    }
    pipeline::ThumbnailLoader::Load m_load;
    std::shared_ptr<std::atomic_bool> m_alive;
};

class LoaderSource final : public ThumbnailSource {
public:
    explicit LoaderSource(pipeline::ThumbnailLoader& loader) : m_loader(loader) {}

    std::optional<QImage> cached(const core::Photo& photo, const std::optional<core::Adjustments>& edit,
                                 double pixels) override
    {
        if (auto thumb = m_loader.cachedThumb(m_loader.memoryKey(photo, edit, pixels)))
            return thumb->image;
        return std::nullopt;
    }

    std::unique_ptr<Handle> request(const core::Photo& photo, const std::optional<core::Adjustments>& edit,
                                    double pixels, int order, std::function<void(QImage)> done) override
    {
        // The loader may answer on any thread; the flag drops answers for a handle already gone.
        auto alive = std::make_shared<std::atomic_bool>(true);
        auto load = m_loader.load(photo, edit, pixels, order,
                                  [alive, done = std::move(done)](std::optional<pipeline::Thumb> thumb) {
                                      // Nothing for a waiter still there is no cancellation: the
                                      // loader could make no picture of the file.
                                      QImage image = thumb ? thumb->image : QImage();
                                      platform::mainQueue().async([alive, done, image = std::move(image)] {
                                          // Tested here rather than in the loader's callback,
                                          // since the handle may go between the queueing and this
                                          // turn. When the handle is destroyed on the main thread,
                                          // `done` cannot run after it.
                                          if (alive->load())
                                              done(image);
                                      });
                                  });
        return std::make_unique<LoaderHandle>(std::move(load), std::move(alive));
    }

    void prefetch(const std::vector<Pair>& pairs, double pixels) override { m_loader.setPrefetch(pairs, pixels); }
    void setWarmQueue(core::PhotoPicks photos) override { m_loader.setWarmQueue(std::move(photos)); }

private:
    pipeline::ThumbnailLoader& m_loader;
};

} // namespace

std::unique_ptr<ThumbnailSource> ThumbnailSource::fromLoader(pipeline::ThumbnailLoader* loader)
{
    // A null `loader` selects the shared one. The source keeps just a reference, so a loader
    // passed in must outlive it.
    return std::make_unique<LoaderSource>(loader ? *loader : pipeline::ThumbnailLoader::shared());
}

} // namespace browser

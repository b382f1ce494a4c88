/*
 * Answers thumbnail lookups from a fixed map and writes every request, prefetch and warm-up list
 * to a log. The log is shared, so a test can hand the source over to a view and still read what
 * the view asked for.
 */
#pragma once

#include "browser/ThumbnailSource.h"

#include <map>
#include <string>

namespace browser_testing {

/// A thumbnail source over an in-memory table: what is in `images` is a memory hit, the rest
/// is asked for and recorded, never answered.
class FakeThumbnails final : public browser::ThumbnailSource {
public:
    // The lists keep call order, with one inner list per prefetch or warm-up call. Only request()
    // sets lastPixels.
    struct Log {
        std::vector<std::filesystem::path> requested;
        std::vector<std::vector<std::filesystem::path>> prefetched;
        double lastPixels = 0;
        std::vector<std::vector<std::filesystem::path>> warmed;
    };

    // The source keeps its log private, so a test that wants to read it passes its own pointer.
    explicit FakeThumbnails(std::shared_ptr<Log> log = std::make_shared<Log>(),
                            std::map<std::filesystem::path, QImage> images = {})
        : m_log(std::move(log)), m_images(std::move(images)) {}

    std::optional<QImage> cached(const core::Photo& photo, const std::optional<core::Adjustments>&, double) override
    {
        // The key is the path alone: the recipe and the size asked for make no difference to a
        // hit.
        const auto it = m_images.find(photo.url);
        return it == m_images.end() ? std::nullopt : std::optional(it->second);
    }
    std::unique_ptr<Handle> request(const core::Photo& photo, const std::optional<core::Adjustments>&, double pixels,
                                    int, std::function<void(QImage)>) override
    {
        m_log->requested.push_back(photo.url);
        m_log->lastPixels = pixels;
        // The callback is dropped on return, so a cell that waits for this picture keeps waiting.
        return std::make_unique<Handle>();
    }
    void prefetch(const std::vector<Pair>& pairs, double) override
    {
        std::vector<std::filesystem::path> urls;
        for (const auto& pair : pairs)
            urls.push_back(pair.first.url);
        m_log->prefetched.push_back(std::move(urls));
    }

    void setWarmQueue(core::PhotoPicks photos) override
    {
        std::vector<std::filesystem::path> urls;
        for (std::size_t i = 0; i < photos.size(); ++i)
            urls.push_back(photos[i].url);
        m_log->warmed.push_back(std::move(urls));
    }

private:
    std::shared_ptr<Log> m_log;
    std::map<std::filesystem::path, QImage> m_images;
};

} // namespace browser_testing

#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"
#include "core/PhotoPicks.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pipeline {
class ThumbnailLoader;
}

namespace browser {

/// Where grid cells get their pictures: a memory lookup that never waits, requests for the
/// visible cells and a replaceable prefetch list. Main thread only; `request` calls back on the
/// main thread, at most once, and never after its handle was cancelled or destroyed: with the
/// picture, or with a null image when the photo's file cannot be read (or the program is
/// closing).
class ThumbnailSource {
public:
    using Pair = std::pair<core::Photo, std::optional<core::Adjustments>>;
    /// Cancels its request when destroyed.
    class Handle {
    public:
        virtual ~Handle() = default;
    };

    virtual ~ThumbnailSource() = default;
    virtual std::optional<QImage> cached(const core::Photo& photo, const std::optional<core::Adjustments>& edit,
                                         double pixels) = 0;
    virtual std::unique_ptr<Handle> request(const core::Photo& photo, const std::optional<core::Adjustments>& edit,
                                            double pixels, int order, std::function<void(QImage)> done) = 0;
    virtual void prefetch(const std::vector<Pair>& pairs, double pixels) = 0;
    /// What a cell newly showing `photo` shows while its picture at `pixels` loads: the memory
    /// tier's picture of the same recipe at the size nearest `pixels` (of two equally near, the
    /// smaller), else, for an edited photo, the unedited picture found the same way. Never waits.
    std::optional<QImage> nearestCached(const core::Photo& photo, const std::optional<core::Adjustments>& edit,
                                        double pixels);
    /// The photos whose thumbnails are worth rendering while nothing else waits, in this order;
    /// an equal list changes nothing. Sources without background warm-up ignore it.
    virtual void setWarmQueue(core::PhotoPicks photos) { (void)photos; }

    /// The application's loader (`ThumbnailLoader::shared()` when null).
    static std::unique_ptr<ThumbnailSource> fromLoader(pipeline::ThumbnailLoader* loader = nullptr);
};

} // namespace browser

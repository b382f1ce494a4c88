#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"

#include <QImage>

#include <functional>

namespace pipeline {
class ThumbnailLoader;
}

namespace editor {

/// The largest cached thumbnail of `photo` with `edit`: the memory tier from 640 pixels down to
/// 192, then the disk file at up to 640; a null image when none is cached. Reads files: keep it
/// off the main thread.
QImage bestCachedImage(pipeline::ThumbnailLoader& loader, const core::Photo& photo, const core::Adjustments& edit);

/// `bestCachedImage` on the application's shared thumbnail loader: the editor model's lookup.
std::function<QImage(const core::Photo&, const core::Adjustments&)> sharedCachedThumbnailLookup();

} // namespace editor

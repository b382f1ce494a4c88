#pragma once

#include <QLoggingCategory>

namespace pipeline::io {

/// Log lines of the image-file layer: damaged files, unused colour profiles, refused sizes.
Q_DECLARE_LOGGING_CATEGORY(lcImageFiles)

} // namespace pipeline::io

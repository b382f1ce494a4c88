#include "Gallery.h"

namespace gallery {

QStringList renderGallery(const QString&)
{
    return {};
}

} // namespace gallery

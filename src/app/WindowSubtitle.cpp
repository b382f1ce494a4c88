/*
 * Chooses between ready-made grid text and a pixel size whose fractions are cut off, 4000.7 giving
 * 4000.
 */
#include "app/WindowSubtitle.h"

namespace app {

QString windowSubtitle(const QString& gridText, bool editing, double imageWidth, double imageHeight)
{
    if (!editing)
        return gridText;
    if (imageWidth <= 0)
        return {};
    return QStringLiteral("%1 × %2").arg(qint64(imageWidth)).arg(qint64(imageHeight));
}

} // namespace app

#include "controls/OverlayOrder.h"

#include <QWidget>

namespace controls {

void bringToFront(QWidget& overlay)
{
    Q_ASSERT_X(overlay.isWindow() || overlay.parentWidget() == overlay.window(), "bringToFront",
               "an overlay lies directly on its window, or nested overlays would stay beneath its siblings");
    if (!overlay.isWindow())
        overlay.raise();
}

} // namespace controls

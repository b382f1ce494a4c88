/*
 * Keeps two layers among a window's children using only their stacking order and a dynamic
 * property that marks the pills. Raising an overlay puts it over the pills for a moment, so the
 * marked siblings are raised again after it.
 */
#include "controls/OverlayOrder.h"

#include <QWidget>

namespace controls {

namespace {

constexpr const char* kAboveOverlays = "vellomarineAboveOverlays";

bool isAboveOverlays(const QObject& widget) { return widget.property(kAboveOverlays).toBool(); }

} // namespace

void bringToFront(QWidget& overlay)
{
    Q_ASSERT_X(overlay.isWindow() || overlay.parentWidget() == overlay.window(), "bringToFront",
               "an overlay lies directly on its window, or nested overlays would stay beneath its siblings");
    if (overlay.isWindow())
        return;
    overlay.raise();
    if (isAboveOverlays(overlay))
        return;
    // A copy: raising reorders the children. Raised in their drawing order, the pills keep it.
    const QObjectList siblings = overlay.parentWidget()->children();
    // With children A, P1, P2 (both P marked), raising A gives P1, P2, A; the loop then gives P2,
    // A, P1 and ends at A, P1, P2.
    for (QObject* sibling : siblings)
        if (auto* pill = qobject_cast<QWidget*>(sibling); pill && pill != &overlay && isAboveOverlays(*pill))
            pill->raise();
}

void keepAboveOverlays(QWidget& pill)
{
    pill.setProperty(kAboveOverlays, true);
    bringToFront(pill);
}

} // namespace controls

/*
 * Turns the crop overlay's input (ratio, orientation, straightening) into changes of the editor's
 * crop, and builds the scene to draw from the canvas's fitted frame. The crop rectangle is not
 * stored here but derived from the editor's recipe on each use. A straightening gesture is the
 * exception: from its begin to its end, the rectangle it started with is kept as the base for each
 * angle. The overlay also holds whether the ratio menu is open and closes it a moment after a
 * choice.
 */
#include "editor/CropOverlay.h"

#include "core/AdjustmentTable.h"
#include "core/CropGeometry.h"
#include "editor/CanvasRenderer.h"
#include "editor/CropShapes.h"
#include "editor/CropTool.h"
#include "editor/EditorModel.h"
#include "platform/MainQueue.h"
#include "platform/WorkItem.h"

#include <QPointer>

#include <algorithm>
#include <cstdio>

namespace editor {

CropOverlay::CropOverlay(EditorModel& editor, QObject* parent)
    : QObject(parent), m_editor(editor), m_straightening(editor)
{
}

CropOverlay::~CropOverlay()
{
    if (m_menuClose)
        m_menuClose->cancel();
}

core::Rect CropOverlay::currentCropRect() const
{
    const auto& size = m_editor.status().imageSize();
    return fittedCropRect(m_editor.adjust().value(), size[0], size[1]);
}

CropOverlayScene CropOverlay::scene(QSizeF viewSize, double topInset, double dimOpacity) const
{
    // Until the canvas can place the photo there is no frame; a zero origin and scale are used, so
    // a scene is still returned.
    const auto frame = m_editor.renderer().fittedCropFrame().value_or(CanvasRenderer::CropFrame{});
    CropOverlayScene result;
    result.viewSize = viewSize;
    result.topInset = topInset;
    result.crop = overlayCropRect(currentCropRect(), frame.originX, frame.originY, frame.scale, viewSize.height());
    result.dimOpacity = dimOpacity;
    result.dragging = m_editor.crop().dragging();
    result.rotating = m_editor.crop().rotating();
    return result;
}

void CropOverlay::setChoosingRatio(bool choosing)
{
    if (m_choosingRatio == choosing)
        return;
    m_choosingRatio = choosing;
    Q_EMIT choosingRatioChanged();
}

void CropOverlay::toggleAspectMenu()
{
    setChoosingRatio(!m_choosingRatio);
}

void CropOverlay::chooseAspect(CropState::Aspect aspect)
{
    m_editor.recordUndo();
    // The orientation is taken from the crop as it stands, so choosing a ratio does not turn it; a
    // square counts as landscape. Both settings must be in place before `applyAspect` asks for the
    // ratio.
    const core::Rect crop = currentCropRect();
    m_editor.crop().setAspect(aspect);
    m_editor.crop().setPortrait(crop.width < crop.height);
    applyAspect();
    // Another choice restarts the delay, so the menu closes after the last one.
    if (m_menuClose)
        m_menuClose->cancel();
    QPointer<CropOverlay> weak(this);
    m_menuClose = platform::WorkItem::make([weak] {
        if (weak)
            weak->setChoosingRatio(false);
    });
    platform::mainQueue().after(kMenuCloseDelay, m_menuClose);
}

void CropOverlay::applyAspect()
{
    const auto& size = m_editor.status().imageSize();
    const auto ratio = m_editor.crop().ratio(size[0], size[1]);
    // Without a ratio to enforce, the crop stays as it is.
    if (!ratio)
        return;
    const core::Rect crop = currentCropRect();
    const double straighten = m_editor.adjust().value().straighten;
    m_editor.setCrop(aspectCropRect(*ratio, crop.midX(), crop.midY(), size[0], size[1],
                                    core::cropRotationRadians(straighten)),
                     straighten);
}

void CropOverlay::toggleOrientation()
{
    CropState& crop = m_editor.crop();
    crop.setPortrait(!crop.portrait());
    // A free crop has no ratio to apply, so its own sides are swapped below.
    if (crop.aspect() != CropState::Aspect::free) {
        applyAspect();
        return;
    }
    const auto& size = m_editor.status().imageSize();
    const core::Rect r = currentCropRect();
    // Swaps width and height about the centre and cuts the result at the image's edges. In a 6000
    // × 4000 image, a 3000 × 2000 crop at the origin has its centre at (1500, 1000); it turns into
    // 500 to 2500 across and 0 to 2500 up, so 2000 × 2500 instead of 2000 × 3000.
    const double left = std::max(r.midX() - r.height / 2, 0.0);
    const double right = std::min(r.midX() + r.height / 2, size[0]);
    const double bottom = std::max(r.midY() - r.width / 2, 0.0);
    const double top = std::min(r.midY() + r.width / 2, size[1]);
    core::Rect turned{left, bottom, right - left, top - bottom};
    if (turned.isEmpty())
        turned = r;
    const double straighten = m_editor.adjust().value().straighten;
    // The cut above ignores the straightening angle, so the rectangle is fitted once more with the
    // rotation taken into account.
    m_editor.setCrop(core::fitCropRect(turned, size[0], size[1], core::cropRotationRadians(straighten)), straighten);
}

std::string CropOverlay::orientationSymbol() const
{
    return m_editor.crop().portrait() ? "rectangle.portrait" : "rectangle";
}

std::string CropOverlay::orientationTooltip() const
{
    return m_editor.crop().portrait() ? "Portrait (click for landscape)" : "Landscape (click for portrait)";
}

void CropOverlay::setStraighten(double angle)
{
    // Once the gesture no longer holds, its remaining angles are ignored.
    if (m_straightenStart && !m_straightening.holds())
        return;
    // During a gesture each angle applies to the starting crop, so the steps of a drag do not
    // build on one another. Without a gesture the current crop is the base.
    m_editor.cropTool().straighten(angle, m_straightenStart.value_or(currentCropRect()));
}

void CropOverlay::beginStraighten()
{
    m_straightening.begin();
    // Recorded once, before the first angle, so the whole gesture is one undo step.
    m_editor.recordUndo();
    m_straightenStart = currentCropRect();
    m_editor.crop().setRotating(true);
    m_editor.crop().setDragging(true);
}

void CropOverlay::endStraighten()
{
    m_straightenStart.reset();
    m_editor.crop().setRotating(false);
    m_editor.crop().setDragging(false);
}

std::string CropOverlay::straightenText() const
{
    char text[32];
    // The sign is always shown: 2.54 gives "+2.5°" and 0 gives "+0.0°".
    std::snprintf(text, sizeof text, "%+.1f°", m_editor.adjust().value().straighten);
    return text;
}

bool CropOverlay::resetEnabled() const
{
    const core::Adjustments& edit = m_editor.adjust().value();
    // Compared with exactly 0, so a single crop value as small as 0.1 enables the reset; rows of
    // other groups do not count.
    return std::ranges::any_of(core::AdjustmentSpec::all(), [&](const core::AdjustmentSpec& row) {
        return row.group == core::AdjustmentSpec::Group::crop && edit.*row.keyPath != 0;
    });
}

void CropOverlay::reset()
{
    m_editor.resetCrop();
}

void CropOverlay::cancel()
{
    m_editor.endCropping(false);
}

void CropOverlay::done()
{
    m_editor.endCropping(true);
}

} // namespace editor

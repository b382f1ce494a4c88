#include "editor_views/HeaderFade.h"

#include "controls/EaseCurve.h"
#include "editor/ViewportModel.h"

#include <QWidget>

namespace editor_views {

HeaderFade::HeaderFade(editor::ViewportModel& viewport, const std::vector<QWidget*>& faded, QObject* parent)
    : QObject(parent)
    , m_viewport(viewport)
    , m_zoomed(viewport.zoom().has_value())
{
    for (QWidget* widget : faded) {
        m_fades.push_back(std::make_unique<OpacityFade>(*widget, m_zoomed ? 0.0 : 1.0));
        widget->setVisible(!m_zoomed);
    }
    connect(&viewport, &editor::ViewportModel::zoomChanged, this, &HeaderFade::onZoomChanged);
}

HeaderFade::~HeaderFade() = default;

void HeaderFade::onZoomChanged()
{
    const bool zoomed = m_viewport.zoom().has_value();
    if (zoomed == m_zoomed)
        return;
    m_zoomed = zoomed;
    for (auto& fade : m_fades)
        fade->fadeTo(!zoomed, controls::standardEaseOut, kSeconds);
}

} // namespace editor_views

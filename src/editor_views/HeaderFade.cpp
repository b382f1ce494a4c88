/*
 * Treats any value of the viewport's zoom as zoomed in and none as fit, and turns a switch between
 * the two into opacity fades of the widgets it was handed.
 */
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
    for (QWidget* widget : faded)
        add(*widget);
    connect(&viewport, &editor::ViewportModel::zoomChanged, this, &HeaderFade::onZoomChanged);
}

void HeaderFade::add(QWidget& widget)
{
    // The constructor reads the zoom before it adds widgets, so one joining while zoomed in starts
    // hidden at opacity 0 with no fade.
    const bool hidden = m_active && m_zoomed;
    m_fades.push_back(std::make_unique<OpacityFade>(widget, hidden ? 0.0 : 1.0));
    if (hidden)
        widget.setVisible(false);
}

void HeaderFade::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Inactive forces this to false, so the loop shows every widget at once, whatever the zoom.
    m_zoomed = active && m_viewport.zoom().has_value();
    for (auto& fade : m_fades)
        fade->fadeTo(!m_zoomed, controls::standardEaseOut, 0);
}

HeaderFade::~HeaderFade() { setActive(false); }

void HeaderFade::onZoomChanged()
{
    const bool zoomed = m_viewport.zoom().has_value();
    // Going from one zoom value to another changes nothing here, so a running fade is not
    // restarted.
    if (!m_active || zoomed == m_zoomed)
        return;
    m_zoomed = zoomed;
    for (auto& fade : m_fades)
        fade->fadeTo(!zoomed, controls::standardEaseOut, kSeconds);
}

} // namespace editor_views

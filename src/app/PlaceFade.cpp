#include "app/PlaceFade.h"

#include "controls/EaseCurve.h"
#include "controls/Palette.h"

#include <QEvent>
#include <QPainter>

#include <utility>

namespace app {

PlaceFade::PlaceFade(QWidget& column, const controls::DynamicColor& background)
    : QWidget(&column)
    , m_background(background)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    column.installEventFilter(this);
    setGeometry(column.rect());
    hide();
}

bool PlaceFade::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void PlaceFade::enterEditor(QPixmap grid)
{
    // A hand-over during a fade goes on from where the layers are.
    m_picture = std::move(grid);
    m_entering = true;
    m_editor.animateTo(1, controls::Motion::curve(controls::easeOutTiming, kEnterSeconds));
    m_grid.animateTo(0, controls::Motion::curve(controls::easeOutTiming, kEnterSeconds));
    present();
}

void PlaceFade::leaveEditor(QPixmap editor)
{
    m_picture = std::move(editor);
    m_entering = false;
    m_editor.animateTo(0, controls::Motion::curve(controls::standardEaseOut, kEditorOutSeconds));
    m_grid.animateTo(1, controls::Motion::curve(controls::easeOutTiming, kEnterSeconds));
    present();
}

void PlaceFade::present()
{
    if (!isFading()) {
        hide();
        m_picture = {};
        return;
    }
    setGeometry(parentWidget()->rect());
    raise();
    show();
    update();
}

void PlaceFade::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    const QColor background = m_background.resolve(this);
    const double editor = m_editor.value();
    const double grid = m_grid.value();
    if (!m_entering) {
        // Over the live grid: the background where the grid is still clear, then the editor,
        // pinned to the trailing edge.
        painter.setOpacity(1 - grid);
        painter.fillRect(rect(), background);
        painter.setOpacity(editor);
        const double pictureWidth = m_picture.deviceIndependentSize().width();
        painter.drawPixmap(QPointF(width() - pictureWidth, 0), m_picture);
        return;
    }
    // Over the live editor: the result must be editor·E + (1 − editor)·(grid·G + (1 − grid)·B).
    // Painting B at opacity a then G at opacity b over E gives b·G + (1 − b)·a·B + (1 − b)(1 − a)·E.
    const double b = (1 - editor) * grid;
    const double a = b < 1 ? 1 - editor / (1 - b) : 0;
    painter.setOpacity(std::max(0.0, a));
    painter.fillRect(rect(), background);
    painter.setOpacity(b);
    painter.drawPixmap(QPointF(0, 0), m_picture);
}

} // namespace app

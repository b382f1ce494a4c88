#include "editor_views/EditorInfo.h"

#include "editor/AdjustmentsModel.h"
#include "editor/EditorModel.h"

#include <QEvent>

namespace editor_views {

EditorInfo::EditorInfo(editor::EditorModel& editor, QWidget* parent, PhotoInfoView::Loader loader)
    : QWidget(parent), m_editor(&editor), m_loader(std::move(loader))
{
    setObjectName(QStringLiteral("editor-info"));
    connect(&editor, &editor::EditorModel::photoChanged, this, &EditorInfo::onPhotoChanged);
    connect(&editor.adjust(), &editor::AdjustmentsModel::valueChanged, this, &EditorInfo::onEditChanged);
    onPhotoChanged();
}

QSize EditorInfo::sizeHint() const { return m_view ? m_view->sizeHint() : QSize(0, 0); }

bool EditorInfo::event(QEvent* event)
{
    // The view asks for another size: take it, and let the popover around us know.
    if (event->type() == QEvent::LayoutRequest) {
        if (m_view)
            m_view->setGeometry(QRect(QPoint(0, 0), m_view->sizeHint()));
        updateGeometry();
    }
    return QWidget::event(event);
}

void EditorInfo::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}

void EditorInfo::onPhotoChanged()
{
    const auto photo = m_editor ? m_editor->photo() : std::nullopt;
    if (m_view && photo && m_view->photo().url == photo->url) {
        m_view->setPhoto(*photo);
        return;
    }
    delete m_view;
    if (photo) {
        m_view = new PhotoInfoView(*photo, m_editor->adjust().value(), this, m_loader);
        m_view->setGeometry(QRect(QPoint(0, 0), m_view->sizeHint()));
        m_view->show();
    }
    updateGeometry();
}

void EditorInfo::onEditChanged()
{
    if (m_view && m_editor)
        m_view->setEdit(m_editor->adjust().value());
}

} // namespace editor_views

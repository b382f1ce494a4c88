/*
 * Keeps one `PhotoInfoView` in step with the editor: a photo change updates or replaces it, an
 * adjustment change only passes the new edit on.
 */
#include "editor_views/EditorInfo.h"

#include "editor/AdjustmentsModel.h"
#include "editor/EditorModel.h"

#include <QVBoxLayout>

namespace editor_views {

EditorInfo::EditorInfo(editor::EditorModel& editor, QWidget* parent, PhotoInfoView::Loader loader)
    : QWidget(parent), m_editor(&editor), m_loader(std::move(loader))
{
    setObjectName(QStringLiteral("editor-info"));
    // A layout, not fixed geometry: the popover may give the view less than it asks for, and
    // the view then scrolls.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&editor, &editor::EditorModel::photoChanged, this, &EditorInfo::onPhotoChanged);
    connect(&editor.adjust(), &editor::AdjustmentsModel::valueChanged, this, &EditorInfo::onEditChanged);
    onPhotoChanged();
}

void EditorInfo::onPhotoChanged()
{
    const auto photo = m_editor ? m_editor->photo() : std::nullopt;
    // The same URL means the same photo with new details, so the view stays and does not start
    // over.
    if (m_view && photo && m_view->photo().url == photo->url) {
        m_view->setPhoto(*photo);
        return;
    }
    // Deleting the widget also takes it out of the layout and clears the `QPointer`, so `m_view`
    // is null when no photo follows.
    delete m_view;
    if (photo) {
        m_view = new PhotoInfoView(*photo, m_editor->adjust().value(), this, m_loader);
        m_view->warn = m_warn;
        layout()->addWidget(m_view);
        // A child added to a parent that is already visible stays hidden until it is shown.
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

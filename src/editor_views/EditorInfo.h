#pragma once

#include "editor_views/PhotoInfoView.h"

#include <QPointer>
#include <QWidget>

namespace editor {
class EditorModel;
}

namespace editor_views {

/// The editor's photo information popover content: a `PhotoInfoView` of the open photo with its
/// live adjustments as the edit, nothing while no photo is open. Another photo gets a fresh view
/// that loads its own record (a late record of the previous photo lands in a view no longer
/// shown); a change of the adjustments only redraws the badge and the Adjustments section.
/// Takes the size of its view, so the popover around it re-fits as the view grows.
///
/// Main thread only; the editor model outlives it or is watched going away.
class EditorInfo final : public QWidget {
    Q_OBJECT
public:
    explicit EditorInfo(editor::EditorModel& editor, QWidget* parent = nullptr,
                        PhotoInfoView::Loader loader = &library::PhotoInfo::load);

    /// The view shown, or null while no photo is open.
    PhotoInfoView* view() const { return m_view; }
    /// How the views say that a button found no program to take what it handed over.
    void setWarn(std::function<void(const QString&)> warn)
    {
        m_warn = std::move(warn);
        if (m_view)
            m_view->warn = m_warn;
    }

private:
    void onPhotoChanged();
    void onEditChanged();

    QPointer<editor::EditorModel> m_editor;
    PhotoInfoView::Loader m_loader;
    std::function<void(const QString&)> m_warn;
    QPointer<PhotoInfoView> m_view;
};

} // namespace editor_views

/*
 * Builds a row of three header buttons and connects them to the library, the editor's status and a
 * callback passed in. The editor's signals keep the info button's enabled state and the back
 * button's tooltip current, and the constructor runs both handlers once for the starting state. A
 * click on the info button takes two steps: the event filter first notes whether the mouse release
 * belongs to a press that closed the popover, then the click handler reads that note.
 */
#include "editor_views/LeadingTools.h"

#include "controls/FlatButton.h"
#include "controls/Points.h"
#include "controls/PopoverPresenter.h"
#include "editor/EditorModel.h"
#include "editor_views/ModeKeys.h"
#include "editor_views/ShowOriginalButton.h"
#include "library/LibraryStore.h"

#include <QHBoxLayout>
#include <QMouseEvent>

#include <utility>

namespace editor_views {

namespace {

controls::ToolbarQuietButton* leadingButton(const QString& symbol, const QString& name, const QString& tip,
                                            QWidget* parent)
{
    auto* button = new controls::ToolbarQuietButton({}, symbol, parent);
    button->setAccessibleName(name);
    button->setToolTip(tip);
    // A click on the button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    const int side = qRound(controls::points(LeadingTools::kToolSize));
    button->setFixedSize(side, side);
    return button;
}

} // namespace

LeadingTools::LeadingTools(editor::EditorModel& editor, library::LibraryStore& library, EditorActions actions,
                           QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("editor-leading"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(controls::points(6)));
    // The tooltip is empty here because onModeChanged fills it in at the end of the constructor.
    m_back = leadingButton(QStringLiteral("chevron.left"), tr("Library"), {}, this);
    m_hold = new ShowOriginalButton(&editor.status(), this);
    m_info = leadingButton(QStringLiteral("info.circle"), tr("Info"),
                           withShortcut(tr("Photo Info"), QKeySequence(Qt::CTRL | Qt::Key_I)), this);
    row->addWidget(m_back);
    row->addWidget(m_hold);
    row->addWidget(m_info);
    connect(m_back, &QAbstractButton::clicked, this, [&library] { library.closeEditor(); });
    // The filter sees the release before the button does, and the button emits clicked while
    // handling it, so the flag is set in time.
    m_info->installEventFilter(this);
    connect(m_info, &QAbstractButton::clicked, this, [this, show = std::move(actions.showPhotoInfo)] {
        // A click whose press closed the open popover only closes it.
        if (std::exchange(m_infoClickClosedPopover, false))
            return;
        // The callback may be empty; the click then does nothing.
        if (show)
            show();
    });
    connect(&editor, &editor::EditorModel::photoChanged, this, &LeadingTools::onPhotoChanged);
    const editor::EditorStatus& status = editor.status();
    connect(&status, &editor::EditorStatus::croppingChanged, this, &LeadingTools::onModeChanged);
    connect(&status, &editor::EditorStatus::maskingChanged, this, &LeadingTools::onModeChanged);
    connect(&status, &editor::EditorStatus::eyedropperChanged, this, &LeadingTools::onModeChanged);
    onPhotoChanged();
    onModeChanged();
}

bool LeadingTools::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_info && event->type() == QEvent::MouseButtonRelease) {
        auto* popover = controls::ToolbarPopover::info().popover();
        // Each mouse release overwrites the flag, so a value left by a release that made no click
        // cannot swallow a later mouse click.
        m_infoClickClosedPopover = popover && popover->consumeDismissingClick(*static_cast<QMouseEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void LeadingTools::onPhotoChanged() { m_info->setEnabled(m_editor.photo().has_value()); }

void LeadingTools::onModeChanged()
{
    m_back->setToolTip(withShortcut(tr("Back to Library"), keysFromTheCanvas(m_editor.status(), Qt::Key_Escape)));
}

} // namespace editor_views

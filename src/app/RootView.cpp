#include "app/RootView.h"

#include "app/PlaceFade.h"
#include "app/Sidebar.h"
#include "app/SidebarSlide.h"
#include "app/WindowSubtitle.h"
#include "controls/AppearanceColors.h"
#include "browser/GridScreen.h"
#include "browser/PhotoGridView.h"
#include "canvas/CanvasView.h"
#include "controls/NoticePill.h"
#include "controls/OverlayOrder.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/TextFocus.h"
#include "core/settings/SettingsStore.h"
#include "editor/EditorStatus.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/PhotoInfoView.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportStatus.h"
#include "library/HandOff.h"
#include "library/LibrarySlice.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "platform/MainQueue.h"
#include "profile/page/ProfilePage.h"

#include <QEvent>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

namespace {

const controls::DynamicColor& windowBackground()
{
    static const auto colour = controls::DynamicColor::grey(0.965, 0.135);
    return colour;
}

/// Stands in for a place whose screen arrives later: the window background and one quiet line.
QWidget* makePlace(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    controls::bindPaletteColor(*label, QPalette::Window, windowBackground());
    controls::bindSecondaryText(*label);
    return label;
}

constexpr double kSettleSeconds = SidebarSlide::kDurationSeconds + 0.04;

} // namespace

RootView::RootView(library::LibraryStore& library, core::SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_settings(settings)
{
    m_columnsHidden = m_settings.boolean(kSidebarHiddenKey).value_or(false);
    buildLayout();
    auto& sidebarState = m_library.sidebarState();
    connect(&sidebarState, &library::LibrarySliceSignals::valueChanged, this,
            [this, &sidebarState] { m_sidebar->setState(sidebarState.value()); });
    m_sidebar->setState(sidebarState.value());
    auto& root = m_library.rootState();
    connect(&root, &library::LibrarySliceSignals::valueChanged, this, [this] { onRootStateChanged(); });
    connect(&m_library.gridSubtitle(), &library::LibrarySliceSignals::valueChanged, this, [this] { refreshTitle(); });
    m_editing = root.value().isEditing;
    refreshTitle();
}

RootView::~RootView() = default;

void RootView::revealFolder(const std::filesystem::path& folder) const
{
    // The folder itself is the item shown, selected in its parent, as photos are in theirs.
    // "/photos/Trip/" names the same folder, but its parent would be the folder itself.
    std::filesystem::path item = folder.lexically_normal();
    if (!item.has_filename() && item != item.root_path())
        item = item.parent_path();
    library::reportHandOff(library::revealInFileManager({item}, m_reveal), library::HandOffTarget::fileManager,
                           m_library.notice());
}

void RootView::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setChildrenCollapsible(true);
    m_split->setHandleWidth(1);
    m_sidebar = new Sidebar({
        .select = [this](const library::Scope& scope) {
            if (m_library.isEditing())
                m_library.closeEditor();
            m_library.setScope(scope);
        },
        .addFolder = [this] {
            if (m_addFolder)
                m_addFolder();
        },
        .reveal = [this](const std::filesystem::path& folder) { revealFolder(folder); },
        .reload = [this](const std::filesystem::path& folder) { m_library.reloadFolder(folder); },
        .remove = [this](const std::filesystem::path& folder) { m_library.removeFolder(folder); },
        .showProfile = [this] { profile::ProfilePage::shared().open(m_library); },
    });
    m_sidebar->setMaximumWidth(qRound(controls::points(300)));
    m_places = new QStackedWidget;
    m_grid = new browser::GridScreen(m_library, browser::ThumbnailSource::fromLoader());
    connect(m_grid, &browser::GridScreen::addFolderRequested, this, [this] {
        if (m_addFolder)
            m_addFolder();
    });
    m_grid->setInfoContent([this](const core::Photo& photo, const std::optional<core::Adjustments>& edit) -> QWidget* {
        auto* view = new editor_views::PhotoInfoView(photo, edit);
        view->showInFiles = [this](const std::filesystem::path& file) {
            return library::revealInFileManager({file}, m_reveal);
        };
        view->warn = library::warningsIn(m_library.notice());
        return view;
    });
    m_grid->setAutoFillBackground(true);
    m_places->addWidget(m_grid);
    // The grid fills with its palette's window colour; the detail column wants the lighter
    // window background in either appearance.
    controls::bindPaletteColor(*m_grid, QPalette::Window, windowBackground());
    // The editor's place stays empty until the editor is first entered.
    m_places->addWidget(makePlace({}));
    m_fade = new PlaceFade(*m_places, windowBackground());
    m_split->addWidget(m_sidebar);
    m_split->addWidget(m_places);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({qRound(controls::points(SidebarSlide::kDefaultWidthPoints)), 1000});
    m_sidebar->setVisible(!m_columnsHidden);
    layout->addWidget(m_split);

    // Dragged shut by hand, the column counts as hidden, as the toggle would leave it.
    connect(m_split, &QSplitter::splitterMoved, this, [this](int position) {
        if (position == 0 && !m_slide->isRunning() && !m_columnsHidden)
            setColumnsHidden(true);
    });

    m_slide = new SidebarSlide(*m_split, this);
    m_slide->setColumnsHidden([this](bool hidden) { setColumnsHidden(hidden); });
    connect(m_slide, &SidebarSlide::layoutWidthChanged, m_sidebar, &Sidebar::setLayoutWidth);

    // On the window, above every overlay of it, those opening later included.
    m_notice = new controls::NoticePill(m_library.notice(), window());
    controls::keepAboveOverlays(*m_notice);
    placeNotice();
}

void RootView::placeNotice()
{
    // The pills span the width and centre themselves; the lowest one's bottom stays 16 pt above
    // the view's, the notice 8 pt above the export's pill while that shows. Both lie on the
    // window, where the view starts below the toolbar.
    const QPoint origin = m_notice->parentWidget() == this ? QPoint() : mapTo(m_notice->parentWidget(), QPoint());
    int bottom = this->height() - qRound(controls::points(16));
    if (m_exportStatus && m_exportStatus->isVisible()) {
        const int drop = qRound(controls::points(export_views::ExportStatus::kEntryDropPoints));
        const int statusHeight = m_exportStatus->sizeHint().height();
        m_exportStatus->setGeometry(QRect(0, bottom - statusHeight + drop, width(), statusHeight).translated(origin));
        bottom -= statusHeight - drop + qRound(controls::points(8));
    }
    const int height = m_notice->sizeHint().height();
    m_notice->setGeometry(QRect(0, bottom - height, width(), height).translated(origin));
}

export_views::ExportOverlay* RootView::exportOverlay() const { return m_exportOverlay; }

void RootView::showExports(exporting::Exporter& exporter)
{
    // Over the whole window, toolbar and menus included, as a sheet would be.
    m_exportOverlay = new export_views::ExportOverlay(m_library, exporter, m_settings, window());
    m_exportOverlay->setCancel([this] { m_library.setExportRequest(std::nullopt); });
    m_exportOverlay->setHangsBelow(this);
    m_exportOverlay->setPhotos(m_library.rootState().value().exportRequest);
    // Beside the notice, in the same layer above the overlays.
    m_exportStatus = new export_views::ExportStatus(exporter, m_library.notice(), m_notice->parentWidget());
    controls::keepAboveOverlays(*m_exportStatus);
    connect(m_exportStatus, &export_views::ExportStatus::placeChanged, this, [this] { placeNotice(); });
    placeNotice();
}

void RootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeNotice();
}

void RootView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeNotice();
}

QWidget* RootView::keyHome() const
{
    if (m_places->currentIndex() == 1 && m_editorScreen)
        return &m_editorScreen->canvasView();
    return &m_grid->grid();
}

void RootView::setColumnsHidden(bool hidden)
{
    const bool changed = hidden != m_columnsHidden;
    m_columnsHidden = hidden;
    if (!m_slide->isRunning()) {
        m_sidebar->setVisible(!hidden);
        if (!hidden && m_slide->sidebarWidth() == 0)
            m_split->setSizes({m_slide->rememberedWidth().value_or(qRound(controls::points(SidebarSlide::kDefaultWidthPoints))), 1000});
    }
    // Only the library's choice is remembered: the editor's collapse is not the user's.
    if (changed && !m_editing)
        m_settings.setBoolean(kSidebarHiddenKey, hidden);
}

void RootView::onRootStateChanged()
{
    const auto& state = m_library.rootState().value();
    if (m_exportOverlay)
        m_exportOverlay->setPhotos(state.exportRequest);
    if (state.isEditing != m_editing) {
        m_editing = state.isEditing;
        m_editing ? enterEditor() : leaveEditor();
    }
    refreshTitle();
}

void RootView::buildEditorScreen()
{
    auto* model = editor::LibraryEditor::modelOf(m_library);
    if (m_editorScreen || !model || !m_canvas)
        return;
    m_editorScreen = new editor_views::EditorScreen(*model, m_library, m_canvas, m_editorActions);
    m_editorScreen->setInspector(new panels::Inspector(*model));
    for (const QPointer<QWidget>& widget : m_headerExtras)
        if (widget)
            m_editorScreen->fadeWithHeader(*widget);
    QWidget* standIn = m_places->widget(1);
    m_places->insertWidget(1, m_editorScreen);
    m_places->removeWidget(standIn);
    delete standIn;
    setEditorStatus(&model->status());
}

void RootView::enterEditor()
{
    buildEditorScreen();
    m_leaving = false;
    const auto handOver = ++m_handOver;
    // The sidebar collapses one turn later, and the editor fades in over the grid on the next.
    platform::mainQueue().async([self = QPointer<RootView>(this), handOver] {
        if (!self || self->m_handOver != handOver)
            return;
        self->setColumnsHidden(true);
        platform::mainQueue().async([self, handOver] {
            if (!self || self->m_handOver != handOver)
                return;
            QPixmap grid = self->m_places->currentWidget()->grab();
            self->m_places->setCurrentIndex(1);
            self->m_fade->enterEditor(std::move(grid));
            // The editor's keys go to its canvas, not to whatever follows the hidden grid in
            // the tab order; an overlay open now hands the focus there when it closes.
            if (self->m_editorScreen && !controls::isTextField(self->window()->focusWidget()))
                self->m_editorScreen->canvasView().setFocus(Qt::OtherFocusReason);
        });
    });
}

void RootView::leaveEditor()
{
    m_leaving = true;
    const auto handOver = ++m_handOver;
    // The editor fades out as it was, pinned to the trailing edge, over the grid; a hand-over
    // that never showed the editor has nothing of it to fade.
    if (m_places->currentIndex() == 1) {
        QPixmap editor = m_places->currentWidget()->grab();
        m_places->setCurrentIndex(0);
        m_fade->leaveEditor(std::move(editor));
    }
    platform::mainQueue().async([self = QPointer<RootView>(this), handOver] {
        if (!self || self->m_handOver != handOver)
            return;
        const bool keepHidden = self->m_settings.boolean(kSidebarHiddenKey).value_or(false);
        if (keepHidden)
            self->setColumnsHidden(true);
        else if (!self->m_slide->slide(false))
            self->setColumnsHidden(false);
        platform::mainQueue().after(kSettleSeconds, [self, handOver] {
            if (!self || self->m_handOver != handOver || self->m_editing)
                return;
            self->m_leaving = false;
            const bool wanted = self->m_settings.boolean(kSidebarHiddenKey).value_or(false);
            if (wanted != self->m_columnsHidden)
                self->setColumnsHidden(wanted);
        });
    });
}

void RootView::setEditorStatus(editor::EditorStatus* status)
{
    if (m_status)
        disconnect(m_status, nullptr, this, nullptr);
    m_status = status;
    if (m_status)
        connect(m_status, &editor::EditorStatus::imageSizeChanged, this, [this] { refreshTitle(); });
    refreshTitle();
}

void RootView::refreshTitle()
{
    const auto& state = m_library.rootState().value();
    const double width = m_status ? m_status->imageSize()[0] : 0;
    const double height = m_status ? m_status->imageSize()[1] : 0;
    const QString subtitle = windowSubtitle(m_library.gridSubtitle().value(), m_editing, width, height);
    if (state.title == m_title && subtitle == m_subtitle)
        return;
    m_title = state.title;
    m_subtitle = subtitle;
    Q_EMIT titleChanged();
}

} // namespace app

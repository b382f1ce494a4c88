#include "browser/GridScreen.h"

#include "browser/GridCaption.h"
#include "browser/MenuActions.h"
#include "browser/PhotoGridView.h"
#include "controls/FlatButton.h"
#include "controls/Palette.h"
#include "controls/PlainText.h"
#include "controls/SecondaryLabel.h"
#include "controls/Symbols.h"
#include "controls/TextFocus.h"
#include "library/LibraryKeys.h"
#include "platform/MainQueue.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <utility>

namespace browser {

namespace {

constexpr double kThawSeconds = 0.55 + 0.06;

/// The large symbol above the no-folders text.
class EmptyStateSymbol final : public QWidget {
public:
    explicit EmptyStateSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(56, 48); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        controls::paintSymbol(painter, QStringLiteral("photo.on.rectangle.angled"), QRectF(rect()).adjusted(4, 2, -4, -2),
                              controls::secondaryLabelColor().resolve(this));
    }
};

/// The grid's place in the screen: it offers the grid its own size rather than imposing it,
/// so that the grid's size holds can keep the frame it has (see `PhotoGridView::offerSize`).
/// A held grid narrower than its place leaves the screen's background beside it; a wider one
/// is cut off at the place's edge.
class GridPlace final : public QWidget {
public:
    explicit GridPlace(QWidget* parent) : QWidget(parent) {}
    /// `grid` is a child of this place.
    void setGrid(PhotoGridView* grid)
    {
        m_grid = grid;
        grid->move(0, 0);
        grid->offerSize(size());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_grid)
            m_grid->offerSize(size());
    }

private:
    PhotoGridView* m_grid = nullptr;
};

QVBoxLayout* centredColumn(QWidget* page, int spacing)
{
    auto* column = new QVBoxLayout(page);
    column->setSpacing(spacing);
    column->addStretch(1);
    return column;
}

} // namespace

GridScreen::GridScreen(library::LibraryStore& store, std::unique_ptr<ThumbnailSource> thumbnails, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    auto* place = new GridPlace(this);
    m_grid = new PhotoGridView(thumbnails ? std::move(thumbnails) : ThumbnailSource::fromLoader(), place);
    place->setGrid(m_grid);
    m_grid->onSelectionChange = [this](const library::PathSet& urls, std::optional<library::Path> anchor) {
        m_store.select(urls, std::move(anchor));
    };
    m_grid->onOpen = [this](const core::Photo& photo) { m_store.openInEditor(photo); };
    m_grid->onMenu = [this](const core::Photo& photo, QPoint at) { showMenu(photo, at); };

    m_stack = new QStackedLayout(this);
    m_stack->addWidget(makeNoFolders());
    m_stack->addWidget(place);
    m_stack->addWidget(makeNoResults());
    connect(&m_store, &library::LibraryStore::changed, this, &GridScreen::refresh);
    refresh();
    focusGridSoon();
}

void GridScreen::focusGridSoon()
{
    // A turn later, once the window has laid out what the change brought; an overlay open then
    // keeps the focus and hands it to the grid when it closes. A text field keeps its keys (the
    // search field whose text brought the photos back), and so does a control whose keys choose
    // the scope (the sidebar's list, walking from scope to scope).
    platform::mainQueue().async([self = QPointer<GridScreen>(this)] {
        if (!self || !self->m_active || self->m_shown != EmptyState::Kind::grid || self->window() == self)
            return;
        // The root view shows the grid's place in its own turn when the editor closes.
        if (!self->m_grid->isVisibleTo(self->window())) {
            self->m_keysWaitForShow = true;
            return;
        }
        const QWidget* focus = self->window()->focusWidget();
        if (controls::isTextField(focus) || (focus && focus->property(library::kChoosesScopeProperty).toBool()))
            return;
        self->m_grid->setFocus(Qt::OtherFocusReason);
    });
}

void GridScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Not when the window comes back from the taskbar: only the program shows a place.
    if (!event->spontaneous() && std::exchange(m_keysWaitForShow, false))
        focusGridSoon();
}

QWidget* GridScreen::makeNoFolders()
{
    auto* page = new QWidget(this);
    auto* column = centredColumn(page, 14);
    column->addWidget(new EmptyStateSymbol(page), 0, Qt::AlignHCenter);
    auto* text = new QLabel(page);
    QFont title = text->font();
    title.setPointSizeF(15);
    text->setFont(title);
    controls::setPlainText(*text, QStringLiteral("Add a folder of photos to get started"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    auto* add = new controls::FlatButton(QStringLiteral("Add Folder…"), true, 12, page);
    connect(add, &QAbstractButton::clicked, this, &GridScreen::addFolderRequested);
    column->addWidget(add, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget* GridScreen::makeNoResults()
{
    auto* page = new QWidget(this);
    auto* column = centredColumn(page, 10);
    m_message = new controls::SecondaryLabel({}, 1, page);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    m_clearSearch = new controls::FlatButton(QStringLiteral("Clear Search"), false, 12, page);
    connect(m_clearSearch, &QAbstractButton::clicked, this, [this] { m_store.setSearchText({}); });
    column->addWidget(m_clearSearch, 0, Qt::AlignHCenter);
    m_clearFilters = new controls::FlatButton(QStringLiteral("Clear Filters"), false, 12, page);
    connect(m_clearFilters, &QAbstractButton::clicked, this, [this] { m_store.setFilter({}); });
    column->addWidget(m_clearFilters, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QString GridScreen::shownMessage() const { return m_shown == EmptyState::Kind::noResults ? m_message->text() : QString(); }

void GridScreen::refresh()
{
    // The editor covers the grid: keep what it showed until it comes back.
    if (m_store.isEditing() && m_store.editor()) {
        m_keysWaitForShow = false;
        if (m_active) {
            m_active = false;
            ++m_thaw; // voids a thaw still queued
            m_grid->setFrozen(true);
        }
        m_grid->closeInfo();
        return;
    }
    if (!m_active) {
        m_active = true;
        focusGridSoon();
        // The editor's own closing motion runs first; the grid's relayout follows once.
        platform::mainQueue().after(kThawSeconds, [self = QPointer<GridScreen>(this), token = ++m_thaw] {
            if (!self || self->m_thaw != token || !self->m_active)
                return;
            self->m_grid->setFrozen(false);
            // The photo scrolled to at the editor's width may have moved out of view at the
            // grid's own (the sidebar came back): it is brought in again.
            if (self->m_lastScrollTarget)
                self->m_grid->scrollToPhoto(*self->m_lastScrollTarget);
        });
    }
    const EmptyState state = emptyState(m_store);
    // Photos appear where there were none, or another folder or scope is chosen: the keys go to
    // the grid.
    const QString scope = scopeKey(m_store);
    if ((state.kind == EmptyState::Kind::grid && m_shown != EmptyState::Kind::grid) || scope != m_scope) {
        m_scope = scope;
        focusGridSoon();
    }
    m_shown = state.kind;
    m_stack->setCurrentIndex(int(state.kind));
    if (state.kind == EmptyState::Kind::noResults) {
        controls::setPlainText(*m_message, state.message);
        m_clearSearch->setVisible(state.clearSearch);
        m_clearFilters->setVisible(state.clearFilters);
    }
    refreshGrid();
}

void GridScreen::refreshGrid()
{
    const QString key = captionKey(m_store);
    if (m_store.version() != m_version || key != m_captionKey) {
        // Another scope or sort key gives the captions another meaning: the list it brings
        // cross-fades in. The store may announce the key before the list it rebuilds for it.
        if (key != m_captionKey && !m_captionKey.isEmpty())
            m_fadeNextList = true;
        const bool crossFade = m_fadeNextList && m_store.version() != m_version;
        if (crossFade)
            m_fadeNextList = false;
        m_version = m_store.version();
        m_captionKey = key;
        GridContent content{m_store.visibleList(), &m_store.edits(), &m_store.meta(), &m_store.favorites()};
        content.positionOf = [this](const library::Path& url) -> std::optional<std::size_t> {
            return m_store.visibleIndex().find(url);
        };
        if (m_store.scope().kind == library::Scope::Kind::edited)
            content.groups = m_store.groups();
        content.caption = [this](const core::Photo& photo) { return gridCaption(m_store, photo); };
        m_grid->setContent(std::move(content), crossFade);
    }
    m_grid->setItemSize(m_store.thumbSize());
    m_grid->setSelectedPhotos(m_store.selection());
    if (m_store.scrollTarget() != m_lastScrollTarget) {
        m_lastScrollTarget = m_store.scrollTarget();
        if (m_lastScrollTarget)
            m_grid->scrollToPhoto(*m_lastScrollTarget);
    }
    const auto& request = m_store.infoRequest();
    if (request && request != m_lastInfoRequest) {
        m_lastInfoRequest = request;
        // After the grid has taken this turn's list and scroll position.
        platform::mainQueue().async([self = QPointer<GridScreen>(this)] {
            if (self)
                self->serveInfoRequest();
        });
    }
}

void GridScreen::serveInfoRequest()
{
    if (m_lastInfoRequest) {
        const auto position = m_store.visibleIndex().find(m_lastInfoRequest->url);
        QWidget* content = nullptr;
        if (position && m_infoContent) {
            const core::Photo& photo = m_store.visible()[*position];
            const auto edit = m_store.edits().find(photo.url);
            content = m_infoContent(photo, edit == m_store.edits().end() ? std::nullopt : std::optional(edit->second));
        }
        m_grid->showInfo(m_lastInfoRequest->url, content);
    }
    m_store.infoShown();
}

void GridScreen::showMenu(const core::Photo& clicked, QPoint globalPos)
{
    std::vector<core::Photo> targets{clicked};
    if (m_store.selection().contains(clicked.url)) {
        targets.clear();
        for (const core::Photo& photo : m_store.visible())
            if (m_store.selection().contains(photo.url))
                targets.push_back(photo);
    }
    popupPhotoMenu(m_store, clicked, targets, true, this, globalPos);
}

} // namespace browser

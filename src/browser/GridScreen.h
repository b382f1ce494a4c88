#pragma once

#include "browser/EmptyState.h"
#include "browser/ThumbnailSource.h"
#include "library/LibraryStore.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;

namespace controls {
class FlatButton;
}

namespace browser {

class PhotoGridView;

/// The library half of the main window: the grid of the library's visible photos, or the empty
/// state that says why there are none and offers the way out. The root view hosts it; the
/// thumbnail-size, sort and filter tools and the search field live in the window's toolbar.
///
/// It follows the store's `changed` signal: the photo list is handed to the grid only when the
/// store's version or the captions' meaning changed; selection, item size and scroll target on
/// every change. While the editor covers it the grid is left as it was and lays out no resize;
/// it catches up 0.61 s after the editor closes.
///
/// The grid takes the keyboard focus on the next turn of the main queue whenever it becomes
/// active: once the screen is made, when the editor closes, when photos replace an empty state
/// and when another folder or scope is chosen; a text field that has the focus then keeps it,
/// and so does a control whose keys choose the scope. While the editor's place still covers the
/// grid then, the keys come once the grid shows.
///
/// Main thread only; the store outlives the screen.
class GridScreen final : public QWidget {
    Q_OBJECT
public:
    explicit GridScreen(library::LibraryStore& store, std::unique_ptr<ThumbnailSource> thumbnails = nullptr,
                        QWidget* parent = nullptr);

    PhotoGridView& grid() { return *m_grid; }
    /// Builds what the information popover shows for a photo and its edit (the shell's photo
    /// information view). Without it a request is served with nothing shown.
    using InfoContent = std::function<QWidget*(const core::Photo&, const std::optional<core::Adjustments>&)>;
    void setInfoContent(InfoContent make) { m_infoContent = std::move(make); }
    EmptyState::Kind shownKind() const { return m_shown; }
    QString shownMessage() const;

Q_SIGNALS:
    /// "Add Folder…": the shell opens its folder chooser.
    void addFolderRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshGrid();
    void focusGridSoon();
    void showMenu(const core::Photo& clicked, QPoint globalPos);
    void serveInfoRequest();
    QWidget* makeNoFolders();
    QWidget* makeNoResults();

    library::LibraryStore& m_store;
    QStackedLayout* m_stack = nullptr;
    PhotoGridView* m_grid = nullptr;
    QLabel* m_message = nullptr;
    controls::FlatButton* m_clearSearch = nullptr;
    controls::FlatButton* m_clearFilters = nullptr;
    EmptyState::Kind m_shown = EmptyState::Kind::grid;
    std::int64_t m_version = -1;
    QString m_captionKey;
    QString m_scope; ///< `scopeKey` last seen
    bool m_fadeNextList = false;
    std::optional<library::Path> m_lastScrollTarget;
    std::optional<library::LibraryStore::InfoRequest> m_lastInfoRequest;
    InfoContent m_infoContent;
    bool m_active = true;  ///< not covered by the editor
    bool m_keysWaitForShow = false; ///< the grid was to take the keys while it was not shown
    std::int64_t m_thaw = 0; ///< token of the latest freeze or thaw
};

} // namespace browser

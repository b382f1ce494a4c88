#pragma once

#include "browser/ThumbnailSource.h"
#include "controls/AnimatedValue.h"
#include "core/Adjustments.h"
#include "core/Photo.h"
#include "library/LibraryStore.h"

#include <QWidget>

#include <map>
#include <memory>
#include <optional>

namespace browser {
class CellInfoPopover;
}
namespace controls {
class FlatPopover;
}

namespace editor_views {

/// The photo bar's strip: the library's visible photos in one scrolling row, painted like the
/// grid's pictures (edit, RAW and favourite marks) with the selection ringed. A click on a photo
/// opens it in the editor, or, on the photo already open, selects just that photo; a Ctrl-click
/// toggles a photo in the library's selection and a Shift-click selects the range from the
/// library's anchor, both leaving the open photo as it is; a right click gives the library's menu
/// for the photo or for the selection it belongs to. While the editor is in use, the library's
/// requests for a photo's information ("Get Info" of that menu) open its popover above the photo,
/// scrolled into view; the popover closes when the strip hides or the editor closes. A press acts when it is let go without having
/// moved 4 pt sideways; moved further, it drags the strip under a closed hand. A wheel or trackpad
/// gesture is judged once, at its first movement: mostly vertical, it scrolls the strip sideways
/// for its whole length. The open photo is centred: gliding for 0.32 s when it is less than three
/// strip widths away, else at once. Only the items in view are painted and asked for thumbnails, at
/// the grid's sizes, so both share cached pictures.
///
/// Strip layout: 8 pt above and below, 12 pt at the ends, 6 pt between items; items are
/// max(H − 16, 10) pt high and 1.5 times that (rounded) wide, H being the strip's height.
///
/// Main thread only; the library outlives it.
class Filmstrip final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kInsetY = 8;
    static constexpr double kInsetX = 12;
    static constexpr double kSpacing = 6;

    Filmstrip(library::LibraryStore& library, std::unique_ptr<browser::ThumbnailSource> thumbnails,
              QWidget* parent = nullptr);
    ~Filmstrip() override;

    /// The photo open in the editor; the strip keeps it in view.
    void setCurrent(const std::optional<core::Photo>& photo);
    QSizeF itemSize() const;
    /// The frame of the visible photo at `index`, in widget coordinates.
    QRectF itemFrame(std::size_t index) const;
    std::optional<std::size_t> itemAt(QPointF point) const;
    double scrollOffset() const { return m_offset; }
    /// Whether the strip is on its way to the open photo.
    bool isGliding() const { return m_glide.isMoving(); }
    /// The thumbnail pixel size the items ask for: a grid size, for their height × 1.5.
    double thumbnailPixels() const;
    /// Whether every photo in view shows its thumbnail (none a placeholder).
    bool hasPicturesInView();

    /// A click reported for `clicked` (none: a deselection).
    void pick(const std::optional<std::filesystem::path>& clicked);
    /// The targets of the context menu on `clicked`, in visible order.
    std::vector<core::Photo> menuTargets(const core::Photo& clicked) const;
    /// Whether the menu on `clicked` offers to open it.
    bool offersOpen(const core::Photo& clicked) const;
    /// The information popover on screen, if any.
    controls::FlatPopover* infoPopover() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onLibraryChanged();
    /// Shows the information of the last request's photo, when the strip is in use, and tells
    /// the library the request was served.
    void serveInfoRequest();
    void scrollTo(double offset);
    /// Centres the open photo; `animated` allows the glide.
    void centreCurrent(bool animated);
    /// A Ctrl- (`toggle`) or Shift-click on `index`: changes the library's selection only.
    void extendSelection(std::size_t index, bool toggle);
    double contentWidth() const;
    std::optional<QImage> pictureOf(std::size_t index, double pixels);
    /// Whether the picture request for `photo` as it is now edited found its file unreadable.
    bool isUnreadable(const core::Photo& photo) const;

    library::LibraryStore& m_library;
    std::unique_ptr<browser::ThumbnailSource> m_thumbnails;
    std::optional<core::Photo> m_current;
    double m_offset = 0;
    controls::AnimatedValue m_glide{0, [this] { scrollTo(m_glide.value()); }};
    /// A left press held until it is let go (it then acts) or drags the strip (it then does not).
    struct Press {
        QPointF at;
        double offset = 0;
        std::optional<std::size_t> item; ///< the photo under the press
        Qt::KeyboardModifiers modifiers;
        bool dragging = false;
    };
    std::optional<Press> m_press;
    /// Whether the wheel gesture under way was judged mostly vertical; none before its first
    /// movement.
    std::optional<bool> m_verticalGesture;
    /// A thumbnail that came back for a photo, with the file version and the edit it shows.
    struct Arrived {
        core::Photo photo;
        std::optional<core::Adjustments> edit;
        QImage image;
    };
    struct Load {
        core::Photo photo;
        std::optional<core::Adjustments> edit;
        std::unique_ptr<browser::ThumbnailSource::Handle> handle;
    };
    std::map<std::filesystem::path, Load> m_loads;
    std::map<std::filesystem::path, Arrived> m_arrived;
    std::optional<library::LibraryStore::InfoRequest> m_lastInfoRequest;
    std::unique_ptr<browser::CellInfoPopover> m_info;
};

} // namespace editor_views

#pragma once

#include "browser/CellMotions.h"
#include "browser/GridSelection.h"
#include "browser/PhotoLayout.h"
#include "browser/ThumbnailSource.h"
#include "controls/FrameScheduler.h"
#include "library/LibraryStore.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace controls {
class FlatPopover;
}

namespace browser {

class CellInfoPopover;

/// What the grid shows: views of containers its owner keeps (the library store's own, so the
/// grid adds no copy of 50 000 records). The owner hands over a new content whenever any of them
/// changes and keeps them alive while the grid may paint; the photo list, which the owner
/// replaces rather than changes, the grid holds itself (the warm-up takes it on). A null
/// container reads as empty.
struct GridContent {
    std::shared_ptr<const std::vector<core::Photo>> photos;
    const library::PathMap<core::Adjustments>* edits = nullptr;
    const library::MetaByPhoto* meta = nullptr;
    const library::PathSet* favorites = nullptr;
    std::vector<library::PhotoGroup> groups; ///< day headers; empty outside the edited view
    std::function<std::optional<QString>(const core::Photo&)> caption;
    /// A photo's position in `photos`; nothing when it is not there.
    std::function<std::optional<std::size_t>(const library::Path&)> positionOf;
};

/// Records a grid can show without a library store (tests, benchmarks, galleries).
struct GridRecords {
    std::vector<core::Photo> photos;
    library::PositionIndex index;
    library::PathMap<core::Adjustments> edits;
    library::MetaByPhoto meta;
    library::PathSet favorites;
    std::vector<library::PhotoGroup> groups;
    std::function<std::optional<QString>(const core::Photo&)> caption;

    /// Indexes the photos and returns the view of these records, which must then stay where
    /// they are (not moved or destroyed) while the grid, or a thumbnail source it hands the
    /// list to, may read them.
    GridContent content();
};

/// The library grid: one custom-painted, virtualised widget. Only the rows in view are laid out,
/// painted and asked for thumbnails; a cell shows its thumbnail from the source's memory tier,
/// else a placeholder until its request answers. Photos just beyond the view are prefetched in
/// the scrolling direction.
///
/// Gestures: click selects, Ctrl-click toggles, Shift-click extends from the anchor, a double
/// click or Return opens, a press on the background clears (when it moves under 4 pt); a press
/// that moves 4 pt or more, on a cell or not, drags a marquee from the selection at the press
/// that reports once, at release; the right button or the Menu key asks for the context menu,
/// first selecting an unselected item under it. The arrows, Home, End, Page Up and Page Down
/// select the item they lead to from the current one (with Shift: the range from the anchor to
/// it), bring it into view and report once, that item being the reported anchor. With Ctrl they
/// move the current photo alone, leaving the selection, and Ctrl+Space toggles the current photo
/// in the selection as a Ctrl-click does.
///
/// The grid shows whether it holds the keys, as desktop lists do: its selection is drawn in the
/// accent colour while it has the keyboard focus and in a muted grey otherwise (another control
/// has the keys, or the window is not active). With nothing selected it rings its current photo
/// in the accent colour while it has the keys: the photo the arrows move from, that Space
/// selects, that Return opens and the Menu key asks the context menu for. Among several
/// selected photos the current one's card is ringed too, so that Ctrl+Space shows what it toggles.
///
/// Main thread only.
class PhotoGridView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PhotoGridView(std::unique_ptr<ThumbnailSource> thumbnails, QWidget* parent = nullptr);
    ~PhotoGridView() override;

    /// Shows another list, or other records of it, and hands the unedited photos to the source's
    /// warm-up in list order. With `crossFade` (the captions changed meaning: another scope or
    /// sort key) the grid on screen fades into the new one over 0.22 s, unless reduce motion is on
    /// or the grid is not shown.
    void setContent(GridContent content, bool crossFade = false);
    bool isCrossFading() const { return !m_fadeFrom.isNull() && m_fade.value() > 0; }
    const std::vector<core::Photo>& photos() const;
    /// The selection as the library holds it; ignored while a marquee is being dragged.
    void setSelectedPhotos(const library::PathSet& urls);
    const std::set<std::size_t>& selectedItems() const { return m_selection.items; }
    std::optional<std::size_t> anchorItem() const { return m_selection.anchor; }
    /// The photo the keys act from; none when the list is empty. While photos are selected: the
    /// one Ctrl with the keys or a Ctrl-click last reached, selected or not; else the one the
    /// keys or a click last reached when it is still selected, else the anchor when
    /// selected, else the lowest selected. With none selected it is always in view: the photo last
    /// reached when it lies wholly in view, else the first that does (else the first in view).
    std::optional<std::size_t> currentItem() const;
    void setItemSize(double points);
    /// Size holds. The grid's container offers it its size through `offerSize`, taken at once
    /// unless the grid is `frozen` (the editor covers it) or `held` (a sidebar slide runs): then
    /// the offer waits, a later one replacing it, and releasing the last hold applies the latest
    /// once (nothing when the grid already has that size). A plain `resize` is never held: that
    /// is how a sidebar slide gives a held grid its final width at the start.
    void offerSize(QSize size);
    void setFrozen(bool frozen);
    void setHeld(bool held);
    bool isFrozen() const { return m_frozen; }
    bool isHeld() const { return m_held; }
    /// The next layout that changes the item size glides the cells on screen from their old
    /// places for `seconds` (a sidebar slide asks for this before it resizes the grid). Any
    /// change of the column count glides for 0.32 s by itself.
    void glideNextResize(double seconds) { m_glideNextResize = seconds; }
    bool isGliding() const { return m_glide.isMoving(); }
    /// Where the cell of `item` is painted now, in viewport coordinates: its frame, or on its
    /// way there while the cells glide.
    QRectF shownFrame(std::size_t item) const;
    void scrollToPhoto(const library::Path& url);

    const PhotoLayout& layout() const { return m_layout; }
    /// Item frames in viewport coordinates (what is on screen).
    QRectF viewportFrame(std::size_t item) const;
    double thumbnailPixels() const;
    /// The items on screen, first to last.
    PhotoLayout::Range visibleRange() const;
    /// What the cell of `item` (below the photo count) shows now, its animations included; the
    /// first look at a cell binds it to its photo (see `CellMotions`), and a look while it still
    /// waits for its picture counts as drawn (the picture will fade in).
    CellLook cellLook(std::size_t item);
    /// Whether every cell on screen has its picture (none still shows a placeholder, a stand-in
    /// or a picture still fading in).
    bool visibleCellsHavePictures() const;

    /// Shows `content` (taken over) in a popover beside the photo's cell, closing the one shown
    /// before; a photo out of view is scrolled in first, with 20 pt to spare above and below.
    /// False, and `content` deleted, when the photo is not in the list.
    bool showInfo(const library::Path& url, QWidget* content);
    void closeInfo();
    /// The information popover on screen, if any.
    controls::FlatPopover* infoPopover() const;

    std::function<void(const library::PathSet&, std::optional<library::Path> anchor)> onSelectionChange;
    std::function<void(const core::Photo&)> onOpen;
    /// The context menu of a photo at a global position.
    std::function<void(const core::Photo&, QPoint)> onMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Marquee {
        QPointF start; ///< content coordinates
        QPointF current;
        QPointF pointer; ///< viewport coordinates, possibly beyond its edges
        std::set<std::size_t> atPress;
        GridSelection::Modifier modifier = GridSelection::Modifier::none;
        bool onItem = false; ///< the press selected a cell first; letting go unmoved changes nothing more
        bool dragging = false;
    };

    struct HeldPicture {
        core::Photo photo;
        std::optional<core::Adjustments> edit;
        double pixels = 0; ///< the bucket it was made for
        QImage image; ///< null: the photo's file cannot be read
        /// A nearer size or the unedited picture, shown since the cell came to this photo
        /// until its own picture arrives (which then fades in).
        bool standIn = false;
        /// What the picture fades in over (null: the empty wash), while `fadeIn` runs to 1.
        QImage fadingFrom;
        std::unique_ptr<controls::AnimatedValue> fadeIn;

        bool isFading() const { return fadeIn && fadeIn->value() < 1; }
    };

    void relayout();
    void releaseHold();
    void handOverWarmQueue();
    std::map<std::size_t, QRectF> shownFramesOnScreen() const;
    void startGlide(std::map<std::size_t, QRectF> from, double seconds);
    PhotoLayout::Range itemsIn(const QRectF& rect) const;
    void updateScrollBar();
    double scrollOffset() const;
    QPointF toContent(QPointF viewportPoint) const;
    std::optional<std::size_t> itemAtViewport(QPointF point) const;
    void publishSelection(std::optional<std::size_t> anchor);
    void requestVisibleThumbnails();
    /// The picture the cell of `item` shows: its held one at this bucket and recipe, else the
    /// source's memory tier (then held), else its held one of another bucket or recipe (or a
    /// stand-in) while the right one loads.
    std::optional<QImage> pictureOf(std::size_t item);
    /// Whether the cell of `item` has learnt that its photo's file cannot be read.
    bool isUnreadable(std::size_t item);
    /// Whether `held` is the picture a cell at `pixels` with `recipe` should show.
    static bool isCurrent(const HeldPicture& held, const std::optional<core::Adjustments>& recipe, double pixels);
    /// With `fade`, the picture fades in over what the cell was drawn showing (0.15 s; at once
    /// under reduce motion, or when the cell has not been drawn while it waited).
    void holdPicture(std::size_t item, const core::Photo& photo, const std::optional<core::Adjustments>& edit,
                     double pixels, QImage image, bool fade = false);
    void prefetchAround();
    void paintCell(class QPainter& painter, std::size_t item, const QRectF& frame);
    void paintHeaders(QPainter& painter, const QRectF& visible);
    QRectF marqueeRect() const;
    void updateMarquee();
    /// How far the dragging marquee's pointer is above (negative) or below the viewport.
    double autoscrollStep() const;
    bool autoscroll();
    /// Opens the lowest selected photo; with none selected, the current one.
    void openSelection();
    /// The first photo lying wholly in view, else the first partly in view.
    std::optional<std::size_t> firstItemInView() const;
    /// Selects the current photo alone, when nothing is selected (Space).
    bool selectCurrent();
    /// Moves the current photo where a navigation key leads, leaving the selection as it is, and
    /// brings it into view (Ctrl with the key). False when the key is not a navigation key.
    bool moveCurrent(int key);
    /// Toggles the current photo in the selection as a Ctrl-click on it does and reports once
    /// (Ctrl+Space). False when there is no current photo.
    bool toggleCurrent();
    /// Selects (or with `extend`, selects up to) the item a navigation key leads to, brings it
    /// into view and reports once. False when the key is not a navigation key.
    bool navigate(int key, bool extend);
    /// Where a navigation key leads (`to`) from the current photo (`from`); none to leave (a
    /// selection the list no longer shows) starts at an end. Both none for an empty list.
    struct KeyStep {
        std::optional<std::size_t> from;
        std::optional<std::size_t> to;
    };
    KeyStep keyStep(int key) const;
    std::optional<std::size_t> keyTarget(int key, std::size_t from) const;
    /// The item in the next row up (`direction` −1) or down (+1) nearest `from` horizontally.
    std::optional<std::size_t> rowNeighbour(std::size_t from, int direction) const;
    /// Leaves the item alone when it is in view with 30 pt to spare above and below; otherwise
    /// centres it vertically, clamped to the document.
    void revealItem(std::size_t item);
    void showMenu(std::size_t item, QPoint globalPos);
    void followInfoAnchor();

    std::unique_ptr<ThumbnailSource> m_thumbnails;
    std::unique_ptr<CellInfoPopover> m_info;
    std::optional<core::Adjustments> editOf(const core::Photo& photo) const;
    const core::PhotoMeta* metaOf(const core::Photo& photo) const;
    bool isFavorite(const core::Photo& photo) const;

    GridContent m_content;
    PhotoLayout m_layout;
    GridSelection m_selection;
    std::optional<Marquee> m_marquee;
    std::map<std::size_t, std::unique_ptr<ThumbnailSource::Handle>> m_loads; ///< by item, visible only
    /// The pictures visible cells have shown, by item: what a cell painted stays its own while it
    /// is in view, since the source's memory tier may drop any entry at any time (its cost limit,
    /// memory pressure). Each belongs to the photo and recipe its item shows now.
    std::map<std::size_t, HeldPicture> m_pictures;
    /// The photos of cells drawn while they still waited for their first own picture, by item.
    std::map<std::size_t, library::Path> m_shownWaiting;
    /// Where the keys or a click last went: the moving end of a range (see `currentItem`).
    std::optional<std::size_t> m_current;
    /// The current photo stays current though not selected: Ctrl with the keys or a click put it
    /// there. Until then a selection decides it (see `currentItem`).
    bool m_currentOffSelection = false;
    CellMotions m_motions{[this] { viewport()->update(); }};
    std::optional<double> m_glideNextResize;
    bool m_painted = false;
    std::optional<std::uint64_t> m_warmedFingerprint; ///< of the unedited photos last handed to the warm-up
    std::map<std::size_t, QRectF> m_glideFrom; ///< viewport frames of the cells before the relayout
    controls::AnimatedValue m_glide{1, [this] { viewport()->update(); }};   ///< 0 at the old places, 1 at the new
    controls::AnimatedValue m_glideIn{1, [this] { viewport()->update(); }}; ///< opacity of cells that had no old place
    QPixmap m_fadeFrom; ///< the grid as it was, fading out over the new one
    controls::AnimatedValue m_fade{0, [this] { viewport()->update(); }};
    std::uint64_t m_autoscrollId = controls::FrameScheduler::makeId();
    bool m_frozen = false;
    bool m_held = false;
    std::optional<QSize> m_pendingSize; ///< the container's latest offer while a hold was on
    double m_lastOffset = 0;
    bool m_forward = true;
};

} // namespace browser

#include "browser/PhotoGridView.h"

#include "browser/PrefetchWindow.h"
#include "browser/ThumbnailBucket.h"
#include "browser/CellInfoPopover.h"
#include "controls/FlatPopover.h"
#include "controls/FrameScheduler.h"
#include "controls/ReduceMotion.h"
#include "library/LibraryKeys.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

namespace browser {

namespace {

constexpr double kDragThreshold = 4;
constexpr double kInfoScrollMargin = 20;
constexpr double kCrossFadeSeconds = 0.22;
constexpr double kGlideSeconds = 0.32;
constexpr double kGlideInSeconds = 0.22;
constexpr double kPictureFadeSeconds = 0.15;

bool isNavigationKey(int key)
{
    static constexpr int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,       Qt::Key_Down,
                                   Qt::Key_Home, Qt::Key_End,   Qt::Key_PageUp, Qt::Key_PageDown};
    return std::ranges::find(keys, key) != std::end(keys);
}

GridSelection::Modifier modifierOf(Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier) // checked first: with both held the click toggles
        return GridSelection::Modifier::toggle;
    if (modifiers & Qt::ShiftModifier)
        return GridSelection::Modifier::extend;
    return GridSelection::Modifier::none;
}

} // namespace

PhotoGridView::PhotoGridView(std::unique_ptr<ThumbnailSource> thumbnails, QWidget* parent)
    : QAbstractScrollArea(parent), m_thumbnails(std::move(thumbnails))
    , m_info(std::make_unique<CellInfoPopover>(*viewport(), controls::PopoverEdge::trailing))
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The library's keys (space for the quick preview, Delete) act while the grid has the focus.
    setProperty(library::kPhotoGridProperty, true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
}

PhotoGridView::~PhotoGridView()
{
    controls::FrameScheduler::shared().remove(m_autoscrollId);
}

GridContent GridRecords::content()
{
    index = library::PositionIndex(photos);
    // The list as a pointer that owns nothing: these records outlive what shows them.
    return {std::shared_ptr<const std::vector<core::Photo>>(std::shared_ptr<void>(), &photos), &edits, &meta,
            &favorites, groups, caption,
            [this](const library::Path& url) { return index.find(url); }};
}

const std::vector<core::Photo>& PhotoGridView::photos() const
{
    static const std::vector<core::Photo> none;
    return m_content.photos ? *m_content.photos : none;
}

std::optional<core::Adjustments> PhotoGridView::editOf(const core::Photo& photo) const
{
    if (!m_content.edits)
        return std::nullopt;
    const auto it = m_content.edits->find(photo.url);
    return it == m_content.edits->end() ? std::nullopt : std::optional(it->second);
}

const core::PhotoMeta* PhotoGridView::metaOf(const core::Photo& photo) const
{
    if (!m_content.meta)
        return nullptr;
    const auto it = m_content.meta->find(photo.url);
    return it == m_content.meta->end() ? nullptr : &it->second;
}

bool PhotoGridView::isFavorite(const core::Photo& photo) const
{
    return m_content.favorites && m_content.favorites->contains(photo.url);
}

void PhotoGridView::setContent(GridContent content, bool crossFade)
{
    if (crossFade && isVisible() && !controls::reduceMotion()) {
        m_fadeFrom = viewport()->grab();
        m_fade.set(1);
        m_fade.animateTo(0, controls::Motion::curve(controls::easeOutTiming, kCrossFadeSeconds));
    }
    std::optional<library::Path> described;
    if (const auto item = m_info->item(); item && *item < photos().size())
        described = photos()[*item].url;
    m_content = std::move(content);
    // The information popover tells of the photo whose cell it points at: when another photo
    // takes that cell (another folder shown, a photo gone), it closes.
    if (const auto item = m_info->item();
        item && (!described || *item >= photos().size() || photos()[*item].url != *described))
        closeInfo();
    // Requests were made for the old list; pictures stay with the cells whose photo is unchanged
    // (most new content is a favourite, a caption or the same list merged again). A cell whose
    // recipe changed keeps the old picture until the new one replaces it. The owner pushes the
    // selection next.
    m_loads.clear();
    std::erase_if(m_pictures, [this](const auto& entry) {
        const auto& [item, held] = entry;
        return item >= photos().size() || photos()[item] != held.photo;
    });
    std::erase_if(m_selection.items, [this](std::size_t item) { return item >= photos().size(); });
    if (m_selection.anchor && *m_selection.anchor >= photos().size())
        m_selection.anchor.reset();
    if (m_current && *m_current >= photos().size())
        m_current.reset();
    m_layout.setGroups(m_content.groups);
    relayout();
    handOverWarmQueue();
}

void PhotoGridView::handOverWarmQueue()
{
    // The unedited photos are warmed up in list order, picked out of the shown list by position
    // rather than copied. Most new content (a favourite, a caption) leaves that list as it was:
    // a fingerprint of it spares the source comparing tens of thousands of photos.
    const auto unedited = [this](const core::Photo& photo) {
        return !m_content.edits || !m_content.edits->contains(photo.url);
    };
    std::uint64_t fingerprint = 0xcbf29ce484222325ull;
    const auto mix = [&fingerprint](std::uint64_t value) { fingerprint = (fingerprint ^ value) * 0x100000001b3ull; };
    for (const core::Photo& photo : photos()) {
        if (!unedited(photo))
            continue;
        mix(std::hash<std::string_view>{}(photo.url.native()));
        mix(std::uint64_t(photo.fileSize));
        mix(std::bit_cast<std::uint64_t>(photo.modified.secondsSince1970));
        mix(std::bit_cast<std::uint64_t>(photo.created.secondsSince1970));
    }
    if (fingerprint == m_warmedFingerprint)
        return;
    m_warmedFingerprint = fingerprint;
    std::vector<std::uint32_t> positions;
    positions.reserve(photos().size());
    for (std::size_t i = 0; i < photos().size(); ++i) {
        if (unedited(photos()[i]))
            positions.push_back(static_cast<std::uint32_t>(i));
    }
    if (m_content.photos)
        m_thumbnails->setWarmQueue(core::PhotoPicks(m_content.photos, std::move(positions)));
    else
        m_thumbnails->setWarmQueue({});
}

void PhotoGridView::setSelectedPhotos(const library::PathSet& urls)
{
    if (m_marquee)
        return;
    std::set<std::size_t> items;
    if (m_content.positionOf)
        for (const auto& url : urls)
            if (const auto position = m_content.positionOf(url))
                items.insert(*position);
    if (items == m_selection.items)
        return;
    // A cleared selection leaves the keys where they were: on the photo they last acted from.
    if (items.empty())
        m_current = currentItem();
    // A selection made elsewhere (the editor, a command) decides which photo is current anew.
    m_currentOffSelection = false;
    m_selection.items = std::move(items);
    viewport()->update();
}

void PhotoGridView::setItemSize(double points)
{
    if (points == m_layout.base())
        return;
    m_layout.setBase(points);
    relayout();
}

void PhotoGridView::scrollToPhoto(const library::Path& url)
{
    const auto position = m_content.positionOf ? m_content.positionOf(url) : std::nullopt;
    if (!position)
        return;
    const QRectF frame = m_layout.frameForItem(*position);
    const double top = scrollOffset();
    const double height = viewport()->height();
    if (frame.top() < top)
        verticalScrollBar()->setValue(int(std::floor(frame.top() - PhotoLayout::kInset)));
    else if (frame.bottom() > top + height)
        verticalScrollBar()->setValue(int(std::ceil(frame.bottom() + PhotoLayout::kInset - height)));
}

double PhotoGridView::scrollOffset() const { return verticalScrollBar()->value(); }

QPointF PhotoGridView::toContent(QPointF viewportPoint) const { return viewportPoint + QPointF(0, scrollOffset()); }

QRectF PhotoGridView::viewportFrame(std::size_t item) const
{
    return m_layout.frameForItem(item).translated(0, -scrollOffset());
}

double PhotoGridView::thumbnailPixels() const
{
    return gridThumbnailPixels(m_layout.itemSize().width(), devicePixelRatioF());
}

PhotoLayout::Range PhotoGridView::visibleRange() const
{
    return itemsIn(QRectF(0, scrollOffset(), viewport()->width(), viewport()->height()));
}

PhotoLayout::Range PhotoGridView::itemsIn(const QRectF& rect) const
{
    // The owner's list may have changed before it handed the new content over (the editor covers
    // the grid meanwhile): never reach past it.
    const auto [lo, hi] = m_layout.itemRange(rect);
    const std::size_t count = photos().size();
    return {std::min(lo, count), std::min(hi, count)};
}

bool PhotoGridView::visibleCellsHavePictures() const
{
    const auto [lo, hi] = visibleRange();
    for (std::size_t item = lo; item < hi; ++item) {
        const auto held = m_pictures.find(item);
        if (held != m_pictures.end()) {
            if (held->second.standIn || held->second.isFading())
                return false;
        } else if (m_loads.contains(item)
                   || !m_thumbnails->cached(photos()[item], editOf(photos()[item]), thumbnailPixels())) {
            // A cell whose load is pending shows nothing until its answer runs, even when the
            // memory tier already holds the picture.
            return false;
        }
    }
    return true;
}

void PhotoGridView::relayout()
{
    const double bucket = thumbnailPixels();
    const int columns = m_layout.columns();
    const QSizeF itemSize = m_layout.itemSize();
    const std::size_t count = m_layout.count();
    std::map<std::size_t, QRectF> before = isVisible() ? shownFramesOnScreen() : std::map<std::size_t, QRectF>{};
    const auto offset = m_layout.layout(viewport()->size(), photos().size(), scrollOffset());
    updateScrollBar();
    if (offset)
        verticalScrollBar()->setValue(int(std::lround(*offset)));
    std::optional<double> asked;
    if (m_layout.itemSize() != itemSize)
        asked = std::exchange(m_glideNextResize, std::nullopt);
    // Only cells a person has seen glide: the layouts before the first painting move nothing.
    const bool settled = itemSize.height() > 2 && m_painted;
    if ((m_layout.columns() != columns || asked) && m_layout.count() == count && settled && isVisible()
        && !controls::reduceMotion())
        startGlide(std::move(before), asked.value_or(kGlideSeconds));
    if (thumbnailPixels() != bucket)
        m_loads.clear(); // the cells show their pictures scaled until this bucket's arrive
    requestVisibleThumbnails();
    followInfoAnchor();
    viewport()->update();
}

std::map<std::size_t, QRectF> PhotoGridView::shownFramesOnScreen() const
{
    std::map<std::size_t, QRectF> frames;
    const auto [lo, hi] = visibleRange();
    for (std::size_t item = lo; item < hi; ++item)
        frames.emplace(item, shownFrame(item));
    return frames;
}

void PhotoGridView::startGlide(std::map<std::size_t, QRectF> from, double seconds)
{
    m_glideFrom = std::move(from);
    m_glide.set(0);
    m_glide.animateTo(1, controls::Motion::curve(controls::easeOutTiming, seconds));
    m_glideIn.set(0);
    m_glideIn.animateTo(1, controls::Motion::curve(controls::easeOutTiming, kGlideInSeconds));
}

QRectF PhotoGridView::shownFrame(std::size_t item) const
{
    const QRectF target = viewportFrame(item);
    const double t = m_glide.value();
    const auto from = m_glideFrom.find(item);
    if (t >= 1 || from == m_glideFrom.end())
        return target;
    const QRectF& old = from->second;
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QRectF(mix(old.x(), target.x()), mix(old.y(), target.y()), mix(old.width(), target.width()),
                  mix(old.height(), target.height()));
}

void PhotoGridView::updateScrollBar()
{
    const double content = m_layout.contentSize().height();
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(content - viewport()->height()))));
}

void PhotoGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PhotoGridView::offerSize(QSize size)
{
    if (m_frozen || m_held) {
        m_pendingSize = size;
        return;
    }
    m_pendingSize.reset();
    resize(size);
}

void PhotoGridView::setFrozen(bool frozen)
{
    m_frozen = frozen;
    releaseHold();
}

void PhotoGridView::setHeld(bool held)
{
    m_held = held;
    releaseHold();
}

void PhotoGridView::releaseHold()
{
    if (m_frozen || m_held || !m_pendingSize)
        return;
    const QSize size = *std::exchange(m_pendingSize, std::nullopt);
    if (size != this->size())
        resize(size);
}

void PhotoGridView::scrollContentsBy(int, int)
{
    const double offset = scrollOffset();
    if (offset != m_lastOffset)
        m_forward = offset > m_lastOffset;
    m_lastOffset = offset;
    requestVisibleThumbnails();
    prefetchAround();
    followInfoAnchor();
    viewport()->update();
}

void PhotoGridView::requestVisibleThumbnails()
{
    const auto [lo, hi] = visibleRange();
    const auto outOfView = [lo, hi](const auto& entry) { return entry.first < lo || entry.first >= hi; };
    std::erase_if(m_loads, outOfView);
    std::erase_if(m_pictures, outOfView);
    std::erase_if(m_shownWaiting, outOfView);
    const double pixels = thumbnailPixels();
    for (std::size_t item = lo; item < hi; ++item) {
        const core::Photo& photo = photos()[item];
        const std::optional<core::Adjustments> recipe = editOf(photo);
        const auto held = m_pictures.find(item);
        if (m_loads.contains(item) || (held != m_pictures.end() && isCurrent(held->second, recipe, pixels)))
            continue;
        // A cell that has shown nothing of this photo yet shows its nearest cached picture and
        // fades the right one in; a new size or recipe of the photo on screen swaps in quietly.
        // The right one may already be in memory: a load dropped by new content can have put it
        // there after the cell was drawn waiting for it.
        const bool newlyShown = held == m_pictures.end() || held->second.standIn;
        if (auto cached = m_thumbnails->cached(photo, recipe, pixels)) {
            holdPicture(item, photo, recipe, pixels, std::move(*cached), newlyShown);
            continue;
        }
        if (held == m_pictures.end())
            if (auto standIn = m_thumbnails->nearestCached(photo, recipe, pixels))
                m_pictures.insert_or_assign(item, HeldPicture{photo, recipe, pixels, std::move(*standIn), true});
        // Visible cells go first, nearest the scrolling edge first.
        const int order = int(m_forward ? item - lo : hi - 1 - item);
        m_loads[item] = m_thumbnails->request(photo, recipe, pixels, order,
                                              [this, item, photo, recipe, pixels, newlyShown](QImage image) {
                                                  holdPicture(item, photo, recipe, pixels, std::move(image),
                                                              newlyShown);
                                                  m_loads.erase(item);
                                                  viewport()->update(viewportFrame(item).toAlignedRect());
                                              });
    }
}

bool PhotoGridView::isUnreadable(std::size_t item)
{
    const core::Photo& photo = photos()[item];
    const auto held = m_pictures.find(item);
    return held != m_pictures.end() && held->second.image.isNull() && held->second.photo.url == photo.url
           && isCurrent(held->second, editOf(photo), thumbnailPixels());
}

bool PhotoGridView::isCurrent(const HeldPicture& held, const std::optional<core::Adjustments>& recipe,
                              double pixels)
{
    return !held.standIn && held.pixels == pixels && held.edit == recipe;
}

std::optional<QImage> PhotoGridView::pictureOf(std::size_t item)
{
    const double pixels = thumbnailPixels();
    const core::Photo& photo = photos()[item];
    const std::optional<core::Adjustments> recipe = editOf(photo);
    const auto held = m_pictures.find(item);
    if (held != m_pictures.end() && isCurrent(held->second, recipe, pixels))
        return held->second.image.isNull() ? std::nullopt : std::optional(held->second.image);
    // A pending request brings this very picture: taking it from the memory tier first would
    // skip the fade of a cell new to its photo.
    if (m_loads.contains(item))
        return held != m_pictures.end() ? std::optional(held->second.image) : std::nullopt;
    if (auto cached = m_thumbnails->cached(photo, recipe, pixels)) {
        holdPicture(item, photo, recipe, pixels, *cached, held == m_pictures.end() || held->second.standIn);
        return cached;
    }
    if (held != m_pictures.end())
        return held->second.image;
    return std::nullopt;
}

void PhotoGridView::holdPicture(std::size_t item, const core::Photo& photo,
                                const std::optional<core::Adjustments>& edit, double pixels, QImage image,
                                bool fade)
{
    HeldPicture picture{photo, edit, pixels, std::move(image)};
    // Only what was drawn can fade out: a cell not drawn since it came to this photo (the
    // window not yet painted, the editor over the grid) takes its picture at once.
    const auto waiting = m_shownWaiting.find(item);
    const bool seen = waiting != m_shownWaiting.end() && waiting->second == photo.url;
    if (waiting != m_shownWaiting.end())
        m_shownWaiting.erase(waiting);
    if (fade && seen && !controls::reduceMotion() && !picture.image.isNull()) {
        const auto before = m_pictures.find(item);
        if (before != m_pictures.end())
            picture.fadingFrom = before->second.image;
        picture.fadeIn = std::make_unique<controls::AnimatedValue>(0, [this] { viewport()->update(); });
        picture.fadeIn->animateTo(1, controls::Motion::curve(controls::linearCurve, kPictureFadeSeconds));
    }
    m_pictures.insert_or_assign(item, std::move(picture));
}

void PhotoGridView::prefetchAround()
{
    const auto [lo, hi] = visibleRange();
    if (lo >= hi)
        return;
    std::vector<ThumbnailSource::Pair> pairs;
    for (const std::size_t item : prefetchPositions(lo, hi - 1, photos().size(), m_forward))
        pairs.emplace_back(photos()[item], editOf(photos()[item]));
    m_thumbnails->prefetch(pairs, thumbnailPixels());
}

std::optional<std::size_t> PhotoGridView::itemAtViewport(QPointF point) const
{
    const auto item = m_layout.itemAt(toContent(point));
    return item && *item < photos().size() ? item : std::nullopt;
}

void PhotoGridView::publishSelection(std::optional<std::size_t> anchor)
{
    if (!onSelectionChange)
        return;
    library::PathSet urls;
    for (const std::size_t item : m_selection.items)
        if (item < photos().size())
            urls.insert(photos()[item].url);
    const bool known = anchor && *anchor < photos().size();
    onSelectionChange(urls, known ? std::optional(photos()[*anchor].url) : std::nullopt);
}

void PhotoGridView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const GridSelection::Modifier modifier = modifierOf(event->modifiers());
    const QPointF start = toContent(event->position());
    // A press that turns into a drag covers from the selection as it was before this press.
    m_marquee = Marquee{start, start, event->position(), m_selection.items, modifier, false, false};
    if (const auto item = itemAtViewport(event->position())) {
        m_marquee->onItem = true;
        m_selection.click(*item, modifier);
        m_current = item;
        m_currentOffSelection = modifier == GridSelection::Modifier::toggle;
        viewport()->update();
        publishSelection(item); // the library's anchor is the clicked photo, even when ours stays
    }
}

void PhotoGridView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_marquee)
        return;
    m_marquee->pointer = event->position();
    m_marquee->current = toContent(event->position());
    if (!m_marquee->dragging) {
        if (QLineF(m_marquee->start, m_marquee->current).length() < kDragThreshold)
            return;
        m_marquee->dragging = true;
    }
    updateMarquee();
    if (autoscrollStep() != 0 && !controls::FrameScheduler::shared().contains(m_autoscrollId))
        controls::FrameScheduler::shared().request(m_autoscrollId, [this] { return autoscroll(); });
}

double PhotoGridView::autoscrollStep() const
{
    if (!m_marquee || !m_marquee->dragging)
        return 0;
    const double y = m_marquee->pointer.y();
    const double height = viewport()->height();
    return y < 0 ? y : y > height ? y - height : 0;
}

bool PhotoGridView::autoscroll()
{
    // Scrolls by as far as the pointer is beyond the edge, each frame, while the marquee is held there.
    const double step = autoscrollStep();
    if (step == 0)
        return false;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(std::clamp(bar->value() + int(std::lround(step)), bar->minimum(), bar->maximum()));
    m_marquee->current = toContent(m_marquee->pointer);
    updateMarquee();
    return true;
}

void PhotoGridView::updateMarquee()
{
    const QRectF rect = marqueeRect();
    std::set<std::size_t> hits;
    const auto [lo, hi] = itemsIn(rect);
    for (std::size_t item = lo; item < hi; ++item)
        if (m_layout.frameForItem(item).intersects(rect))
            hits.insert(item);
    // Told to the library once, at release.
    m_selection.items = GridSelection::marquee(m_marquee->atPress, hits, m_marquee->modifier);
    viewport()->update();
}

void PhotoGridView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_marquee || event->button() != Qt::LeftButton)
        return;
    const Marquee marquee = *m_marquee;
    m_marquee.reset();
    viewport()->update();
    if (marquee.dragging) {
        const auto highest = m_selection.items.empty() ? std::nullopt : std::optional(*m_selection.items.rbegin());
        if (highest) {
            m_selection.anchor = highest;
            m_current = highest;
        }
        publishSelection(highest);
    } else if (!marquee.onItem && marquee.modifier == GridSelection::Modifier::none && !m_selection.items.empty()) {
        m_current = currentItem();
        m_selection.items.clear();
        publishSelection(std::nullopt);
    }
}

void PhotoGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (const auto item = itemAtViewport(event->position()); item && onOpen)
        onOpen(photos()[*item]);
}

void PhotoGridView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The selection's menu; with none, the current photo's (which it then selects).
        const std::optional<std::size_t> item = m_selection.items.empty() ? currentItem()
                                                                            : std::optional(*m_selection.items.begin());
        if (item && *item < photos().size())
            showMenu(*item, viewport()->mapToGlobal(viewportFrame(*item).center().toPoint()));
        return;
    }
    if (const auto item = itemAtViewport(viewport()->mapFromGlobal(event->globalPos())))
        showMenu(*item, event->globalPos());
}

void PhotoGridView::showMenu(std::size_t item, QPoint globalPos)
{
    if (!m_selection.items.contains(item)) {
        m_selection.items = {item};
        m_selection.anchor = item;
        m_current = item;
        viewport()->update();
        publishSelection(item);
    }
    if (onMenu)
        onMenu(photos()[item], globalPos);
}

void PhotoGridView::keyPressEvent(QKeyEvent* event)
{
    const bool open = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto blocking = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (open && !(event->modifiers() & blocking)) {
        openSelection(); // consumed even with nothing to open
        return;
    }
    // With a selection, Space is the library's (the quick preview).
    if (event->key() == Qt::Key_Space && !(event->modifiers() & blocking) && selectCurrent())
        return;
    const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (!others && navigate(event->key(), event->modifiers() & Qt::ShiftModifier))
        return;
    // With Ctrl, as desktop lists have it: the keys move the current photo and leave the
    // selection, Space toggles the current photo in it as a Ctrl-click does.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier
        && (event->key() == Qt::Key_Space ? toggleCurrent() : moveCurrent(event->key())))
        return;
    QAbstractScrollArea::keyPressEvent(event);
}

bool PhotoGridView::navigate(int key, bool extend)
{
    if (!isNavigationKey(key))
        return false;
    const std::size_t count = std::min(photos().size(), m_layout.count());
    if (count == 0)
        return true;
    const auto [from, leadsTo] = keyStep(key);
    std::optional<std::size_t> target = leadsTo;
    // The arrows select: at an edge, with nothing selected, the current photo itself.
    const bool noneSelected = m_selection.items.empty();
    if (!target && noneSelected)
        target = from;
    if (!target)
        return true;
    std::set<std::size_t> items{*target};
    if (extend) {
        // With nothing selected the range grows from the current photo, which the grid shows.
        const std::size_t rangeStart = !noneSelected && m_selection.anchor && *m_selection.anchor < count
                                           ? *m_selection.anchor
                                           : from.value_or(*target);
        items.clear();
        for (std::size_t p = std::min(rangeStart, *target); p <= std::max(rangeStart, *target); ++p)
            items.insert(p);
        m_selection.anchor = rangeStart;
    } else {
        m_selection.anchor = *target;
    }
    m_current = *target;
    revealItem(*target);
    if (items == m_selection.items)
        return true;
    m_selection.items = std::move(items);
    viewport()->update();
    publishSelection(*target);
    return true;
}

bool PhotoGridView::moveCurrent(int key)
{
    if (!isNavigationKey(key))
        return false;
    const std::optional<std::size_t> target = keyStep(key).to;
    if (!target)
        return true;
    m_current = target;
    m_currentOffSelection = true;
    revealItem(*target);
    viewport()->update();
    return true;
}

bool PhotoGridView::toggleCurrent()
{
    const std::optional<std::size_t> current = currentItem();
    if (!current)
        return false;
    m_selection.click(*current, GridSelection::Modifier::toggle);
    m_current = current;
    m_currentOffSelection = true;
    revealItem(*current);
    viewport()->update();
    publishSelection(current);
    return true;
}

PhotoGridView::KeyStep PhotoGridView::keyStep(int key) const
{
    const std::size_t count = std::min(photos().size(), m_layout.count());
    if (count == 0)
        return {};
    // With nothing to move from (a selection the list no longer shows) the keys start at an end.
    const std::optional<std::size_t> from = currentItem();
    return {from, from ? keyTarget(key, *from) : std::optional<std::size_t>(key == Qt::Key_End ? count - 1 : 0)};
}

std::optional<std::size_t> PhotoGridView::keyTarget(int key, std::size_t from) const
{
    const std::size_t last = std::min(photos().size(), m_layout.count()) - 1;
    switch (key) {
    case Qt::Key_Left: return from == 0 ? std::nullopt : std::optional(from - 1);
    case Qt::Key_Right: return from >= last ? std::nullopt : std::optional(from + 1);
    case Qt::Key_Up: return rowNeighbour(from, -1);
    case Qt::Key_Down: return rowNeighbour(from, 1);
    case Qt::Key_Home: return std::size_t(0);
    case Qt::Key_End: return last;
    default: break;
    }
    // A page moves by the rows that fit in the view; at the last row of either end it goes to the
    // end itself.
    const int direction = key == Qt::Key_PageUp ? -1 : 1;
    const double start = m_layout.frameForItem(from).top();
    const double reach = std::max(viewport()->height() - m_layout.itemSize().height(), 1.0);
    std::size_t at = from;
    bool moved = false;
    while (const auto next = rowNeighbour(at, direction)) {
        if (std::abs(m_layout.frameForItem(*next).top() - start) > reach)
            break;
        at = *next;
        moved = true;
    }
    if (!moved)
        at = direction < 0 ? 0 : last;
    return at == from ? std::nullopt : std::optional(at);
}

std::optional<std::size_t> PhotoGridView::rowNeighbour(std::size_t from, int direction) const
{
    // Rows run in list order; under day headers they are not all equally long, so the row is
    // found from the frames and its item nearest in x is taken.
    const std::size_t count = std::min(photos().size(), m_layout.count());
    const QRectF origin = m_layout.frameForItem(from);
    const auto sameRow = [](const QRectF& a, const QRectF& b) { return std::abs(a.top() - b.top()) < 0.5; };
    std::optional<std::size_t> best;
    std::optional<QRectF> row;
    for (std::size_t p = from; direction < 0 ? p > 0 : p + 1 < count;) {
        p = direction < 0 ? p - 1 : p + 1;
        const QRectF frame = m_layout.frameForItem(p);
        if (sameRow(frame, origin))
            continue;
        if (row && !sameRow(frame, *row))
            break;
        row = frame;
        if (!best || std::abs(frame.center().x() - origin.center().x())
                         < std::abs(m_layout.frameForItem(*best).center().x() - origin.center().x()))
            best = p;
    }
    return best;
}

void PhotoGridView::revealItem(std::size_t item)
{
    constexpr double spare = 30;
    const QRectF frame = m_layout.frameForItem(item);
    const double top = scrollOffset();
    const double height = viewport()->height();
    if (frame.top() >= top + spare && frame.bottom() <= top + height - spare)
        return;
    const double document = m_layout.contentSize().height();
    const double y = std::min(std::max(frame.center().y() - height / 2, 0.0), std::max(document - height, 0.0));
    verticalScrollBar()->setValue(int(std::lround(y)));
}

void PhotoGridView::openSelection()
{
    const std::optional<std::size_t> item = m_selection.items.empty() ? currentItem()
                                                                        : std::optional(*m_selection.items.begin());
    if (!item || *item >= photos().size() || !onOpen)
        return;
    onOpen(photos()[*item]);
}

bool PhotoGridView::selectCurrent()
{
    const std::optional<std::size_t> current = m_selection.items.empty() ? currentItem() : std::nullopt;
    if (!current)
        return false;
    m_selection.items = {*current};
    m_selection.anchor = current;
    m_current = current;
    viewport()->update();
    publishSelection(current);
    return true;
}

std::optional<std::size_t> PhotoGridView::currentItem() const
{
    const std::size_t count = std::min(photos().size(), m_layout.count());
    if (count == 0)
        return std::nullopt;
    const std::set<std::size_t>& selected = m_selection.items;
    if (!selected.empty()) {
        if (m_currentOffSelection && m_current && *m_current < count)
            return m_current;
        for (const auto& candidate : {m_current, m_selection.anchor})
            if (candidate && *candidate < count && selected.contains(*candidate))
                return candidate;
        return *selected.begin() < count ? std::optional(*selected.begin()) : std::nullopt;
    }
    // Nothing selected: the keys act on a photo the grid can show.
    const QRectF view(viewport()->rect());
    if (m_current && *m_current < count && view.contains(viewportFrame(*m_current)))
        return m_current;
    return firstItemInView();
}

std::optional<std::size_t> PhotoGridView::firstItemInView() const
{
    const auto [lo, hi] = visibleRange();
    const QRectF view(viewport()->rect());
    for (std::size_t item = lo; item < hi; ++item)
        if (view.contains(viewportFrame(item)))
            return item;
    if (lo < hi)
        return lo;
    return photos().empty() ? std::nullopt : std::optional<std::size_t>(0);
}

void PhotoGridView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update(); // the selection takes the accent colour, or the current photo its ring
    // Tabbed to with its whole selection scrolled away, the grid would show nothing of the keys:
    // it brings the photo they act from into view. (With nothing selected that one is in view.)
    const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    const auto [lo, hi] = visibleRange();
    bool selectionInView = false;
    for (std::size_t item = lo; item < hi && !selectionInView; ++item)
        selectionInView = m_selection.items.contains(item);
    if (const auto current = currentItem(); tabbed && current && !selectionInView)
        revealItem(*current);
}

void PhotoGridView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update(); // the selection mutes
}

bool PhotoGridView::showInfo(const library::Path& url, QWidget* content)
{
    std::unique_ptr<QWidget> owned(content);
    const auto position = m_content.positionOf ? m_content.positionOf(url) : std::nullopt;
    if (!position || *position >= photos().size())
        return false;
    const QRectF frame = m_layout.frameForItem(*position);
    const double top = scrollOffset();
    const double height = viewport()->height();
    if (frame.bottom() <= top || frame.top() >= top + height) {
        const double wanted = frame.top() < top ? frame.top() - kInfoScrollMargin
                                                : frame.bottom() + kInfoScrollMargin - height;
        verticalScrollBar()->setValue(int(std::lround(wanted)));
    }
    if (!owned) {
        closeInfo();
        return true;
    }
    m_info->show(*position, viewportFrame(*position), owned.release());
    return true;
}

void PhotoGridView::closeInfo() { m_info->close(); }

controls::FlatPopover* PhotoGridView::infoPopover() const { return m_info->shown(); }

void PhotoGridView::followInfoAnchor()
{
    if (const auto item = m_info->item(); item && *item < photos().size())
        m_info->follow(viewportFrame(*item));
}

QRectF PhotoGridView::marqueeRect() const
{
    return QRectF(m_marquee->start, m_marquee->current).normalized();
}

} // namespace browser

/*
 * Draws the library's visible photos as one row that scrolls sideways, and turns clicks, drags,
 * wheel turns and menu requests into library calls. Item frames and hit tests are both worked out
 * from the scroll offset, which scrollTo keeps within the content. Painting asks pictureOf for
 * each photo in view; a missing picture is requested, and its arrival is stored and causes another
 * paint. Items are known by their index in the visible list, which can change at any library
 * signal, so an index kept for later is checked again before use.
 */
#include "editor_views/Filmstrip.h"

#include "browser/CellInfoPopover.h"
#include "browser/PhotoCellPainting.h"
#include "browser/MenuActions.h"
#include "browser/ThumbnailBucket.h"
#include "controls/EaseCurve.h"
#include "controls/ReduceMotion.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "editor_views/PhotoInfoView.h"
#include "platform/MainQueue.h"
#include "library/HandOff.h"
#include "library/LibraryStore.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Sideways distance the pointer must cover before a press becomes a drag.
constexpr double kDragThreshold = 4;
constexpr double kGlideSeconds = 0.32;
constexpr double kGlideReach = 3; ///< strip widths within which the open photo glides into place
constexpr double kWheelNotch = 120;

} // namespace

namespace editor_views {

Filmstrip::Filmstrip(library::LibraryStore& library, std::unique_ptr<browser::ThumbnailSource> thumbnails,
                     QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_thumbnails(std::move(thumbnails))
    , m_lastInfoRequest(library.infoRequest())
    , m_info(std::make_unique<browser::CellInfoPopover>(*this, controls::PopoverEdge::above))
{
    setObjectName(QStringLiteral("filmstrip"));
    connect(&library, &library::LibraryStore::changed, this, &Filmstrip::onLibraryChanged);
}

Filmstrip::~Filmstrip() = default;

void Filmstrip::setCurrent(const std::optional<core::Photo>& photo)
{
    m_current = photo;
    centreCurrent(true);
    update();
}

QSizeF Filmstrip::itemSize() const
{
    // The floor of 10 pt keeps the size positive in a strip squeezed flat. An item 61 high is 92
    // wide, since 91.5 is rounded.
    const double h = std::max(height() - 2 * controls::points(kInsetY), controls::points(10));
    return {std::round(h * 1.5), h};
}

QRectF Filmstrip::itemFrame(std::size_t index) const
{
    const QSizeF size = itemSize();
    // The frame is in widget coordinates, so items scrolled past the leading edge have a negative
    // x.
    const double x = controls::points(kInsetX) + double(index) * (size.width() + controls::points(kSpacing)) - m_offset;
    return {QPointF(x, controls::points(kInsetY)), size};
}

std::optional<std::size_t> Filmstrip::itemAt(QPointF point) const
{
    const QSizeF size = itemSize();
    const double stride = size.width() + controls::points(kSpacing);
    const double x = point.x() + m_offset - controls::points(kInsetX);
    // Negative positions must be turned away before the cast below, which is undefined for them.
    if (x < 0 || point.y() < controls::points(kInsetY) || point.y() > controls::points(kInsetY) + size.height())
        return std::nullopt;
    const auto index = static_cast<std::size_t>(x / stride);
    // The remainder tells an item from the gap after it. With items 90 wide and gaps of 6, x = 200
    // is 8 into item 2, while x = 190 is 94 into the stride of item 1 and hits nothing.
    if (index >= m_library.visible().size() || x - double(index) * stride > size.width())
        return std::nullopt;
    return index;
}

double Filmstrip::contentWidth() const
{
    const std::size_t count = m_library.visible().size();
    // An empty list must return here, as count - 1 would wrap round to a huge number.
    if (count == 0)
        return 0;
    return 2 * controls::points(kInsetX) + double(count) * itemSize().width() +
           double(count - 1) * controls::points(kSpacing);
}

void Filmstrip::scrollTo(double offset)
{
    // Content narrower than the strip makes the upper bound 0, which pins the row to its start.
    const double clamped = std::clamp(offset, 0.0, std::max(contentWidth() - width(), 0.0));
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    // An open popover has to move with its photo. Its index may be past the end of a list that has
    // since shrunk.
    if (const auto item = m_info->item(); item && *item < m_library.visible().size())
        m_info->follow(itemFrame(*item));
    update();
}

void Filmstrip::centreCurrent(bool animated)
{
    if (!m_current)
        return;
    const std::optional<std::size_t> found = m_library.visibleIndex().find(m_current->url);
    if (!found)
        return;
    // Adding the offset back turns the widget position into a position in the content, which does
    // not depend on the current scroll.
    const double mid = itemFrame(*found).center().x() + m_offset;
    // Photos near either end cannot be centred: in a strip 1000 wide, a photo with its middle at
    // 300 would need an offset of -200 and gets 0.
    const double x = std::clamp(mid - width() / 2.0, 0.0, std::max(contentWidth() - width(), 0.0));
    const bool near = std::abs(x - m_offset) < kGlideReach * width();
    if (animated && near && isVisible() && !controls::reduceMotion()) {
        // A glide already heading for this spot is left to run, since starting it again would
        // restart its easing. Otherwise it begins at the offset now on screen.
        if (m_glide.target() != x || !m_glide.isMoving()) {
            m_glide.set(m_offset);
            m_glide.animateTo(x, controls::Motion::curve(controls::easeOutTiming, kGlideSeconds));
        }
        return;
    }
    m_glide.set(x); // stops a glide under way
    scrollTo(x);
}

void Filmstrip::onLibraryChanged()
{
    // The list may have become shorter, so the old offset is clamped again. The update is still
    // needed, because scrollTo returns early when the offset stays the same.
    scrollTo(m_offset);
    update();
    if (!m_library.isEditing())
        m_info->close();
    const auto& request = m_library.infoRequest();
    if (request && request != m_lastInfoRequest) {
        // Recorded before the work is queued, so further change signals do not queue the same
        // request again.
        m_lastInfoRequest = request;
        // After the strip has taken this turn's list.
        platform::mainQueue().async([self = QPointer<Filmstrip>(this)] {
            // The strip may have been destroyed before its turn on the queue.
            if (self)
                self->serveInfoRequest();
        });
    }
}

void Filmstrip::serveInfoRequest()
{
    // The grid hears the same request; whichever of the two is on screen shows it.
    const std::optional<std::size_t> found =
        m_lastInfoRequest ? m_library.visibleIndex().find(m_lastInfoRequest->url) : std::nullopt;
    if (found && m_library.isEditing() && isVisible()) {
        const QRectF frame = itemFrame(*found);
        // A photo cut off at either side is scrolled just far enough to show it with the inset
        // beside it. With a left edge at -30 and an inset of 8, the offset changes by -38.
        if (frame.left() < 0 || frame.right() > width()) {
            m_glide.set(m_offset); // stops a glide under way
            scrollTo(m_offset + (frame.left() < 0 ? frame.left() - controls::points(kInsetX)
                                                  : frame.right() + controls::points(kInsetX) - width()));
        }
        const core::Photo& photo = m_library.visible()[*found];
        const auto edit = m_library.edits().find(photo.url);
        auto* view =
            new PhotoInfoView(photo, edit == m_library.edits().end() ? std::nullopt : std::optional(edit->second));
        view->warn = library::warningsIn(m_library.notice());
        // The frame is worked out anew, as the scroll above may have moved it.
        m_info->show(*found, itemFrame(*found), view);
    }
    m_library.infoShown();
}

controls::FlatPopover* Filmstrip::infoPopover() const { return m_info->shown(); }

void Filmstrip::hideEvent(QHideEvent* event)
{
    m_info->close();
    QWidget::hideEvent(event);
}

void Filmstrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The item size follows the height, so the content width has changed too. The clamp covers the
    // case where there is no current photo to centre.
    scrollTo(m_offset);
    centreCurrent(false);
}

void Filmstrip::wheelEvent(QWheelEvent* event)
{
    // A gesture is judged once, at its first movement, and the judgement holds through its
    // momentum; a wheel without phases is judged at every notch.
    const Qt::ScrollPhase phase = event->phase();
    if (phase == Qt::ScrollBegin || phase == Qt::NoScrollPhase)
        m_verticalGesture.reset();
    const QPoint pixels = event->pixelDelta();
    // Pixel deltas are used as they come; without them, one notch of 120 moves the strip by one
    // item and its gap.
    const QPointF delta = !pixels.isNull() ? QPointF(pixels)
                                           : QPointF(event->angleDelta()) / kWheelNotch * (itemSize().width() + controls::points(kSpacing));
    // A first movement of (3, 10) makes the gesture vertical, and later sideways drift in it is
    // ignored. An event without movement leaves the question open.
    if (!m_verticalGesture && (delta.x() != 0 || delta.y() != 0))
        m_verticalGesture = std::abs(delta.x()) < std::abs(delta.y()); // a tie counts as sideways
    if (m_verticalGesture) {
        // Ends a glide under way, so that it does not pull against the wheel.
        m_glide.set(m_offset);
        scrollTo(m_offset - (*m_verticalGesture ? delta.y() : delta.x()));
    }
    if (phase == Qt::ScrollEnd)
        m_verticalGesture.reset();
    event->accept();
}

// Returns the picture to draw now, or nothing, and requests the current one if it is missing. The
// source's cache is asked first, then the arrived pictures. The index must lie within the visible
// list.
std::optional<QImage> Filmstrip::pictureOf(std::size_t index, double pixels)
{
    const core::Photo& photo = m_library.visible()[index];
    const auto edit = m_library.edits().find(photo.url);
    const std::optional<core::Adjustments> recipe =
        edit == m_library.edits().end() ? std::nullopt : std::optional<core::Adjustments>(edit->second);
    if (auto cached = m_thumbnails->cached(photo, recipe, pixels))
        return cached;
    // A picture of an earlier edit stands in until the current one arrives; one of a file since
    // replaced under the photo's name never does.
    std::optional<QImage> shown;
    if (const auto arrived = m_arrived.find(photo.url);
        arrived != m_arrived.end() && arrived->second.photo == photo) {
        // A null picture: the file cannot be read (`isUnreadable`).
        if (arrived->second.edit == recipe)
            return arrived->second.image.isNull() ? std::nullopt : std::optional(arrived->second.image);
        if (!arrived->second.image.isNull())
            shown = arrived->second.image;
    }
    const auto load = m_loads.find(photo.url);
    // The entry stands for a request already made, so repaints while it is pending do not ask
    // again. A changed edit or a replaced file no longer matches and leads to a new request.
    if (load == m_loads.end() || load->second.edit != recipe || load->second.photo != photo) {
        QPointer<Filmstrip> self(this);
        auto handle = m_thumbnails->request(photo, recipe, pixels, int(index),
                                            [self, photo, recipe](QImage image) {
                                                if (!self)
                                                    return;
                                                // The photo and recipe are stored with the image, so
                                                // that later lookups can tell whether it still fits.
                                                self->m_arrived[photo.url] = {photo, recipe, std::move(image)};
                                                self->update();
                                            });
        m_loads[photo.url] = {photo, recipe, std::move(handle)};
    }
    return shown;
}

// True only when a null picture has arrived for this very photo with its current edit. A picture
// still on its way gives false, which keeps "loading" apart from "cannot be read".
bool Filmstrip::isUnreadable(const core::Photo& photo) const
{
    const auto arrived = m_arrived.find(photo.url);
    if (arrived == m_arrived.end() || arrived->second.photo != photo || !arrived->second.image.isNull())
        return false;
    const auto edit = m_library.edits().find(photo.url);
    return arrived->second.edit == (edit == m_library.edits().end() ? std::nullopt
                                                                    : std::optional<core::Adjustments>(edit->second));
}

void Filmstrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& photos = m_library.visible();
    const QSizeF size = itemSize();
    const double pixels = thumbnailPixels();
    const double stride = size.width() + controls::points(kSpacing);
    // Skips the items before the visible part: offset 500, inset 8 and stride 96 give 5.125, so
    // painting starts at item 5. At the very start the value is negative and is raised to 0 before
    // the cast.
    const auto first = static_cast<std::size_t>(std::max(0.0, (m_offset - controls::points(kInsetX)) / stride));
    const QColor accent = controls::accent().resolve(this);
    for (std::size_t i = first; i < photos.size(); ++i) {
        const QRectF frame = itemFrame(i);
        if (frame.left() > width())
            break;
        const core::Photo& photo = photos[i];
        browser::CellLook look;
        look.style = browser::CellStyle::strip;
        look.image = pictureOf(i, pixels);
        look.unreadable = !look.image && isUnreadable(photo);
        look.isRaw = photo.isRaw;
        look.isEdited = m_library.edits().contains(photo.url);
        look.heart = m_library.favorites().contains(photo.url) ? 1 : 0;
        browser::paintPhotoCell(painter, frame, look, *this);
        const bool isCurrent = m_current && m_current->url == photo.url;
        if (isCurrent || m_library.selection().contains(photo.url)) {
            painter.setPen(QPen(isCurrent ? accent : controls::withOpacity(accent, 0.5), 2.5));
            painter.setBrush(Qt::NoBrush);
            // The pen is 2.5 wide and centred on its path, so moving the path out by 1.25 puts the
            // stroke just outside the picture.
            painter.drawRoundedRect(frame.adjusted(-1.25, -1.25, 1.25, 1.25), 4, 4);
        }
    }
    // Thumbnails scrolled away are not asked for or kept any longer: the loader's own memory
    // tier answers when they come back into view.
    const auto outOfView = [&](const auto& entry) {
        const std::optional<std::size_t> index = m_library.visibleIndex().find(entry.first);
        return !index || !itemFrame(*index).intersects(QRectF(rect()));
    };
    std::erase_if(m_loads, outOfView);
    std::erase_if(m_arrived, outOfView);
}

bool Filmstrip::hasPicturesInView()
{
    const double pixels = thumbnailPixels();
    for (std::size_t i = 0; i < m_library.visible().size(); ++i) {
        if (itemFrame(i).left() > width())
            break;
        if (itemFrame(i).right() >= 0 && !pictureOf(i, pixels) && !isUnreadable(m_library.visible()[i]))
            return false;
    }
    return true;
}

void Filmstrip::pick(const std::optional<std::filesystem::path>& clicked)
{
    if (!clicked)
        return;
    const std::optional<std::size_t> found = m_library.visibleIndex().find(*clicked);
    if (!found)
        return;
    // Clicking the photo already open reduces the selection to that photo; clicking another one
    // opens it.
    if (m_current && m_current->url == *clicked) {
        m_library.select({*clicked}, *clicked);
        return;
    }
    m_library.openInEditor(m_library.visible()[*found]);
}

std::vector<core::Photo> Filmstrip::menuTargets(const core::Photo& clicked) const
{
    std::vector<core::Photo> selected;
    for (const core::Photo& photo : m_library.visible())
        if (m_library.selection().contains(photo.url))
            selected.push_back(photo);
    // With A, B and C selected, a click on B gives all three in strip order, while a click on D
    // gives D alone. Selected photos that are not visible are left out.
    if (selected.size() >= 2 && m_library.selection().contains(clicked.url))
        return selected;
    return {clicked};
}

bool Filmstrip::offersOpen(const core::Photo& clicked) const
{
    return !(m_library.isEditing() && m_current && m_current->url == clicked.url);
}

double Filmstrip::thumbnailPixels() const
{
    // The item's width in device pixels is what gets bucketed: a height of 60 on a display with
    // ratio 2 asks for 180.
    return browser::thumbnailBucket(itemSize().height() * 1.5 * devicePixelRatioF());
}

void Filmstrip::extendSelection(std::size_t index, bool toggle)
{
    const auto& visible = m_library.visible();
    const library::Path& clicked = visible[index].url;
    library::PathSet selection = m_library.selection();
    if (toggle) {
        // Erasing reports how many entries went; zero means that the photo was not selected, so it
        // is added.
        if (!selection.erase(clicked))
            selection.insert(clicked);
        // The clicked photo becomes the anchor even when it was just deselected, which is why the
        // range below accepts only an anchor that is still selected.
        m_library.select(std::move(selection), clicked);
        return;
    }
    // The range runs from the library's anchor, else from the first selected photo in the strip;
    // it replaces the selection and keeps its start as the anchor for the next Shift-click.
    std::optional<std::size_t> from;
    if (const auto& anchor = m_library.anchor(); anchor && selection.contains(*anchor))
        from = m_library.visibleIndex().find(*anchor);
    // Also reached when the anchor is selected but not visible. The loop stops at the first match.
    for (std::size_t i = 0; !from && i < visible.size(); ++i)
        if (selection.contains(visible[i].url))
            from = i;
    if (!from) {
        m_library.select({clicked}, clicked);
        return;
    }
    library::PathSet range;
    for (std::size_t i = std::min(*from, index); i <= std::max(*from, index); ++i)
        range.insert(visible[i].url);
    // With the start at 5, a click on 2 selects 2 to 5 and a following one on 7 selects 5 to 7, as
    // the anchor stays at 5.
    m_library.select(std::move(range), visible[*from].url);
}

void Filmstrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Offset and item are kept as they were at the press: the drag measures from that offset, and
    // the click goes to that item.
    m_press = Press{event->position(), m_offset, itemAt(event->position()), event->modifiers(), false};
}

void Filmstrip::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press)
        return;
    const double dx = event->position().x() - m_press->at.x();
    if (!m_press->dragging) {
        // Only sideways movement counts: a press that wanders up or down is still a click.
        if (std::abs(dx) < kDragThreshold)
            return;
        m_press->dragging = true;
        setCursor(Qt::ClosedHandCursor);
        m_glide.set(m_offset);
    }
    // Measured from the press and not from the last move, so clamping and rounding do not add up.
    // Pressed at offset 100 and moved 30 to the left, the strip goes to 130.
    scrollTo(m_press->offset - dx);
}

void Filmstrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_press || event->button() != Qt::LeftButton)
        return;
    // The press is cleared before anything acts on it, whether it ends as a drag or a click.
    const Press press = *std::exchange(m_press, std::nullopt);
    if (press.dragging) {
        unsetCursor();
        return; // a drag only moved the strip
    }
    const auto index = press.item;
    // The list may have shrunk between press and release.
    if (!index || *index >= m_library.visible().size())
        return;
    if (press.modifiers & (Qt::ControlModifier | Qt::ShiftModifier))
        extendSelection(*index, press.modifiers & Qt::ControlModifier); // Ctrl is checked first
    else
        pick(m_library.visible()[*index].url);
}

void Filmstrip::contextMenuEvent(QContextMenuEvent* event)
{
    const auto index = itemAt(event->pos());
    if (!index)
        return;
    // A copy, so the photo stays valid if the library's list changes while the menu is in use.
    const core::Photo clicked = m_library.visible()[*index];
    browser::popupPhotoMenu(m_library, clicked, menuTargets(clicked), offersOpen(clicked), this, event->globalPos());
}

} // namespace editor_views

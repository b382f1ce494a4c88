/*
 * Draws a two-line capture summary that fades with whether the open photo has a metadata record. A
 * photo change runs load(), which takes the record from the library's cache or reads the file on a
 * worker queue, and both routes end in setMeta() on the main thread. setMeta() turns the record
 * into text pieces and starts the fade, and paintEvent() measures and draws those stored pieces.
 * The generation counter ties a finished read to the load that started it, so a result overtaken
 * by a newer load is discarded.
 */
#include "editor_views/ShotInfoView.h"

#include "controls/AnimatedValue.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/Symbols.h"
#include "editor/EditorModel.h"
#include "library/LibraryStore.h"
#include "library/metadata/PhotoMetaReader.h"
#include "platform/GlobalQueues.h"
#include "platform/MainQueue.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace editor_views {

namespace {

constexpr double kShotPoints = 12;
constexpr double kCameraPoints = 11;
/// The camera symbol's box: the glyph of a 9 pt symbol font.
constexpr double kSymbolPoints = 9;
constexpr double kBarOpacity = 0.18;

// Sets a pixel size, rounded to a whole pixel, so the text follows the same points scale as the
// bars and gaps painted beside it.
QFont sizedFont(QFont font, double points, QFont::Weight weight)
{
    font.setPixelSize(qRound(controls::points(points)));
    font.setWeight(weight);
    return font;
}

// Measures each run with the metrics of the font it is drawn in, matching the advances in
// paintShotLine(); if the two differed, the line would sit off centre.
double runsWidth(const StyledText& text, const QFontMetricsF& value, const QFontMetricsF& unit)
{
    double width = 0;
    for (const TextRun& run : text)
        width += (run.unit ? unit : value).horizontalAdvance(run.text);
    return width;
}

} // namespace

ShotInfoView::ShotInfoView(editor::EditorModel& editor, library::LibraryStore& library, Reading reading,
                           QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_library(library)
    , m_reading(std::move(reading))
    , m_opacity(std::make_unique<controls::AnimatedValue>(0.0, [this] { update(); }))
{
    setObjectName(QStringLiteral("shotLine"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    if (!m_reading.read)
        m_reading.read = [](const core::Photo& photo) { return library::readPhotoMeta(photo); };
    if (!m_reading.queue)
        m_reading.queue = &platform::globalQueue(platform::QualityOfService::userInitiated);
    connect(&editor, &editor::EditorModel::photoChanged, this, &ShotInfoView::load);
    // "Today" turns into "Yesterday" at midnight while the photo stays open.
    connect(&library, &library::LibraryStore::dayChanged, this, [this] {
        // With no record the camera text is just a leftover that is fading out, so it keeps its
        // old wording.
        if (!m_meta)
            return;
        m_cameraLine = cameraLine(m_meta);
        update();
    });
    // The signal covers later changes; this call picks up a photo that is already open.
    load();
}

// The value's callback captures this, so it is cleared before the view's members and base are torn
// down.
ShotInfoView::~ShotInfoView() { m_opacity->setOnChange({}); }

double ShotInfoView::opacity() const { return m_opacity->value(); }

void ShotInfoView::load()
{
    const std::optional<core::Photo>& photo = m_editor.photo();
    // The generation test lets the first call through even when no photo is open, since an empty
    // photo would otherwise equal the initial empty m_loadedPhoto.
    if (m_generation > 0 && photo == m_loadedPhoto)
        return;
    m_loadedPhoto = photo;
    // Raised before the empty and cached branches too, so they also invalidate a read in flight.
    // If a read starts as generation 3 and the user moves to a cached photo, the counter becomes 4
    // and the late result for 3 is dropped.
    const std::uint64_t generation = ++m_generation;
    if (!photo) {
        setMeta(std::nullopt);
        return;
    }
    if (const auto cached = m_library.meta().find(photo->url); cached != m_library.meta().end()) {
        setMeta(cached->second);
        return;
    }
    // The view may be deleted while the read runs. The worker block just carries this pointer
    // along; it is tested in the main-queue block, and the reader and photo are copied so the
    // worker touches no member.
    QPointer<ShotInfoView> self(this);
    // Straight to the file, not through the library's cache and its gate of four reads: this
    // is the one record the user is looking at.
    m_reading.queue->async([self, generation, reader = m_reading.read, photo = *photo] {
        std::optional<core::PhotoMeta> meta;
        // Catching here lets the empty result still reach setMeta(), which fades out the previous
        // photo's line; until that call the old record stays on screen.
        try {
            meta = reader(photo);
        } catch (...) {
            // An unreadable file reads as no record.
        }
        platform::mainQueue().async([self, generation, meta = std::move(meta)]() mutable {
            if (self && self->m_generation == generation)
                self->setMeta(std::move(meta));
        });
    });
}

void ShotInfoView::setMeta(std::optional<core::PhotoMeta> meta)
{
    // Taken before m_meta is replaced, because the fade below depends on the change from record to
    // no record or back.
    const bool wasShown = m_meta.has_value();
    m_meta = std::move(meta);
    // Without a record the last texts stay, so that the line fades out rather than vanishing.
    if (m_meta) {
        m_shotItems = shotItems(*m_meta);
        m_cameraLine = cameraLine(m_meta);
    }
    // Going from one record to another swaps the texts without restarting the fade.
    if (m_meta.has_value() != wasShown)
        m_opacity->animateTo(m_meta ? 1.0 : 0.0, controls::Motion::curve(controls::standardEaseOut, kFadeSeconds));
    // Needed when the texts change but no animation runs to trigger a repaint.
    update();
}

// Qt 6.4 cannot ask a font for tabular digits; the desktop's sans fonts (DejaVu, Noto,
// Cantarell) draw their digits equally wide already, so the values do not jitter.
QFont ShotInfoView::shotFont(bool unit) const
{
    return sizedFont(font(), kShotPoints, unit ? QFont::Normal : QFont::DemiBold);
}

QFont ShotInfoView::cameraFont() const { return sizedFont(font(), kCameraPoints, QFont::Normal); }

void ShotInfoView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Fonts and colours are looked up during painting, so a repaint is enough to pick up the
    // change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
}

void ShotInfoView::paintEvent(QPaintEvent*)
{
    if (opacity() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    const QFontMetricsF shot(shotFont(false));
    const QFontMetricsF camera(cameraFont());
    const bool hasShotLine = !m_shotItems.empty();
    const bool hasCameraLine = !m_cameraLine.empty();
    // A missing line takes neither height nor spacing, which leaves the other one centred alone.
    // With heights 15 and 13, spacing 2 and a view 50 high, top is (50 - 15 - 2 - 13) / 2 = 10 and
    // the camera line's box starts at 27.
    const double shotHeight = hasShotLine ? shot.height() : 0;
    const double cameraHeight = hasCameraLine ? camera.height() : 0;
    const double spacing = hasShotLine && hasCameraLine ? controls::points(kLineSpacing) : 0;
    const double top = (height() - shotHeight - spacing - cameraHeight) / 2;
    if (hasShotLine)
        paintShotLine(painter, top + shot.ascent());
    if (hasCameraLine)
        paintCameraLine(painter, top + shotHeight + spacing + camera.ascent());
}

void ShotInfoView::paintShotLine(QPainter& painter, double baseline) const
{
    const QFont valueFont = shotFont(false);
    const QFont unitFont = shotFont(true);
    const QFontMetricsF value(valueFont);
    const QFontMetricsF unit(unitFont);
    const std::vector<StyledText>& items = m_shotItems;
    const double bar = controls::points(kBarPadding * 2 + kBarWidth);
    // Requires at least one item, which paintEvent() checks: size() is unsigned, so an empty list
    // would wrap around. Each bar takes 9 + 1 + 9 = 19 pt, so four items add three bars, or 57 pt.
    double total = bar * double(items.size() - 1);
    for (const StyledText& item : items)
        total += runsWidth(item, value, unit);
    const QColor primary = controls::labelColor().resolve(this);
    const QColor secondary = controls::secondaryLabelColor().resolve(this);
    // Children are centred on the line's box; the bar's middle sits at the text's middle.
    const double middle = baseline - value.ascent() + value.height() / 2;
    double x = (width() - total) / 2;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            // The capsule starts one padding into the 19 pt gap; x then moves past the whole gap,
            // padding on both sides included.
            const QRectF capsule(x + controls::points(kBarPadding), middle - controls::points(kBarHeight) / 2,
                                 controls::points(kBarWidth), controls::points(kBarHeight));
            QPainterPath path;
            path.addRoundedRect(capsule, capsule.width() / 2, capsule.width() / 2);
            painter.fillPath(path, controls::withOpacity(primary, kBarOpacity));
            x += bar;
        }
        // Value and unit runs share one baseline and differ in weight and colour, so font and pen
        // are set again for each run.
        for (const TextRun& run : items[i]) {
            painter.setFont(run.unit ? unitFont : valueFont);
            painter.setPen(run.unit ? secondary : primary);
            painter.drawText(QPointF(x, baseline), run.text);
            x += (run.unit ? unit : value).horizontalAdvance(run.text);
        }
    }
}

void ShotInfoView::paintCameraLine(QPainter& painter, double baseline) const
{
    const QFont font = cameraFont();
    const QFontMetricsF metrics(font);
    // A copy, so that shortening the name affects this paint alone and m_cameraLine keeps the full
    // text.
    std::vector<CameraPiece> pieces = m_cameraLine;
    const double spacing = controls::points(kCameraSpacing);
    const double symbol = controls::points(kSymbolPoints + 2);
    const auto pieceWidth = [&](const CameraPiece& piece) {
        return piece.kind == CameraPiece::Kind::cameraSymbol ? symbol : metrics.horizontalAdvance(piece.text);
    };
    // Like the shot line, this relies on paintEvent() passing over an empty list.
    double total = spacing * double(pieces.size() - 1);
    for (const CameraPiece& piece : pieces)
        total += pieceWidth(piece);
    // One line in the 360 pt column: a long camera name gives way, the date stays whole.
    const double overflow = total - controls::points(kWidth);
    // The piece after the symbol is the one that gives way. At one pixel per point, a total of 400
    // overflows 360 by 40, so a 200 wide name gets 160 of room.
    if (overflow > 0 && pieces.size() > 1 && pieces[0].kind == CameraPiece::Kind::cameraSymbol) {
        // Clamped at zero for a name narrower than the overflow.
        const double room = std::max(0.0, metrics.horizontalAdvance(pieces[1].text) - overflow);
        const double before = metrics.horizontalAdvance(pieces[1].text);
        pieces[1].text = metrics.elidedText(pieces[1].text, Qt::ElideRight, room);
        // Elided text can come out narrower than its room, so the total shrinks by the measured
        // difference. If the 200 wide name becomes 156, the total is 356, not 360, and the line
        // stays centred.
        total -= before - metrics.horizontalAdvance(pieces[1].text);
    }
    painter.setFont(font);
    const QColor secondary = controls::secondaryLabelColor().resolve(this);
    painter.setPen(secondary);
    const double middle = baseline - metrics.ascent() + metrics.height() / 2;
    double x = (width() - total) / 2;
    for (const CameraPiece& piece : pieces) {
        if (piece.kind == CameraPiece::Kind::cameraSymbol)
            controls::paintSymbol(painter, QStringLiteral("camera"), QRectF(x, middle - symbol / 2, symbol, symbol),
                                  secondary);
        else
            painter.drawText(QPointF(x, baseline), piece.text);
        // The spacing added after the last piece is not in the total and has no effect, as nothing
        // is drawn after it.
        x += pieceWidth(piece) + spacing;
    }
}

} // namespace editor_views

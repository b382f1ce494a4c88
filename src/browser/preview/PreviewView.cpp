/*
 * Turns the model's state into a dimmed, full-window overlay and turns keys and clicks into model
 * steps or calls to the close and open callbacks. The model's shownChanged signal leads to
 * onShownChanged, which starts a cross-fade and updates the spinner; painting then reads the model
 * and three animated values for presence, entry scale and picture fade. Hit testing and painting
 * share the same rectangle functions, so a control is clicked where it is drawn. The view starts
 * hidden: fadeIn shows it and takes the focus, and fadeOut refuses further input before it
 * animates and reports back.
 */
#include "browser/preview/PreviewView.h"

#include "browser/preview/PreviewModel.h"
#include "controls/AppearanceColors.h"
#include "controls/FocusRing.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/StatusViews.h"
#include "controls/Symbols.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace browser {
namespace {

using controls::points;

constexpr double kBackdropOpacity = 0.9;
// The margins around the photo leave room for the controls. A chevron ends 18 + 36 = 54 points
// from its edge, inside the 72 at the side, and the close button ends 14 + 28 = 42 points down,
// inside the 44 at the top. Change one of these values only with the others in view.
constexpr double kSidePadding = 72;
constexpr double kTopPadding = 44;
constexpr double kBottomPadding = 64;
constexpr double kChevronInset = 18;
constexpr double kChevronSide = 36;
constexpr double kDisabledOpacity = 0.25;
constexpr double kBarPadding = 14;
constexpr double kCloseSide = 28;
constexpr double kInfoBottomPadding = 22;
constexpr double kInfoSpacing = 8;
constexpr double kInfoLineHeight = 16;

QFont textFont(QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(int(points(12)));
    font.setWeight(weight);
    return font;
}

QColor white(double opacity) { return controls::withOpacity(Qt::white, opacity); }

// Shift and the keypad flag do not count, so keypad Enter, which arrives with Qt::KeypadModifier,
// still opens the photo.
bool hasCommandModifier(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

} // namespace

// Ownership runs downwards: the window owns the view, and the view owns the model and the spinner.
// Each animated value repaints the view when it changes. Presence starts at 0, while entry scale
// and picture fade start at 1, their resting value.
PreviewView::PreviewView(PreviewModel* model, QWidget& window)
    : QWidget(&window)
    , m_model(model)
    , m_presence(0, [this] { update(); })
    , m_entry(1, [this] { update(); })
    , m_pictureFade(1, [this] { update(); })
{
    Q_ASSERT_X(model, "PreviewView", "a view needs its model");
    m_model->setParent(this);
    setObjectName(QStringLiteral("quickPreview"));
    setFocusPolicy(Qt::StrongFocus);
    // It covers the window: that it is on top says where the keys go.
    setProperty(controls::kOwnFocusLookProperty, true);
    setMouseTracking(true);
    // The preview is dark in either appearance: children (the spinner) resolve their colours so.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    controls::holdAppearance(*this, controls::Appearance::dark);
    m_spinner = new controls::FlatSpinner(16, this);
    // Taken before onShownChanged runs below, so an image the model already holds is not seen as
    // new and does not fade in.
    m_picture = m_model->image();
    connect(m_model, &PreviewModel::shownChanged, this, &PreviewView::onShownChanged);
    // A child widget is not resized with its parent unless a layout does it, so the view watches
    // the window's resize events in eventFilter.
    window.installEventFilter(this);
    setGeometry(window.rect());
    // Hidden explicitly, because Qt otherwise shows a child together with its parent window.
    hide();
    onShownChanged();
}

PreviewView::~PreviewView() = default;

QString PreviewView::failureText() { return tr("Couldn't preview this photo"); }

// The view is shown before it asks for the focus, since a hidden widget cannot hold it. With
// reduced motion the entry scale stays at its initial 1, so the picture fades in without growing.
void PreviewView::fadeIn()
{
    setGeometry(parentWidget()->rect());
    show();
    m_modal.begin();
    setFocus(Qt::OtherFocusReason);
    m_presence.animateTo(1, controls::Motion::curve(controls::standardEaseOut, kFadeInSeconds));
    if (!controls::reduceMotion()) {
        m_entry.set(kEntryScale);
        m_entry.animateTo(1, controls::Motion::curve(controls::easeOutTiming, kEntrySeconds));
    }
}

void PreviewView::fadeOut(double seconds, std::function<void()> done)
{
    // A second call is dropped together with its `done`; the one from the first call still runs
    // and ends the view.
    if (m_closing)
        return;
    m_closing = true;
    // Clicks made during the fade go to the window beneath, as if the overlay were already gone.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_modal.end();
    clearFocus();
    // With no time to fade, or nothing visible to fade, `done` runs inside this call instead of
    // from an animation step.
    if (seconds <= 0 || (m_presence.value() == 0 && !m_presence.isMoving())) {
        m_presence.set(0);
        done();
        return;
    }
    // This replaces the callback set in the constructor, so it has to ask for the repaint itself.
    // `done` waits for the step at which the value has stopped moving.
    m_presence.setOnChange([this, done = std::move(done)] {
        update();
        if (!m_presence.isMoving())
            done();
    });
    m_presence.animateTo(0, controls::Motion::curve(controls::standardEaseIn, seconds));
}

void PreviewView::onShownChanged()
{
    const QImage& image = m_model->image();
    // The signal can arrive with the picture unchanged, for instance when only the failure state
    // differs. Equal cache keys mean the same image data, so no fade starts then. A change in the
    // middle of a fade starts again from 0, with the picture that was coming in as the previous
    // one.
    if (image.cacheKey() != m_picture.cacheKey()) {
        m_previousPicture = m_picture;
        m_picture = image;
        m_pictureFade.set(0);
        m_pictureFade.animateTo(1, controls::Motion::curve(controls::standardEaseOut, kPictureFadeSeconds));
    }
    m_spinner->setVisible(showsSpinner());
    placeSpinner();
    update();
}

void PreviewView::placeSpinner()
{
    // Depends on the view's current size, so it must run after each change of geometry. The
    // subtraction turns the area's centre into the spinner's top left corner.
    const QRectF area = photoArea();
    m_spinner->move((area.center() - QPointF(m_spinner->width() / 2.0, m_spinner->height() / 2.0)).toPoint());
}

// ---- Geometry ---------------------------------------------------------------------------------

QRectF PreviewView::photoArea() const
{
    // At one pixel per point, a 1000 × 700 view leaves 1000 - 144 = 856 by 700 - 108 = 592 for the
    // photo, centred at (500, 340): above the middle of the window, because the bottom padding is
    // the larger one.
    return QRectF(rect()).adjusted(points(kSidePadding), points(kTopPadding), -points(kSidePadding),
                                   -points(kBottomPadding));
}

QRectF PreviewView::pictureRect() const
{
    // An empty rectangle contains no point, so while there is no picture a click in the photo area
    // counts as backdrop and closes.
    if (m_picture.isNull())
        return {};
    const QRectF area = photoArea();
    QSizeF size = m_picture.size();
    // Fits by the tighter side and enlarges small pictures too: 3000 × 2000 in an area of 856 ×
    // 592 becomes about 856 × 571. A small placeholder therefore fills the same rectangle as a
    // larger rendering of the same proportions.
    size.scale(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QRectF PreviewView::previousButtonRect() const
{
    // Centred on the whole window's height, not on the photo area, whose centre lies higher.
    const double side = points(kChevronSide);
    return QRectF(points(kChevronInset), height() / 2.0 - side / 2, side, side);
}

QRectF PreviewView::nextButtonRect() const
{
    const double side = points(kChevronSide);
    return QRectF(width() - points(kChevronInset) - side, height() / 2.0 - side / 2, side, side);
}

QRectF PreviewView::closeButtonRect() const
{
    return QRectF(points(kBarPadding), points(kBarPadding), points(kCloseSide), points(kCloseSide));
}

bool PreviewView::showsChevrons() const { return m_model->photos().size() >= 2; }
bool PreviewView::canStepBack() const { return m_model->index() >= 1; }
// The size is cast before 1 is subtracted, so an empty list gives a limit of -1 and no step
// forward.
bool PreviewView::canStepForward() const { return m_model->index() < int(m_model->photos().size()) - 1; }
// Spinner and failure text exclude each other, and both need the image to be missing: if a
// rendering fails while a placeholder is there, the placeholder simply stays.
bool PreviewView::showsSpinner() const { return m_model->image().isNull() && !m_model->hasFailed(); }
bool PreviewView::showsFailure() const { return m_model->image().isNull() && m_model->hasFailed(); }

QString PreviewView::counterText() const
{
    if (!showsChevrons())
        return {};
    return tr("%1 of %2").arg(m_model->index() + 1).arg(m_model->photos().size());
}

bool PreviewView::showsEditBadge() const
{
    // Edits are keyed by the photo's URL, and having an entry is enough for the badge; its
    // contents are not looked at.
    const core::Photo* photo = m_model->shownPhoto();
    return photo && m_model->edits().contains(photo->url);
}

// ---- Input ------------------------------------------------------------------------------------

bool PreviewView::eventFilter(QObject* watched, QEvent* event)
{
    // The geometry goes first, since the spinner's place is computed from it. The event is not
    // consumed, so the window still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeSpinner();
    }
    return QWidget::eventFilter(watched, event);
}

bool PreviewView::event(QEvent* event)
{
    // The window's plain-key shortcuts must not take the preview's own keys.
    if (event->type() == QEvent::ShortcutOverride && handlesKey(*static_cast<QKeyEvent*>(event))) {
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press, which
        // then reaches keyPressEvent.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (closeButtonRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), tr("Close (Space)"), this);
        else
            QToolTip::hideText();
        // Handled even away from the button, so that no other tooltip handling follows.
        return true;
    }
    return QWidget::event(event);
}

// Asked both for shortcut overrides and for key presses, so the two agree on which keys belong to
// the preview. A key added here also needs its own case in keyPressEvent, where the default steps
// back.
bool PreviewView::handlesKey(const QKeyEvent& event) const
{
    if (m_closing || hasCommandModifier(event.modifiers()))
        return false;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: return true;
    default: return false;
    }
}

void PreviewView::keyPressEvent(QKeyEvent* event)
{
    if (!handlesKey(*event)) {
        // An ignored key event goes on to the parent widget, which is how key combinations with
        // Ctrl, Alt or Meta reach the window.
        event->ignore();
        return;
    }
    event->accept();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: requestOpen(); break;
    case Qt::Key_Space:
    case Qt::Key_Escape: requestClose(); break;
    case Qt::Key_Right:
    case Qt::Key_Down: m_model->step(1); break;
    // Left and Up are what remains of the keys that handlesKey lets through.
    default: m_model->step(-1); break;
    }
}

void PreviewView::mousePressEvent(QMouseEvent* event)
{
    // Accepted whatever the button, so no press travels on to the window under the overlay.
    event->accept();
    if (event->button() != Qt::LeftButton || m_closing)
        return;
    const QPointF point = event->position();
    if (closeButtonRect().contains(point)) {
        requestClose();
        return;
    }
    // The controls are tested before the backdrop. A chevron that cannot step still swallows its
    // click, because closing on a near miss at the last photo would surprise; with a single photo
    // there are no chevrons and the same spot closes.
    if (showsChevrons() && previousButtonRect().contains(point)) {
        if (canStepBack())
            m_model->step(-1);
        return;
    }
    if (showsChevrons() && nextButtonRect().contains(point)) {
        if (canStepForward())
            m_model->step(1);
        return;
    }
    // The photo takes its clicks (a double click opens it); the rest is backdrop.
    if (!pictureRect().contains(point))
        requestClose();
}

void PreviewView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt has already sent the first click through mousePressEvent, which does nothing on the
    // photo, so the preview is still open when the double click arrives.
    event->accept();
    if (event->button() == Qt::LeftButton && !m_closing && pictureRect().contains(event->position()))
        requestOpen();
}

void PreviewView::requestClose() { m_close(); }

void PreviewView::requestOpen()
{
    if (const core::Photo* photo = m_model->shownPhoto())
        m_open(core::Photo(*photo)); // a copy: opening closes the preview and its model
}

// ---- Painting ---------------------------------------------------------------------------------

// The preview looks the same with the keys or without: QWidget's default would draw it again,
// and through its translucent backdrop the whole window, whenever they reach or leave it.
void PreviewView::focusInEvent(QFocusEvent* event) { event->accept(); }

void PreviewView::focusOutEvent(QFocusEvent* event) { event->accept(); }

void PreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // The presence is the base opacity of everything below. QPainter::setOpacity replaces the
    // value instead of multiplying it, so the helpers read the current opacity first and multiply
    // their own into it.
    painter.setOpacity(m_presence.value());
    painter.fillRect(rect(), controls::withOpacity(Qt::black, kBackdropOpacity));
    paintPicture(painter);
    if (showsChevrons())
        paintChevrons(painter);
    paintBar(painter);
}

void PreviewView::paintPicture(QPainter& painter)
{
    if (showsFailure()) {
        painter.setFont(textFont(QFont::Normal));
        painter.setPen(controls::secondaryLabelColor().resolve(controls::Appearance::dark));
        painter.drawText(photoArea(), Qt::AlignCenter, failureText());
        return;
    }
    const QRectF target = pictureRect();
    if (target.isEmpty())
        return;
    painter.save();
    const double scale = m_entry.value();
    const QPointF centre = photoArea().center();
    // Scales about the centre of the photo area: that point moves to the origin, the scale
    // applies, and it moves back. Without the pair of translations the picture would grow out of
    // the window's top left corner.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    const double opacity = painter.opacity();
    const double fade = m_pictureFade.value();
    // With the presence at 1 and the fade at 0.25, the previous picture is drawn at 0.75 and the
    // new one over it at 0.25. Each is fitted by its own proportions, so a portrait can give way
    // to a landscape without distortion.
    if (fade < 1 && !m_previousPicture.isNull()) {
        QSizeF size = m_previousPicture.size();
        size.scale(photoArea().size(), Qt::KeepAspectRatio);
        const QRectF previous(centre - QPointF(size.width() / 2, size.height() / 2), size);
        painter.setOpacity(opacity * (1 - fade));
        painter.drawImage(previous, m_previousPicture);
    }
    painter.setOpacity(opacity * fade);
    painter.drawImage(target, m_picture);
    painter.restore();
}

void PreviewView::paintRoundButton(QPainter& painter, const QRectF& rect, const QString& symbol,
                                   double glyphPoints, double fillOpacity, double opacity)
{
    painter.save();
    // Multiplied into the fade: a disabled chevron at 0.25 in a half-faded preview is drawn at
    // 0.125.
    painter.setOpacity(painter.opacity() * opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(fillOpacity));
    painter.drawEllipse(rect);
    const double glyph = points(glyphPoints);
    const QRectF glyphRect(rect.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph));
    controls::paintSymbol(painter, symbol, glyphRect, Qt::white);
    painter.restore();
}

void PreviewView::paintChevrons(QPainter& painter)
{
    // The glyphs stand for 16 pt semibold symbols: about 14 pt of ink.
    paintRoundButton(painter, previousButtonRect(), QStringLiteral("chevron.left"), 14, 0.1,
                     canStepBack() ? 1 : kDisabledOpacity);
    paintRoundButton(painter, nextButtonRect(), QStringLiteral("chevron.right"), 14, 0.1,
                     canStepForward() ? 1 : kDisabledOpacity);
}

// Lays out name, badge and counter as one centred group, in which the name alone gives way when
// space is short. In a 1000 pixel view at one pixel per point, with a badge of 10 and a counter of
// 40, the other parts take 8 + 10 + 8 + 40 = 66. A name 200 wide then starts at (1000 - 200 - 66)
// / 2 = 367, and the counter ends at 633, as far from the right edge.
void PreviewView::paintBar(QPainter& painter)
{
    paintRoundButton(painter, closeButtonRect(), QStringLiteral("xmark"), 10, 0.12, 1);
    const core::Photo* photo = m_model->shownPhoto();
    if (!photo)
        return;
    // Outside text: drawn as plain text, never interpreted.
    const QFont nameFont = textFont(QFont::Medium);
    const QFont counterFont = textFont(QFont::Normal);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF counterMetrics(counterFont);
    const QString counter = counterText();
    const double badge = showsEditBadge() ? points(10) : 0;
    // Digits keep their place as the counter moves: its width is that of all zeros.
    QString widest = counter;
    // "9 of 12" is measured as "0 of 00". The larger of both widths is used below, in case some
    // digit is wider than the zero.
    for (QChar& c : widest)
        if (c.isDigit())
            c = QLatin1Char('0');
    const double counterWidth = counter.isEmpty() ? 0 : std::max(counterMetrics.horizontalAdvance(widest),
                                                                 counterMetrics.horizontalAdvance(counter));
    const double spacing = points(kInfoSpacing);
    const double others = (badge > 0 ? spacing + badge : 0) + (counterWidth > 0 ? spacing + counterWidth : 0);
    const double available = width() - 2 * points(kBarPadding) - others;
    // In a very narrow window the remaining width can be negative, so it is held at 0.
    const QString name =
        nameMetrics.elidedText(QString::fromStdString(photo->name), Qt::ElideMiddle, std::max(0.0, available));
    const double nameWidth = nameMetrics.horizontalAdvance(name);
    const double lineHeight = points(kInfoLineHeight);
    const double top = height() - points(kBarPadding) - points(kInfoBottomPadding) - lineHeight;
    double x = (width() - nameWidth - others) / 2;

    painter.setFont(nameFont);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(x, top, nameWidth + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
    x += nameWidth;
    if (badge > 0) {
        x += spacing;
        controls::paintSymbol(painter, QStringLiteral("slider.horizontal.3"),
                              QRectF(x, top + (lineHeight - badge) / 2, badge, badge), white(0.6));
        x += badge;
    }
    if (counterWidth > 0) {
        x += spacing;
        painter.setFont(counterFont);
        painter.setPen(white(0.55));
        painter.drawText(QRectF(x, top, counterWidth, lineHeight), Qt::AlignCenter, counter);
    }
}

} // namespace browser

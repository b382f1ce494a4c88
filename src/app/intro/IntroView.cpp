/*
 * Paints each frame of the intro afresh from the elapsed time, the fade's progress and the
 * widget's size. A paint derives zoom and opacity from the clock, renders the landscape into an
 * image, draws that at the current opacity, then puts title and greeting straight onto the widget
 * under the same zoom. The clock is held by reference: once its owner sets the fade start, the
 * next paint begins to fade without being told. Repaints are asked for from outside.
 */
#include "app/intro/IntroView.h"

#include "app/intro/IntroScene.h"
#include "controls/EaseCurve.h"
#include "controls/FocusRing.h"
#include "controls/PaintedOffThread.h"
#include "controls/Palette.h"
#include "core/AppInfo.h"
#include "platform/Clock.h"
#include "profile/Avatar.h"
#include "profile/Greeting.h"
#include "profile/IconCatalogue.h"
#include "profile/Profile.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace app {

namespace {

/// The overlay's fade: a quick start, a long soft end.
constexpr controls::EaseCurve kFadeCurve{0.4, 0.0, 0.2, 1.0};

// Qt refuses pixel sizes of zero or less, so the size is held at 1 or more.
QFont introFont(const QFont& base, double pixels, QFont::Weight weight, double spacing)
{
    QFont font = base;
    font.setPixelSize(std::max(1, qRound(pixels)));
    font.setWeight(weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

} // namespace

IntroView::IntroView(const LaunchIntro::Clock& clock, bool reduceMotion, std::function<void()> skip, QWidget* parent)
    : QWidget(parent), m_clock(clock), m_reduceMotion(reduceMotion), m_skip(std::move(skip))
{
    setFocusPolicy(Qt::StrongFocus);
    // It covers the window: that it is on top says where the keys go.
    setProperty(controls::kOwnFocusLookProperty, true);
}

// Time keeps running during the fade, so a text still rising when the intro is skipped goes on
// rising as it fades. The fixed 10 lies past the ends of both text ramps, 5.35 s for the title and
// 5.9 s for the greeting.
double IntroView::introTime() const
{
    return m_reduceMotion ? 10.0 : platform::processClock().now() - m_clock.start;
}

double IntroView::fadeProgress() const
{
    if (!m_clock.fadeStart)
        return 0;
    return platform::progressOf(*m_clock.fadeStart, LaunchIntro::kFadeSeconds, platform::processClock().now());
}

double IntroView::zoom() const
{
    if (m_reduceMotion)
        return 1;
    const double rest = 1 - fadeProgress();
    // Eases out cubically: half way through the fade rest is 0.5 and the zoom is already 1 + 0.02
    // * 0.875 = 1.0175, on its way to 1.02.
    return 1 + 0.02 * (1 - rest * rest * rest);
}

double IntroView::opacity() const { return 1 - kFadeCurve.progress(fadeProgress()); }

void IntroView::paintEvent(QPaintEvent*)
{
    const double t = introTime();
    const double zoom = this->zoom();
    const QSize size = this->size();
    // Scales about the widget's centre. Both painters use it, so the text stays in register with
    // the landscape behind it.
    const auto zoomed = [size, zoom](QPainter& painter) {
        const QPointF centre(size.width() / 2.0, size.height() / 2.0);
        painter.translate(centre);
        painter.scale(zoom, zoom);
        painter.translate(-centre);
    };
    // The landscape is the costly part and reads nothing of the application's: painted off
    // this thread, in one piece. It fades as one picture.
    const QImage landscape = controls::paintedOffThread(size, devicePixelRatioF(), [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        zoomed(painter);
        intro::Scene(t, size).draw(painter);
    });
    QPainter painter(this);
    painter.setOpacity(opacity());
    painter.drawImage(QPointF(0, 0), landscape);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Applied only after the landscape is drawn: the image already contains the zoom and would be
    // scaled twice.
    zoomed(painter);
    paintTitle(painter, t);
    paintGreeting(painter, t);
}

void IntroView::paintTitle(QPainter& painter, double t) const
{
    const double w = width();
    const double h = height();
    const double mark = intro::Scene::markSize(h);
    const double shown = intro::easeOut((t - 4.65) / 0.7);
    if (shown <= 0)
        return;
    const intro::Rgb ink = intro::Scene::palette()[6];
    // Spacing closes from 9 pixels to 1 as the title appears, so its width changes and has to be
    // measured anew for each frame to stay centred.
    const QFont titleFont = introFont(font(), std::max(0.2 * mark, 20.0), QFont::DemiBold, 1 + 8 * (1 - shown));
    const QString title = QStringLiteral("Vellomarine");
    const QFontMetricsF metrics(titleFont);
    const QSizeF size(metrics.horizontalAdvance(title), metrics.height());
    const QPointF centre(0.5 * w, 0.4 * h + 0.5 * mark + 0.28 * mark + 8 * (1 - shown));
    const QRectF titleRect(centre - QPointF(size.width() / 2, size.height() / 2), size);
    // setOpacity replaces the painter's value rather than multiplying it, so the overlay's own
    // fade has to be included again.
    painter.setOpacity(opacity() * shown);
    painter.setFont(titleFont);
    painter.setPen(ink.color());
    painter.drawText(titleRect, Qt::AlignCenter | Qt::TextSingleLine, title);
    if (!core::AppInfo::shared().isBeta)
        return;
    const QFont badgeFont = introFont(font(), std::max(0.055 * mark, 9.0), QFont::Bold, 1.2);
    const QFontMetricsF badgeMetrics(badgeFont);
    const QString badge = QStringLiteral("BETA");
    // Hung from the title's right edge and left out of the centring, so the badge does not shift
    // the title.
    const QRectF badgeRect(titleRect.right() + 0.04 * mark, titleRect.top() + 0.03 * mark,
                           badgeMetrics.horizontalAdvance(badge), badgeMetrics.height());
    painter.setFont(badgeFont);
    painter.setPen(ink.color(0.7));
    painter.drawText(badgeRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, badge);
}

void IntroView::paintGreeting(QPainter& painter, double t) const
{
    // Read afresh at every paint: a name typed while the intro plays still shows.
    const profile::Profile& owner = profile::Profile::shared();
    const QString name = owner.trimmedName();
    const double shown = intro::easeOut((t - 5.2) / 0.7);
    if (name.isEmpty() || shown <= 0)
        return;
    const double mark = intro::Scene::markSize(height());
    const double avatarSide = std::max(0.13 * mark, 20.0);
    const double gap = std::max(0.05 * mark, 7.0);
    const QFont lineFont = introFont(font(), std::max(0.075 * mark, 13.0), QFont::Medium, 0);
    const QString line = profile::greeting(name, platform::wallDateTime());
    const QFontMetricsF metrics(lineFont);
    const double textWidth = metrics.horizontalAdvance(line);
    // Avatar, gap and text are centred as one row: with a mark of 200 and text 150 wide that is 26
    // + 10 + 150 = 186, so the row starts 93 left of the middle.
    const double rowWidth = avatarSide + gap + textWidth;
    const double rowHeight = std::max(avatarSide, metrics.height());
    const QPointF centre(0.5 * width(), 0.4 * height() + 0.5 * mark + 0.55 * mark + 6 * (1 - shown));
    const double left = centre.x() - rowWidth / 2;
    const double top = centre.y() - rowHeight / 2;

    painter.setOpacity(opacity() * shown * 0.88);
    const QString icon = profile::shownIcon(owner.icon(), [&](const QString& symbol) { return owner.knowsSymbol(symbol); });
    profile::paintAvatar(painter, QRectF(left, centre.y() - avatarSide / 2, avatarSide, avatarSide), icon,
                         controls::appearanceOf(this));
    painter.setFont(lineFont);
    painter.setPen(intro::Scene::palette()[6].color());
    painter.drawText(QRectF(left + avatarSide + gap, top, textWidth + 1, rowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
}

void IntroView::mousePressEvent(QMouseEvent* event)
{
    // Accepted so that the press does not travel on to the parent, even during the fade, when the
    // callback's finish() has nothing left to do.
    event->accept();
    if (m_skip)
        m_skip();
}

} // namespace app

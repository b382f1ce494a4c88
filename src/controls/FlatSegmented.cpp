/*
 * Draws a row of equally wide choices as child buttons over a painted well and highlight. A click
 * goes through choose() and a call from code through setSelection(); both store the value, aim the
 * highlight, recolour the titles and emit, in that order. The selected index is not stored but
 * looked up from the value when needed. segmentRect() places the buttons and gives the highlight
 * its target, so a resize has to refresh both.
 */
#include "controls/FlatSegmented.h"

#include "controls/FocusRing.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/TouchButton.h"

#include <QEvent>
#include <QPainter>

namespace controls {
namespace {

constexpr double kWellPaddingPoints = 2;
constexpr double kSpacingPoints = 2;
constexpr double kSegmentPaddingPoints = 10;

/// A segment's label: 11 pt medium. Its ring goes round the segment's frame, where the highlight
/// lies, with the segment's padding between it and the title.
class SegmentButton : public TouchButton {
public:
    using TouchButton::TouchButton;

protected:
    QPainterPath ringAround(const QRectF&) const override
    {
        // Half of the ring's 2-point pen, so that the stroke's outer edge meets the segment's
        // bounds instead of being cut off; the radius matches the highlight's.
        const double inset = points(1);
        return roundedOutline(QRectF(rect()).adjusted(inset, inset, -inset, -inset), points(5));
    }

    QFont labelFont() const override
    {
        // Needs `this->`: the new variable already hides the function of the same name in its own
        // initialiser.
        QFont font = this->font();
        font.setPixelSize(int(points(11)));
        font.setWeight(QFont::Medium);
        return font;
    }
};

} // namespace

FlatSegmented::FlatSegmented(std::vector<Option> options, double heightPoints, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_height(points(heightPoints)),
      m_highlightX(0, [this] { update(); }), m_highlightWidth(0, [this] { update(); })
{
    for (std::size_t i = 0; i < m_options.size(); ++i) {
        auto* segment = new SegmentButton(m_options[i].title, m_options[i].symbol, this);
        connect(segment, &QAbstractButton::clicked, this, [this, i] { choose(int(i)); });
        m_segments.push_back(segment);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateTitles();
}

// The first match wins when options share a value; choose() then ignores the later ones while that
// value is selected.
int FlatSegmented::selectedIndex() const
{
    for (std::size_t i = 0; i < m_options.size(); ++i) {
        if (m_options[i].value == m_selection)
            return int(i);
    }
    return -1;
}

QSize FlatSegmented::sizeHint() const
{
    double widest = 0;
    for (auto* segment : m_segments)
        widest = std::max(widest, double(segment->sizeHint().width()) + 2 * points(kSegmentPaddingPoints));
    const double count = double(m_segments.size());
    const double width = count * widest + std::max(count - 1, 0.0) * points(kSpacingPoints) +
                         2 * points(kWellPaddingPoints);
    return QSizeF(width, m_height + 2 * points(kWellPaddingPoints)).toSize();
}

// Widths stay fractional and are rounded only for the buttons. At one pixel a point, a width of
// 200 and three segments: 200 - 4 - 4 leaves 192, so each is 64 wide and the second starts at 2 +
// 66 = 68.
QRectF FlatSegmented::segmentRect(int index) const
{
    const double count = double(m_segments.size());
    const double inner = width() - 2 * points(kWellPaddingPoints) - std::max(count - 1, 0.0) * points(kSpacingPoints);
    const double segmentWidth = count > 0 ? inner / count : 0;
    const double x = points(kWellPaddingPoints) + index * (segmentWidth + points(kSpacingPoints));
    return {x, (height() - m_height) / 2, segmentWidth, m_height};
}

QRectF FlatSegmented::highlightRect() const
{
    if (!m_hasHighlight)
        return {};
    return {m_highlightX.value(), (height() - m_height) / 2, m_highlightWidth.value(), m_height};
}

void FlatSegmented::setSelection(const QVariant& value)
{
    if (value == m_selection)
        return;
    m_selection = value;
    moveHighlight(false);
    updateTitles();
    Q_EMIT selectionChanged(m_selection);
}

void FlatSegmented::choose(int index)
{
    if (index < 0 || index >= int(m_options.size()) || m_options[index].value == m_selection)
        return;
    // Stored before the two calls below, which look the index up from it; the signal comes last,
    // so that receivers find the widget's state already changed.
    m_selection = m_options[index].value;
    moveHighlight(!reduceMotion());
    updateTitles();
    Q_EMIT selectionChanged(m_selection);
}

void FlatSegmented::moveHighlight(bool animated)
{
    const int index = selectedIndex();
    if (index < 0) {
        m_hasHighlight = false;
        update();
        return;
    }
    const QRectF target = segmentRect(index);
    // Without a previous highlight it shows up in place.
    const Motion motion = animated && m_hasHighlight ? Motion::curve(easeOut.curve, easeOut.durationSeconds)
                                                     : Motion::immediate();
    // Set only after the motion is chosen, which depends on whether a highlight showed before.
    m_hasHighlight = true;
    m_highlightX.animateTo(target.x(), motion);
    m_highlightWidth.animateTo(target.width(), motion);
    update();
}

void FlatSegmented::updateTitles()
{
    const int selected = selectedIndex();
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const auto& colour = int(i) == selected ? labelColor() : secondaryLabelColor();
        m_segments[i]->setLabelColor(&colour);
    }
}

void FlatSegmented::layoutSegments()
{
    for (std::size_t i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setGeometry(segmentRect(int(i)).toRect());
    // The highlight's stored x and width belong to the old layout, so they are aimed at the new
    // one without a slide.
    moveHighlight(false);
}

void FlatSegmented::resizeEvent(QResizeEvent*)
{
    layoutSegments();
}

void FlatSegmented::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Child buttons paint after their parent, so the titles land over the well and the highlight.
    const QColor label = labelColor().resolve(this);
    painter.setBrush(withOpacity(label, 0.065));
    painter.drawRoundedRect(QRectF(rect()), points(7), points(7));
    if (!m_hasHighlight)
        return;
    painter.setBrush(withOpacity(label, 0.12));
    painter.drawRoundedRect(highlightRect(), points(5), points(5));
}

} // namespace controls

/*
 * Provides pressable rows, a row with a tick, and a group that slides one highlight behind its
 * rows. A press only runs the row's action; the selection changes when the owner calls
 * `setSelected`, which updates the subclass first and then signals the group. The group works out
 * the chosen row afresh from the rows' own state and moves its highlight there. It paints the
 * highlight itself, so the rows, being its children, draw on top.
 */
#include "controls/ChoiceRows.h"

#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/Symbols.h"
#include "platform/MainQueue.h"

#include <QAccessibleActionInterface>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace controls {
namespace {

constexpr double kMinimumHeightPoints = 28;
constexpr double kPaddingPoints = 8;
constexpr double kCornerPoints = 6;
const Motion kPressMotion = Motion::spring(0.3, 0.68);

QFont titleFont(const QWidget& widget)
{
    QFont font = widget.font();
    font.setPixelSize(int(points(13)));
    return font;
}

} // namespace

// `action` is called without a check on every press, so it must not be empty.
ChoiceRow::ChoiceRow(std::function<void()> action, QWidget* parent)
    : QWidget(parent), m_action(std::move(action)), m_scale(1, [this] { update(); })
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QSize ChoiceRow::sizeHint() const
{
    const QSizeF content = contentSize();
    return QSizeF(content.width() + 2 * points(kPaddingPoints), std::max(content.height(), points(kMinimumHeightPoints)))
        .toSize();
}

// A minimum width of zero lets a layout make the row narrower than its content, while the height
// is always kept.
QSize ChoiceRow::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void ChoiceRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    // The new state is stored before anyone is told, because both `onSelectedChanged` and the
    // group's handler read it back through `isSelected`. Setting the same state again returns
    // above and signals nothing.
    m_selected = selected;
    onSelectedChanged();
    update();
    announceSelectionChange(this);
    Q_EMIT selectedChanged(selected);
}

void ChoiceRow::addAccessibleState(QAccessible::State& state) const
{
    state.selectable = true;
    state.selected = m_selected;
}

QStringList ChoiceRow::accessibleActionNames() const
{
    if (!isEnabled())
        return {};
    return {QAccessibleActionInterface::pressAction()};
}

// The name is ignored because press is the only action offered. It runs the same action as a mouse
// press, without the press animation.
void ChoiceRow::doAccessibleAction(const QString&)
{
    m_action();
}

void ChoiceRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressed)
        return;
    // The action runs on the press, not on the release, so letting go outside the row does not
    // cancel it. The release only springs the scale back.
    m_pressed = true;
    m_scale.animateTo(reduceMotion() ? 1 : 0.985, reduceMotion() ? Motion::immediate() : kPressMotion);
    m_action();
}

void ChoiceRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    m_scale.animateTo(1, reduceMotion() ? Motion::immediate() : kPressMotion);
}

void ChoiceRow::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void ChoiceRow::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void ChoiceRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF center = QRectF(rect()).center();
    painter.translate(center);
    painter.scale(m_scale.value(), m_scale.value());
    painter.translate(-center);
    // The wash is drawn before the content and under the same scaling, so it lies beneath the
    // title and shrinks with it.
    if (washOpacity() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(labelColor().resolve(this), washOpacity()));
        painter.drawRoundedRect(QRectF(rect()), points(kCornerPoints), points(kCornerPoints));
    }
    paintContent(painter, contentRect());
}

QRectF ChoiceRow::contentRect() const
{
    return QRectF(rect()).adjusted(points(kPaddingPoints), 0, -points(kPaddingPoints), 0);
}

TickChoice::TickChoice(const QString& title, std::function<void()> action, QWidget* parent)
    : ChoiceRow(std::move(action), parent), m_title(title), m_checkScale(reduceMotion() ? 1 : 0.4, [this] { update(); }),
      m_checkOpacity(0, [this] { update(); })
{
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(m_title);
}

void TickChoice::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    setAccessibleName(m_title);
    updateGeometry();
    update();
}

// Jumps the tick to the end of any running animation, for a selection that should appear already
// made.
void TickChoice::settle()
{
    m_checkScale.set(m_checkScale.target());
    m_checkOpacity.set(m_checkOpacity.target());
}

QSizeF TickChoice::contentSize() const
{
    const QFontMetricsF metrics(titleFont(*this));
    // The 12 points for the tick and the 8 point gap are counted whether or not the row is
    // selected, so ticking it never shifts the title.
    return {points(12) + points(8) + metrics.horizontalAdvance(m_title), metrics.height()};
}

void TickChoice::onSelectedChanged()
{
    const bool reduce = reduceMotion();
    const Motion motion = reduce ? Motion::immediate() : Motion::spring(0.3, 0.64);
    // With reduce-motion the scale stays at 1 and only the opacity switches, at once. Otherwise
    // the tick grows from 0.4 as it appears and shrinks back as it goes.
    m_checkScale.animateTo(isSelected() || reduce ? 1 : 0.4, motion);
    m_checkOpacity.animateTo(isSelected() ? 1 : 0, motion);
}

void TickChoice::paintContent(QPainter& painter, const QRectF& rect)
{
    const double opacity = std::clamp(m_checkOpacity.value(), 0.0, 1.0);
    if (opacity > 0) {
        const double side = points(10) * m_checkScale.value();
        // The tick is centred in its 12 point slot, so it grows about its middle: from 4 points
        // wide at scale 0.4 to 10 at full size.
        const QPointF center(rect.left() + points(6), rect.center().y());
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        paintSymbol(painter, QStringLiteral("checkmark"), QRectF(center - QPointF(side / 2, side / 2), QSizeF(side, side)),
                    accent().resolve(this));
        painter.restore();
    }
    painter.setFont(titleFont(*this));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect.adjusted(points(12) + points(8), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     m_title);
}

// A null `tint` means the label colour at 10 %. The colour is resolved at each paint through the
// pointer, so it must outlive the group.
ChoiceGroup::ChoiceGroup(const DynamicColor* tint, QWidget* parent)
    : QWidget(parent), m_tint(tint), m_layout(new QVBoxLayout(this)), m_top(0, [this] { update(); }),
      m_height(0, [this] { update(); })
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void ChoiceGroup::addRow(ChoiceRow* row)
{
    m_layout->addWidget(row);
    m_rows.push_back(row);
    connect(row, &ChoiceRow::selectedChanged, this, [this, row](bool selected) { rowSelectionChanged(row, selected); });
    // A row selected before it was added has already sent its signal, so it is recorded here by
    // hand.
    if (row->isSelected())
        m_lastSelected = row;
    moveHighlight(false);
}

QRectF ChoiceGroup::highlightRect() const
{
    // With no chosen row this is empty at once, even while `m_hasHighlight` still holds the old
    // place for a coming slide.
    if (!m_hasHighlight || !chosenRow())
        return {};
    return {0, m_top.value(), double(width()), m_height.value()};
}

ChoiceRow* ChoiceGroup::chosenRow() const
{
    // Two rows can be selected for a moment while an owner switches. The latest one wins: with A
    // still selected, selecting C gives C. If C is then cleared, the search falls back to A.
    if (m_lastSelected && m_lastSelected->isSelected())
        return m_lastSelected;
    const auto selected = std::find_if(m_rows.begin(), m_rows.end(), [](ChoiceRow* row) { return row->isSelected(); });
    return selected == m_rows.end() ? nullptr : *selected;
}

void ChoiceGroup::rowSelectionChanged(ChoiceRow* row, bool selected)
{
    if (selected)
        m_lastSelected = row;
    moveHighlight(true);
}

void ChoiceGroup::moveHighlight(bool animated)
{
    const ChoiceRow* chosen = chosenRow();
    if (!chosen) {
        // Owners often clear the old row before they select the new one: the highlight keeps its
        // place until the turn ends, so that a move down slides from there too.
        if (m_hasHighlight) {
            // The check runs after the current turn, by which time a new row may be chosen or the
            // group gone. Clearing the first row and selecting the third in one turn thus keeps
            // the flag, and the highlight slides down two rows.
            platform::mainQueue().async([self = QPointer<ChoiceGroup>(this)] {
                if (self && !self->chosenRow())
                    self->m_hasHighlight = false;
            });
        }
        update();
        return;
    }
    const QRect target = chosen->geometry();
    // A highlight that was not there before appears in place; animating it would make it grow out
    // of the group's top edge or slide from a stale position.
    const Motion motion = animated && m_hasHighlight && !reduceMotion() ? kPressMotion : Motion::immediate();
    m_hasHighlight = true;
    m_top.animateTo(target.top(), motion);
    m_height.animateTo(target.height(), motion);
    update();
}

void ChoiceGroup::resizeEvent(QResizeEvent*)
{
    // The layout has placed the rows before the group sees its own resize.
    moveHighlight(false);
}

void ChoiceGroup::paintEvent(QPaintEvent*)
{
    if (highlightRect().isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor fill = m_tint ? m_tint->resolve(this) : withOpacity(labelColor().resolve(this), 0.1);
    painter.setBrush(fill);
    painter.drawRoundedRect(highlightRect(), points(kCornerPoints), points(kCornerPoints));
}

} // namespace controls

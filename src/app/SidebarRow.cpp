/*
 * Draws a sidebar line, either an entry with glyph, title and count, or a section header with only
 * its title. The setters and the selection hook record what changed, and painting reads that state
 * afresh, so nothing drawn is cached. An entry built with the "heart" symbol gets a child widget
 * that draws the glyph: resizing places it, selection drives it, and painting leaves its spot
 * empty. Headers share the class but turn aside painting, size and accessibility before the
 * entry's own handling.
 */
#include "app/SidebarRow.h"

#include "controls/AnimatedIcons.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

namespace app {

namespace {

constexpr double kGlyphPoints = 18;
/// The drawn symbol inside its 18 pt frame.
constexpr double kSymbolPoints = 14;
constexpr double kSpacingPoints = 8;
/// The fixed near-black on the accent highlight, in both appearances.
const QColor kInk = QColor::fromRgbF(0.1, 0.1, 0.1);

QFont rowFont(double sizePoints, QFont::Weight weight = QFont::Normal)
{
    QFont f;
    f.setPixelSize(qRound(controls::points(sizePoints)));
    f.setWeight(weight);
    return f;
}

} // namespace

SidebarRow::SidebarRow(library::Scope scope, QString title, QString symbol, std::function<void()> action,
                       QWidget* parent)
    : ChoiceRow(std::move(action), parent)
    , m_scope(std::move(scope))
    , m_title(std::move(title))
    , m_symbol(std::move(symbol))
{
    // Assistive technologies read the row by its title; the row paints it itself.
    setAccessibleName(m_title);
    // Decided once, at construction: a later setSymbol neither creates nor removes the child.
    if (m_symbol == QStringLiteral("heart")) {
        m_heart = new controls::FillingHeart(false, this);
        // The child lies over the row and would otherwise take clicks meant for it.
        m_heart->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_heart->setIconSide(controls::points(kSymbolPoints));
    }
}

// Shared by painting and the heart's placement, so both agree. With one pixel per point and
// content from 0 to 30, the glyph spans 6 to 24.
QRectF SidebarRow::glyphRect() const
{
    const double glyph = controls::points(kGlyphPoints);
    const QRectF content = contentRect();
    return {content.left(), content.center().y() - glyph / 2, glyph, glyph};
}

void SidebarRow::resizeEvent(QResizeEvent*)
{
    if (!m_heart)
        return;
    // Square and as tall as the row, so the swell and the ring have room around the symbol.
    const double side = height();
    const QPointF centre = glyphRect().center();
    m_heart->setGeometry(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side).toRect());
}

void SidebarRow::onSelectedChanged()
{
    if (!m_heart)
        return;
    // A row merely scrolled out of sight still counts as visible here and takes the animated path;
    // one that is hidden, or has a hidden ancestor, jumps.
    if (isVisible())
        m_heart->setOn(isSelected());
    else
        m_heart->jumpTo(isSelected());
}

QAccessible::Role SidebarRow::accessibleRole() const
{
    return m_header ? QAccessible::StaticText : ChoiceRow::accessibleRole();
}

void SidebarRow::addAccessibleState(QAccessible::State& state) const
{
    if (!m_header)
        ChoiceRow::addAccessibleState(state);
}

QStringList SidebarRow::accessibleActionNames() const
{
    return m_header ? QStringList() : ChoiceRow::accessibleActionNames();
}

SidebarRow* SidebarRow::header(const QString& title, bool first)
{
    // The empty symbol keeps a header from getting a heart, and the action does nothing. The row
    // has no parent yet, so the caller must hand it to an owner.
    auto* row = new SidebarRow({}, title, {}, [] {});
    row->m_header = true;
    row->m_firstHeader = first;
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

void SidebarRow::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SidebarRow::setCount(std::size_t count)
{
    if (count == m_count)
        return;
    m_count = count;
    update();
}

QSizeF SidebarRow::contentSize() const
{
    // Header text sits at the bottom of its box, so 22 pt against 12 pt gives later headers 10 pt
    // more space above. The title is never measured, so a long one cannot widen the sidebar.
    if (m_header)
        return {controls::points(60), controls::points(m_firstHeader ? 12 : 22)};
    return {controls::points(120), controls::points(18)};
}

void SidebarRow::paintHeader(QPainter& painter, const QRectF& rect)
{
    painter.setFont(rowFont(11, QFont::DemiBold));
    painter.setPen(controls::secondaryLabelColor().resolve(this));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignBottom, m_title);
}

void SidebarRow::paintContent(QPainter& painter, const QRectF& rect)
{
    if (m_header) {
        paintHeader(painter, rect);
        return;
    }
    const bool selected = isSelected();
    const QRectF glyph = glyphRect();
    if (!m_heart) {
        // (18 − 14) / 2 leaves 2 pt on each side of the symbol.
        const double inset = controls::points(kGlyphPoints - kSymbolPoints) / 2;
        controls::paintSymbol(painter, m_symbol, glyph.adjusted(inset, inset, -inset, -inset),
                              selected ? kInk : controls::quietIcon().resolve(this));
    }

    // The count is measured first, because the title gets only what it leaves.
    const QFont countFont = rowFont(11);
    const QString countText = QString::number(m_count);
    const double countWidth = QFontMetricsF(countFont).horizontalAdvance(countText);
    painter.setFont(countFont);
    painter.setPen(selected ? controls::withOpacity(kInk, 0.6) : controls::secondaryLabelColor().resolve(this));
    painter.drawText(QRectF(rect.right() - countWidth, rect.top(), countWidth, rect.height()),
                     Qt::AlignRight | Qt::AlignVCenter, countText);

    const QFont titleFont = rowFont(13, selected ? QFont::Medium : QFont::Normal);
    const double titleLeft = glyph.right() + controls::points(kSpacingPoints);
    // With one pixel per point, content from 0 to 200 and a count 14 wide, the title starts at 26
    // and gets 200 − 14 − 4 − 26 = 156. A very narrow row makes this negative, hence the clamps to
    // 0 below.
    const double titleWidth = rect.right() - countWidth - controls::points(4) - titleLeft;
    painter.setFont(titleFont);
    painter.setPen(selected ? kInk : controls::labelColor().resolve(this));
    const QString title = QFontMetricsF(titleFont).elidedText(m_title, Qt::ElideMiddle, std::max(0.0, titleWidth));
    painter.drawText(QRectF(titleLeft, rect.top(), std::max(0.0, titleWidth), rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
}

} // namespace app

/*
 * Draws round icon cells and lays them out in a fixed-column grid that stays in step with a
 * profile's icon. A click only writes the symbol to the profile; the profile's change signal then
 * updates the chosen flag of every cell, so a click and a change from elsewhere take the same
 * path. Each cell holds two animated amounts, chosen and hovered, whose callbacks request a
 * repaint, and painting derives the disc's scale and the opacities from them. Sizes are kept in
 * points and converted where they are used.
 */
#include "profile/AvatarPicker.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/Symbols.h"
#include "profile/Avatar.h"
#include "profile/Profile.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace profile {

namespace {

constexpr double kSpacingPoints = 6;
// Taken off the whole diameter, so 3 pt on each side: a 36 pt cell has a 30 pt disc at full scale.
constexpr double kInsetPoints = 6;
constexpr double kPickerGlyphShare = 0.52;

controls::Motion chooseMotion()
{
    return controls::reduceMotion() ? controls::Motion::immediate() : controls::Motion::spring(0.32, 0.7);
}

} // namespace

QString iconCellTooltip(const QString& symbol)
{
    QString text = symbol;
    // The suffix must go before the dots become spaces, or it would no longer match.
    text.remove(QStringLiteral(".fill"));
    text.replace(QLatin1Char('.'), QLatin1Char(' '));
    return text;
}

IconCell::IconCell(const QString& symbol, double sizePoints, bool chosen, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_size(sizePoints)
    , m_chosen(chosen)
    , m_chosenAmount(chosen ? 1 : 0, [this] { update(); })
    , m_hoverAmount(0, [this] { update(); })
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
    // Qt shows a tooltip that looks like HTML as rich text; escaping keeps markup characters in a
    // name from being read as tags.
    setToolTip(iconCellTooltip(symbol).toHtmlEscaped());
    const int side = qRound(controls::points(sizePoints));
    setFixedSize(side, side);
}

void IconCell::setChosen(bool chosen)
{
    // The picker calls this on every cell at each icon change; cells whose state stays the same
    // leave here without starting an animation.
    if (chosen == m_chosen)
        return;
    // The flag switches at once, and with it the glyph's colour and the focus ring, while the disc
    // and the accent ring follow the animated amount.
    m_chosen = chosen;
    m_chosenAmount.animateTo(chosen ? 1 : 0, chooseMotion());
    update();
}

QSize IconCell::sizeHint() const
{
    const int side = qRound(controls::points(m_size));
    return {side, side};
}

QPainterPath IconCell::focusRingOutline() const
{
    // Half the 2 pt pen inside the 1 pt margin: over the accent ring's place, or on the chosen
    // cell just inside that ring, on the rim of its disc.
    const double inset = controls::points(m_chosen ? 4 : 2);
    QPainterPath ring;
    ring.addEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    return ring;
}

QColor IconCell::focusRingFill() const
{
    // An unchosen cell answers with an invalid colour, as it has no avatar disc under its ring.
    if (!m_chosen)
        return {};
    return AvatarColors::discTop().resolve(controls::appearanceOf(this));
}

void IconCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = controls::appearanceOf(this);
    // The clamp keeps both opacities below within 0 to 1, whatever the animation yields on its
    // way.
    const double chosen = std::clamp(m_chosenAmount.value(), 0.0, 1.0);
    const double hover = m_hoverAmount.value();
    const QRectF frame(0, 0, controls::points(m_size), controls::points(m_size));
    const double inner = controls::points(m_size - kInsetPoints);
    const double restScale = 0.9 + 0.06 * hover;
    // Moves from the resting scale to 1. Without the pointer, half way to chosen gives 0.9 + 0.1 *
    // 0.5 = 0.95, a 28.5 pt disc in a 36 pt cell; fully chosen gives 1, hovered or not.
    const double scale = restScale + (1.0 - restScale) * chosen;
    const double side = inner * scale;
    const QRectF disc(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);

    // The avatar disc and the faint disc cross-fade in the same place, with opacities that add up
    // to 1. The opacity is then set back to 1, or the glyph would fade with the faint disc.
    painter.setOpacity(chosen);
    fillAvatarDisc(painter, disc, appearance);
    painter.setOpacity(1 - chosen);
    painter.setPen(Qt::NoPen);
    painter.setBrush(controls::withOpacity(controls::labelColor().resolve(appearance), 0.06 + 0.04 * hover));
    painter.drawEllipse(disc);
    painter.setOpacity(1);

    const QColor glyph = m_chosen ? AvatarColors::glyph().resolve(appearance)
                                  : controls::secondaryLabelColor().resolve(appearance);
    const double glyphSide = side * kPickerGlyphShare;
    controls::paintSymbol(painter, m_symbol,
                          QRectF(disc.center().x() - glyphSide / 2, disc.center().y() - glyphSide / 2, glyphSide, glyphSide),
                          glyph);

    if (chosen > 0) {
        const double ring = controls::points(2);
        const double inset = controls::points(1);
        painter.setOpacity(chosen);
        painter.setPen(QPen(controls::accent().resolve(appearance), ring));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so half its width is added to the inset: the path runs 2
        // pt in and the ring covers 1 to 3 pt from the edge, ending where the full-size disc
        // begins.
        painter.drawEllipse(frame.adjusted(inset + ring / 2, inset + ring / 2, -inset - ring / 2, -inset - ring / 2));
    }
}

void IconCell::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    m_hoverAmount.animateTo(1, controls::Motion::curve(controls::easeOutTiming, 0.12));
    QAbstractButton::enterEvent(event);
}

void IconCell::leaveEvent(QEvent* event)
{
    m_hover = false;
    m_hoverAmount.animateTo(0, controls::Motion::curve(controls::easeOutTiming, 0.12));
    QAbstractButton::leaveEvent(event);
}

// Only the circle that fills the cell takes clicks, not the corners of its square. It is the whole
// cell's circle, so the target does not change as the disc grows.
bool IconCell::hitButton(const QPoint& pos) const
{
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    return circle.contains(pos);
}

// Holds the profile by reference, so the profile must outlive the picker's use. At least one
// column is enforced because the cell positions and the row count divide by it.
AvatarPicker::AvatarPicker(Profile& profile, const QStringList& icons, int columns, double sizePoints, QWidget* parent)
    : QWidget(parent), m_profile(profile), m_columns(std::max(columns, 1)), m_size(sizePoints)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(qRound(controls::points(kSpacingPoints)));
    for (qsizetype index = 0; index < icons.size(); ++index) {
        const QString symbol = icons[index];
        auto* cell = new IconCell(symbol, sizePoints, symbol == profile.icon(), this);
        connect(cell, &QAbstractButton::clicked, this, [this, symbol] { m_profile.setIcon(symbol); });
        // Fills row by row: with 8 columns, index 9 lands in row 1, column 1.
        grid->addWidget(cell, int(index / m_columns), int(index % m_columns));
        m_cells.push_back(cell);
    }
    // Columns without a cell would otherwise take no width, and a short list would not match the
    // width that `sizeHint` reports.
    for (int column = 0; column < m_columns; ++column)
        grid->setColumnMinimumWidth(column, qRound(controls::points(sizePoints)));
    connect(&profile, &Profile::iconChanged, this, &AvatarPicker::showChosen);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AvatarPicker::sizeHint() const
{
    const int count = int(m_cells.size());
    // Fixed columns: a short list leaves the trailing columns empty, as a full one fills them.
    const int columns = m_columns;
    // Rounds up: 12 cells in 8 columns give (12 + 7) / 8 = 2 rows. At 36 pt that is 8 * 36 + 7 * 6
    // = 330 pt wide and 2 * 36 + 6 = 78 pt high. Zero rows are handled apart, as the spacing term
    // would turn negative.
    const int rows = count == 0 ? 0 : (count + m_columns - 1) / m_columns;
    const double spacing = controls::points(kSpacingPoints);
    const double cell = controls::points(m_size);
    return QSizeF(columns * cell + (columns - 1) * spacing, rows == 0 ? 0 : rows * cell + (rows - 1) * spacing)
        .toSize();
}

// Compares every cell with the icon, so none is marked when the icon is not in this picker's list.
void AvatarPicker::showChosen()
{
    for (IconCell* cell : m_cells)
        cell->setChosen(cell->symbol() == m_profile.icon());
}

} // namespace profile

/*
 * Shows one count as a tile: a title, a large figure that can animate, and a small line whose text
 * and colour come from tileSmallLine(). The constructor and setValues() both go through that
 * function, so a tile built with some figures and one updated to them read the same. The title
 * stays fixed for the tile's life. Height is the larger of what the column needs at a given width
 * and the tile's minimum.
 */
#include "profile/page/StatTile.h"

#include "controls/Points.h"
#include "profile/page/CountingText.h"
#include "profile/page/PageLook.h"
#include "profile/page/SymbolLabel.h"
#include "profile/page/TileLine.h"
#include "controls/WrappedText.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace profile {
namespace {

constexpr double kPadding = 16;
constexpr double kSpacing = 6;
constexpr double kCornerRadius = 14;
constexpr int kSmallLineMaxLines = 2;

} // namespace

StatTile::StatTile(QString title, QString symbol, std::int64_t value, std::optional<std::int64_t> before,
                   StatsPeriod period, std::optional<QString> note, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
{
    const TileLine line = tileSmallLine(value, before, period, note);
    m_title = new SymbolLabel(std::move(title), std::move(symbol), pageFont(12, QFont::Medium),
                              controls::secondaryLabelColor(), this);
    m_count = new CountingText(double(value), pageFont(30, QFont::DemiBold), this);
    m_line = new controls::WrappedText(line.text, pageFont(11), line.color, kSmallLineMaxLines, this);

    auto* column = new QVBoxLayout(this);
    const int padding = int(controls::points(kPadding));
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(int(controls::points(kSpacing)));
    column->addWidget(m_title);
    column->addWidget(m_count);
    column->addWidget(m_line);
    // Spare height goes below the small line, so titles and figures stay level across tiles
    // stretched to one row height.
    column->addStretch(1);

    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A layout reads the minimum, not our height for width: both keep the floor.
    setMinimumHeight(int(controls::points(kMinimumHeight)));
    setAccessibleName(m_title->title());
}

void StatTile::setValues(std::int64_t value, std::optional<std::int64_t> before, StatsPeriod period,
                         std::optional<QString> note, const controls::Motion& motion)
{
    // Holds the new count at once, while the figure on screen may still be counting towards it.
    m_value = value;
    m_count->setValue(double(value), motion);
    const TileLine line = tileSmallLine(value, before, period, note);
    m_line->setText(line.text);
    m_line->setColor(line.color);
}

int StatTile::heightForWidth(int width) const
{
    // The small line wraps, so a narrow tile needs more height. If the column needs 100 and the
    // minimum is 118, the answer is 118; if it needs 130, it is 130.
    return std::max(minimumHeight(), layout()->totalHeightForWidth(width));
}

void StatTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPageBox(painter, rect(), controls::points(kCornerRadius), primaryText(this, 0.05));
}

} // namespace profile

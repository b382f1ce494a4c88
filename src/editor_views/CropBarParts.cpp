/*
 * Builds the small widgets of the crop bar and the content of its aspect popover. The widgets
 * resolve their colours while painting and take their sizes from point values passed through
 * `controls::points`. The fixed-size marks let the mouse through, while the straighten value
 * reports a double-click through a callback. The aspect menu makes its rows from
 * `CropState::allAspects()` and later matches rows to aspects by position, so both must keep the
 * same order.
 */
#include "editor_views/CropBarParts.h"

#include "controls/ChoiceRows.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/Symbols.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace editor_views {

namespace {

constexpr double kChevronPoints = 8;
constexpr double kChevronGapPoints = 5;
constexpr double kButtonPadding = 4;

QString labelOf(editor::CropState::Aspect aspect)
{
    // The raw value is a string view, which need not end in a zero byte, so its length goes along
    // with the pointer.
    const std::string_view raw = editor::CropState::rawValue(aspect);
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

} // namespace

AspectButton::AspectButton(QWidget* parent) : controls::MenuButton({}, QStringLiteral("aspectratio"), parent) {}

QFont AspectButton::labelFont() const
{
    QFont font = this->font();
    // `setPixelSize` takes whole pixels; the cast drops a fraction instead of rounding it.
    font.setPixelSize(int(controls::points(12)));
    font.setWeight(QFont::Medium);
    return font;
}

QColor AspectButton::labelColor() const { return controls::labelColor().resolve(this); }

// The chevron sits in the right padding, so the symbol and the label stay as the base lays them.
QMarginsF AspectButton::labelPadding() const
{
    const double pad = controls::points(kButtonPadding);
    // In points, the right side reserves 4 + 5 + 8 = 17: outer padding, gap and chevron. The extra
    // 2 on the left is added after the conversion, so it does not go through `points`.
    return {pad + 2, pad, pad + controls::points(kChevronGapPoints + kChevronPoints), pad};
}

void AspectButton::paintOverlay(QPainter& painter, const QRectF& shape)
{
    const double side = controls::points(kChevronPoints);
    // Ends one padding short of the right edge, matching `labelPadding`: of the 17 points reserved
    // there, the chevron covers the stretch from 12 to 4 before the edge, which leaves the 5 point
    // gap beside the label. Changing one of the two methods alone would break that gap.
    const QRectF chevron(shape.right() - controls::points(kButtonPadding) - side, shape.center().y() - side / 2, side,
                         side);
    controls::paintSymbol(painter, QStringLiteral("chevron.down"), chevron,
                          controls::secondaryLabelColor().resolve(this));
}

SymbolMark::SymbolMark(const QString& symbol, double sidePoints, QWidget* parent) : QWidget(parent), m_symbol(symbol)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int side = qRound(controls::points(sidePoints));
    setFixedSize(side, side);
}

void SymbolMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    controls::paintSymbol(painter, m_symbol, QRectF(rect()), controls::secondaryLabelColor().resolve(this));
}

BarDivider::BarDivider(double heightPoints, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Widget sizes are whole numbers, so the widget is 1 wide and `paintEvent` fills only the
    // hairline's share of it.
    setFixedSize(1, qRound(controls::points(heightPoints)));
}

void BarDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, controls::points(0.5), height()), controls::separator().resolve(this));
}

StraightenValue::StraightenValue(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(qRound(controls::points(44)));
}

QFont StraightenValue::valueFont() const
{
    QFont font = this->font();
    font.setPixelSize(int(controls::points(11)));
    return font;
}

void StraightenValue::setText(const QString& text)
{
    // An unchanged text costs no repaint. The width is fixed and the height depends on the font
    // alone, so a new text needs no new layout either.
    if (text == m_text)
        return;
    m_text = text;
    update();
}

QSize StraightenValue::sizeHint() const
{
    // Measured with the font that `paintEvent` draws with, and rounded up so that a fractional
    // line height is not cut off.
    return {width(), qCeil(QFontMetricsF(valueFont()).height())};
}

void StraightenValue::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(valueFont());
    painter.setPen(controls::labelColor().resolve(this));
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

void StraightenValue::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Other buttons get the default handling. A left double-click stays accepted even when no
    // callback is set, so it does not travel on to the parent.
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    if (onDoubleClick)
        onDoubleClick();
}

AspectMenu::AspectMenu(editor::CropState::Aspect chosen, std::function<void(editor::CropState::Aspect)> choose,
                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("aspectMenu"));
    setFixedWidth(qRound(controls::points(kWidth)));
    auto* column = new QVBoxLayout(this);
    const int padding = qRound(controls::points(8));
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    auto* group = new controls::ChoiceGroup(nullptr, this);
    column->addWidget(group);
    for (const editor::CropState::Aspect aspect : editor::CropState::allAspects()) {
        // Each row keeps its own copy of `choose`, so the callback outlives this constructor. It
        // is called without a check and must not be empty. The press itself does not mark the row
        // here; that is left to `setChosen`.
        auto* row = new controls::TickChoice(labelOf(aspect), [choose, aspect] { choose(aspect); }, group);
        group->addRow(row);
        m_rows.push_back(row);
    }
    group->layout()->setSpacing(qRound(controls::points(1)));
    // Needs the finished `m_rows`, so it follows the loop; the rows are settled only once their
    // selection is set.
    setChosen(chosen);
    for (controls::TickChoice* row : m_rows)
        row->settle();
}

void AspectMenu::setChosen(editor::CropState::Aspect aspect)
{
    const auto aspects = editor::CropState::allAspects();
    // Row `i` stands for `aspects[i]`, as the constructor added them. Selecting one aspect
    // deselects the others in the same pass; an aspect outside the list would leave no row
    // selected.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setSelected(aspects[i] == aspect);
}

controls::TickChoice* AspectMenu::row(const QString& title) const
{
    // Titles are the aspects' raw values from `labelOf`, compared exactly; the first match wins.
    for (controls::TickChoice* row : m_rows) {
        if (row->title() == title)
            return row;
    }
    return nullptr;
}

} // namespace editor_views

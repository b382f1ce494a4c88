#include "export_views/BoltExportButton.h"

#include "controls/BoltIcon.h"
#include "controls/Palette.h"
#include "controls/Points.h"

namespace export_views {

namespace {

// The icon draws its glyph at 70 % of its side: an 11 pt bolt in a 16 pt square.
constexpr double kGlyphPoints = 11;
constexpr double kBoltPoints = 16;
constexpr double kBoltSpacingPoints = 5;

const controls::DynamicColor& inkGrey()
{
    static const auto colour = controls::DynamicColor::grey(0.1, 0.1);
    return colour;
}

} // namespace

BoltExportButton::BoltExportButton(const QString& title, QWidget* parent)
    : controls::ExportButton(title, {}, parent)
    , m_bolt(new controls::BoltIcon(0, 0, true, inkGrey(), this))
{
    // The bolt is drawn as part of the label: the button takes the pointer.
    m_bolt->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bolt->setFixedSize(qRound(controls::points(kBoltPoints)), qRound(controls::points(kBoltPoints)));
}

QMarginsF BoltExportButton::labelPadding() const
{
    QMarginsF padding = controls::ExportButton::labelPadding();
    padding.setLeft(padding.left() + controls::points(kGlyphPoints + kBoltSpacingPoints));
    return padding;
}

void BoltExportButton::enterEvent(QEnterEvent* event)
{
    controls::ExportButton::enterEvent(event);
    m_bolt->setStrikes(++m_strikes);
}

void BoltExportButton::resizeEvent(QResizeEvent* event)
{
    controls::ExportButton::resizeEvent(event);
    // The label's shape is centred in the button, as the base paints it; the bolt leads it.
    const double shapeWidth = sizeHint().width() - 2;
    const double glyphLeft = (width() - shapeWidth) / 2 + controls::ExportButton::labelPadding().left();
    const double left = glyphLeft - controls::points(kBoltPoints - kGlyphPoints) / 2;
    m_bolt->move(qRound(left), (height() - m_bolt->height()) / 2);
}

} // namespace export_views

/*
 * Builds the labels, badge, tile strip and label-value rows of an information panel, and measures
 * text to fit it to the width there is. MiddleElidedText and InfoHeadline cut their text anew at
 * each paint, from the width they have then. A section runs from makeInfoSection() through
 * startInfoSection(), which sets the title, to addInfoRow(), which asks cappedValueText() whether
 * a value must be cut. InfoColumns::fitting() comes before the rows, since its column widths
 * decide both the wrapping and the cut.
 */
#include "editor_views/PhotoInfoParts.h"

#include "controls/AppearanceColors.h"
#include "controls/PlainText.h"
#include "controls/Points.h"

#include <QClipboard>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextLayout>
#include <QVBoxLayout>

namespace editor_views {

namespace {

// The sizes down to kRowLabelWidth are in points and need controls::points() before they meet
// pixel widths.
constexpr double kBadgeFont = 9;
constexpr double kBadgePadX = 6;
constexpr double kBadgePadY = 2;
constexpr double kTileValueFont = 14;
constexpr double kTileLabelFont = 9;
constexpr double kTileSpacing = 2;
constexpr double kHeadlinePadY = 9;
constexpr double kHeadlineRadius = 9;
constexpr double kDividerHeight = 26;
constexpr double kSectionSpacing = 6;
constexpr double kTitleFont = 10;
constexpr double kRowFont = 12;
constexpr double kRowSpacing = 10;
constexpr double kRowLabelWidth = 92;
/// A tile's value shrinks down to this share of its size before it is cut.
constexpr double kTileMinimumScale = 0.7;
/// Characters of a long value that its tooltip shows.
constexpr int kToolTipCharacters = 1000;

// Keeps the widget's font family and sets the size in whole pixels, which tileValueFont() relies
// on when it reads pixelSize().
QFont sizedFont(const QWidget* widget, double sizePoints, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPixelSize(qRound(controls::points(sizePoints)));
    font.setWeight(weight);
    return font;
}

} // namespace

InfoText::InfoText(const QString& text, double sizePoints, QFont::Weight weight, const controls::DynamicColor& color,
                   QWidget* parent)
    : QLabel(parent)
{
    controls::setPlainText(*this, text);
    setFont(sizedFont(this, sizePoints, weight));
    controls::bindPaletteColor(*this, QPalette::WindowText, color);
    controls::bindPaletteColor(*this, QPalette::Text, color);
}

void InfoText::makeSelectable()
{
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setCursor(Qt::IBeamCursor);
}

MiddleElidedText::MiddleElidedText(const QString& text, double sizePoints, QWidget* parent)
    : QWidget(parent), m_text(text)
{
    setFont(sizedFont(this, sizePoints, QFont::Normal));
    controls::setPlainToolTip(*this, text);
    // Ignored lets a layout give less or more than the text's full width, so a long path cannot
    // widen the panel; shownText() cuts it to what it gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString MiddleElidedText::shownText() const
{
    return QFontMetricsF(font()).elidedText(m_text, Qt::ElideMiddle, width());
}

QSize MiddleElidedText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(qCeil(metrics.horizontalAdvance(m_text)), qCeil(metrics.height()));
}

QSize MiddleElidedText::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void MiddleElidedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(controls::secondaryLabelColor().resolve(this));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// The badge keeps the colour's address and resolves it at paint time, so a colour passed here must
// outlive the badge.
InfoBadge::InfoBadge(const QString& text, const controls::DynamicColor* color, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color)
{
    setFont(sizedFont(this, kBadgeFont, QFont::Bold));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize InfoBadge::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(qCeil(metrics.horizontalAdvance(m_text) + 2 * controls::points(kBadgePadX)),
                 qCeil(metrics.height() + 2 * controls::points(kBadgePadY)));
}

QColor InfoBadge::colour() const
{
    return m_color ? m_color->resolve(this) : palette().color(QPalette::Highlight);
}

void InfoBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = this->colour();
    // Half a pixel in on each side keeps an outline one pixel wide inside the widget, as the pen
    // is centred on its path. A radius of half the height makes the ends round.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(controls::withOpacity(colour, 0.6), controls::points(1)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setFont(font());
    painter.setPen(colour);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

InfoHeadline::InfoHeadline(std::vector<Tile> tiles, QWidget* parent)
    : QWidget(parent), m_tiles(std::move(tiles))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("headline"));
}

QString InfoHeadline::shownValue(std::size_t index) const
{
    // at() throws for an index past the last tile.
    const auto& value = m_tiles.at(index).value;
    return value ? *value : QStringLiteral("\u2014");
}

QFont InfoHeadline::tileValueFont(const QFont& font, const QString& text, double width)
{
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    // Text that fits, empty text and a font sized in points (pixelSize() is then -1) leave the
    // font as it is.
    if (natural <= width || natural <= 0 || font.pixelSize() <= 0)
        return font;
    // Whole pixels: a size rounded up would overflow again.
    const int minimum = int(std::ceil(font.pixelSize() * kTileMinimumScale));
    // A 14 px font whose text is 100 px wide, in 80 px of room, gives floor(11.2) = 11 px. In 50
    // px the estimate is 7, and the minimum of ceil(9.8) = 10 px holds; the caller then has to cut
    // the text.
    int size = std::max(minimum, int(std::floor(font.pixelSize() * width / natural)));
    QFont shrunk = font;
    shrunk.setPixelSize(size);
    // Text width does not scale exactly with the font size, so the estimate is measured and
    // lowered a pixel at a time until it fits or reaches the minimum.
    while (size > minimum && QFontMetricsF(shrunk).horizontalAdvance(text) > width)
        shrunk.setPixelSize(--size);
    return shrunk;
}

// Repeats the measuring of paintEvent(): an equal share of the width less 4 pt on either side. A
// change to the inset or the fonts there must be made here too.
QString InfoHeadline::paintedValue(std::size_t index) const
{
    const QFont valueFont = sizedFont(this, kTileValueFont, QFont::DemiBold);
    const double width = double(this->width()) / double(m_tiles.size()) - 2 * controls::points(4);
    const QFont shrunk = tileValueFont(valueFont, shownValue(index), width);
    return QFontMetricsF(shrunk).elidedText(shownValue(index), Qt::ElideRight, width);
}

QSize InfoHeadline::sizeHint() const
{
    const QFontMetricsF value(sizedFont(this, kTileValueFont, QFont::DemiBold));
    const QFontMetricsF label(sizedFont(this, kTileLabelFont, QFont::Normal));
    const double height = value.height() + controls::points(kTileSpacing) + label.height();
    // The width of 300 pt is only a wish, as minimumSizeHint() allows 0. The height fits the
    // taller of the text and the divider.
    return QSize(qRound(controls::points(300)),
                 qCeil(std::max(height, controls::points(kDividerHeight)) + 2 * controls::points(kHeadlinePadY)));
}

QSize InfoHeadline::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void InfoHeadline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = controls::labelColor().resolve(this);
    const QColor secondary = controls::secondaryLabelColor().resolve(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(controls::withOpacity(primary, 0.05));
    const double radius = controls::points(kHeadlineRadius);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);

    // The background is painted even without tiles; the division by their number below must not be
    // reached.
    if (m_tiles.empty())
        return;
    const QFont valueFont = sizedFont(this, kTileValueFont, QFont::DemiBold);
    const QFont labelFont = sizedFont(this, kTileLabelFont, QFont::Normal);
    const QFontMetricsF valueMetrics(valueFont);
    const QFontMetricsF labelMetrics(labelFont);
    const double spacing = controls::points(kTileSpacing);
    // Measured with the unshrunk value font, so the labels stay on one line across the strip even
    // when some values are shrunk.
    const double block = valueMetrics.height() + spacing + labelMetrics.height();
    const double top = (height() - block) / 2;
    const double share = double(width()) / double(m_tiles.size());
    const double inset = controls::points(4);
    for (std::size_t index = 0; index < m_tiles.size(); ++index) {
        const QRectF tile(share * double(index), 0, share, height());
        const QRectF text = tile.adjusted(inset, 0, -inset, 0);
        const QFont shrunk = tileValueFont(valueFont, shownValue(index), text.width());
        painter.setFont(shrunk);
        painter.setPen(m_tiles[index].value ? primary : secondary);
        painter.drawText(QRectF(text.left(), top, text.width(), valueMetrics.height()), Qt::AlignCenter,
                         QFontMetricsF(shrunk).elidedText(shownValue(index), Qt::ElideRight, text.width()));
        painter.setFont(labelFont);
        painter.setPen(secondary);
        painter.drawText(QRectF(text.left(), top + valueMetrics.height() + spacing, text.width(), labelMetrics.height()),
                         Qt::AlignCenter, labelMetrics.elidedText(m_tiles[index].label, Qt::ElideRight, text.width()));
        // Dividers stand at the left edge of a tile, so the first has none and four tiles get
        // three.
        if (index > 0) {
            const double dividerTop = (height() - controls::points(kDividerHeight)) / 2;
            painter.setPen(QPen(controls::separator().resolve(this), 1));
            // The middle of a pixel column, so the 1 px line is not smeared over two by
            // antialiasing. At a width of 302 the second of four tiles starts at 75.5, which gives
            // 76.5.
            const double x = std::round(tile.left()) + 0.5;
            painter.drawLine(QPointF(x, dividerTop), QPointF(x, dividerTop + controls::points(kDividerHeight)));
        }
    }
}

QVBoxLayout* startInfoSection(QWidget& section, const QString& title)
{
    auto* layout = new QVBoxLayout(&section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(qRound(controls::points(kSectionSpacing)));
    auto* heading = new InfoText(title.toUpper(), kTitleFont, QFont::DemiBold, controls::secondaryLabelColor(), &section);
    QFont font = heading->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, controls::points(0.5));
    heading->setFont(font);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    layout->addWidget(heading);
    // The object name is the title as passed in, not in upper case.
    section.setObjectName(title);
    return layout;
}

InfoColumns InfoColumns::fitting(const QStringList& labels, double contentWidth, const QWidget* reference)
{
    const QFontMetricsF metrics(sizedFont(reference, kRowFont, QFont::Normal));
    InfoColumns columns;
    columns.label = controls::points(kRowLabelWidth);
    // Rounding up and adding a pixel keeps a label from being wrapped by its own column. At one
    // pixel to the point, a label 110.4 wide gives a column of 112, and a content width of 300
    // leaves 300 - 112 - 10 = 178 for the values.
    for (const QString& label : labels)
        columns.label = std::max(columns.label, std::ceil(metrics.horizontalAdvance(label)) + 1);
    columns.value = std::max(0.0, contentWidth - columns.label - controls::points(kRowSpacing));
    return columns;
}

// Lays the text out line by line and stops at the first line beyond the limit, so a very long
// value is not broken up to its end. `lines` must be at least 1, as the last line is rebuilt
// separately.
std::optional<QString> cappedValueText(const QString& value, const QFont& font, double width, int lines)
{
    // Line breaks as the label shows them: a text layout breaks only at line separators.
    QString text = value;
    // Pairs go first; otherwise the carriage return of each would stay in the text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // A pixel of slack: the label lays each line out again on its own.
    const double lineWidth = std::max(1.0, width - 1);
    QStringList shown;
    int lastStart = 0;
    bool over = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        // With 6 lines allowed, the sixth arrives when 5 are kept and its start is noted here; a
        // seventh arrives when 6 are kept and proves the text too long.
        if (int(shown.size()) == lines - 1)
            lastStart = line.textStart();
        if (int(shown.size()) == lines) {
            over = true;
            break;
        }
        shown << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (!over)
        return std::nullopt;
    // The last kept line is dropped, since it is made again below from everything after its start.
    shown.resize(lines - 1);
    for (QString& line : shown) {
        // Line separators count as white space and go too; join() below puts in the breaks.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
    }
    // The last line takes what is left, on one line, cut by an ellipsis.
    QString rest = text.mid(lastStart);
    // Breaks become spaces and runs of white space shrink to one, so the rest can flow on a single
    // line.
    rest.replace(QChar::LineSeparator, u' ');
    rest.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    // Lines cut off by line breaks alone could fit here whole: the ellipsis still marks the cut.
    rest += QStringLiteral(" \u2026");
    // If the rest fits, it ends with the ellipsis added above; if not, elidedText() cuts that one
    // off and puts its own at the cut.
    shown << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, lineWidth);
    return shown.join(u'\n');
}

void addInfoRow(QVBoxLayout& layout, const QString& label, const QString& value, const InfoColumns& columns)
{
    // Made without a parent: adding it to the layout at the end hands it to the widget that the
    // layout is installed on.
    auto* row = new QWidget;
    row->setObjectName(label);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(qRound(controls::points(kRowSpacing)));
    auto* name = new InfoText(label, kRowFont, QFont::Normal, controls::secondaryLabelColor(), row);
    name->setFixedWidth(qCeil(columns.label));
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* shown = new InfoText(value, kRowFont, QFont::Normal, controls::labelColor(), row);
    shown->setObjectName(QStringLiteral("value"));
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    shown->makeSelectable();
    // Set for short values too, so the whole text can be read here whether or not the label shows
    // it cut.
    shown->setProperty(kFullTextProperty, value);
    // Measured with the label's own font and the same floored width that is fixed on it below; a
    // difference would let the label wrap the cut text onto further lines.
    if (const auto capped = cappedValueText(value, shown->font(), qFloor(columns.value), kMaxValueLines)) {
        // A value of pages (a licence pasted into Copyright) keeps to a few lines; the whole text
        // is in the tooltip's start and one Copy away.
        controls::setPlainText(*shown, *capped);
        // Cut before escaping, so the cut cannot fall inside an entity such as &amp;.
        QString tip = value.left(kToolTipCharacters);
        if (tip.size() < value.size())
            tip += QStringLiteral("\u2026");
        // The tooltip is markup here to keep the value's line breaks, so the value must be
        // escaped.
        shown->setToolTip(QStringLiteral("<p style='white-space:pre-wrap'>") + tip.toHtmlEscaped()
                          + QStringLiteral("</p>"));
        // Selecting in the label reaches only the cut text, so this menu copies the whole value
        // instead.
        shown->setContextMenuPolicy(Qt::CustomContextMenu);
        // The value is captured as a copy because the menu opens long after this function has
        // returned. The label as context ends the connection with it.
        QObject::connect(shown, &QWidget::customContextMenuRequested, shown, [shown, value](const QPoint& at) {
            QMenu menu(shown);
            menu.addAction(QObject::tr("Copy"), [value] { QGuiApplication::clipboard()->setText(value); });
            menu.exec(shown->mapToGlobal(at));
        });
    }
    // A fixed width makes the wrapped height exact; both texts start on the row's first line.
    shown->setFixedWidth(qFloor(columns.value));
    line->addWidget(name);
    line->addWidget(shown);
    // The stretch takes the spare width, which keeps both columns at the left.
    line->addStretch(1);
    line->setAlignment(Qt::AlignTop);
    layout.addWidget(row);
}

QWidget* makeInfoSection(const QString& title, const InfoRows& rows, const InfoColumns& columns)
{
    // Checked before anything is created. An empty string still counts as a value and gets a row;
    // only nullopt is left out.
    const bool any = std::ranges::any_of(rows, [](const auto& row) { return row.second.has_value(); });
    if (!any)
        return nullptr;
    auto* section = new QWidget;
    QVBoxLayout* layout = startInfoSection(*section, title);
    for (const auto& [label, value] : rows) {
        if (value)
            addInfoRow(*layout, label, *value, columns);
    }
    // The section has no parent yet, so it is the caller's to place or delete.
    return section;
}

} // namespace editor_views

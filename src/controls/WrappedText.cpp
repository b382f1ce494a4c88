/*
 * Breaks plain text into lines with QTextLayout, measures it and paints it. breakLines() is the
 * shared core: the height function, the paint function and linesAt() all go through it, so
 * measured and painted lines agree as long as font, width, line limit and style are the same.
 * Nothing is cached, so each call lays the text out again. The widget stores those inputs, and its
 * setters that can change the size call updateGeometry() as well as update().
 */
#include "controls/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace controls {
namespace {

/// The laid-out lines of `text`, and whether some text did not fit in `maxLines`.
struct Lines {
    // Break marks are already removed, but a space at a break may remain, so callers trim each
    // line.
    std::vector<QString> texts;
    bool cut = false;
};

constexpr QChar kBreakHere(0x200B); // zero width space: a break opportunity, drawn as nothing

/// `name` with break opportunities where a file name reads well broken: after a '_' and after a
/// '.' inside the stem, and before the extension's '.', so the extension stays whole.
QString withFileNameBreaks(const QString& name)
{
    const qsizetype extension = name.lastIndexOf(u'.');
    QString laid;
    laid.reserve(name.size() + 8);
    // With | for the mark, "IMG_01.a.jpg" becomes "IMG_|01.|a|.jpg": the last dot gets its break
    // before it, the earlier one after it.
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (i == extension && i > 0)
            laid += kBreakHere;
        laid += name[i];
        if (i < extension && (name[i] == u'_' || name[i] == u'.'))
            laid += kBreakHere;
    }
    return laid;
}

/// `name` cut to `width` before its extension, which stays whole when it fits.
QString elidedKeepingExtension(const QString& name, const QFont& font, double width)
{
    const QFontMetricsF metrics(font);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0, as in ".name", starts the name and is not taken as an extension;
    // neither is a missing dot (-1).
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const double extensionWidth = metrics.horizontalAdvance(extension);
    // With no extension, or one that would fill the width alone, the middle is elided so that both
    // ends stay in view.
    if (extension.isEmpty() || extensionWidth >= width)
        return metrics.elidedText(name, Qt::ElideMiddle, width);
    // The stem gets what the extension leaves: at width 100 with an extension 30 wide, it is
    // elided to 70.
    return metrics.elidedText(name.left(dot), Qt::ElideRight, width - extensionWidth) + extension;
}

Lines breakLines(const QString& original, const QFont& font, double width, int maxLines, WrapStyle style)
{
    Lines lines;
    if (original.isEmpty())
        return lines;
    const bool fileName = style == WrapStyle::fileName;
    const QString text = fileName ? withFileNameBreaks(original) : original;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        // Overflow shows only when one line more than allowed exists: with maxLines 2, the third
        // valid line sets `cut` and is not stored. Leaving before lastStart is updated keeps it at
        // the start of the second line, where the elided rest must begin. A cut also implies at
        // least one stored line, which texts.back() below relies on.
        if (maxLines > 0 && int(lines.texts.size()) == maxLines) {
            lines.cut = true;
            break;
        }
        lastStart = line.textStart();
        // Line positions count the break marks, so the marks may be removed only after slicing.
        lines.texts.push_back(text.mid(line.textStart(), line.textLength()).remove(kBreakHere));
    }
    layout.endLayout();
    // The last line shown carries the rest of the text, elided to the width.
    if (lines.cut) {
        // simplified() turns line breaks and runs of spaces into single spaces, since the rest is
        // set on one line.
        const QString rest = text.mid(lastStart).remove(kBreakHere).simplified();
        lines.texts.back() = fileName ? elidedKeepingExtension(rest, font, width)
                                      : QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    }
    return lines;
}

} // namespace

double wrappedTextHeight(const QString& text, const QFont& font, double width, int maxLines, WrapStyle style)
{
    const auto lines = breakLines(text, font, width, maxLines, style);
    // Rounds up once, after multiplying: 3 lines at 16.4 give 49.2, so 50. An empty text has no
    // lines and gives 0.
    return std::ceil(double(lines.texts.size()) * QFontMetricsF(font).lineSpacing());
}

double singleLineWidth(const QString& text, const QFont& font)
{
    // Rounded up so that converting it to int in sizeHint() doesn't make it narrower than the
    // text.
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

void paintWrappedText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                      const QColor& color, int maxLines, WrapStyle style)
{
    const auto lines = breakLines(text, font, rect.width(), maxLines, style);
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // drawText() with a point takes the baseline, not the top, hence the ascent.
    double baseline = rect.top() + metrics.ascent();
    for (const QString& line : lines.texts) {
        painter.drawText(QPointF(rect.left(), baseline), line.trimmed());
        baseline += metrics.lineSpacing();
    }
    painter.restore();
}

WrappedText::WrappedText(QString text, QFont font, controls::DynamicColor color, int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_font(std::move(font))
    , m_color(color)
    , m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_text);
}

void WrappedText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void WrappedText::setWrapStyle(WrapStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    updateGeometry();
    update();
}

void WrappedText::setColor(const controls::DynamicColor& color)
{
    // A colour can't move a line break, so a repaint is enough.
    m_color = color;
    update();
}

void WrappedText::setTextFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    updateGeometry();
    update();
}

QStringList WrappedText::linesAt(int width) const
{
    QStringList lines;
    for (const QString& line : breakLines(m_text, m_font, width, m_maxLines, m_style).texts)
        lines << line.trimmed();
    return lines;
}

int WrappedText::heightForWidth(int width) const
{
    // An empty text still keeps its line, so that boxes side by side stay aligned.
    const double lineHeight = std::ceil(QFontMetricsF(m_font).lineSpacing());
    return int(std::max(lineHeight, wrappedTextHeight(m_text, m_font, width, m_maxLines, m_style)));
}

QSize WrappedText::sizeHint() const
{
    const int width = int(singleLineWidth(m_text, m_font));
    // An empty text has width 0; the height is still asked for at a width of at least 1.
    return {width, heightForWidth(std::max(width, 1))};
}

// The width is capped at 60 so that a layout may squeeze long text and let it wrap, while shorter
// text asks for no more than its own width.
QSize WrappedText::minimumSizeHint() const
{
    // One line: the layout asks for the real height by width.
    const int width = std::min(int(singleLineWidth(m_text, m_font)), 60);
    return {width, int(std::ceil(QFontMetricsF(m_font).lineSpacing()))};
}

void WrappedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintWrappedText(painter, rect(), m_text, m_font, m_color.resolve(this), m_maxLines, m_style);
}

} // namespace controls

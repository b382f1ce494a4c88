#pragma once

#include "controls/Palette.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace controls {

// Plain text broken into lines at word boundaries (long words break anywhere), at most
// `maxLines` lines with the last one elided; 0 lines means no limit. Text is never read as
// markup: camera and lens names come from photo metadata.

/// Where lines may break: at word boundaries (`words`), or for a file name also after '_' and '.'
/// in its stem and before its extension, which is never broken and stays in view when the last
/// line is cut (`fileName`).
enum class WrapStyle { words, fileName };

/// Height of `text` set in `font` and broken to `width`.
double wrappedTextHeight(const QString& text, const QFont& font, double width, int maxLines = 0,
                         WrapStyle style = WrapStyle::words);
/// Width of `text` on one line.
double singleLineWidth(const QString& text, const QFont& font);
/// Paints `text` broken to `rect`'s width from its top-left corner, in `color`.
void paintWrappedText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                      const QColor& color, int maxLines = 0, WrapStyle style = WrapStyle::words);

/// A leading-aligned block of wrapping text that lays itself out (height for width): sentences,
/// notes, hints, names that may take two lines. Main thread only.
class WrappedText : public QWidget {
public:
    WrappedText(QString text, QFont font, controls::DynamicColor color, int maxLines = 0, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    void setColor(const controls::DynamicColor& color);
    void setWrapStyle(WrapStyle style);
    void setTextFont(const QFont& font);
    /// The colour in the appearance this widget is drawn in.
    QColor color() const { return m_color.resolve(this); }
    /// The lines as painted at `width`, the last one elided when the text did not fit.
    QStringList linesAt(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    controls::DynamicColor m_color;
    int m_maxLines;
    WrapStyle m_style = WrapStyle::words;
};

} // namespace controls

#pragma once

#include "profile/page/PageLook.h"

#include <QFont>
#include <QWidget>

namespace profile {

/// The two text colours of the profile page: the appearance's label colour, or the same at half
/// strength for titles, captions and axis labels.
enum class TextTone { primary, secondary };

/// One line of plain text in a page font and tone; the colour follows the appearance at every
/// paint. Elided at the end when narrower than its text. Main thread only.
class PageText : public QWidget {
public:
    PageText(const QString& text, double sizePoints, QFont::Weight weight, TextTone tone, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    TextTone m_tone;
};

} // namespace profile

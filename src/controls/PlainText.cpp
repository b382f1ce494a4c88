#include "controls/PlainText.h"

#include <QLabel>

namespace controls {

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Tooltips have no text-format switch: force rich text and escape, so markup shows as typed.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void setPlainToolTip(QWidget& widget, const QString& text)
{
    widget.setToolTip(plainToolTip(text));
}

void setPlainText(QLabel& label, const QString& text)
{
    label.setTextFormat(Qt::PlainText);
    label.setText(text);
}

} // namespace controls

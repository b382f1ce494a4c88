/*
 * Supplies the small building blocks that panels are assembled from: a separator line, the
 * eyedropper button, and helpers for notes and titled rows. The painted widgets resolve their
 * colours on each paint instead of storing them, and the helpers return widgets owned by the
 * parent passed in.
 */
#include "panels/ColumnRows.h"

#include "controls/AppearanceColors.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/Symbols.h"
#include "panels/PanelPoints.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>

namespace panels {
Divider::Divider(QWidget* parent) : QWidget(parent)
{
    // The height is a plain 1, not converted from points, while the width follows the column.
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), controls::separator().resolve(this));
}

EyedropperButton::EyedropperButton(QWidget* parent) : QAbstractButton(parent)
{
    // Being checkable, the button flips its checked state on a click, and paintEvent() reads that
    // state for the wash.
    setCheckable(true);
    setFixedSize(sizeHint());
    setCursor(Qt::ArrowCursor);
}

QSize EyedropperButton::sizeHint() const
{
    return {pt(22), pt(18)};
}

void EyedropperButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the wash and the symbol both fade.
    if (!isEnabled())
        painter.setOpacity(0.35);
    const QColor primary = controls::labelColor().resolve(this);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(controls::withOpacity(primary, 0.1));
        painter.drawRoundedRect(QRectF(rect()), controls::points(4), controls::points(4));
    }
    // Centring the 12 pt symbol in the 22 × 18 pt frame leaves 5 pt at each side and 3 pt above
    // and below.
    const double side = controls::points(12);
    controls::paintSymbol(painter, QStringLiteral("eyedropper"),
                          QRectF((width() - side) / 2, (height() - side) / 2, side, side), primary);
}

QLabel* makeNote(const QString& text, QWidget* parent, Qt::Alignment alignment)
{
    auto* note = new QLabel(parent);
    // Plain text format shows characters such as "<" literally instead of reading them as markup.
    note->setTextFormat(Qt::PlainText);
    note->setText(text);
    note->setWordWrap(true);
    note->setAlignment(alignment);
    QFont font = note->font();
    font.setPixelSize(static_cast<int>(controls::points(10)));
    note->setFont(font);
    controls::bindSecondaryText(*note);
    return note;
}

QWidget* makeTitledRow(const QString& title, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(row);
    label->setTextFormat(Qt::PlainText);
    label->setText(title);
    QFont font = label->font();
    font.setPixelSize(static_cast<int>(controls::points(11)));
    label->setFont(font);
    line->addWidget(label);
    // The stretch takes the spare width and so pushes the control to the right edge.
    line->addStretch(1);
    // The row becomes the control's owner, whatever parent it had before: deleting the row deletes
    // the control.
    control->setParent(row);
    line->addWidget(control);
    return row;
}

QString undoKeyText()
{
    return QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText);
}

} // namespace panels

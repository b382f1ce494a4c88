/*
 * Lets the user type a slider value and hands it on through callbacks. Each edit is parsed again
 * to enable or disable Apply, and submitting parses the text once more, clamps the result and
 * calls the owner. The text field is the sole holder of the typed value, so there is no second
 * copy to keep in step.
 */
#include "panels/SliderValueEntry.h"

#include "controls/AppearanceColors.h"
#include "controls/FlatButton.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "core/TypedNumber.h"
#include "panels/Kelvin.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace panels {
namespace {

constexpr double kWidthPoints = 240;

void makeSecondary(QLabel& label)
{
    controls::bindSecondaryText(label);
}

QLabel* label(const QString& text, double pointSize, QWidget* parent, bool semibold = false)
{
    auto* result = new QLabel(parent);
    // The format is set before the text so that characters resembling markup are shown as typed.
    result->setTextFormat(Qt::PlainText);
    result->setText(text);
    QFont font = result->font();
    font.setPixelSize(static_cast<int>(controls::points(pointSize)));
    if (semibold)
        font.setWeight(QFont::DemiBold);
    result->setFont(font);
    return result;
}

} // namespace

std::optional<double> parseEntryValue(const QString& text)
{
    QString cleaned = text.trimmed();
    // K is treated as the unit and not as a thousand: "6500 K" reads as 6500, but "6.5k" reads as
    // 6.5, which submitting then raises to the lower bound.
    cleaned.remove(QChar(u'k'), Qt::CaseInsensitive);
    return core::readTypedNumber(cleaned);
}

SliderValuePopover::SliderValuePopover(SliderValueEntry entry, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_entry(std::move(entry)), m_close(std::move(close))
{
    auto* column = new QVBoxLayout(this);
    const int pad = static_cast<int>(controls::points(14));
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(static_cast<int>(controls::points(10)));

    column->addWidget(label(tr("Temperature"), 12, this, true));

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(static_cast<int>(controls::points(6)));
    m_field = new QLineEdit(wholeNumberText(m_entry.value), this);
    m_field->setPlaceholderText(tr("Kelvin"));
    m_field->setAccessibleName(tr("Temperature in Kelvin"));
    fieldRow->addWidget(m_field, 1);
    QLabel* unit = label(m_entry.unit, 12, this);
    makeSecondary(*unit);
    fieldRow->addWidget(unit);
    column->addLayout(fieldRow);

    QLabel* range = label(rangeLine(m_entry), 10, this);
    range->setWordWrap(true);
    makeSecondary(*range);
    column->addWidget(range);

    auto* buttons = new QHBoxLayout;
    auto* cancelButton = new controls::FlatButton(tr("Cancel"), false, 12, this);
    auto* applyButton = new controls::FlatButton(tr("Apply"), false, 12, this);
    // Must be set before the text connection below, whose handler uses it.
    m_apply = applyButton;
    buttons->addWidget(cancelButton);
    buttons->addStretch(1);
    buttons->addWidget(applyButton);
    column->addLayout(buttons);

    connect(cancelButton, &QAbstractButton::clicked, this, [this] { cancel(); });
    connect(applyButton, &QAbstractButton::clicked, this, [this] { submit(); });
    // Enter reaches submit even while Apply is disabled, which is why submit checks the text
    // itself.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_field, &QLineEdit::textChanged, this, [this] { m_apply->setEnabled(canApply()); });
    // The field got its first text before the connection existed, so the button's initial state
    // has to be set by hand.
    m_apply->setEnabled(canApply());
}

QString SliderValuePopover::text() const
{
    return m_field->text();
}

void SliderValuePopover::setText(const QString& text)
{
    m_field->setText(text);
}

std::optional<double> SliderValuePopover::parsedValue() const
{
    return parseEntryValue(m_field->text());
}

bool SliderValuePopover::canApply() const
{
    return parsedValue().has_value();
}

void SliderValuePopover::submit()
{
    const std::optional<double> value = parsedValue();
    // Unreadable text leaves the popover open with the text in place, so the user can correct it.
    if (!value)
        return;
    // Either callback may be empty. The value is delivered before the popover is asked to close.
    if (m_entry.apply)
        m_entry.apply(m_entry.range.clamp(*value));
    if (m_close)
        m_close();
}

void SliderValuePopover::cancel()
{
    if (m_close)
        m_close();
}

QString SliderValuePopover::rangeLine(const SliderValueEntry& entry)
{
    // Truncation drops the fraction, so 2857.14 shows as 2857. Adding 0.0 turns a negative zero
    // into a plain one: without it, -0.4 would print as "-0".
    const auto whole = [](double v) { return QString::number(std::trunc(v) + 0.0, 'f', 0); };
    return whole(entry.range.lower) + QChar(0x2013) + whole(entry.range.upper) + u' ' + entry.unit
           + tr(". Values outside this range use the nearest limit.");
}

QSize SliderValuePopover::sizeHint() const
{
    const int width = static_cast<int>(controls::points(kWidthPoints));
    // The range line wraps, so the height depends on the width and has to be asked for at the
    // fixed width.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : layout()->totalSizeHint().height();
    return {width, height};
}

void SliderValuePopover::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The popover is placed after this event; focusing on the next turn lets the user type at once.
    QTimer::singleShot(0, m_field, [field = m_field] {
        // The field is the timer's context object, so this call is dropped if the field is
        // destroyed before the next turn.
        field->setFocus(Qt::PopupFocusReason);
        // Selecting everything makes the first typed character replace the old value.
        field->selectAll();
    });
}

void SliderValuePopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        submit();
        return;
    }
    // Other keys, Escape included, go to the base class, which ignores them in a widget that is
    // not a popup window, so a parent can handle them.
    QWidget::keyPressEvent(event);
}

} // namespace panels

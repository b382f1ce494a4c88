#pragma once

#include "core/AdjustmentTable.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QAbstractButton;

namespace panels {

/// Typed entry of a slider's value in a unit of its own (the temperature row's Kelvin).
struct SliderValueEntry {
    double value = 0; ///< the current value in the entry's unit; finite
    core::AdjustmentSpec::Range range; ///< typed values outside go to the nearest bound
    QString unit;
    std::function<void(double)> apply; ///< receives an accepted value; the owner records undo
};

/// Reads a typed value: white space at the ends and every letter K are dropped, then the rest is
/// read by `core::readTypedNumber` (spaces dropped, a comma is the decimal point, POSIX notation,
/// whatever the desktop's language). Nothing for an empty text, trailing junk, or an infinite or
/// not-a-number result.
std::optional<double> parseEntryValue(const QString& text);

/// The popover's content: title, a field with the unit, the range line and Cancel / Apply.
/// Apply (and Enter in the field) clamps a readable value into the range, calls `apply`, then
/// `close`; Apply is disabled while the text does not read. Cancel and Escape only close.
/// Main thread only.
class SliderValuePopover : public QWidget {
    Q_OBJECT
public:
    SliderValuePopover(SliderValueEntry entry, std::function<void()> close, QWidget* parent = nullptr);

    /// The field's text now, and what it reads as.
    QString text() const;
    void setText(const QString& text);
    std::optional<double> parsedValue() const;
    bool canApply() const;
    /// What Apply and Enter do.
    void submit();
    void cancel();
    /// "2857–20000 K. Values outside this range use the nearest limit."
    static QString rangeLine(const SliderValueEntry& entry);

    /// 240 pt wide, as tall as the wrapped content at that width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SliderValueEntry m_entry;
    std::function<void()> m_close;
    QLineEdit* m_field;
    QAbstractButton* m_apply;
};

} // namespace panels

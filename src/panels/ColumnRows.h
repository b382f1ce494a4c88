#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;

namespace panels {

/// A hairline across the column in the separator colour.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The White Point row's borderless eyedropper button: the symbol in the label colour in a
/// 22 × 18 pt frame on a rounded wash while checked (the pick is armed). Main thread only.
class EyedropperButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit EyedropperButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// A note under a panel's rows, or the column's hint: 10 pt secondary text, wrapped.
QLabel* makeNote(const QString& text, QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft);

/// A row with an 11 pt title at the left and `control` at the right.
QWidget* makeTitledRow(const QString& title, QWidget* control, QWidget* parent);

/// "Ctrl+Z": the undo key as this desktop writes it, for tooltips that name it.
QString undoKeyText();

} // namespace panels

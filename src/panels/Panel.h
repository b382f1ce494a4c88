#pragma once

#include "controls/AnimatedValue.h"

#include <QString>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QLabel;
class QVBoxLayout;

namespace controls {
class TouchButton;
}

namespace panels {

class CompareControl;

/// A titled section of the inspector: the title, and at the right of the title line a
/// hold-to-compare eye (only with a `peek`) and a reset button, both shown only while the
/// owner says the section is modified (a hold in progress keeps the eye). Below, the owner's
/// items, 4 pt apart. The panel changes nothing itself. Main thread only.
class Panel : public QWidget {
    Q_OBJECT
public:
    /// `peek` may be empty: then there is no compare control.
    Panel(const QString& title, std::function<void()> reset, std::function<void(bool)> peek,
          QWidget* parent = nullptr);

    QString title() const { return m_title; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified);
    /// Appends an item (a row, a note) to the content.
    void addItem(QWidget* item);

    CompareControl* compareControl() const { return m_compare; }
    controls::TouchButton* resetButton() const { return m_reset; }

private:
    QString m_title;
    bool m_modified = false;
    QVBoxLayout* m_items;
    CompareControl* m_compare = nullptr;
    controls::TouchButton* m_reset;
    QGraphicsOpacityEffect* m_resetOpacity;
    controls::AnimatedValue m_resetShown;
};

} // namespace panels

#include "app/WindowPopup.h"

#include "controls/KeyActivation.h"
#include "controls/KeyHome.h"
#include "controls/Palette.h"
#include "controls/Points.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

WindowPopup::WindowPopup(QWidget* content, QWidget* parent) : QWidget(parent, Qt::Popup), m_content(content)
{
    // The press that closes it must not also reach what lies under it: on the anchor it would
    // open the popup again at once.
    setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_content);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void WindowPopup::showBelow(const QWidget& anchor)
{
    adjustSize();
    const QPoint anchorTop = anchor.mapToGlobal(QPoint(0, 0));
    QPoint place(anchorTop.x() + anchor.width() / 2 - width() / 2,
                 anchorTop.y() + anchor.height() + qRound(controls::points(6)));
    if (const QScreen* screen = anchor.screen()) {
        const QRect area = screen->availableGeometry();
        place.setX(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() - width())));
        place.setY(std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(place);
    show();
    // Opened by a key, it takes the keys on into its first stop, as the application's popovers do.
    QWidget* first = controls::isClickingByKey() ? controls::firstTabStopIn(*m_content) : nullptr;
    (first ? first : m_content)->setFocus(Qt::PopupFocusReason);
}

void WindowPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), controls::cardFill().resolve(this));
    painter.setPen(QPen(controls::separator().resolve(this), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void WindowPopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace app

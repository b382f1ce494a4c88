#include "panels/ListRow.h"

#include "controls/EaseCurve.h"
#include "controls/KeyList.h"
#include "controls/Points.h"
#include "panels/RowIcon.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace panels {
namespace {

using controls::points;

constexpr double kRowHoverSeconds = 0.14;

} // namespace

ListRow::ListRow(double selectionOpacity, RowHighlight* highlight, QWidget* parent)
    : QWidget(parent), m_highlight(highlight), m_hoverFill(0, [this] { update(); })
{
    m_background.opacity = selectionOpacity;
    setAttribute(Qt::WA_Hover);
    setFixedHeight(static_cast<int>(points(kHeightPoints)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_iconsLeading = width() - points(kPaddingPoints);
}

QSize ListRow::sizeHint() const
{
    return QSizeF(points(240), points(kHeightPoints)).toSize();
}

QSize ListRow::minimumSizeHint() const
{
    return QSizeF(points(80), points(kHeightPoints)).toSize();
}

void ListRow::setSelected(bool selected)
{
    if (m_highlight)
        m_highlight->setRowSelected(this, selected);
    if (selected == m_background.selected)
        return;
    m_background.selected = selected;
    // A selected row shows no hover fill; the selection fill arrives with the list's animation.
    m_hoverFill.animateTo(m_background.hoverOpacity(), controls::Motion::curve(controls::standardEaseOut, kRowHoverSeconds));
    update();
}

void ListRow::setIcons(std::vector<RowIcon*> icons)
{
    m_icons = std::move(icons);
    for (RowIcon* icon : m_icons) {
        icon->setParent(this);
        connect(icon, &RowIcon::presenceSettled, this, [this] { placeIcons(true); });
    }
    placeIcons(false);
}

void ListRow::placeIcons(bool animated)
{
    const double leading = placeRowIcons(m_icons, width() - points(kPaddingPoints), height() / 2.0,
                                         kSpacingPoints, animated);
    if (leading == m_iconsLeading)
        return;
    m_iconsLeading = leading;
    update();
}

double ListRow::textRight() const
{
    // Only the least gap: with the stack's spacing on both sides of it as well, a selected or
    // inverted row cut short names that had room before the icons' glyphs.
    return m_iconsLeading - points(kMinimumGapPoints);
}

void ListRow::paintBackground(QPainter& painter) const
{
    RowBackground::paint(painter, QRectF(rect()), this, m_hoverFill.value(),
                         m_background.selectionOpacity(m_highlight != nullptr));
}

void ListRow::setHover(bool hover)
{
    if (hover == m_background.hover)
        return;
    m_background.hover = hover;
    m_hoverFill.animateTo(m_background.hoverOpacity(), controls::Motion::curve(controls::standardEaseOut, kRowHoverSeconds));
    onHoverChanged();
    update();
}

void ListRow::enterEvent(QEnterEvent* event)
{
    setHover(true);
    QWidget::enterEvent(event);
}

void ListRow::leaveEvent(QEvent* event)
{
    setHover(false);
    QWidget::leaveEvent(event);
}

void ListRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
}

void ListRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    if (rect().contains(event->position().toPoint()))
        onClicked();
}

void ListRow::resizeEvent(QResizeEvent* event)
{
    placeIcons(false);
    QWidget::resizeEvent(event);
}

void ListRow::hideEvent(QHideEvent* event)
{
    // A hidden row gets no leave event.
    m_pressed = false;
    setHover(false);
    QWidget::hideEvent(event);
}

QMenu* ListRow::prepareContextMenu()
{
    QMenu* menu = makeContextMenu(window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // While the menu holds the pointer the row hears nothing of it leaving (X11 and Wayland
    // grab it for the menu), so the hover look would stay: the menu's closing asks where it is.
    connect(menu, &QMenu::aboutToHide, this, [this] { setHover(rect().contains(mapFromGlobal(QCursor::pos()))); });
    return menu;
}

void ListRow::contextMenuEvent(QContextMenuEvent* event)
{
    // The keys ask from one of the row's buttons: the menu hangs from the row, ready for them.
    if (event->reason() == QContextMenuEvent::Keyboard)
        controls::popUpFromKeys(*prepareContextMenu(), *this);
    else
        prepareContextMenu()->popup(event->globalPos());
}

std::vector<QAbstractButton*> ListRow::buttons() const
{
    return {m_icons.begin(), m_icons.end()};
}

void ListRow::setButtonsTakeKeys(bool take)
{
    for (QAbstractButton* button : buttons())
        button->setFocusPolicy(take ? Qt::TabFocus : Qt::NoFocus);
}

} // namespace panels

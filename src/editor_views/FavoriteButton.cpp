/*
 * Lays a heart over a quiet toolbar button: the button paints the wash and takes the clicks, while
 * the heart child draws the favourite state, either animated or set at once.
 */
#include "editor_views/FavoriteButton.h"

#include "controls/AnimatedIcons.h"
#include "controls/Points.h"
#include "editor_views/ToolIconButton.h"

#include <QPainter>

namespace editor_views {

namespace {

constexpr double kHeartPoints = 14;

} // namespace

FavoriteButton::FavoriteButton(QWidget* parent)
    : controls::ToolbarQuietButton({}, {}, parent), m_heart(new controls::FillingHeart(false, this))
{
    setFocusPolicy(Qt::NoFocus);
    // The heart covers the whole button, so without this it would take the presses and hovers
    // meant for the button beneath.
    m_heart->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_heart->setIconSide(controls::points(kHeartPoints));
}

QSize FavoriteButton::sizeHint() const
{
    return ToolIconButton::squareSize();
}

void FavoriteButton::showFavorite(bool favorite, bool animated)
{
    if (animated)
        m_heart->setOn(favorite);
    else
        m_heart->jumpTo(favorite);
}

QRectF FavoriteButton::washRect() const
{
    return ToolIconButton::washRect(size());
}

void FavoriteButton::resizeEvent(QResizeEvent*)
{
    // The whole button: room for the swell and the ring around the heart.
    m_heart->setGeometry(rect());
}

void FavoriteButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter, washRect());
}

} // namespace editor_views

/*
 * Builds the profile card: a header, a hairline and a scrolling content area on a rounded face
 * with a soft shadow. The widget is larger than the visible face, because the shadow needs room
 * inside the widget's own bounds. shadowMargins defines that extra room for the layout, the fixed
 * size and the face rectangle alike, so the three agree.
 */
#include "profile/page/ProfileCard.h"

#include "controls/CardBackground.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/QuietScrollBar.h"
#include "profile/page/ProfileContent.h"
#include "profile/page/ProfileHeader.h"
#include "profile/page/ProfilePage.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace profile {

namespace {

constexpr double kCardRadiusPoints = 18;
constexpr double kCardShadowBlurPoints = 40;
constexpr double kCardShadowDropPoints = 18;
constexpr double kCardShadowOpacity = 0.3;
constexpr double kWindowInsetPoints = 28;

/// The hairline under the header: the separator colour at half strength.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), controls::withOpacity(controls::separator().resolve(this), 0.5));
    }
};

QScrollArea* scrolling(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("page-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which goes with the horizontal bar being switched
    // off below.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    controls::quietScrollBar(*scroll);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // The card's own fill shows through; setting the widget turned filling on.
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace

// The close callback holds a reference to the page, so the page must outlive any call the header
// makes to it.
ProfileCard::ProfileCard(ProfilePage& page, Profile& profile, QWidget* parent)
    : controls::ClickShield(parent)
    , m_header(new ProfileHeader(profile, [&page] { page.close(); }, this))
    , m_content(new ProfileContent(page, this))
{
    setObjectName(QStringLiteral("profile-card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(shadowMargins());
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(new Divider(this));
    // The stretch gives the scroll area all spare height, so the header and hairline stay in place
    // while the content scrolls. The scroll area takes over as the content's parent.
    column->addWidget(scrolling(m_content, this), 1);
}

QSizeF ProfileCard::faceSizeFor(QSizeF available)
{
    const double inset = 2 * controls::points(kWindowInsetPoints);
    // The lower limit is applied last and wins over the window. At one pixel per point, 1400
    // available gives 1344, capped to 1240, while 600 gives 544, raised to 560, which breaks into
    // the inset.
    return {std::max(controls::points(560), std::min(available.width() - inset, controls::points(1240))),
            std::max(controls::points(420), std::min(available.height() - inset, controls::points(1040)))};
}

QMargins ProfileCard::shadowMargins()
{
    // Half the blur goes on each side, and the bottom also gets the shadow's drop: 20 on three
    // sides and 38 below at one pixel per point.
    const int spread = qRound(controls::points(kCardShadowBlurPoints) / 2);
    return {spread, spread, spread, spread + qRound(controls::points(kCardShadowDropPoints))};
}

void ProfileCard::setFaceSize(QSize size)
{
    const QMargins margins = shadowMargins();
    // The caller gives the size of the visible face. An 800 by 600 face makes a widget of 840 by
    // 658 at one pixel per point.
    setFixedSize(size.grownBy(margins));
}

QRect ProfileCard::faceRect() const { return rect().marginsRemoved(shadowMargins()); }

void ProfileCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face(faceRect());
    const double radius = controls::points(kCardRadiusPoints);
    // The shadow goes first so that the face covers its middle and only the soft edge shows around
    // it.
    controls::paintSoftShadow(painter, face.translated(0, controls::points(kCardShadowDropPoints)), radius,
                              controls::points(kCardShadowBlurPoints), kCardShadowOpacity);
    controls::paintCardBackground(painter, controls::CardShape::roundedRect(face, radius), this);
}

} // namespace profile

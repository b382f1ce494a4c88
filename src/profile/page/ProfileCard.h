#pragma once

#include "controls/StatusViews.h"

#include <QSizeF>

namespace profile {

class Profile;
class ProfileContent;
class ProfileHeader;
class ProfilePage;

/// The profile page's card: the header row, a faint divider, and the page content in a vertical
/// scroll view, on the rounded card background (radius 18) with a soft shadow below. Clicks,
/// right clicks and scrolls on its empty parts stop here and do nothing.
///
/// The widget is larger than the card's face by the room its shadow takes (`shadowMargins`);
/// `setFaceSize` sizes the face. Main thread only; built afresh for every opening.
class ProfileCard final : public controls::ClickShield {
    Q_OBJECT
public:
    ProfileCard(ProfilePage& page, Profile& profile, QWidget* parent = nullptr);

    /// The face's size in an overlay of size `available`: the overlay less 28 pt on
    /// every side, within 560 × 420 and 1240 × 1040.
    static QSizeF faceSizeFor(QSizeF available);
    static QMargins shadowMargins();

    void setFaceSize(QSize size);
    /// The face's rectangle in the card's coordinates.
    QRect faceRect() const;

    ProfileHeader& header() const { return *m_header; }
    ProfileContent& content() const { return *m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProfileHeader* m_header;
    ProfileContent* m_content;
};

} // namespace profile

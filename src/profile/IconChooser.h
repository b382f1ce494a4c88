#pragma once

#include <QWidget>

namespace profile {

class Avatar;
class AvatarPicker;
class Profile;

/// The icon catalogue panel, 368 pt wide: a header (the profile's avatar at 44 pt, "Choose your
/// icon" and a line on what the icon is for) above a scrolling list, 380 pt high, of the
/// profile's categories, each its title above a picker of 8 columns of 36 pt cells. Picks are
/// assigned to the profile's icon (and so stored) and keep the panel open: its host popover
/// closes it. The cells of all categories are one grid for the keys (`IconKeyGrid`), the
/// panel's one Tab stop. Main thread only.
class IconChooser final : public QWidget {
    Q_OBJECT
public:
    explicit IconChooser(Profile& profile, QWidget* parent = nullptr);

    QList<AvatarPicker*> pickers() const;
    Avatar& headerAvatar() const { return *m_avatar; }

private:
    Avatar* m_avatar;
};

} // namespace profile

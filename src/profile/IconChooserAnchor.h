#pragma once

class QAbstractButton;

namespace profile {

class Profile;

/// Makes `button` open an icon chooser over `profile` in a popover below it, rebuilt on each
/// opening. A click whose press just closed the popover does not open it again. The popover's
/// presenter is a child of the button. Main thread only.
void attachIconChooser(QAbstractButton& button, Profile& profile);

} // namespace profile

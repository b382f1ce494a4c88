#pragma once

#include <functional>

class QWidget;

namespace controls {
class ChoiceGroup;
}
namespace controls::testing {
class VirtualTime;
}

namespace app_testing {

/// Chooses `to` by `choose` (a press as the user makes it) while `from` holds the highlight of
/// their group, then follows the highlight frame by frame (1/120 s of `time` each) and expects
/// it to slide: at least one frame draws it strictly between the two rows, and it comes to
/// rest exactly behind `to` (when the group is still on show a second later).
void expectHighlightSlides(controls::ChoiceGroup& group, const QWidget& from, const QWidget& to,
                           const std::function<void()>& choose, controls::testing::VirtualTime& time);

} // namespace app_testing

/*
 * Samples a choice group's highlight over one second of virtual time and checks the recorded top
 * edges for a slide instead of a jump.
 */
#include "HighlightPath.h"

#include "controls/ChoiceRows.h"
#include "controls/WidgetHarness.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace app_testing {

void expectHighlightSlides(controls::ChoiceGroup& group, const QWidget& from, const QWidget& to,
                           const std::function<void()>& choose, controls::testing::VirtualTime& time)
{
    ASSERT_EQ(group.highlightRect().top(), from.y()) << "the highlight starts behind the old row";
    // Worked out before the choice, while the group is sure to exist.
    const QRectF target(0, to.y(), group.width(), to.height());
    // Ordering the two rows lets one check serve moves up and down. For rows at 0 and 28, a top of
    // 14 counts as on the way, while 0 and 28 do not.
    const double low = std::min(from.y(), to.y());
    const double high = std::max(from.y(), to.y());
    // A menu may close on its own soon after the choice: the way is followed while it shows.
    const QPointer<controls::ChoiceGroup> shown(&group);
    choose();
    std::vector<double> tops;
    for (int frame = 0; frame < 120 && shown && shown->isVisible(); ++frame) {
        // Recorded before the clock moves, so the first sample is the state right after the
        // choice.
        tops.push_back(shown->highlightRect().top());
        time.advance(1.0 / 120);
    }
    ASSERT_FALSE(tops.empty());
    const bool between = std::ranges::any_of(tops, [&](double top) { return top > low && top < high; });
    EXPECT_TRUE(between) << "no frame shows the highlight on its way: it jumps from " << from.y() << " to "
                         << to.y() << " (first frame at " << tops.front() << ", " << tops.size() << " frames)";
    if (shown && shown->isVisible()) {
        EXPECT_EQ(shown->highlightRect(), target) << "it rests behind the new row";
    }
}

} // namespace app_testing

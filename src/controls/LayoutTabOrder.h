#pragma once

class QWidget;

namespace controls {

/// Puts the Tab stops inside `root` in the order its layouts show them: a widget comes before
/// what it contains, a layout's items in their order, and children that no layout places (a
/// row's icons) after their parent's laid-out content, in the order they were made. Qt chains a
/// widget where it was made, so parts built later (a list's rows made anew, a block opened under
/// one of them) would otherwise come after everything else in the window.
///
/// The first stop inside `root` keeps its place in the window's chain; the others follow it in
/// that order. Widgets that take no Tab are passed over; hidden ones keep their place for when
/// they show. Run it again after the parts change. Main thread only.
void followLayoutInTabOrder(QWidget& root);

} // namespace controls

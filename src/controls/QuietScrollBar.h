#pragma once

class QAbstractScrollArea;

namespace controls {

/// Gives `area`'s vertical scroll bar the quiet look of the side columns: a slim rounded thumb
/// without arrows or groove, in the label colour of the current appearance, following an
/// appearance switch. The area itself takes no keyboard focus: Tab goes to the controls inside.
void quietScrollBar(QAbstractScrollArea& area);

} // namespace controls

#pragma once

#include <QSizeF>

#include <optional>
#include <vector>

namespace profile {

/// One line of a wrapping row: which items it holds, in order, where it starts and how big it is.
struct FlowLine {
    std::vector<int> items; ///< indices into the measured items
    double y = 0;           ///< top offset from the flow's top
    double width = 0;       ///< the items' widths plus the spacing between them
    double height = 0;      ///< the tallest item's height
    friend bool operator==(const FlowLine&, const FlowLine&) = default;
};

/// Breaks items of the given ideal sizes into left-to-right lines no wider than `maxWidth`,
/// `spacing` apart both within and between lines. The first item of a line always stays on it,
/// so an item wider than `maxWidth` gets a line of its own. No items, no lines. Pure.
std::vector<FlowLine> flowLines(const std::vector<QSizeF>& sizes, double maxWidth, double spacing);

/// The size a flow of `sizes` needs: the proposed width when there is one, else the widest line;
/// the height down to the last line's bottom. Zero without items (but the proposed width stays).
QSizeF flowSize(const std::vector<QSizeF>& sizes, std::optional<double> proposedWidth, double spacing);

} // namespace profile

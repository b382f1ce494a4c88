/*
 * Breaks lines greedily on plain sizes, without touching widgets. `flowSize` reduces the result of
 * `flowLines` to one bounding size, so measuring and placing follow the same rule.
 */
#include "profile/page/FlowLines.h"

#include <algorithm>
#include <limits>

namespace profile {

std::vector<FlowLine> flowLines(const std::vector<QSizeF>& sizes, double maxWidth, double spacing)
{
    std::vector<FlowLine> lines;
    FlowLine current;
    double x = 0;
    const auto close = [&] {
        // `x` already includes a spacing after the last item, which is not part of the line.
        current.width = x - spacing;
        lines.push_back(std::move(current));
    };

    for (int index = 0; index < int(sizes.size()); ++index) {
        const QSizeF size = sizes[std::size_t(index)];
        // With widths of 40, spacing 10 and a limit of 100, two items leave `x` at 100; the third
        // would reach 140 and starts a new line. An exact fit stays.
        if (!current.items.empty() && x + size.width() > maxWidth) {
            const double nextY = current.y + current.height + spacing;
            close();
            current = FlowLine{.y = nextY};
            x = 0;
        }
        current.items.push_back(index);
        current.height = std::max(current.height, size.height());
        x += size.width() + spacing;
    }
    if (!current.items.empty())
        close();
    return lines;
}

QSizeF flowSize(const std::vector<QSizeF>& sizes, std::optional<double> proposedWidth, double spacing)
{
    const double maxWidth = proposedWidth.value_or(std::numeric_limits<double>::infinity());
    const std::vector<FlowLine> lines = flowLines(sizes, maxWidth, spacing);
    double width = 0;
    for (const FlowLine& line : lines)
        width = std::max(width, line.width);
    const double height = lines.empty() ? 0 : lines.back().y + lines.back().height;
    return {proposedWidth.value_or(width), height};
}

} // namespace profile
